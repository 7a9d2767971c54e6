#!/usr/bin/env bash
# test.sh: checks the format of the sources (clang-format, .clang-format),
# then builds and runs every test three times: the Release build (build/),
# the address + undefined-behaviour sanitizer build (build-asan/) and the
# thread sanitizer build (build-tsan/). Prints the counts of each and exits
# non-zero when anything fails. TARNWICK_TEST_BUILDS="release asan" picks a
# subset; JOBS overrides the parallelism.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
"$root/tools/deps.sh" test || exit 1
jobs=${JOBS:-$(nproc)}
builds=${TARNWICK_TEST_BUILDS:-release asan tsan}

# Sanitizers stop at the first report; libgomp is not instrumented for TSan.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp}

summary=()
status=0

# The house style (.clang-format) first: cheap, and a drifted file is named
# before ten minutes of builds. clang-format prints each file it would change.
echo "=== format"
format_files=()
while IFS= read -r f; do format_files+=("$f"); done < <(
  find src tests fuzz -type f \( -name '*.cc' -o -name '*.h' \) | sort
  ls tools/*.cc)
if ! command -v clang-format >/dev/null 2>&1; then
  summary+=("format: clang-format not found")
  status=1
elif format_out=$(clang-format --dry-run -Werror "${format_files[@]}" 2>&1); then
  summary+=("format: ${#format_files[@]} files clean")
else
  drifted=$(grep -oE '^[^:]+\.(cc|h):[0-9]+:[0-9]+: error' <<<"$format_out" | cut -d: -f1 | sort -u)
  echo "Not formatted (clang-format -i FILE):"
  sed 's/^/  /' <<<"$drifted"
  summary+=("format: FAILED, $(wc -l <<<"$drifted") files not formatted")
  status=1
fi

for b in $builds; do
  case $b in
    release) dir=build; args=(-DCMAKE_BUILD_TYPE=Release -DTARNWICK_SANITIZE=) ;;
    asan) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=address) ;;
    tsan) dir=build-tsan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=thread) ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
  echo "=== $b build ($dir)"
  start=$(date +%s)
  if ! cmake -S . -B "$dir" "${args[@]}" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    summary+=("$b: configure FAILED")
    status=1
    continue
  fi
  # Keep going past a broken target, so that the tests that did build run.
  build_ok=1
  if ! cmake --build "$dir" -j"$jobs" -- -k >"$dir.build.log" 2>&1; then
    grep -E -B2 -A6 'error|Error [0-9]' "$dir.build.log" | head -60
    build_ok=0
    status=1
  fi
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 600 >"$dir.test.log" 2>&1
  rc=$?
  grep -E '^[0-9]+% tests passed' "$dir.test.log" || true
  if [ $rc -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$dir.test.log"
    status=1
  fi
  line=$(grep -E '^[0-9]+% tests passed' "$dir.test.log" | tail -1)
  [ $build_ok -eq 1 ] || line="BUILD FAILED (see $dir.build.log); ${line:-no tests ran}"
  summary+=("$b: ${line:-no test summary (ctest status $rc)} [$(( $(date +%s) - start ))s]")
done

# A bounded fuzz run of every input reader (tools/fuzz.sh, clang's libFuzzer):
# FUZZ_SECONDS per target, 0 skips it.
fuzz_secs=${FUZZ_SECONDS:-20}
if [ "$fuzz_secs" -gt 0 ] && [[ " $builds " == *" release "* ]]; then
  echo "=== fuzz (${fuzz_secs}s per target)"
  start=$(date +%s)
  if tools/fuzz.sh "$fuzz_secs" >build-fuzz.run.log 2>&1; then
    summary+=("fuzz: $(grep -c ' ok ' build-fuzz.run.log) targets clean [$(( $(date +%s) - start ))s]")
  else
    cat build-fuzz.run.log
    summary+=("fuzz: FAILED (see build-fuzz.run.log)")
    status=1
  fi
fi

echo
echo "=== Summary"
for s in "${summary[@]}"; do echo "$s"; done
[ $status -eq 0 ] && echo "All tests passed." || echo "FAILURES (logs: build*.test.log)"
exit $status
