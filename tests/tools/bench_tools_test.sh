#!/usr/bin/env bash
# bench_tools_test.sh SMPBENCH TIMEBENCH
# The benchmarks' command lines: a bad -x list is refused with the usage
# line and a failing exit, also when another argument follows it; a good one
# leaves out the positions it names.
set -u
smp=$1 timebench=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

refused() {
  local out
  if out=$("$@" 2>&1); then
    fail "accepted: $*"
  elif ! grep -q '^Usage: ' <<<"$out"; then
    fail "no usage line: $* -> $out"
  fi
}

for list in 0 31 zz 1,,2 ''; do
  refused "$smp" -x "$list" 1 1
  refused "$smp" -x "$list"
  refused "$timebench" -x "$list" -steps 5 mt=100
  refused "$timebench" -x "$list" mt=100
done
refused "$smp" 0 1
refused "$timebench" -steps 0 mt=100

out=$("$smp" -x 1,2,30 1 1) || fail "smpbench -x 1,2,30 1 1 failed"
grep -q '^Depth 1, 27 positions,' <<<"$out" || fail "smpbench did not leave out 3: $out"
out=$("$smp" -v -x 2 1 1 2>&1 >/dev/null)
grep -q 'position  2:' <<<"$out" && fail "smpbench searched position 2: $out"
grep -q 'position  3:' <<<"$out" || fail "smpbench -v shows no position 3: $out"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "bench tools: all passed"
