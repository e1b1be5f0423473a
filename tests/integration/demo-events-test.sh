#!/usr/bin/env bash
# tools/demo's terminal shows what the panel sends as it arrives: a touch on
# the fan button through the web-control server (a VNC viewer's press and
# release) prints the push and its release on port 1, channel 2; the room
# viewer's custom events that the master asks for print with their texts;
# "last" shows the last message of any kind, and master-last without a name
# answers instead of failing.
#   demo-events-test.sh BUILD-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: demo-events-test.sh BUILD-DIR" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-events-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$top/tests/integration/demo-test-lib.sh"

# The fan button: 536,96 240x110 on the power-up page, port 1 channel 2.
touch_fan() {
  local port
  port=$(sed -n 's/.*web control listens on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/out")
  [ -z "$port" ] || python3 "$top/tests/peers/rfb/rfb_touch.py" 127.0.0.1 "$port" 656 150 >>"$work/touch" 2>&1 || true
}
{
  printf '%s\n' "online $(scaled 30)"
  wait_line "^demo-master: (web control listens on|the web-control server)" 60
  wait_line "^  phase +online$" 60
  touch_fan
  wait_line "^panel: push port 1 channel 2 off$" 60
  # The viewer reports as it is laid out: the event ids first, then the page.
  printf '%s\n' "send ^SCE-50,11,12,13,14" "send PAGE-Rooms"
  wait_line "^panel: custom event port 1 address 50 type 13 " 60
  printf '%s\n' "last" "master-last"
} | ZEV_BUILD_DIR=$1 ZEV_DEMO_ROOT=$work/root GST_REGISTRY=$work/gst-registry.bin \
    timeout -k 5 "$(scaled 150)" "$top/tools/demo" >"$work/out" 2>&1 || fail "tools/demo ended with $?"

grep -Eq "^  phase +online$" "$work/out" || fail "the panel did not come online"
[ ! -s "$work/touch" ] || fail "the touch did not reach the panel: $(cat "$work/touch")"
grep -qx "panel: push port 1 channel 2 on" "$work/out" || fail "the push was not printed"
grep -qx "panel: push port 1 channel 2 off" "$work/out" || fail "the release was not printed"
grep -q "^panel: custom event port 1 address 50 type 11 flag 0 values [0-9-]* [0-9-]* [0-9-]* text: Living$" "$work/out" ||
  fail "the current room's custom event was not printed"
grep -q "^panel: custom event port 1 address 50 type 12 .* text: Living|Kitchen|Bedroom|Study$" "$work/out" ||
  fail "the shown rooms' custom event was not printed"
grep -Eq "^  cmd_name +[A-Za-z_]+$" "$work/out" || fail "\"last\" did not show the last message"
grep -q "^ok .* cmd_name=" "$work/out" || fail "master-last without a name did not answer"
! grep -q "KeyError" "$work/out" || fail "a request failed with a KeyError"
echo "PASS"
