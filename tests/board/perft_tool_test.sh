#!/usr/bin/env bash
# perft_tool_test.sh TOOL
# The command line of tarnwick-perft: exact output, error lines and statuses.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR -- ARGS...
check() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  "$tool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$work/out")" != "$out" ] || [ "$(cat "$work/err")" != "$err" ]; then
    echo "FAIL: $name (status $got)"
    echo "--- stdout:"; cat "$work/out"
    echo "--- stderr:"; cat "$work/err"
    failures=$((failures + 1))
  fi
}

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

check "default position" 0 "Nodes: 8902" "" -- 3
check "depth 0" 0 "Nodes: 1" "" -- 0
check "divide" 0 "$(printf '%s\n' h2h4: h2h3: g2g4: g2g3: f2f4: f2f3: e2e4: e2e3: d2d4: d2d3: \
  c2c4: c2c3: b2b4: b2b3: a2a4: a2a3: g1h3: g1f3: b1c3: b1a3: | sed 's/$/ 20/')
Nodes: 400" "" -- --divide 2
check "fen as one word" 0 "Nodes: 97862" "" -- 3 "$kiwipete"
check "fen as six words" 0 "Nodes: 2812" "" -- 3 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
# Only legal root moves are listed: h1h2 walks into the pawn's capture.
check "divide with a fen" 0 "$(printf 'e2e4: 1\ne2e3: 1\nh1g2: 1\nh1g1: 1\nNodes: 4')" "" -- \
  --divide 1 "4k3/8/8/8/8/6p1/4P3/7K w - - 0 1"
check "mate" 0 "Nodes: 0" "" -- 2 "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"

check "bad fen" 1 "" "Illegal FEN: 8/8/8 w - - 0 1" -- 2 8/8/8 w - - 0 1
check "short fen" 1 "" "Illegal FEN: 8/8/8/8/8/8/8/K6k w -" -- 2 8/8/8/8/8/8/8/K6k w -
check "bad depth" 1 "" "Illegal depth: x" -- x
check "negative depth" 1 "" "Illegal depth: -1" -- -1
check "depth with junk" 1 "" "Illegal depth: 3x" -- 3x
check "empty depth" 1 "" "Illegal depth: " -- ""
usage="Usage: tarnwick-perft [--960] [--divide] [--time] <depth> [<fen>] | [--960] --suite <file> [<max-nodes>]"
check "no arguments" 1 "" "$usage" --
check "unknown option" 1 "" "$usage" -- --fast 3

printf 'name\tfen\tdepth\tnodes\nstart\t%s\t2\t400\nwrong\t%s\t1\t21\nbig\t%s\t9\t999999999\n' \
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" \
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" \
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" >"$work/table.tsv"
"$tool" --suite "$work/table.tsv" 1000 >"$work/out" 2>&1
status=$?
if [ $status != 1 ] || ! grep -q '^start .* 400 ok' "$work/out" || ! grep -q '^wrong .* 20 FAIL' "$work/out" ||
   ! grep -q '^  expected 21$' "$work/out" || grep -q '^big' "$work/out" ||
   ! grep -q '^Suite: 1 passed, 1 failed; 420 nodes' "$work/out"; then
  echo "FAIL: suite (status $status)"; cat "$work/out"; failures=$((failures + 1))
fi
check "suite without file" 1 "" "Cannot open $work/none: No such file or directory" -- --suite "$work/none"

[ $failures = 0 ] && echo "all perft tool checks passed"
exit $((failures > 0))
