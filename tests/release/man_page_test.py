"""The man page and the program agree: every option `retrace --help` shows
is described in dist/retrace.6.in and the page describes no other (before
its FILES section), and
`retrace --version` shows the version the build was configured with.

    man_page_test.py RETRACE MAN_PAGE_SOURCE VERSION
"""

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z-]*|-h)\b")


def options_in_help(retrace):
    r = subprocess.run([retrace, "--help"], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise SystemExit("retrace --help returned %d" % r.returncode)
    return set(OPTION.findall(r.stdout))


def options_in_man_page(path):
    with open(path, encoding="utf-8") as f:
        # roff writes a hyphen-minus as \-; comments (.\") say nothing; the
        # FILES section is about the DOSBox launcher and its own options.
        text = "\n".join(line for line in f.read().split("\n.SH FILES")[0].splitlines()
                         if not line.startswith('.\\"'))
    return set(OPTION.findall(text.replace("\\-", "-")))


def main(retrace, man_page, version):
    faults = []
    in_help = options_in_help(retrace)
    in_page = options_in_man_page(man_page)
    for o in sorted(in_help - in_page):
        faults.append("%s is in retrace --help but not in %s" % (o, man_page))
    for o in sorted(in_page - in_help):
        faults.append("%s is in %s but not in retrace --help" % (o, man_page))
    shown = subprocess.run([retrace, "--version"], capture_output=True, text=True, timeout=30).stdout
    if shown != "retrace %s\n" % version:
        faults.append("retrace --version shows %r, the build's version is %s" % (shown, version))
    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print("PASS: %d options, version %s" % (len(in_help), version))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
