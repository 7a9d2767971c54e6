#!/usr/bin/env bash
# match_summary_test.sh SOURCE_DIR
# The summary of tools/match.sh on a PGN as xboard writes it: each ending
# is filed as the right fault of the right engine. A false claim quotes the
# engine's words, which may themselves name another fault.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game() {  # WHITE BLACK RESULT COMMENT
  printf '[Event "m"]\n[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n1. e4 {+0.20/10 0.5s} e5 {%s} %s\n\n' \
    "$1" "$2" "$3" "$4" "$3"
}
{
  game Tarnwick phalanx 0-1 "False win claim: 'White wins on time'"
  game phalanx Tarnwick 1-0 "False draw claim: '3-fold repetition'"
  game Tarnwick phalanx 0-1 "False illegal-move claim"
  game Tarnwick phalanx 1-0 "White wins on time"
  game phalanx Tarnwick 0-1 "Xboard: Forfeit due to invalid move: e1g1 (e1g1) res=23"
  game Tarnwick phalanx 1/2-1/2 "Draw by repetition"
} > "$work/m.pgn"
mkdir "$work/logs"
out=$(python3 "$source/tools/match-summary.py" "$work/m.pgn" "$work/logs" 6 10+0.1 1 60 6)
status=$?
want="RESULT Tarnwick: W-L-D 2-3-1, games 6/6, time forfeits 1 (Tarnwick 0 / opponent 1), illegal moves 1 (Tarnwick 0 / opponent 1), false claims 3 (Tarnwick 3 / opponent 0), crashes 0 (Tarnwick 0 / opponent 0), unfinished 0, games without a move (not saved) 0"
fail=0
if [ "$(head -n1 <<< "$out")" != "$want" ]; then
  printf 'FAIL: summary\n  got:  %s\n  want: %s\n' "$(head -n1 <<< "$out")" "$want"
  fail=1
fi
# Tarnwick's false claims are faults: the match fails.
[ "$status" = 1 ] || { echo "FAIL: exit status $status, want 1"; fail=1; }
exit $fail
