#!/usr/bin/env bash
# selfplay_test.sh DUEL ENGINE OPENINGS
# Two games of the engine against itself at depth 2 through the match
# runner: both finish without a fault, the summary adds up and the PGN holds
# both games with their results. The time control is far more than depth 2
# needs, so the games do not depend on the machine's speed; the deadline
# only catches a runner that hangs. Then the engine against a fake one
# (fake_engine.sh) that misbehaves in each way the runner must catch.
set -u
duel=$1 engine=$2 openings=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$work/out"; exit 1; }

timeout 240 "$duel" -a "$engine --nobook" -an one -ai 'sd 2' -b "$engine --nobook" -bn two -bi 'sd 2' \
  -n 2 -c 2 -tc 120+1 -nosprt -openings "$openings" -pgn "$work/games.pgn" >"$work/out" 2>&1
status=$?
[ $status -eq 0 ] || fail "exit status $status"
grep -q '^Match one vs two, 2 of 2 games, tc 120+1' "$work/out" || fail "summary line"
score=$(sed -n 's/^Score of one: \([0-9]*\)-\([0-9]*\)-\([0-9]*\) (W-L-D).*/\1 \2 \3/p' "$work/out")
read -r w l d <<<"$score"
[ $(( w + l + d )) -eq 2 ] || fail "W-L-D does not add up to 2: $score"
grep -q '^Faults of one: 0 ' "$work/out" || fail "faults of one"
grep -q '^Faults of two: 0 ' "$work/out" || fail "faults of two"
grep -q '^Pairs (one.s points 0, 0.5, 1, 1.5, 2): [0-9 ]*, Elo ' "$work/out" || fail "pairs line"
grep -q '^SPRT elo0 0 elo1 5 alpha 0.05 beta 0.05: LLR ' "$work/out" || fail "SPRT line"
[ "$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$work/games.pgn")" -eq 2 ] || fail "two results in the PGN"
[ "$(grep -c '^\[Termination "normal"\]' "$work/games.pgn")" -eq 2 ] || fail "both games end by the rules"
# The same opening, once with each colour.
[ "$(grep -c '{opening 1}' "$work/games.pgn")" -eq 2 ] || fail "opening 1 twice"
grep -q '^\[White "one"\]' "$work/games.pgn" && grep -q '^\[White "two"\]' "$work/games.pgn" || fail "colours"

# fake mode, the reason in the PGN, the fault counts of the fake engine.
here=$(cd "$(dirname "$0")" && pwd)
while IFS="|" read -r mode reason faults; do
  timeout 120 "$duel" -a "$engine --nobook" -an real -ai 'sd 2' -b "$here/fake_engine.sh $mode" -bn fake \
    -n 2 -c 2 -tc 5+0 -nosprt -openings "$openings" -pgn "$work/fake.pgn" >"$work/out" 2>&1 ||
    fail "$mode: exit status"
  grep -q '^Score of real: 2-0-0 ' "$work/out" || fail "$mode: the fake engine must lose both games"
  [ "$(grep -cE "\{(White|Black) $reason" "$work/fake.pgn")" -eq 2 ] || fail "$mode: reason $reason"
  grep -q "^Faults of fake: $faults\$" "$work/out" || fail "$mode: fault counts"
  grep -q '^Faults of real: 0 ' "$work/out" || fail "$mode: faults of the real engine"
done <<'CASES'
illegal|plays an illegal move: a1a1|2 (time forfeits 0, illegal moves 2, crashes 0, false claims 0, no start 0)
crash|crashed|2 (time forfeits 0, illegal moves 0, crashes 2, false claims 0, no start 0)
hang|loses on time|2 (time forfeits 2, illegal moves 0, crashes 0, false claims 0, no start 0)
chatter|loses on time|2 (time forfeits 2, illegal moves 0, crashes 0, false claims 0, no start 0)
claim|makes a false claim|2 (time forfeits 0, illegal moves 0, crashes 0, false claims 2, no start 0)
resign|resigns|0 (time forfeits 0, illegal moves 0, crashes 0, false claims 0, no start 0)
CASES
echo "ok"
