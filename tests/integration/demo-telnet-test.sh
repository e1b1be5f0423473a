#!/usr/bin/env bash
# tools/demo --telnet on the test build's program: the demo's settings, laid
# out afresh with the console off, get it switched on; the demo names a free
# port, and a client there is asked for the demo's passcode 4 and then runs a
# command of the panel's console.
#   demo-telnet-test.sh BUILD-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: demo-telnet-test.sh BUILD-DIR" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-telnet-XXXXXX")
demo_pid=
cleanup() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
    kill -TERM "$demo_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$demo_pid" 2>/dev/null || true
  fi
  [ -z "$demo_pid" ] || wait "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Waits scale as the other control-link tests' do (ZEV_TEST_TIME_SCALE).
scaled() { awk -v s="${ZEV_TEST_TIME_SCALE:-1}" -v b="$1" 'BEGIN { v = int(b * s); print (v < 1 ? 1 : v) }'; }
fail() { echo "FAIL: $*"; echo "--- demo output"; cat "$work/out"; exit 1; }

# The demo alone (no master), its program in place of the script.
(unset P7_TELNET_PORT; ZEV_BUILD_DIR=$1 ZEV_DEMO_ROOT=$work/root GST_REGISTRY=$work/gst-registry.bin \
  exec "$top/tools/demo" --no-master --telnet) >"$work/out" 2>&1 </dev/null &
demo_pid=$!

port=
for _ in $(seq $(( $(scaled 30) * 10 ))); do
  port=$(sed -n 's|.*the telnet console, once the panel is up: telnet 127.0.0.1 \([0-9]*\)$|\1|p' "$work/out")
  [ -n "$port" ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "tools/demo ended early"
  sleep 0.1
done
[ -n "$port" ] || fail "no telnet hint"
grep -q "<telnetActive>1</telnetActive>" "$work/root/opt/qel/local.leq" || fail "the console is not on in local.leq"

# A client once the console listens: the passcode, then the version report.
python3 - "$port" "$(scaled 60)" <<'PY' || fail "the console did not answer as expected"
import socket, sys, time
port, limit = int(sys.argv[1]), float(sys.argv[2])
end = time.monotonic() + limit
while True:
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=1)
        break
    except OSError:
        if time.monotonic() > end:
            sys.exit("no console on port %d" % port)
        time.sleep(0.1)
received = b""
def wait_for(text):
    global received
    while text not in received:
        left = end - time.monotonic()
        if left <= 0:
            sys.exit("no %r in %r" % (text, received))
        s.settimeout(left)
        try:
            chunk = s.recv(4096)
        except socket.timeout:
            sys.exit("no %r in %r" % (text, received))
        if not chunk:
            sys.exit("closed before %r: %r" % (text, received))
        received += chunk
wait_for(b"Enter protected password: ")
s.sendall(b"1988\r")
wait_for(b"****\r\n>")
s.sendall(b"version\r")
wait_for(b"application file system")
s.sendall(b"exit\r")
PY
echo "PASS"
