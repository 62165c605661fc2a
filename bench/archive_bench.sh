#!/usr/bin/env bash
# palux-decode writing its archives (--csv FILE, --influx-out FILE) against
# writing the same bytes with fsync on the same disk (dd conv=fsync), side by
# side in one run, on a log of 400,000 beacons made by palux-mklog (about
# 100 MB of log, 270 MB of CSV):
#   bench/archive_bench.sh BUILD_FOLDER [ROUNDS]
# The log is made once and kept in BUILD_FOLDER/bench-data; the outputs go
# to a folder beside it, so on the same disk. Each round runs, one after the
# other: dd of the CSV's bytes, palux-decode --csv FILE, palux-decode --csv
# /dev/null, and the same for the line protocol. Rounds alternate so that
# what else the machine does weighs on both sides alike; the figures are
# the medians of the rounds (default 5), and the ratio is the median of the
# rounds' ratios (target: at most 1.3). Each file written is compared with
# the bytes of the same output written to standard output, and the peak
# resident set of every run is reported (target: at most 64 MB).
set -euo pipefail
build=${1:?usage: archive_bench.sh BUILD_FOLDER [ROUNDS]}
rounds=${2:-5}
data="$build/bench-data"
mkdir -p "$data"
log="$data/archive-400000.kss"
if [ ! -s "$log" ]; then
  echo "making $log ..."
  "$build/tools/palux-mklog" --seed 20161005 --beacons 400000 -o "$log.part" 2>/dev/null
  mv "$log.part" "$log"
fi
work=$(mktemp -d "$data/archive-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$build/tools/palux-decode" "$log" "$work" "$rounds" <<'PY'
import filecmp, os, resource, statistics, subprocess, sys, time
decode, log, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
size = os.path.getsize(log)

def timed(args, **kw):
    start = time.monotonic()
    p = subprocess.Popen(args, stdout=kw.get("stdout", subprocess.DEVNULL), stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed ({status})")
    return wall, usage.ru_maxrss / 1024

outputs = [("CSV", "--csv", "csv"), ("line protocol", "--influx-out", "lp")]
reference = {}
for name, option, ext in outputs:
    path = os.path.join(work, f"reference.{ext}")
    with open(path, "wb") as f:
        timed([decode, option, "-", log], stdout=f)
    reference[ext] = path
    print(f"{name}: {os.path.getsize(path):,} bytes from a log of {size:,} bytes (400,000 beacons)")

figures = {ext: {"dd": [], "file": [], "null": [], "ratio": [], "peak": 0.0} for _, _, ext in outputs}
for r in range(rounds):
    for name, option, ext in outputs:
        f = figures[ext]
        target = os.path.join(work, f"out.{ext}")
        copy = os.path.join(work, f"dd.{ext}")
        dd, _ = timed(["dd", f"if={reference[ext]}", f"of={copy}", "bs=1M", "conv=fsync"])
        os.remove(copy)
        wall, peak = timed([decode, option, target, log])
        if not filecmp.cmp(target, reference[ext], shallow=False):
            sys.exit(f"{name}: the file differs from the bytes written to standard output")
        os.remove(target)
        null, peak_null = timed([decode, option, "/dev/null", log])
        f["dd"].append(dd); f["file"].append(wall); f["null"].append(null); f["ratio"].append(wall / dd)
        f["peak"] = max(f["peak"], peak, peak_null)

mb = size / 1e6
for name, option, ext in outputs:
    f = figures[ext]
    m = {k: statistics.median(f[k]) for k in ("dd", "file", "null", "ratio")}
    print(f"{name:14s} dd conv=fsync {m['dd']:5.2f} s   {option} FILE {m['file']:5.2f} s   "
          f"ratio {m['ratio']:4.2f} (rounds {min(f['ratio']):.2f} to {max(f['ratio']):.2f}; target <= 1.3)   "
          f"/dev/null {m['null']:5.2f} s ({mb / m['null']:5.1f} MB/s of log)   peak {f['peak']:5.1f} MB")
PY
