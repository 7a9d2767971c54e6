#!/usr/bin/env bash
# endings_test.sh ENDINGS ENGINE WHAT: with WHAT "driver", the won-endings
# driver (tools/endings.cc) on fake engines, whose games it must call mated
# or failed, each for its reason. With WHAT an ending (KQ, KR, KRR, KRB),
# the engine itself as both winner and defender from several starts, at a
# fixed node count per move: it must mate from every one without ever
# repeating a position. Node counts keep the games the same on any machine.
set -u
endings=$1 engine=$2 what=$3
here=$(cd "$(dirname "$0")" && pwd)
fake=$here/fake_uci.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  echo "--- output:"
  cat "$work/out"
  failures=$((failures + 1))
}

if [ "$what" = driver ]; then
  # status|options|winner's moves|defender's moves|FEN|a line of the output
  while IFS="|" read -r status options wmoves dmoves fen verdict; do
    # shellcheck disable=SC2086
    timeout 60 "$endings" -w "$fake $wmoves" -d "$fake $dmoves" -nodes 1 $options "$fen" \
      >"$work/out" 2>&1
    rc=$?
    [ $rc -eq "$status" ] || fail "$fen ($wmoves): exit status $rc, not $status"
    grep -qxF -- "$verdict" "$work/out" || fail "$fen ($wmoves): no line \"$verdict\""
  done <<'CASES'
0||c1c8|a8b8|k7/8/1K6/8/8/8/8/2Q5 w - - 0 1|ok   k7/8/1K6/8/8/8/8/2Q5 w - - 0 1: mate in 1: 1. Qc8#
0||a1a8|e8d8|4k3/8/3K4/8/8/8/8/R7 b - - 0 1|ok   4k3/8/3K4/8/8/8/8/R7 b - - 0 1: mate in 1: 1... Kd8 2. Ra8#
0||a1a8|e8d8|4k3/8/3K4/8/8/8/8/R7 b - - 0 1|endings: 1 mated, 0 failed
1||a2a3 a3a2|e6e7 e7e6|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K3 w - - 0 1: repeated the position 8/8/4k3/8/8/8/R7/4K3 w - - 4 3: 1. Ra3 Ke7 2. Ra2 Ke6
1||a2a3 a3a2|e6e7 e7e6|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|endings: 0 mated, 1 failed
1||c1c7|a8b8|k7/8/1K6/8/8/8/8/2Q5 w - - 0 1|FAIL k7/8/1K6/8/8/8/8/2Q5 w - - 0 1: Stalemate: 1. Qc7
1||d2d5|e6d5|8/8/4k3/8/8/8/3R4/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/3R4/4K3 w - - 0 1: Draw by insufficient material: 1. Rd5 Kxd5
1||a1a1|e6e7|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K3 w - - 0 1: winner played an illegal move a1a1
1||a2b2|e6e4|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K3 w - - 0 1: defender played an illegal move e6e4: 1. Rb2
1||a2b2|-|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K3 w - - 0 1: defender played an illegal move (none): 1. Rb2
1|-plies 3|a2b2 b2c2|e6d6 d6d7|8/8/4k3/8/8/8/R7/4K3 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K3 w - - 0 1: no mate in 3 plies: 1. Rb2 Kd6 2. Rc2
1||a2a3|e6e7|4k3/8/8/8/8/8/r7/R3K3 w - - 0 1|FAIL 4k3/8/8/8/8/8/r7/R3K3 w - - 0 1: not an ending against a lone king
1||a2a3|e6e7|8/8/4k3/8/8/8/R7/4K4 w - - 0 1|FAIL 8/8/4k3/8/8/8/R7/4K4 w - - 0 1: bad FEN (a rank has more than 8 squares)
CASES
  # No position, no limit, or both limits: the usage, status 2.
  for args in "-w x" "-w x -nodes 5 -movetime 5 8/8/8/8/8/8/8/8" "-w x -nodes 0 8/8/8/8/8/8/8/8"; do
    # shellcheck disable=SC2086
    "$endings" $args >"$work/out" 2>&1
    rc=$?
    [ $rc -eq 2 ] || fail "$args: exit status $rc, not 2"
    grep -q '^Usage: tarnwick-endings ' "$work/out" || fail "$args: no usage"
  done
  [ $failures -eq 0 ] && echo "ok"
  exit $((failures > 0))
fi

# Several starts of each ending, the king to be mated in the middle, in a
# corner or on an edge, either side to move, and either colour winning. The
# last KRB start came back to a position of the game when a stale score in
# the table hid the defender's way back.
case $what in
  KQ) fens=("7k/8/8/8/8/8/2Q5/K7 w - - 0 1" "8/8/8/3k4/8/8/8/KQ6 w - - 0 1"
            "8/8/2k5/8/5K2/8/8/6Q1 b - - 0 1" "4k3/8/8/8/8/8/2q5/7K b - - 0 1") ;;
  KR) fens=("8/8/4k3/8/8/8/3R4/4K3 w - - 0 1" "8/8/8/4k3/8/8/8/R5K1 w - - 0 1"
            "8/8/3k4/8/8/8/8/K6R b - - 0 1" "r3k3/8/8/8/8/8/8/4K3 b - - 0 1"
            "1K6/8/8/2k5/5R2/8/8/8 w - - 0 1") ;;
  KRR) fens=("8/8/4k3/8/8/8/8/R3K2R w - - 0 1" "8/8/8/3k4/8/8/8/RR4K1 w - - 0 1"
             "1r5r/8/8/8/4K3/8/8/k7 b - - 0 1" "8/8/8/4K3/8/8/1k6/R6R b - - 0 1") ;;
  KRB) fens=("8/3k4/8/8/8/8/8/2B1K2R w - - 0 1" "8/8/8/4k3/8/8/8/1B2K2R w - - 0 1"
             "8/8/3k4/8/8/8/8/2R1KB2 b - - 0 1" "2r1kb2/8/8/8/3K4/8/8/8 b - - 0 1"
             "7B/8/8/8/2R5/8/K7/7k b - - 0 1") ;;
  *) echo "unknown ending: $what" >&2; exit 2 ;;
esac
timeout 280 "$endings" -w "$engine --nobook" -nodes 50000 "${fens[@]}" >"$work/out" 2>&1
rc=$?
cat "$work/out"
[ $rc -eq 0 ] || exit 1
[ "$(grep -c '^ok   ' "$work/out")" -eq ${#fens[@]} ] || exit 1
echo "ok"
