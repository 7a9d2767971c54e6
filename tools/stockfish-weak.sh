#!/usr/bin/env bash
# Stockfish (the Debian package) at its lowest skill level, as an opponent
# for tools/match.sh: xboard runs it through polyglot (-x "-sUCI"), which
# cannot pass an option whose name has a blank, so it is sent here first.
{ echo "setoption name Skill Level value ${SKILL:-0}"; exec cat; } | exec /usr/games/stockfish
