#!/usr/bin/env bash
# palux-decode on a log of 1,000,000 beacons made by palux-mklog (about
# 250 MB): speed in MB of log per second and peak resident set, for the CSV,
# the CSV with --unique, the line protocol (--influx-out), and the CSV with
# limits on every field that can have them (--limits, --alarms).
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

# Limits on all 81 fields of numbers, as an operator would set them from
# what the spacecraft sends: at the 1st, 5th, 95th and 99th percentile of
# each field's values in the first 20,000 beacons, persistence 1 to 3. The
# check then runs for every field of every record, and about a tenth of the
# values lie beyond a limit.
TEXT_COLUMNS = {"Posix Time msc", "LastDL Start", "NextDL Start", "Captain flag", "isCaptain flag", "GPS Time",
                "GPS Posix", "ADCS Mode", "Bdot Time", "SI Time", "Refresh Time", "Latest Activity"}
prefix = os.path.join(work, "prefix.kss")
with open(log, "rb") as f, open(prefix, "wb") as out:
    out.write(f.read(5_000_000))
limits = os.path.join(work, "limits.csv")
# In a process of its own: a child's peak counts what it shares with this
# process until it starts palux-decode, so this one stays small.
SAMPLE = r"""
import subprocess, sys
decode, prefix, limits, text_columns = sys.argv[1], sys.argv[2], sys.argv[3], set(sys.argv[4].split("|"))
sample = subprocess.run([decode, "--csv", "-", prefix], capture_output=True).stdout.decode("cp1252").split("\r\n")
heading = sample[0].split(";")
captions = [c for c in heading if c and c not in text_columns]
rows = [line.split(";") for line in sample[1:] if line]
with open(limits, "w") as f:
    f.write("field,red_low,yellow_low,yellow_high,red_high,persistence\n")
    for k, caption in enumerate(captions):
        column = heading.index(caption)
        values = sorted(float(r[column]) for r in rows)
        q = [values[int(p * (len(values) - 1))] for p in (0.01, 0.05, 0.95, 0.99)]
        f.write(f"{caption},{q[0]!r},{q[1]!r},{q[2]!r},{q[3]!r},{1 + k % 3}\n")
"""
subprocess.run([sys.executable, "-c", SAMPLE, decode, prefix, limits, "|".join(TEXT_COLUMNS)], check=True)
captions = [line.split(",")[0] for line in open(limits).read().splitlines()[1:]]
print(f"limits on {len(captions)} fields")
rows = [
    ("CSV to a file (committed with fsync)", ["--csv", f"{work}/out.csv", log]),
    ("CSV to /dev/null", ["--csv", "/dev/null", log]),
    ("CSV to /dev/null, --unique", ["--unique", "--csv", "/dev/null", log]),
    ("CSV to /dev/null, --unique, the log twice", ["--unique", "--csv", "/dev/null", log, log]),
    ("line protocol to /dev/null", ["--influx-out", "/dev/null", log]),
    ("line protocol to a file", ["--influx-out", f"{work}/out.lp", log]),
    ("CSV to /dev/null, --limits", ["--limits", limits, "--csv", "/dev/null", log]),
    ("CSV to /dev/null, --limits, --alarms", ["--limits", limits, "--alarms", f"{work}/alarms.csv", "--csv",
                                              "/dev/null", log]),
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
print(f"limits on {len(captions)} fields cost {100 * (results['CSV to /dev/null, --limits'] / base - 1):+.1f}% cpu, "
      f"with the alarms written {100 * (results['CSV to /dev/null, --limits, --alarms'] / base - 1):+.1f}% "
      f"(target: at most +10%)")
PY
