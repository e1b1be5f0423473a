#!/usr/bin/env bash
# tools/demo with its master, fed from a script instead of a terminal, on the
# test build's program: the panel registers with the simulator as device
# 10001, takes channel feedback and a command, and at the end of input the
# program and the simulator are gone.
#   demo-master-test.sh BUILD-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: demo-master-test.sh BUILD-DIR" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-master-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Waits scale as the other control-link tests' do (ZEV_TEST_TIME_SCALE).
scaled() { awk -v s="${ZEV_TEST_TIME_SCALE:-1}" -v b="$1" 'BEGIN { v = int(b * s); print (v < 1 ? 1 : v) }'; }
fail() { echo "FAIL: $*"; echo "--- demo output"; cat "$work/out"; echo "--- program output"; cat "$work/root/var/log/zev.out" 2>/dev/null || true; exit 1; }

printf '%s\n' "online $(scaled 30)" "state" "on 1" "send PAGE-Main" "off 1" |
  ZEV_BUILD_DIR=$1 ZEV_DEMO_ROOT=$work/root GST_REGISTRY=$work/gst-registry.bin \
    timeout -k 5 "$(scaled 90)" "$top/tools/demo" --master all >"$work/out" 2>&1 || fail "tools/demo ended with $?"

grep -q "^ok .*phase=online" "$work/out" || fail "the panel did not come online"
grep -q "^ok .*device=10001 " "$work/out" || fail "the master saw no device 10001"
grep -q "<masterPort>[1-9][0-9]*</masterPort>" "$work/root/opt/qel/local.leq" || fail "no master port in local.leq"
grep -q "VNC viewer: 127.0.0.1:5900" "$work/out" || fail "no VNC hint"
[ "$(grep -c '^ok frame=' "$work/out")" -eq 3 ] || fail "a net-send was not sent"
pids=$(sed -n 's/.*program pid \([0-9]*\), simulator pid \([0-9]*\).*/\1 \2/p' "$work/out")
[ -n "$pids" ] || fail "no pids printed"
for pid in $pids; do
  ! kill -0 "$pid" 2>/dev/null || fail "process $pid still runs"
done
echo "PASS"
