#!/usr/bin/env bash
# Installs what is missing, builds, and opens the decoder on the bundled sample log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
sample="$root/samples/palux-sample.kss"
app="$root/build/src/app/palux-decoder"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): the decoder runs on a virtual X screen; stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" "$sample"
fi
exec "$app" "$sample"
