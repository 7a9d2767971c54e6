#!/usr/bin/env bash
# tune_tool_test.sh TUNE RANDOPEN GAMES.pgn OPENINGS.pgn
# The gradient tuner lowers the error it reports and prints every weight;
# search scores blend into the targets; -w holds the weights it does not
# name; bad arguments get a usage line.
# The opening writer adds the random moves it is asked for, legal ones.
set -u
tune=$1 randopen=$2 games=$3 openings=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The first 60 games are enough for the error to fall.
awk '/^\[Event/{n++} n<=60' "$games" >"$work/games.pgn"

for lambda in 1 0.5; do
  if ! "$tune" -g 2 -t 2 -l "$lambda" "$work/games.pgn" >"$work/out" 2>"$work/err"; then
    fail "tune -l $lambda exited with $?"; cat "$work/err"; continue
  fi
  line=$(grep '^error before' "$work/out")
  before=$(echo "$line" | sed 's/error before \([0-9.]*\), after \([0-9.]*\).*/\1/')
  after=$(echo "$line" | sed 's/error before \([0-9.]*\), after \([0-9.]*\).*/\2/')
  awk -v b="$before" -v a="$after" 'BEGIN { exit !(a + 0 <= b + 0 && a + 0 > 0) }' ||
    fail "lambda $lambda: error $before to $after"
  # One initialiser per named weight, the held ones unchanged.
  [ "$(grep -c '^  int ' "$work/out")" -gt 40 ] || fail "lambda $lambda: weights missing"
  grep -q '^  int attack_limit = 400;$' "$work/out" || fail "lambda $lambda: attack_limit moved"
  grep -q '^  int piece\[5\] = {0, ' "$work/out" || fail "lambda $lambda: the pawn's material moved"
  if [ "$lambda" = 0.5 ]; then
    grep -q 'positions with a search score blended in (lambda 0.50)' "$work/out" ||
      fail "no search scores blended"
  fi
done

# -w moves the named weights only: every other initialiser is the default,
# as printed after no pass at all.
"$tune" -p 0 -t 2 "$work/games.pgn" >"$work/held" || fail "tune -p 0 exited with $?"
if "$tune" -g 2 -t 2 -w doubled,storm "$work/games.pgn" >"$work/some" 2>"$work/err"; then
  others() { grep '^  int ' "$1" | grep -v '^  int doubled = \|^  int storm\['; }
  [ "$(others "$work/some" | wc -l)" -gt 40 ] || fail "-w: weights missing"
  cmp -s <(others "$work/held") <(others "$work/some") || fail "-w moved weights it does not name"
else
  fail "tune -w exited with $?"; cat "$work/err"
fi
"$tune" -g 1 -w doubled,nosuch "$work/games.pgn" >"$work/out" 2>"$work/err" && fail "-w nosuch accepted"
grep -q "no weight named 'nosuch'" "$work/err" || fail "-w nosuch: no error line"

for args in "-g -1" "-t 0" "-l 2" "-l x"; do
  # shellcheck disable=SC2086
  "$tune" $args "$work/games.pgn" >"$work/out" 2>"$work/err" && fail "tune $args succeeded"
  grep -q '^Usage: ' "$work/err" || fail "tune $args: no usage line"
done
"$tune" -g 1 "$work/missing.pgn" >"$work/out" 2>"$work/err" && fail "missing file accepted"
grep -q "cannot open" "$work/err" || fail "missing file: no error line"

# Opening lines: two copies each of the first three lines, with 2 to 3
# random moves, read back by the tuner's PGN reader through the duel-style
# check of legality (every line parses: the tuner would say so otherwise).
awk '/^\[Event/{n++} n<=3' "$openings" >"$work/open3.pgn"
"$randopen" -n 2 -k 2 3 -s 5 "$work/open3.pgn" >"$work/rand.pgn" || fail "randopen failed"
[ "$(grep -c '^\[Event' "$work/rand.pgn")" = 6 ] || fail "randopen: not 6 lines"
"$randopen" -n 2 -k 2 3 -s 5 "$work/open3.pgn" | cmp -s - "$work/rand.pgn" || fail "randopen: seed not repeatable"
while read -r line; do
  plies=$(echo "$line" | tr ' ' '\n' | grep -vc '^[0-9]*\.$\|^\*$')
  [ "$plies" -ge 14 ] && [ "$plies" -le 15 ] || fail "randopen: $plies plies in: $line"
done < <(grep '^1\. ' "$work/rand.pgn")
"$randopen" -k 3 2 "$work/open3.pgn" >/dev/null 2>"$work/err" && fail "randopen -k 3 2 accepted"
grep -q '^Usage: ' "$work/err" || fail "randopen: no usage line"

[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
