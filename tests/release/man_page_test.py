"""The man page and the program agree: every option `retrace --help` shows
is described in dist/retrace.6.in and the page describes no other (before
its FILES section), every key in the key column of --help's window keys has
an entry in the page's KEYS section, and `retrace --version` shows the
version the build was configured with on its first line.

    man_page_test.py RETRACE MAN_PAGE_SOURCE VERSION
"""

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z-]*|-h)\b")
# A row of --help's two columns: what at column 2, the description at 26.
ROW = re.compile(r"^  (\S(?:.*?\S)?)\s{2,}(\S.*)$")
DESCRIPTION_COLUMN = 26


def help_text(retrace):
    r = subprocess.run([retrace, "--help"], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise SystemExit("retrace --help returned %d" % r.returncode)
    return r.stdout


def keys_in_help(text):
    """The keys in the key column of the window's key rows ("Pause or P",
    "- and + (or keypad)"), one by one."""
    keys, in_block = set(), False
    for line in text.splitlines():
        if line.strip().startswith("Keys the window keeps"):
            in_block = True
            continue
        if not in_block:
            continue
        if not line.strip():
            break
        m = ROW.match(line)
        if m and len(line) - len(m.group(2)) == DESCRIPTION_COLUMN:
            column = re.sub(r"\(.*?\)", "", m.group(1))
            keys.update(k for k in re.split(r"\s+(?:or|and)\s+", column.strip()) if k)
    return keys


def keys_in_man_page(path):
    """The keys named in the tags of the KEYS section (".BR Pause \", \" P")."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n.SH KEYS", 1)[1].split("\n.SH ", 1)[0]
    keys = set()
    lines = section.splitlines()
    for tag, line in zip(lines, lines[1:]):
        if tag == ".TP" and re.match(r"\.BR? ", line):
            words = re.sub(r'"[^"]*"', " ", line.split(None, 1)[1]).replace("\\-", "-").split()
            keys.update(words)
    return keys


def options_in_man_page(path):
    with open(path, encoding="utf-8") as f:
        # roff writes a hyphen-minus as \-; comments (.\") say nothing; the
        # FILES section is about the DOSBox launcher and its own options.
        text = "\n".join(line for line in f.read().split("\n.SH FILES")[0].splitlines()
                         if not line.startswith('.\\"'))
    return set(OPTION.findall(text.replace("\\-", "-")))


def main(retrace, man_page, version):
    faults = []
    text = help_text(retrace)
    in_help = set(OPTION.findall(text))
    in_page = options_in_man_page(man_page)
    for o in sorted(in_help - in_page):
        faults.append("%s is in retrace --help but not in %s" % (o, man_page))
    for o in sorted(in_page - in_help):
        faults.append("%s is in %s but not in retrace --help" % (o, man_page))
    help_keys = keys_in_help(text)
    if not help_keys:
        faults.append("no window keys found in retrace --help (has its layout changed?)")
    for k in sorted(help_keys - keys_in_man_page(man_page)):
        faults.append("the key %s is in retrace --help but has no entry in KEYS of %s" % (k, man_page))
    shown = subprocess.run([retrace, "--version"], capture_output=True, text=True, timeout=30).stdout
    if shown.split("\n", 1)[0] != "retrace %s" % version:
        faults.append("retrace --version shows %r, the build's version is %s" % (shown, version))
    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print("PASS: %d options, %d keys, version %s" % (len(in_help), len(help_keys), version))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
