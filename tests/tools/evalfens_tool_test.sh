#!/usr/bin/env bash
# evalfens_tool_test.sh EVALFENS
# The position lister's other scores: a player's own scores from the move
# comments (-s), the same positions read back from a FEN list (-f), the
# capture search (-q); bad arguments get a usage line or an error line.
set -u
evalfens=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Scores from each mover's view, as xboard writes them; black's 12 pawns
# is a mate in all but name and is left out.
cat >"$work/game.pgn" <<'PGN'
[Event "t"]
[White "A"]
[Black "B"]
[Result "1-0"]

1. e4 {+0.30/10 0.1} e5 {-0.20/9 0.1} 2. Nf3 {+0.25/10 0.1} Nc6
{+12.00/9 0.1} 3. Bb5 {+0.40/10 0.1} a6 {-0.35/9 0.1} 4. Ba4 1-0
PGN

scores() { cut -f4 "$1" | tr '\n' ' '; }
"$evalfens" -o 0 -e 1 -s A "$work/game.pgn" >"$work/a" || fail "-s A exited with $?"
[ "$(scores "$work/a")" = "30 25 40 " ] || fail "-s A: scores $(scores "$work/a")"
[ "$(cut -f1 "$work/a" | awk '{print $2}' | sort -u)" = w ] || fail "-s A: not white to move"
"$evalfens" -o 0 -e 1 -s B "$work/game.pgn" >"$work/b" || fail "-s B exited with $?"
# White's view: black's -0.20 is +20 for white.
[ "$(scores "$work/b")" = "20 35 " ] || fail "-s B: scores $(scores "$work/b")"
"$evalfens" -o 0 -e 2 -s A "$work/game.pgn" >"$work/a2"
[ "$(scores "$work/a2")" = "30 40 " ] || fail "-e 2 counts the player's positions: $(scores "$work/a2")"
"$evalfens" -o 2 -e 1 -s A "$work/game.pgn" >"$work/a3"
[ "$(scores "$work/a3")" = "25 40 " ] || fail "-o 2: $(scores "$work/a3")"
"$evalfens" -s C "$work/game.pgn" >"$work/c"
[ -s "$work/c" ] && fail "-s C: a player not in the game has positions"

# The FEN list: the same positions, in order, with the static score and
# every field of the usual line.
"$evalfens" -f "$work/a" >"$work/f" || fail "-f exited with $?"
cmp -s <(cut -f1 "$work/a") <(cut -f1 "$work/f") || fail "-f: other positions"
[ "$(awk -F'\t' '{print NF}' "$work/f" | sort -u)" = "$(awk -F'\t' '{print NF}' "$work/a" | sort -u)" ] ||
  fail "-f: other fields"
"$evalfens" -q -f "$work/a" >"$work/q" || fail "-q -f exited with $?"
[ "$(wc -l <"$work/q")" = 3 ] || fail "-q -f: not three positions"
# -q lists every position the moves pass through, none in check here,
# quiet or not; in the start position the capture search has nothing to
# take and keeps the static score.
"$evalfens" -q -o 0 -e 1 "$work/game.pgn" >"$work/sq"
[ "$(wc -l <"$work/sq")" = 7 ] || fail "-q: $(wc -l <"$work/sq") positions, not 7"
"$evalfens" -o 0 -e 1 "$work/game.pgn" >"$work/s"
[ "$(head -1 "$work/sq")" = "$(head -1 "$work/s")" ] || fail "-q: the start scores otherwise"

printf 'not a fen\n' >"$work/bad"
"$evalfens" -f "$work/bad" >"$work/out" 2>"$work/err" && fail "-f accepted a bad FEN"
grep -q "bad:1: " "$work/err" || fail "bad FEN: no error line with its place"
"$evalfens" -f "$work/missing" >"$work/out" 2>"$work/err" && fail "-f accepted a missing file"
grep -q "cannot open" "$work/err" || fail "missing file: no error line"
for args in "-q -s A $work/game.pgn" "-s A -q $work/game.pgn" "-f $work/a $work/game.pgn" \
  "-s A -f $work/a" "-e 0 $work/game.pgn"; do
  # shellcheck disable=SC2086
  "$evalfens" $args >"$work/out" 2>"$work/err" && fail "evalfens $args succeeded"
  grep -q '^Usage: ' "$work/err" || fail "evalfens $args: no usage line"
done

[ "$failures" = 0 ] && echo "all passed"
