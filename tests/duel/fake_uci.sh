#!/usr/bin/env bash
# fake_uci.sh MOVE...: a minimal UCI engine that answers each "go" with the
# next of its moves, from the first again after the last, whatever the
# position; "-" is a "bestmove" without a move.
moves=("$@")
n=0
while read -r cmd rest; do
  case $cmd in
    uci) echo "id name fake"; echo "uciok" ;;
    isready) echo "readyok" ;;
    go)
      m=${moves[n % ${#moves[@]}]}
      n=$((n + 1))
      if [ "$m" = - ]; then echo "bestmove"; else echo "bestmove $m"; fi
      ;;
    quit) exit 0 ;;
  esac
done
