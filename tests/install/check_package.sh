#!/usr/bin/env bash
# Makes the Debian package of the build in a scratch folder and checks its
# name, contents, dependencies and maintainer scripts:
#   check_package.sh BUILD APP_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

if ! "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
deb=$out/palux-decoder_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); made: $(cd "$out" && ls -- *.deb 2>/dev/null)" >&2
  exit 1
fi
pass "$(basename "$deb")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/palux-decoder ./usr/bin/palux-decode ./usr/bin/palux-mklog ./usr/bin/palux-passes \
         ./usr/bin/palux-fetch ./usr/share/man/man1/palux-fetch.1.gz \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/mime/packages/$id.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
         ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/icons/hicolor/128x128/apps/$id.png \
         ./usr/share/man/man1/palux-decoder.1.gz \
         ./usr/share/man/man1/palux-decode.1.gz ./usr/share/man/man1/palux-mklog.1.gz \
         ./usr/share/man/man1/palux-passes.1.gz \
         ./usr/share/doc/palux-decoder/copyright; do
  grep -qxF -- "$f" <<<"$contents" && pass "holds $f" || fail "lacks $f"
done

[ "$(dpkg-deb -f "$deb" Package)" = palux-decoder ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqcustomplot2.1-qt6; do
  grep -qxF -- "$lib" <<<"$depended" && pass "depends on $lib" || fail "Depends lacks $lib: $depends"
done

# No maintainer scripts: the triggers of the desktop, MIME, icon and manual
# packages do the updating.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] && pass "control files: $control" || fail "control files: $control"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "package checks passed"
