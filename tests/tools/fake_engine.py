#!/usr/bin/env python3
"""A stand-in engine for the tests of tools/movequality.py.

    fake_engine.py judge             UCI: "go perft 1" lists a2a3 b2b3 g1h1 e1g1;
                                     "go depth N" scores g1h1 +40, with
                                     "searchmoves a2a3" +10, b2b3 mated in 3
    fake_engine.py uci MOVE          UCI: plays MOVE in every position
    fake_engine.py xboard MOVE       xboard: plays MOVE after "go", answers "ping";
    fake_engine.py quit-on-go        UCI: ends at the first "go"
"""
import sys

role = sys.argv[1]
move = sys.argv[2] if len(sys.argv) > 2 else ""


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "quit":
        break
    if words[0] == "uci":
        say("id name fake")
        say("uciok")
    elif words[0] == "isready":
        say("readyok")
    elif words[0] == "ping":
        say("pong " + words[1])
    elif words[0] == "go" and role == "quit-on-go":
        break
    elif words[0] == "go" and role == "judge" and words[1:2] == ["perft"]:
        for m in ("a2a3", "b2b3", "g1h1", "e1g1"):
            say(m + ": 1")
        say("")
        say("Nodes searched: 3")
    elif words[0] == "go" and role == "judge":
        depth = words[2]
        if "searchmoves" in words and words[-1] == "a2a3":
            say("info depth %s score cp 10 pv a2a3" % depth)
            say("bestmove a2a3")
        elif "searchmoves" in words and words[-1] == "b2b3":
            say("info depth %s score cp 5 lowerbound pv b2b3" % depth)
            say("info depth %s score mate -3 pv b2b3" % depth)
            say("bestmove b2b3")
        else:
            say("info depth %s score cp 40 pv g1h1" % depth)
            say("bestmove g1h1")
    elif words[0] == "go" and role == "uci":
        say("info depth 1 score cp 0 pv " + move)
        say("bestmove " + move)
    elif words[0] == "go" and role == "xboard":
        say("1 0 0 1 " + move)
        say("move " + move)
