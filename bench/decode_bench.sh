#!/usr/bin/env bash
# palux-decode on a log of 1,000,000 beacons made by palux-mklog (about
# 250 MB): speed in MB of log per second and peak resident set, for the CSV,
# the CSV with --unique, and the line protocol (--influx-out).
#   bench/decode_bench.sh BUILD_FOLDER
# The log is made once and kept in BUILD_FOLDER/bench-data. Each figure is
# the best of three runs; "cpu" is user plus system time, which depends less
# on what else the machine is doing than the wall-clock time. The CSV and the
# points are formatted on both threads (the writing one, and the reading one
# when the writer falls behind), so on an idle machine with two cores the
# wall-clock time is near half the cpu time; on a busy one it is not.
set -euo pipefail
build=${1:?usage: decode_bench.sh BUILD_FOLDER}
data="$build/bench-data"
mkdir -p "$data"
log="$data/million.kss"
if [ ! -s "$log" ]; then
  echo "making $log ..."
  "$build/tools/palux-mklog" --seed 20161005 --beacons 1000000 -o "$log.part" 2>/dev/null
  mv "$log.part" "$log"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build/tools/palux-decode" "$log" "$work" <<'PY'
import os, resource, subprocess, sys, time
decode, log, work = sys.argv[1:4]
size = os.path.getsize(log)

def run(args):
    best = None
    for _ in range(3):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        p = subprocess.Popen([decode] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        if status != 0:
            sys.exit(f"palux-decode {' '.join(args)} failed ({status})")
        cpu = usage.ru_utime + usage.ru_stime
        figures = (wall, cpu, usage.ru_maxrss / 1024)
        best = figures if best is None else tuple(min(a, b) if i < 2 else max(a, b) for i, (a, b) in enumerate(zip(best, figures)))
    return best

mb = size / 1e6
print(f"log: {size:,} bytes, 1,000,000 beacons")
rows = [
    ("CSV to a file (committed with fsync)", ["--csv", f"{work}/out.csv", log]),
    ("CSV to /dev/null", ["--csv", "/dev/null", log]),
    ("CSV to /dev/null, --unique", ["--unique", "--csv", "/dev/null", log]),
    ("CSV to /dev/null, --unique, the log twice", ["--unique", "--csv", "/dev/null", log, log]),
    ("line protocol to /dev/null", ["--influx-out", "/dev/null", log]),
    ("line protocol to a file", ["--influx-out", f"{work}/out.lp", log]),
]
results = {}
for label, args in rows:
    wall, cpu, peak = run(args)
    reads = mb * (2 if args.count(log) == 2 else 1)
    results[label] = cpu
    print(f"{label:45s} wall {wall:6.2f} s ({reads / wall:6.1f} MB/s)  cpu {cpu:6.2f} s ({reads / cpu:6.1f} MB/s)  "
          f"peak {peak:6.1f} MB")
base = results["CSV to /dev/null"]
print(f"--unique costs {100 * (results['CSV to /dev/null, --unique'] / base - 1):+.1f}% cpu; "
      f"the line protocol {100 * (results['line protocol to /dev/null'] / base - 1):+.1f}% cpu against the CSV")
PY
