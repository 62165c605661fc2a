#!/usr/bin/env bash
# Runs one fuzz target for a given time:  scripts/fuzz.sh TARGET SECONDS
# Targets: kiss_reader pasted_text network_files conf_ini decode_frame limits_file tle_reader.
# Builds with clang into build-fuzz, seeds a work corpus from fuzz/corpus/TARGET
# (and, for kiss_reader, logs made by palux-mklog), and copies any crashing
# input into fuzz/regressions/TARGET so that the test command replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-600}
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DPALUX_FUZZ=ON -DPALUX_BUILD_GUI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-fuzz" --target "${target}_fuzz" -j"$(nproc)"
work="$root/fuzz/corpus-work/$target"
found="$root/fuzz/corpus-work/$target-findings"
mkdir -p "$work" "$found" "$root/fuzz/regressions/$target"
cp -n "$root/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
cp -n "$root/fuzz/regressions/$target/"* "$work/" 2>/dev/null || true
status=0
"$root/build-fuzz/fuzz/${target}_fuzz" "$work" -max_total_time="$seconds" -max_len=65536 \
  -artifact_prefix="$found/" -print_final_stats=1 || status=$?
for f in "$found"/*; do
  [ -e "$f" ] || continue
  cp "$f" "$root/fuzz/regressions/$target/"
  echo "kept $(basename "$f") in fuzz/regressions/$target"
done
exit $status
