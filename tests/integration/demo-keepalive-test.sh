#!/usr/bin/env bash
# tools/demo's master keeps the link as a master does: after longer than the
# panel's 30 s silence time-out the panel is still registered once, and the
# feedback set at the start is still on its button.
#   demo-keepalive-test.sh BUILD-DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: demo-keepalive-test.sh BUILD-DIR" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-keepalive-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- demo output"; cat "$work/out"; echo "--- program output"; tail -50 "$work/root/var/log/zev.out" 2>/dev/null || true; exit 1; }

# The fan button (port 1, channel 2) at 800x480: "Fan on" fills it with
# palette colour 7 (#2EA043).
fan_pixel() {
  P7_SYSROOT=$work/root ZEV_BUILD_DIR=$1 "$top/tools/fbshot" "$work/shot.png" >/dev/null 2>&1 || return 1
  python3 - "$work/shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, width = 8, b"", 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, _, depth, colour = struct.unpack(">IIBB", body[:10])
        channels = {2: 3, 6: 4}[colour]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * channels
rows, prev = [], bytearray(stride)
for y in range(130):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        p = a + b - c
        pred = {0: 0, 1: a, 2: b, 3: (a + b) // 2,
                4: a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)}[kind]
        line[i] = (line[i] + pred) & 0xFF
    prev = line
x, y = 700, 105
print("%02X%02X%02X" % tuple(prev[x * channels:x * channels + 3]))
PY
}

{
  printf '%s\n' "online 30" "on 2"
  # Past the panel's silence time-out.
  sleep 40
  printf '%s\n' "state"
  sleep 2
} | ZEV_BUILD_DIR=$1 ZEV_DEMO_ROOT=$work/root GST_REGISTRY=$work/gst-registry.bin \
    timeout -k 5 120 "$top/tools/demo" >"$work/out" 2>&1 &
demo=$!
sleep 41
pixel=$(fan_pixel "$1") || pixel=none
wait "$demo" || fail "tools/demo ended with $?"

grep -Eq "^  phase +online$" "$work/out" || fail "the panel did not come online"
last=$(grep -E "^  registrations " "$work/out" | tail -1)
[[ $last =~ ^\ \ registrations\ +1$ ]] || fail "the panel registered again: $last"
last=$(grep -E "^  offline " "$work/out" | tail -1)
[[ $last =~ ^\ \ offline\ +0$ ]] || fail "the panel went offline: $last"
# The blitter drops the low bit of blue.
case $pixel in 2EA04[23]) ;; *) fail "the fan button does not show its feedback after 40 s (pixel $pixel)" ;; esac
echo "PASS"
