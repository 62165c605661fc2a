#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build and once built with AddressSanitizer, UndefinedBehaviorSanitizer and
# leak checking.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

echo "== build and test =="
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

echo "== build and test with sanitizers =="
"$root/scripts/build.sh" "$root/build-asan" -DPALUX_SANITIZE=ON
# intercept_strndup=0: the X11 keyboard library hands strndup buffers that
# are not terminated, which the interceptor reports inside that library.
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_strndup=0 \
LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"
