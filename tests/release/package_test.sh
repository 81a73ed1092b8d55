#!/bin/bash
# The Debian package as a user gets it: cpack builds it from the build folder,
# dpkg -x unpacks it into a throwaway root, and the programs run from there.
#   package_test.sh BUILD_DIR VERSION
# Checks the package's fields and files, the skip path, a 100-frame headless
# run (101 PNG frames), and that the version is the same everywhere.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/retrace-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = retrace ] || fail "the package is not called retrace"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
dpkg-deb -f "$deb" Depends | grep -q libadplug || fail "the package does not depend on AdPlug's library"

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/retrace usr/share/retrace/RETRACE.EXE usr/bin/retrace-dos \
         usr/share/man/man6/retrace.6.gz usr/share/man/man6/retrace-dos.6.gz usr/share/applications/retrace.desktop \
         usr/share/icons/hicolor/256x256/apps/retrace.png usr/share/doc/retrace/copyright usr/share/doc/retrace/changelog.gz \
         usr/share/doc/retrace/LICENSE usr/share/doc/retrace/THIRD-PARTY-NOTICES.md; do
    [ -s "$root/$f" ] || fail "the package has no /$f"
done
cmp -s "$root/usr/share/retrace/RETRACE.EXE" "$build/dos/RETRACE.EXE" || fail "the packaged RETRACE.EXE is not the built one"
for part in MIT LGPL-2.1 Zlib libpng SDL2 AdPlug; do
    grep -q "$part" "$root/usr/share/doc/retrace/copyright" || fail "the copyright file does not name $part"
done
man=$(gzip -dc "$root/usr/share/man/man6/retrace.6.gz")
grep -q "^\.TH RETRACE 6 .*\"retrace $version\"" <<< "$man" || fail "the man page does not carry version $version"
grep -q "/usr/share/retrace/RETRACE.EXE" <<< "$man" || fail "the man page names the wrong place for RETRACE.EXE"
gzip -dc "$root/usr/share/doc/retrace/changelog.gz" | grep -q "^## $version " || fail "the changelog has no entry for $version"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/retrace.desktop" || fail "the desktop entry is not valid"
fi

retrace=$root/usr/bin/retrace
[ "$("$retrace" --version | head -1)" = "retrace $version" ] || fail "the packaged retrace shows version $("$retrace" --version)"
out=$("$retrace" /ni | od -An -c | tr -s ' ')
[ "$out" = " I n t r o s k i p p e d \n \r" ] || fail "retrace /ni printed:$out"
"$retrace" --frames 100 --png "$work/frames" > /dev/null 2> "$work/run.err" || { cat "$work/run.err"; fail "retrace --frames 100 --png failed"; }
frames=$(find "$work/frames" -name 'frame-*.png' | wc -l)
[ "$frames" -eq 101 ] || fail "retrace --frames 100 --png wrote $frames frames, not 101"
[ -s "$work/frames/frame-000101.png" ] || fail "no frame-000101.png"
echo "PASS: $(basename "$deb"), $(dpkg-deb -f "$deb" Installed-Size) KB installed"
