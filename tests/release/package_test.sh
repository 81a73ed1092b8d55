#!/bin/bash
# The Debian package as a user and a packager get it: cpack builds it from the
# build folder (twice: the same bytes each time), lintian and appstreamcli
# look it over, dpkg -x unpacks it into a throwaway root, and the programs run
# from there.
#   package_test.sh BUILD_DIR VERSION REVISION APP_ID
# Checks that cpack wants a Maintainer, the package's fields and files, the
# skip path, a 100-frame headless run (101 PNG frames), that the version is
# the same everywhere, and the page: packaged when the build has it (tools/dev
# web), and the packaged retrace writing a page with the test set from it
# (without it, saying where it looked).
set -euo pipefail
build=$1
version=$2
revision=$3
app_id=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/retrace-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

maintainer=$(sed -n 's/^RETRACE_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
if [ -z "$maintainer" ]; then
    (cd "$build" && cpack -G DEB -B "$work/none" > "$work/none.log" 2>&1) &&
        fail "cpack built a package without a Maintainer"
    grep -q "RETRACE_PACKAGE_MAINTAINER" "$work/none.log" || { cat "$work/none.log"; fail "cpack did not say how to give a Maintainer"; }
    maintainer="retrace tests <tests@retrace.invalid>"
fi
for out in out again; do
    (cd "$build" && cpack -G DEB -B "$work/$out" -D CPACK_PACKAGE_CONTACT="$maintainer" > "$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
done
deb=$(ls "$work"/out/*.deb)
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two package builds of one build gave different bytes"
[ "$(dpkg-deb -f "$deb" Package)" = retrace ] || fail "the package is not called retrace"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$revision" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version-$revision"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "the Maintainer is $(dpkg-deb -f "$deb" Maintainer), not $maintainer"
# The card's chip comes from AdPlug's library only in a build with RETRACE_SYSTEM_OPL;
# otherwise it is compiled in from AdPlug's source and nothing needs the library.
if grep -q '^RETRACE_SYSTEM_OPL:BOOL=ON$' "$build/CMakeCache.txt"; then
    dpkg-deb -f "$deb" Depends | grep -q libadplug || fail "the package does not depend on AdPlug's library"
elif dpkg-deb -f "$deb" Depends | grep -q libadplug; then
    fail "the package depends on AdPlug's library, which its program does not link"
fi
if command -v lintian > /dev/null; then
    lintian --fail-on error,warning -I --pedantic "$deb" > "$work/lintian.log" 2>&1 ||
        { cat "$work/lintian.log"; fail "lintian finds errors or warnings"; }
    grep -E "^[EWIP]:" "$work/lintian.log" || true
fi

root=$work/root
dpkg -x "$deb" "$root"
doc=usr/share/doc/retrace
for f in usr/bin/retrace usr/share/retrace/RETRACE.EXE usr/bin/retrace-dos \
         usr/share/man/man6/retrace.6.gz usr/share/man/man6/retrace-dos.6.gz \
         "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         usr/share/icons/hicolor/16x16/apps/retrace.png usr/share/icons/hicolor/256x256/apps/retrace.png \
         usr/share/icons/hicolor/scalable/apps/retrace.svg usr/share/bash-completion/completions/retrace \
         usr/share/bash-completion/completions/retrace-dos \
         $doc/copyright $doc/changelog.gz $doc/changelog.Debian.gz $doc/THIRD-PARTY-NOTICES.md; do
    [ -s "$root/$f" ] || fail "the package has no /$f"
done
cmp -s "$root/usr/share/retrace/RETRACE.EXE" "$build/dos/RETRACE.EXE" || fail "the packaged RETRACE.EXE is not the built one"
for part in MIT LGPL-2.1 Zlib libpng SDL2 AdPlug; do
    grep -q "$part" "$root/$doc/copyright" || fail "the copyright file does not name $part"
done
man=$(gzip -dc "$root/usr/share/man/man6/retrace.6.gz")
grep -q "^\.TH RETRACE 6 .*\"retrace $version\"" <<< "$man" || fail "the man page does not carry version $version"
grep -q "/usr/share/retrace/RETRACE.EXE" <<< "$man" || fail "the man page names the wrong place for RETRACE.EXE"
grep -q "/usr/share/retrace/templates/retrace.html" <<< "$man" || fail "the man page names the wrong place for the page"
gzip -dc "$root/$doc/changelog.gz" | grep -q "^## $version " || fail "the upstream changelog has no entry for $version"
gzip -dc "$root/$doc/changelog.Debian.gz" | head -1 | grep -q "^retrace ($version-$revision) " ||
    fail "changelog.Debian.gz does not begin with $version-$revision"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry is not valid"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate-tree --pedantic --no-net "$root" > "$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log"; fail "appstreamcli finds the AppStream entry not valid"; }
fi

retrace=$root/usr/bin/retrace
[ "$("$retrace" --version | head -1)" = "retrace $version" ] || fail "the packaged retrace shows version $("$retrace" --version)"
out=$("$retrace" /ni | od -An -c | tr -s ' ')
[ "$out" = " I n t r o s k i p p e d \n \r" ] || fail "retrace /ni printed:$out"
"$retrace" --frames 100 --png "$work/frames" > /dev/null 2> "$work/run.err" || { cat "$work/run.err"; fail "retrace --frames 100 --png failed"; }
frames=$(find "$work/frames" -name 'frame-*.png' | wc -l)
[ "$frames" -eq 101 ] || fail "retrace --frames 100 --png wrote $frames frames, not 101"
[ -s "$work/frames/frame-000101.png" ] || fail "no frame-000101.png"
page=$build/web/index.html
packaged_page=usr/share/retrace/templates/retrace.html
set=$(cd "$(dirname "$0")/../maker/set" && pwd)
if [ -s "$page" ]; then
    cmp -s "$root/$packaged_page" "$page" || fail "the packaged /$packaged_page is not the built page"
    for f in ADPLUG-NOTICE.txt "$(cd "$build/web" && ls adplug_*.orig.tar.xz)"; do
        cmp -s "$root/$(dirname "$packaged_page")/$f" "$build/web/$f" || fail "the page's $f is not beside it"
    done
    env -u RETRACE_PAGE "$retrace" --assets "$set" --write-page "$work/mine.html" 2> "$work/page.err" ||
        { cat "$work/page.err"; fail "the packaged retrace --write-page failed"; }
    grep -q '<script id="retrace-assets" type="application/json">{"blobs":{' "$work/mine.html" ||
        fail "the page the packaged retrace wrote does not carry the set"
    pages=" and its page"
else
    [ ! -e "$root/$packaged_page" ] || fail "the package has a page that the build did not make"
    env -u RETRACE_PAGE "$retrace" --write-page "$work/mine.html" 2> "$work/page.err" &&
        fail "the packaged retrace wrote a page without one to start from"
    grep -qF "$(realpath "$root")/$packaged_page" "$work/page.err" ||
        { cat "$work/page.err"; fail "the packaged retrace --write-page does not say it looked at /$packaged_page"; }
    pages=", no page (none built)"
fi
echo "PASS: $(basename "$deb")${pages}, $(dpkg-deb -f "$deb" Installed-Size) KB installed, the same bytes twice"
