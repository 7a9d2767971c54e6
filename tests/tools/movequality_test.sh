#!/usr/bin/env bash
# movequality_test.sh GAMEFENS SOURCE_DIR
# tools/movequality.py with stand-in engines: which positions of a lost game
# it takes, the loss of each engine's move against the judge's best (a mate
# capped), the judge's scores kept in the cache for a second run, and a
# failing engine reported in one line with status 1.
set -u
gamefens=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fake="$source/tests/tools/fake_engine.py"
fail=0
check() {  # NAME GOT WANT
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n  got:  %s\n  want: %s\n' "$1" "$2" "$3"
    fail=1
  fi
}
# Tarnwick is white and loses: it is to move at plies 22 and 24 (moves 12
# and 13, queens on) and at ply 26, where its queen is gone. The won game
# and the one where Tarnwick is black and wins give nothing.
moves='1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d3 d6 6. O-O O-O 7. Re1 a6 8. a4 h6
9. h3 Re8 10. Nbd2 Be6 11. Bxe6 Rxe6 12. Nf1 Qe7 13. Ng3 Qxe4 14. Rxe4 Nxe4 15. Qe2 Nf6'
{
  printf '[White "Tarnwick"]\n[Black "phalanx"]\n[Result "0-1"]\n\n%s 0-1\n\n' "$moves"
  printf '[White "Tarnwick"]\n[Black "phalanx"]\n[Result "1-0"]\n\n%s 1-0\n\n' "$moves"
  printf '[White "phalanx"]\n[Black "Tarnwick"]\n[Result "0-1"]\n\n%s 0-1\n\n' "$moves"
} > games.pgn
run() {
  python3 "$source/tools/movequality.py" --gamefens "$gamefens" --movetime 0.1 --depth 7 "$@" games.pgn 2>err
}
engines=(--engine "A=uci:python3 $fake uci a2a3" --engine "B=xboard:python3 $fake xboard b2b3"
         --engine "C=xboard-fixed:python3 $fake xboard g1h1")
out=$(run --judge "python3 $fake judge" --cache cache.tsv "${engines[@]}")
check "status" "$?" 0
check "positions" "$(head -n1 <<<"$out")" "2 positions from 1 games Tarnwick lost (2 candidates)"
check "per position" "$(grep '^game' <<<"$out" | awk '{ print $2, $4, $5, $6, $8, $9, $11 }' | tr '\n' '|')" \
  "1 22 A a2a3 g1h1 +40 30|1 22 B b2b3 g1h1 +40 500|1 22 C g1h1 g1h1 +40 0|1 24 A a2a3 g1h1 +40 30|1 24 B b2b3 g1h1 +40 500|1 24 C g1h1 g1h1 +40 0|"
check "summary A" "$(grep '^A:' <<<"$out" | sed 's/; [0-9.]* s a move taken//')" \
  "A: mean loss 30.0 cp over 2 positions (judge python3 depth 7, 0.1 s a move, cap 500); 0 cp 0, >= 50 cp 0, >= 100 cp 0"
check "summary B" "$(grep '^B:' <<<"$out" | sed 's/.*);//; s/; [0-9.]* s a move taken//')" \
  " 0 cp 0, >= 50 cp 2, >= 100 cp 2"
check "summary C" "$(grep '^C:' <<<"$out" | sed 's/ (.*//')" "C: mean loss 0.0 cp over 2 positions"
# An xboard engine may castle as O-O: the king's move in UCI's form.
castled=$(run --judge "python3 $fake judge" --engine "D=xboard:python3 $fake xboard O-O")
check "castling" "$(grep '^game' <<<"$castled" | awk '{ print $6 }' | tr '\n' ' ')" "e1g1 e1g1 "
# The judge's scores come from the cache the second time: a judge that
# ends at its first search gives the same figures.
again=$(run --judge "python3 $fake quit-on-go" --cache cache.tsv "${engines[@]}")
status=$?
check "cached: status" "$status" 0
check "cached: same" "$(grep -v 'taken$' <<<"$again" | grep -v '^game' ; grep '^game' <<<"$again" | awk '{ print $11 }')" \
  "$(grep -v 'taken$' <<<"$out" | grep -v '^game'; grep '^game' <<<"$out" | awk '{ print $11 }')"
# One line and status 1 when an engine plays an illegal move, ends, or when
# the arguments are wrong.
cases=(
  "illegal move|--engine|D=uci:python3 $fake uci a1a8|movequality.py: D: illegal move a1a8 in"
  "engine ends|--engine|E=uci:python3 $fake quit-on-go|movequality.py: E: ended"
  "bad engine|--engine|F=telnet:x|error: argument --engine: an engine is"
  "no such engine|--engine|G=uci:/nonexistent/engine|movequality.py: G: cannot start"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name opt value want <<<"$c"
  run --judge "python3 $fake judge" "$opt" "$value" >/dev/null
  status=$?
  check "$name: status" "$(( status != 0 ))" 1
  check "$name: message" "$(grep -c -F "$want" err)" 1
done
exit $fail
