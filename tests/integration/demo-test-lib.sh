# Sourced by the demo's script tests after they set "work" (their folder, with
# the demo's output in $work/out and its root in $work/root): waits that
# scale as the other control-link tests' do (ZEV_TEST_TIME_SCALE), the wait
# for a line of the demo's output, and the failure with both outputs.

scaled() { awk -v s="${ZEV_TEST_TIME_SCALE:-1}" -v b="$1" 'BEGIN { v = int(b * s); print (v < 1 ? 1 : v) }'; }

fail() {
  echo "FAIL: $*"
  echo "--- demo output"
  cat "$work/out"
  echo "--- program output"
  tail -100 "$work/root/var/log/zev.out" 2>/dev/null || true
  exit 1
}

# Until the demo's output has a line matching the extended pattern, at most
# SECONDS (scaled); the input goes on either way, and the checks tell.
wait_line() {
  local tries=$(( $(scaled "$2") * 10 ))
  for _ in $(seq "$tries"); do
    grep -Eq "$1" "$work/out" 2>/dev/null && return 0
    sleep 0.1
  done
}
