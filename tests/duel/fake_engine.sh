#!/usr/bin/env bash
# fake_engine.sh MODE: a minimal xboard engine that, when it is to move,
# misbehaves in one way: "illegal" plays a move that is not on the board,
# "crash" exits, "hang" never answers, "claim" claims a win it does not
# have, "resign" resigns.
mode=$1
force=1
act() {
  case $mode in
    illegal) echo "move a1a1" ;;
    crash) exit 3 ;;
    hang) ;;
    chatter) while :; do echo "1 0 0 1 a1a1"; done ;;
    claim) echo "1/2-1/2 {fake draw}" ;;
    resign) echo "resign" ;;
  esac
}
while read -r cmd rest; do
  case $cmd in
    protover) echo 'feature myname="fake" usermove=1 done=1' ;;
    quit) exit 0 ;;
    new|force) force=1 ;;
    go) force=0; act ;;
    usermove) [ $force -eq 0 ] && act ;;
  esac
done
