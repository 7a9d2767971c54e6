#!/usr/bin/env python3
"""Effective branching factor of UCI engines on the benchmark positions.

  tools/ebf.py [-d FROM TO] [-x N,...] [-H MB] NAME=COMMAND ...

Each engine searches every position (but those left out with -x) with
`go depth TO` from an empty table; the nodes and time it reports on reaching
depth FROM and depth TO are summed over the positions. The EBF is
(nodes TO / nodes FROM) ^ (1 / (TO - FROM)), the same for time. The
positions are read from src/board/bench_positions.cc.
"""
import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def positions():
    src = open(os.path.join(HERE, "..", "src", "board", "bench_positions.cc")).read()
    return re.findall(r'^\s*"([^"]+)",', src, re.M)


class Engine:
    def __init__(self, cmd, hash_mb):
        self.p = subprocess.Popen(cmd, shell=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Hash value %d" % hash_mb)
        self.send("isready")
        self.wait("readyok")

    def send(self, s):
        self.p.stdin.write(s + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended while waiting for " + word)
            if line.split() and line.split()[0] == word:
                return line

    def search(self, fen, depth):
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("isready")
        self.wait("readyok")
        self.send("go depth %d" % depth)
        at = {}
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended during search")
            t = line.split()
            if not t:
                continue
            if t[0] == "bestmove":
                return at
            if t[0] == "info" and "depth" in t and "nodes" in t and "time" in t:
                d = int(t[t.index("depth") + 1])
                at[d] = (int(t[t.index("nodes") + 1]), int(t[t.index("time") + 1]))

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-d", nargs=2, type=int, default=[10, 14], metavar=("FROM", "TO"))
    ap.add_argument("-x", default="25,26,27", help="positions left out, from 1")
    ap.add_argument("-H", type=int, default=64, help="hash size in MB")
    ap.add_argument("engines", nargs="+", help="NAME=COMMAND")
    a = ap.parse_args()
    lo, hi = a.d
    skip = {int(x) for x in a.x.split(",") if x}
    fens = [f for i, f in enumerate(positions(), 1) if i not in skip]
    print("depth %d to %d, %d positions, load %.2f" % (lo, hi, len(fens), os.getloadavg()[0]))
    for engine_arg in a.engines:
        name, sep, cmd = engine_arg.partition("=")
        if not sep or not name or not cmd:
            ap.error("an engine is NAME=COMMAND, not '%s'" % engine_arg)
        e = Engine(cmd, a.H)
        n_lo = n_hi = t_lo = t_hi = 0
        for fen in fens:
            at = e.search(fen, hi)
            # A search that ends early (mate found) counts with its last depth.
            last = at[max(at)] if at else (0, 0)
            first = at.get(lo, last)
            end = at.get(hi, last)
            n_lo += first[0]; t_lo += first[1]
            n_hi += end[0]; t_hi += end[1]
        e.quit()
        ebf_n = (n_hi / n_lo) ** (1.0 / (hi - lo)) if n_lo else 0
        ebf_t = (t_hi / t_lo) ** (1.0 / (hi - lo)) if t_lo else 0
        print("%-10s nodes %12d -> %12d  EBF %.3f   time %8.1fs -> %8.1fs  EBF %.3f  nps %.0f"
              % (name, n_lo, n_hi, ebf_n, t_lo / 1000, t_hi / 1000, ebf_t,
                 n_hi / (t_hi / 1000) if t_hi else 0))
        sys.stdout.flush()
    print("load %.2f at the end" % os.getloadavg()[0])


if __name__ == "__main__":
    main()
