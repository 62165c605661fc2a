#!/usr/bin/env bash
# palux-decode on the SatNOGS database's export of 1,000,000 frames against
# the same beacons in a KISS log of ours. Both files are made from one log
# of palux-mklog (1,000,000 beacons, no other frames): the export as lines
# "YYYY-MM-DD HH:MM:SS|HEX", the KISS log as our reception log writes the
# same frames with the same times. The target: the export takes at most
# twice the time of the KISS log.
#   bench/network_decode_bench.sh BUILD_FOLDER
# The files are made once and kept in BUILD_FOLDER/bench-data. Each figure
# is the best of three runs; "cpu" is user plus system time.
set -euo pipefail
build=${1:?usage: network_decode_bench.sh BUILD_FOLDER}
data="$build/bench-data"
mkdir -p "$data"
log="$data/network-million.kss"
export="$data/network-million.txt"
same="$data/network-million-same.kss"
if [ ! -s "$log" ]; then
  echo "making $log ..."
  "$build/tools/palux-mklog" --seed 20260601 --beacons 1000000 --other-frames 0 -o "$log.part" 2>/dev/null
  mv "$log.part" "$log"
fi
if [ ! -s "$export" ] || [ ! -s "$same" ]; then
  echo "making $export and $same ..."
  python3 - "$log" "$export.part" "$same.part" <<'PY'
import sys
log, export, same = sys.argv[1:4]
data = open(log, "rb").read()
time = b""
with open(export, "wb") as ex, open(same, "wb") as kss:
    lines, frames = [], []
    for raw in data.split(b"\xc0"):
        if not raw:
            continue
        frame = raw.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
        if frame[0] == 9:
            time = frame[1:20]  # whole seconds, as the export gives them
            continue
        lines.append(time + b"|" + frame[1:].hex().upper().encode() + b"\n")
        stamp = (b"\x09" + time).replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")
        body = frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")
        frames.append(b"\xc0" + stamp + b"\xc0\xc0" + body + b"\xc0")
        if len(lines) == 100000:
            ex.write(b"".join(lines)); kss.write(b"".join(frames)); lines, frames = [], []
    ex.write(b"".join(lines)); kss.write(b"".join(frames))
PY
  mv "$export.part" "$export"
  mv "$same.part" "$same"
fi

python3 - "$build/tools/palux-decode" "$export" "$same" <<'PY'
import os, subprocess, sys, time
decode, export, same = sys.argv[1:4]

def run(path):
    best = None
    for _ in range(3):
        start = time.monotonic()
        p = subprocess.Popen([decode, "--csv", "-", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = p.stderr.read().decode()
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        if status != 0:
            sys.exit(f"palux-decode {path} failed ({status})")
        figures = (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024)
        best = figures if best is None else tuple(min(a, b) if i < 2 else max(a, b) for i, (a, b) in enumerate(zip(best, figures)))
    return best, err.strip().splitlines()[-1]

kiss, kiss_line = run(same)
net, net_line = run(export)
print(f"KISS log: {os.path.getsize(same):,} bytes; {kiss_line}")
print(f"export:   {os.path.getsize(export):,} bytes; {net_line}")
print(f"{'':10} {'wall s':>8} {'cpu s':>8} {'peak MB':>8}")
print(f"{'KISS log':10} {kiss[0]:8.2f} {kiss[1]:8.2f} {kiss[2]:8.1f}")
print(f"{'export':10} {net[0]:8.2f} {net[1]:8.2f} {net[2]:8.1f}")
print(f"export / KISS: wall {net[0] / kiss[0]:.2f}, cpu {net[1] / kiss[1]:.2f} (target: at most 2)")
PY
