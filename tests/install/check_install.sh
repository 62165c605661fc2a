#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR with the prefix /usr and checks
# what was installed:
#   check_install.sh BUILD APP_ID VERSION GUI(1|0) MIME_TYPE_OF SAMPLE_LOG
set -euo pipefail
build=$1 id=$2 version=$3 gui=$4 mime_type_of=$5 sample=$6

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
usr=$dest/usr
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
installed() { [ -f "$usr/$1" ] && pass "/usr/$1" || fail "not installed: /usr/$1"; }

DESTDIR=$dest "${CMAKE:-cmake}" --install "$build" --prefix /usr >"$dest/install.log"

# --- Programs: they run from the tree and need nothing of the build folder.
installed bin/palux-decode
installed bin/palux-mklog
installed bin/palux-passes
installed bin/palux-fetch
[ "$gui" = 1 ] && installed bin/palux-decoder
got=$("$usr/bin/palux-decode" --version)
[ "$got" = "palux-decode $version" ] && pass "palux-decode --version: $got" || fail "palux-decode --version: $got"
got=$("$usr/bin/palux-mklog" --version)
[ "$got" = "palux-mklog $version" ] && pass "palux-mklog --version: $got" || fail "palux-mklog --version: $got"
got=$("$usr/bin/palux-passes" --version)
[ "$got" = "palux-passes $version" ] && pass "palux-passes --version: $got" || fail "palux-passes --version: $got"
got=$("$usr/bin/palux-fetch" --version)
[ "$got" = "palux-fetch $version" ] && pass "palux-fetch --version: $got" || fail "palux-fetch --version: $got"
# The sample log holds 303 beacons of PALUX-1: a heading and 303 lines.
lines=$("$usr/bin/palux-decode" --csv - "$sample" | wc -l)
[ "$lines" = 304 ] && pass "installed palux-decode decodes the sample" || fail "CSV of the sample has $lines lines"

# --- palux-receive installed, its conf.ini only in the user's configuration
# folder: the reception log goes to that file's LOG_PATH. A local server
# sends the sample log and closes; the log received decodes to its beacons.
installed bin/palux-receive
home=$dest/home
mkdir -p "$home/config/palux-decoder"
printf '# the station\r\nLOG_PATH=%s\r\n' "$home/station logs" >"$home/config/palux-decoder/conf.ini"
python3 - "$sample" "$dest/port" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
open(sys.argv[2], "w").write(str(server.getsockname()[1]))
server.settimeout(30)
conn, _ = server.accept()
conn.sendall(open(sys.argv[1], "rb").read())
conn.close()
PY
server=$!
for _ in $(seq 100); do [ -s "$dest/port" ] && break; sleep 0.1; done
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
  "$usr/bin/palux-receive" --tcp "127.0.0.1:$(cat "$dest/port")" --once >/dev/null 2>"$dest/receive.err" \
  || fail "installed palux-receive: $(cat "$dest/receive.err")"
wait "$server" || true
received=("$home/station logs"/palux-*.kss)
if [ -f "${received[0]}" ]; then
  lines=$("$usr/bin/palux-decode" --csv - "${received[0]}" | wc -l)
  [ "$lines" = 304 ] && pass "installed palux-receive logs to conf.ini's LOG_PATH" \
    || fail "the reception log in LOG_PATH has $((lines - 1)) beacons, not 303"
else
  fail "installed palux-receive wrote no log to conf.ini's LOG_PATH: $(ls -R "$home"; cat "$dest/receive.err")"
fi
[ ! -e "$home/data" ] || fail "installed palux-receive wrote to the user's data folder: $(ls -R "$home/data")"

# --- Manual pages: one for every program (the window's too), rendering
# without a warning, and naming every option that the program's --help names.
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  page=$usr/share/man/man1/$name.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $name"
    continue
  fi
  text=$(LC_ALL=C MANWIDTH=100 man --warnings --nh --nj -l "$page" 2>"$dest/man-warnings")
  [ -s "$dest/man-warnings" ] && fail "man -l $name.1.gz warns: $(cat "$dest/man-warnings")"
  grep -q "^NAME" <<<"$text" || fail "$name.1: no NAME section"
  grep -q "$name - " <<<"$text" || fail "$name.1: NAME does not name $name"
  grep -q "$version" <<<"$text" || fail "$name.1: no version $version"
  for option in $("$program" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$name.1 lacks $option"
  done
  pass "man -l $name.1.gz"
done

if [ "$gui" = 1 ]; then
  share=$usr/share
  desktop=applications/$id.desktop
  metainfo=metainfo/$id.metainfo.xml
  mime=mime/packages/$id.xml
  for f in $desktop $metainfo $mime icons/hicolor/scalable/apps/$id.svg \
           icons/hicolor/48x48/apps/$id.png icons/hicolor/128x128/apps/$id.png; do
    installed "share/$f"
  done

  # --- Desktop entry and metainfo, by the freedesktop.org validators.
  # Hints only suggest more categories (HamRadio: Network or Audio); warnings and errors fail.
  out=$(desktop-file-validate "$share/$desktop" 2>&1) && ! grep -v ': hint: ' <<<"$out" | grep -q . \
    && pass "desktop-file-validate" || fail "desktop-file-validate: $out"
  out=$(appstreamcli validate --no-net --no-color "$share/$metainfo" 2>&1) && pass "appstreamcli validate" \
    || fail "appstreamcli validate: $out"
  grep -qx "Exec=palux-decoder %F" "$share/$desktop" || fail "desktop entry: Exec"
  grep -qx "Icon=$id" "$share/$desktop" || fail "desktop entry: Icon is not $id"
  grep -qx "MimeType=application/x-kiss-log;" "$share/$desktop" || fail "desktop entry: MimeType"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/$metainfo" || fail "metainfo: launchable"
  grep -q "<release version=\"$version\"" "$share/$metainfo" || fail "metainfo: release $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$share/$metainfo" || fail "metainfo: license"

  # --- Icon PNGs: the sizes their folders promise (width and height in IHDR).
  for size in 48 128; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || continue
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] && pass "icon ${size}x${size}" || fail "icon ${size}x${size} is $dims"
  done

  # --- File type: a well-formed package that update-mime-database takes,
  # and that gives a log its type by name and by its first byte (FEND).
  xmllint --noout "$share/$mime" && pass "xmllint $mime" || fail "xmllint $mime"
  # The database built as the package's trigger builds it, from this package alone.
  mkdir -p "$dest/db"
  cp -r "$share/mime" "$dest/db/mime"
  out=$(update-mime-database -V "$dest/db/mime" 2>&1 | grep -iE 'warn|error|unknown' || true)
  [ -z "$out" ] && pass "update-mime-database" || fail "update-mime-database: $out"
  cp "$sample" "$dest/beacons"          # no name to go by: FEND at the start
  printf 'not a log\n' >"$dest/notes.kss.txt"
  types=$(XDG_DATA_HOME="$dest/no-data-home" XDG_DATA_DIRS="$dest/db:/usr/share" \
          "$mime_type_of" "$sample" "$dest/beacons" "$dest/notes.kss.txt" | tr '\n' ' ')
  [ "$types" = "application/x-kiss-log application/x-kiss-log text/plain " ] && pass "MIME types: $types" \
    || fail "MIME types: $types"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all install checks passed"
