#!/usr/bin/env bash
# Fuzzes every reader of outside input for a bounded time.
#
#   tools/fuzz.sh SECONDS [TARGET...]
#
# Builds the libFuzzer targets of fuzz/ with clang++ in build-fuzz/ (or
# $FUZZ_BUILD), then runs each TARGET (default: all of fuzz/fuzz_*.cc, by
# short name: fen move pgn epd book size shell) for SECONDS seconds,
# FUZZ_JOBS (default 3) at a time. Each starts from its seeds in
# fuzz/corpus/<target>/ plus what earlier runs found (kept in
# <build>/corpus/<target>/). Prints the executions per target; exits
# non-zero when a target crashed, hung, leaked or hit a sanitizer report,
# with the input that did it left in <build>/artifacts/<target>/.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
[[ $# -ge 1 && $1 =~ ^[1-9][0-9]*$ ]] || { sed -n '4,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
secs=$1
shift
build=${FUZZ_BUILD:-$root/build-fuzz}
# Two runs in one build directory would rebuild each other's targets and
# share logs: the second waits for the first.
mkdir -p "$build"
exec 9>"$build/fuzz.lock"
flock -n 9 || { echo "fuzz.sh: $build is in use by another run, waiting" >&2; flock 9; }
jobs=${FUZZ_JOBS:-3}
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/fuzz_*.cc; do t=${f#fuzz/fuzz_}; targets+=("${t%.cc}"); done
fi
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ not found" >&2; exit 2; }

if ! CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
       -DTARNWICK_TESTS=OFF >"$build.configure.log" 2>&1; then
  cat "$build.configure.log"; exit 1
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
if ! cmake --build "$build" -j"${JOBS:-8}" "${build_targets[@]}" >"$build.build.log" 2>&1; then
  tail -40 "$build.build.log"; exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$build/logs
mkdir -p "$logs"

run_target() {
  local t=$1 corpus=$build/corpus/$1 art=$build/artifacts/$1
  mkdir -p "$corpus" "$art"
  # The shell runs searches: give it longer per input and shorter inputs.
  local extra=(-max_len=4096 -timeout=20)
  [ "$t" = shell ] && extra=(-max_len=1024 -timeout=60)
  "$build/fuzz/fuzz_$t" "$corpus" "$root/fuzz/corpus/$t" -max_total_time="$secs" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$art/" "${extra[@]}" \
    >"$logs/$t.log" 2>&1
  echo $? >"$logs/$t.status"
}

start=$(date +%s)
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "fuzz.sh: no target fuzz_$t" >&2; exit 2; }
  rm -f "$logs/$t.status"
  while (( $(jobs -rp | wc -l) >= jobs )); do sleep 1; done
  run_target "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
  rc=$(cat "$logs/$t.status" 2>/dev/null || echo 1)
  execs=$(grep -aEo 'stat::number_of_executed_units: *[0-9]+' "$logs/$t.log" | grep -Eo '[0-9]+$' | tail -1)
  corp=$(ls "$build/corpus/$t" | wc -l)
  if [ "$rc" = 0 ]; then
    printf '%-6s ok      %10s executions in %ss, corpus %s\n' "$t" "${execs:-?}" "$secs" "$corp"
  else
    status=1
    printf '%-6s FAILED  %10s executions, status %s, log %s\n' "$t" "${execs:-?}" "$rc" "$logs/$t.log"
    grep -aE '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed)|Test unit written' "$logs/$t.log" | head -5 | sed 's/^/        /'
  fi
done
echo "fuzz: ${#targets[@]} targets, $(( $(date +%s) - start ))s"
exit $status
