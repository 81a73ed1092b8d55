#!/usr/bin/env python3
"""Checks that every object and function our code declares in one place and
defines in another is seen alike by every translation unit: the same type and
the same alignment. A unit that sees a declaration with a weaker alignment
than the definition's may still compile to code the definition cannot take
(aligned vector stores, for one), and C linkage lets a mistyped declaration
link without a word.

    tools/check_declarations.py BUILD_DIR [-j JOBS]

Reads the build's commands from ninja (host and DOS units alike), has libclang
read each unit's declarations, and compares, for each linker name declared or
defined in our sources, what every unit believes about it. Prints each
disagreement and exits 1 if there is one, 0 if none.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

try:
    import clang.cindex as cindex
except ImportError:
    # Debian's python3-clang-14 sits where only the system's python looks.
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as cindex

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
K = cindex.CursorKind
# Scopes whose declarations have linkage: namespaces, extern "C" (which
# libclang 14 shows as an unexposed declaration) and classes (their static
# members).
SCOPES = {K.NAMESPACE, K.LINKAGE_SPEC, K.UNEXPOSED_DECL, K.CLASS_DECL, K.STRUCT_DECL}
# Options that make or name outputs, and how many arguments follow them.
DROPPED = {"-o": 1, "-c": 0, "-MD": 0, "-MMD": 0, "-MF": 1, "-MT": 1, "-MQ": 1}


def units(build):
    """(directory, arguments, source, object) of each C/C++ unit the build compiles."""
    out = subprocess.run(["ninja", "-C", build, "-t", "compdb"], capture_output=True,
                         text=True, check=True).stdout
    for entry in json.loads(out):
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if not source.endswith((".cpp", ".c")):
            continue
        words = shlex.split(entry["command"])
        # The compiler's own command among "cd DIR && ... && ..." steps.
        steps, step = [], []
        for w in words + ["&&"]:
            if w == "&&":
                steps.append(step)
                step = []
            else:
                step.append(w)
        compile_steps = [s for s in steps if "-c" in s]
        if not compile_steps:
            continue
        step = compile_steps[0]
        output = step[step.index("-o") + 1] if "-o" in step else source
        args, skip = [], 0
        for a in step[1:]:
            if skip:
                skip -= 1
            elif a in DROPPED:
                skip = DROPPED[a]
            elif a.startswith("-W") or os.path.normpath(os.path.join(entry["directory"], a)) == source:
                pass
            else:
                args.append(a)
        yield entry["directory"], args, source, output


def ours(cursor):
    f = cursor.location.file
    return f is not None and os.path.abspath(f.name).startswith(TOP + os.sep)


def alignment(cursor):
    """The alignment a declaration spells (alignas(...) or aligned(...)),
    or None if it spells none."""
    attrs = [c for c in cursor.get_children() if c.kind == K.ALIGNED_ATTR]
    if not attrs:
        return None
    # The attribute's extent is its keyword alone: read on from there.
    words = [t.spelling for t in cursor.translation_unit.get_tokens(
        extent=cindex.SourceRange.from_locations(attrs[0].extent.start, cursor.location))]
    at, depth, argument = 1, 0, ""
    for w in words[at:]:
        depth += (w == "(") - (w == ")")
        argument += w
        if depth == 0:
            break
    return words[0].strip("_") + argument


def c_and_cxx_alike(spelling):
    """A type as C and C++ both spell it: C names a struct, union or enum
    with its keyword and an empty parameter list with void."""
    spelling = re.sub(r"\b(struct|union|enum) ", "", spelling)
    return spelling.replace("(void)", "()")


def declarations(unit):
    """{linker name: (type, alignment, defined, where)} of one unit, for the
    names with linkage declared in our files."""
    directory, args, source, output = unit
    os.chdir(directory)
    tu = cindex.Index.create().parse(source, args=["-Wno-everything", *args])
    errors = [d for d in tu.diagnostics if d.severity >= cindex.Diagnostic.Error]
    if errors:
        return output, "%s: %s" % (source, errors[0])
    seen = {}

    def walk(scope):
        for c in scope.get_children():
            if not ours(c):
                continue
            if c.kind in SCOPES:
                walk(c)
            elif c.kind in (K.VAR_DECL, K.FUNCTION_DECL) and c.linkage == cindex.LinkageKind.EXTERNAL:
                name = c.mangled_name
                before = seen.get(name)
                align = alignment(c)
                seen[name] = (c_and_cxx_alike(c.type.get_canonical().spelling),
                              align if align is not None else (before[1] if before else None),
                              c.is_definition() or (before[2] if before else False),
                              "%s:%d" % (os.path.relpath(c.location.file.name, TOP), c.location.line))

    walk(tu.cursor)
    return output, seen


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("build")
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    args = p.parse_args()

    todo = list(units(args.build))
    if not todo:
        sys.exit("no units found in %s" % args.build)
    beliefs = collections.defaultdict(dict)  # name -> {unit: declaration}
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        for source, seen in pool.map(declarations, todo):
            if isinstance(seen, str):
                sys.exit("libclang could not read " + seen)
            for name, d in seen.items():
                beliefs[name][source] = d

    faults = 0
    for name, by_unit in sorted(beliefs.items()):
        types = {d[0] for d in by_unit.values()}
        aligns = {d[1] for d in by_unit.values()}
        # An incomplete array (extern T x[]) agrees with any bound.
        complete = {t for t in types if not t.endswith("[]")}
        incomplete = {t[:-2] for t in types if t.endswith("[]")}
        alike_types = len(complete) <= 1 and all(
            any(c.startswith(i + "[") for c in complete) for i in incomplete) if complete \
            else len(incomplete) <= 1
        # Definitions of one array with different bounds cannot be linked
        # into one program (the linker refuses the second), so they belong to
        # different ones (RETRACE.EXE, a DOS test tool); they agree while
        # every unit that only declares it leaves the bound open.
        declared = {d[0] for d in by_unit.values() if not d[2]}
        defined = {d[0] for d in by_unit.values() if d[2]}
        if not alike_types and len(incomplete) == 1 and declared <= {next(iter(incomplete)) + "[]"}:
            element = next(iter(incomplete))
            alike_types = all(re.fullmatch(re.escape(element) + r"\[\d+\]", t) for t in defined)
        if alike_types and len(aligns) <= 1:
            continue
        faults += 1
        print("%s is not seen alike:" % name)
        for unit, d in sorted(by_unit.items()):
            print("  %-52s %s%s%s  (%s)" % (unit, d[0],
                                           "" if d[1] is None else " " + d[1],
                                           " [defined]" if d[2] else "", d[3]))
    checked = sum(1 for by_unit in beliefs.values() if len(by_unit) > 1)
    print("%d names seen by more than one of %d units; %d disagreement%s" %
          (checked, len(todo), faults, "" if faults == 1 else "s"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
