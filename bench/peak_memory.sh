#!/usr/bin/env bash
# Peak resident set (VmHWM) of palux-decode on a 10,000-beacon log, and of
# the window once it holds that log:  bench/peak_memory.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: peak_memory.sh BUILD_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/full-10000.kss"
"$build/tools/palux-mklog" --seed 20161005 --beacons 10000 -o "$log" 2>/dev/null

# The converter: the kernel's maximum resident set of the finished child.
peak_kb=$(python3 - "$build/tools/palux-decode" "$log" "$work/out.csv" <<'PY'
import resource, subprocess, sys
subprocess.run([sys.argv[1], "--csv", sys.argv[3], sys.argv[2]], check=True, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
echo "palux-decode, 10,000 beacons: peak resident set $((peak_kb / 1024)) MB ($peak_kb kB)"

# The window: started on the log, offscreen; its peak is read after it has
# had ample time (3 s; the read itself takes well under a second) to read,
# show and plot the log.
QT_QPA_PLATFORM=offscreen "$build/src/app/palux-decoder" "$log" &
pid=$!
sleep 3
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "palux-decoder window holding 10,000 beacons: peak resident set $((hwm / 1024)) MB ($hwm kB)"
