#!/usr/bin/env bash
# tools/demo with its master, fed from a script instead of a terminal, on the
# test build's program: the panel registers with the simulator as device
# 10001, takes channel feedback and a command on the demo project's own
# channel and page, reports the free port its web-control server listens on,
# and at the end of input the program and the simulator are gone. The input
# waits before its last line until the web-control server is reported (a
# loaded machine starts it late).
#   demo-master-test.sh BUILD-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: demo-master-test.sh BUILD-DIR" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-master-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$top/tests/integration/demo-test-lib.sh"

{ printf '%s\n' "online $(scaled 30)" "state" "on 2" "send PAGE-Lights" "off 2"; wait_line "web control listens on" 30; printf 'state\n'; } |
  ZEV_BUILD_DIR=$1 ZEV_DEMO_ROOT=$work/root GST_REGISTRY=$work/gst-registry.bin \
    timeout -k 5 "$(scaled 90)" "$top/tools/demo" --master all >"$work/out" 2>&1 || fail "tools/demo ended with $?"

grep -Eq "^  phase +online$" "$work/out" || fail "the panel did not come online"
grep -Eq "^  device +10001$" "$work/out" || fail "the master saw no device 10001"
grep -q "<masterPort>[1-9][0-9]*</masterPort>" "$work/root/opt/qel/local.leq" || fail "no master port in local.leq"
web_port=$(sed -n 's|.*<webPort>\([0-9]*\)</webPort>.*|\1|p' "$work/root/opt/qel/local.leq")
[ -n "$web_port" ] || fail "no web-control port in local.leq"
grep -q "VNC viewer: 127.0.0.1:$web_port," "$work/out" || fail "no VNC hint for port $web_port"
grep -q "web control listens on 127.0.0.1:$web_port" "$work/out" || fail "the web-control server's port was not reported"
[ "$(grep -c '^ok frame=' "$work/out")" -eq 3 ] || fail "a net-send was not sent"
pids=$(sed -n 's/.*program pid \([0-9]*\), simulator pid \([0-9]*\).*/\1 \2/p' "$work/out")
[ -n "$pids" ] || fail "no pids printed"
for pid in $pids; do
  ! kill -0 "$pid" 2>/dev/null || fail "process $pid still runs"
done
echo "PASS"
