#!/usr/bin/env bash
# Runs a window test on a virtual X screen of the given size under a window
# manager (openbox), as on a laptop: run_laptop_xvfb.sh WIDTHxHEIGHT TEST ARGS...
set -euo pipefail
size=$1
shift
for tool in xvfb-run openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages xvfb, openbox)" >&2
    exit 1
  fi
done
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
exec env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  sleep 1
  set +e
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc' laptop "$@"
