#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test command):
#   scripts/bench.sh [benchmark filter]
# Speed: reading and decoding, the window's Open, ShowRecord, PlotField with
# drawing, CSV writing, the map drawn and following the scroll bar, all at
# 10,000 beacons; SGP4, a week of passes and the map's 100-minute track; palux-receive decoding and
# logging a 10,000-beacon burst over local TCP, and its memory over
# 1,000,000 frames; the window's event loop during such a burst and during one
# of 50,000 beacons, with its memory past a full store. Memory: the peak resident set
# of palux-decode and of the window holding a 10,000-beacon log. Then
# palux-decode on a million beacons (CSV, --unique, line protocol, limits on
# 81 fields), and its archives (--csv FILE, --influx-out FILE) against dd
# conv=fsync of the same bytes. Limits: the check per record, styling the boxes, the limits window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" -DPALUX_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
export QT_QPA_PLATFORM=offscreen
filter=${1:-.}
for b in reader_bench export_bench orbit_bench map_orbit_bench chart_bench window_bench limits_bench; do
  echo "== $b"
  "$build/bench/$b" --benchmark_filter="$filter"
done
echo "== palux-receive over local TCP"
"$build/bench/receive_bench" "$build/tools/palux-receive"
echo "== the window receiving over local TCP"
"$build/bench/live_window_bench"
"$build/bench/live_window_bench" 50000
echo "== peak memory"
"$root/bench/peak_memory.sh" "$build"
echo "== palux-decode, 1,000,000 beacons"
"$root/bench/decode_bench.sh" "$build"
echo "== palux-decode's archives against writing the same bytes with fsync"
"$root/bench/archive_bench.sh" "$build"
echo "== palux-decode, the SatNOGS database's export of 1,000,000 frames against the same KISS log"
"$root/bench/network_decode_bench.sh" "$build"
