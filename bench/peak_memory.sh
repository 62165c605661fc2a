#!/usr/bin/env bash
# Peak resident set (VmHWM) of palux-decode on a 10,000-beacon log, of the
# window once it holds that log, and of palux-receive at start-up (a failed
# connect) and while it receives that log over local TCP:
#   bench/peak_memory.sh BUILD_FOLDER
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

# palux-receive, measured by GNU time (its maximum resident set): not as a
# child of Python, whose own resident set a child's peak would include (the
# kernel counts the parent's pages at fork and exec). First a connect that
# fails (the port is closed at once): the program's own start-up; then the
# log received from a local TCP server that sends it and closes.
receive_peak_kb() {
  python3 - "$build/tools/palux-receive" "$1" "$log" "$work" <<'PY'
import socket, subprocess, sys, threading
program, mode, log, work = sys.argv[1:5]
server = socket.socket()
server.bind(("127.0.0.1", 0))
port = server.getsockname()[1]
if mode == "start-up":
    server.close()
else:
    server.listen(1)
    def send():
        conn, _ = server.accept()
        conn.sendall(open(log, "rb").read())
        conn.close()
    threading.Thread(target=send, daemon=True).start()
run = subprocess.run(["/usr/bin/time", "-f", "%M", program, "--tcp", f"127.0.0.1:{port}", "--once",
                      "--log", f"{work}/received.kss"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
print(run.stderr.strip().splitlines()[-1])
PY
}
start_kb=$(receive_peak_kb start-up)
echo "palux-receive start-up (a failed connect): peak resident set $((start_kb / 1024)) MB ($start_kb kB)"
recv_kb=$(receive_peak_kb receive)
echo "palux-receive receiving 10,000 beacons: peak resident set $((recv_kb / 1024)) MB ($recv_kb kB)," \
     "$((recv_kb - start_kb)) kB above start-up"
