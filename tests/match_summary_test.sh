#!/usr/bin/env bash
# match_summary_test.sh SOURCE_DIR
# The summary of tools/match.sh on a PGN as xboard writes it: each ending
# is filed as the right fault of the right engine. A false claim quotes the
# engine's words, which may themselves name another fault; a crash on move
# shows as a loss on time in the PGN and is told by xboard's output.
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
  # The last game of the first xboard run: Tarnwick died on move, which the
  # PGN shows as a loss on time and xboard's output as a failed write.
  game Tarnwick phalanx 0-1 "Black wins on time"
  game phalanx Tarnwick 1-0 "White wins on time"
} > "$work/m.pgn"
mkdir "$work/logs"
printf '1 7\n2 8\n' > "$work/logs/segments"
printf 'Error writing to first chess program: Broken pipe\n' > "$work/logs/xboard-run1.log"
printf 'final score 0-1-0\n' > "$work/logs/xboard-run2.log"
out=$(python3 "$source/tools/match-summary.py" "$work/m.pgn" "$work/logs" 8 10+0.1 2 60 8)
status=$?
want="RESULT Tarnwick: W-L-D 2-5-1, games 8/8, time forfeits 2 (Tarnwick 1 / opponent 1), illegal moves 1 (Tarnwick 0 / opponent 1), false claims 3 (Tarnwick 3 / opponent 0), crashes 1 (Tarnwick 1 / opponent 0), unfinished 0, games without a move (not saved) 0"
fail=0
if [ "$(head -n1 <<< "$out")" != "$want" ]; then
  printf 'FAIL: summary\n  got:  %s\n  want: %s\n' "$(head -n1 <<< "$out")" "$want"
  fail=1
fi
# Tarnwick's false claims are faults: the match fails.
[ "$status" = 1 ] || { echo "FAIL: exit status $status, want 1"; fail=1; }
exit $fail
