#!/usr/bin/env bash
# Runs the start-up test on a virtual X screen: run_startup_xvfb.sh TEST LOG [PNG]
set -euo pipefail
test_binary=$1
shift
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (package xvfb)" >&2
  exit 1
fi
# On a real X server the leak checker's tracer now and then crashes while
# the X library's threads end ("Tracer caught signal 11"), failing a run that
# found nothing; the same code's leaks are checked by the offscreen tests.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
exec env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
  env QT_QPA_PLATFORM=xcb "$test_binary" "$@"
