#!/usr/bin/env python3
"""How far the static evaluation is from a reference engine's scores.

    tarnwick-evalfens -o 16 -e 4 games.pgn > positions.tsv
    tools/calibrate.py [--depth 12] [--engine stockfish] [--cache FILE]
                       [--threads 1] [--jobs 1] positions.tsv

Every position of the tarnwick-evalfens output is scored by the reference
engine (UCI, --threads threads each, --jobs of them at once) at a fixed
depth; the scores are kept in the cache
file (FEN and depth to score) so that a second run, say with another build's
evaluation of the same positions, asks the engine nothing new. The own
score is whatever tarnwick-evalfens put in its score field: the static
evaluation by default, the search of the captures with -q, the score the
engine gave in the games with -s PLAYER. Then, per
phase (middlegame: opening and middlegame, then each of the two apart;
endgame) and over all:

  mean, sd     of own - reference, from the side to move's view: a
               constant optimism of the side to move shows in the mean
  lead bias    mean of (own - reference) signed by the reference's
               leading side: positive = the leader's advantage overstated
  over 100     share of positions where own is 100 or more above
  slope        least-squares slope of own on reference (1 = same scale)
  back         the slope the other way, of reference on own: where the
               two differ by much noise, slope falls below 1 (the noise
               dilutes it) while back stays near 1 when the scales agree
  |err|        mean absolute difference

With --buckets, the middlegame's figures again by the side to move and by
ranges of the reference score and of the own score: a noisy evaluation
on the right scale looks optimistic where the reference is low and
pessimistic where it is high, while by ranges of its own score the mean
stays near 0; an evaluation that is optimistic where it counts shows it
by its own ranges too.

Then a least-squares fit of the reference score (white's view, clipped to
+-600) on the parts of the evaluation: a weight below 1 means the part is
worth less to the reference than to the evaluation.
Scores are in centipawns; positions whose reference score is a mate or
beyond +-1000 are left out. Stockfish from version 15.1 on reports scores
normalised to its winning chances (100 = an even chance to win), wider
than material counts: a slope below 1 is partly that, while the mean and
the lead bias compare like with like only near 0.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor


def read_positions(paths):
    rows = []
    for path in paths:
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 7:
                    continue
                fen = fields[0]
                phase, taper, score, material, scale = (int(x) for x in fields[1:6])
                parts = [int(x) for x in fields[6:]]
                rows.append(dict(fen=fen, phase=phase, taper=taper, score=score,
                                 material=material, scale=scale, parts=parts))
    return rows


class Engine:
    def __init__(self, command, threads=1):
        self.p = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  universal_newlines=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value %d" % threads)
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait("readyok")

    def send(self, text):
        self.p.stdin.write(text + "\n")

    def wait(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("reference engine ended")
            if line.split()[:1] == [word]:
                return line

    def score(self, fen, depth):
        """Centipawns for the side to move, or None for a mate."""
        self.send("position fen " + fen)
        self.send("go depth %d" % depth)
        last = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("reference engine ended")
            words = line.split()
            if words[:1] == ["bestmove"]:
                return last
            if "score" in words:
                i = words.index("score")
                if words[i + 1] == "cp":
                    last = int(words[i + 2])
                elif words[i + 1] == "mate":
                    last = None

    def close(self):
        self.send("quit")
        self.p.wait()


def load_cache(path):
    cache = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, _, value = line.rstrip("\n").rpartition("\t")
                cache[key] = None if value == "mate" else int(value)
    return cache


def solve(a, b):
    """Least squares a x = b by the normal equations (small systems)."""
    n = len(a[0])
    m = [[sum(r[i] * r[j] for r in a) for j in range(n)] + [sum(r[i] * y for r, y in zip(a, b))]
         for i in range(n)]
    for i in range(n):
        m[i][i] += 1e-6  # a part that never varies stays at 0
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        if abs(m[col][col]) < 1e-12:
            continue
        for r in range(n):
            if r != col:
                f = m[r][col] / m[col][col]
                for c in range(col, n + 1):
                    m[r][c] -= f * m[col][c]
    return [m[i][n] / m[i][i] if abs(m[i][i]) > 1e-12 else 0.0 for i in range(n)]


def summary(name, rows):
    if not rows:
        print("%-10s no positions" % name)
        return
    d = [r["own"] - r["ref"] for r in rows]
    n = len(d)
    mean = sum(d) / n
    sd = math.sqrt(sum((x - mean) ** 2 for x in d) / max(1, n - 1))
    lead = sum((r["own"] - r["ref"]) * (1 if r["ref"] > 0 else -1 if r["ref"] < 0 else 0)
               for r in rows) / n
    over = 100.0 * sum(1 for x in d if x >= 100) / n
    mx = sum(r["ref"] for r in rows) / n
    my = sum(r["own"] for r in rows) / n
    sxx = sum((r["ref"] - mx) ** 2 for r in rows)
    sxy = sum((r["ref"] - mx) * (r["own"] - my) for r in rows)
    syy = sum((r["own"] - my) ** 2 for r in rows)
    slope = sxy / sxx if sxx else float("nan")
    back = sxy / syy if syy else float("nan")
    mae = sum(abs(x) for x in d) / n
    print("%-10s n %5d  mean %+6.1f  sd %6.1f  lead bias %+6.1f  over 100 %5.1f%%  slope %.2f  |err| %5.1f"
          "  back %.2f" % (name, n, mean, sd, lead, over, slope, mae, back))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--depth", type=int, default=12)
    # Debian puts the engines in /usr/games, often not on the path.
    default = shutil.which("stockfish") or shutil.which("stockfish", path="/usr/games") or "stockfish"
    ap.add_argument("--engine", default=default)
    ap.add_argument("--cache", default="")
    ap.add_argument("--threads", type=int, default=1, help="threads of each reference engine")
    ap.add_argument("--jobs", type=int, default=1, help="reference engines at once")
    ap.add_argument("--buckets", action="store_true",
                    help="middlegame figures by side to move and by score ranges")
    ap.add_argument("--names", default="pawns,knights,bishops,rooks,queens,king,devel,combo,control")
    ap.add_argument("positions", nargs="+")
    args = ap.parse_args()

    if args.threads < 1 or args.jobs < 1:
        ap.error("--threads and --jobs take a number from 1 up")
    rows = read_positions(args.positions)
    cache = load_cache(args.cache)
    out = open(args.cache, "a") if args.cache else None
    todo = sorted({r["fen"] for r in rows if "%s\t%d" % (r["fen"], args.depth) not in cache})
    # One engine per worker thread, each scoring its share of the positions;
    # the cache file is written under a lock, a line at a time.
    lock = threading.Lock()
    local = threading.local()
    engines = []
    done = [0]

    def score(fen):
        if not hasattr(local, "engine"):
            local.engine = Engine(args.engine, args.threads)
            with lock:
                engines.append(local.engine)
        value = local.engine.score(fen, args.depth)
        key = "%s\t%d" % (fen, args.depth)
        with lock:
            cache[key] = value
            if out:
                out.write("%s\t%s\n" % (key, "mate" if value is None else value))
                out.flush()
            done[0] += 1
            if done[0] % 200 == 0:
                print("%d/%d scored" % (done[0], len(todo)), file=sys.stderr)

    if todo:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(score, todo))
    for engine in engines:
        engine.close()
    if out:
        out.close()
    for r in rows:
        ref = cache["%s\t%d" % (r["fen"], args.depth)]
        r["ref"] = None if ref is None else (ref if " w " in r["fen"] else -ref)

    rows = [r for r in rows if r["ref"] is not None and abs(r["ref"]) <= 1000]
    # Side to move's view for the optimism figures.
    stm = []
    for r in rows:
        sign = 1 if " w " in r["fen"] else -1
        stm.append(dict(own=sign * r["score"], ref=sign * r["ref"], phase=r["phase"], white=sign == 1))
    print("own - reference (depth %d), side to move's view:" % args.depth)
    summary("middlegame", [r for r in stm if r["phase"] < 2])
    # The same two phases apart: the opening's scores are the tuning's least
    # certain part.
    summary("  opening", [r for r in stm if r["phase"] == 0])
    summary("  middle", [r for r in stm if r["phase"] == 1])
    summary("endgame", [r for r in stm if r["phase"] == 2])
    summary("all", stm)
    if args.buckets:
        mg = [r for r in stm if r["phase"] < 2]
        summary("mg w move", [r for r in mg if r["white"]])
        summary("mg b move", [r for r in mg if not r["white"]])
        edges = (-1000, -300, -100, -30, 30, 100, 300, 1001)
        for key, label in (("ref", "ref"), ("own", "own")):
            for lo, hi in zip(edges, edges[1:]):
                summary("%s %+d" % (label, lo), [r for r in mg if lo <= r[key] < hi])
    scaled = [r for r in rows if r["scale"] < 64]
    if scaled:
        summary("drawscaled", [dict(own=r["score"], ref=r["ref"]) for r in scaled])

    names = ["material"] + args.names.split(",")
    for label, sel in (("middlegame", lambda r: r["phase"] < 2), ("endgame", lambda r: r["phase"] == 2)):
        part = [r for r in rows if sel(r) and r["scale"] == 64]
        if len(part) < 2 * len(names):
            continue
        a = [[1.0, r["material"]] + r["parts"][: len(names) - 1] for r in part]
        b = [max(-600, min(600, r["ref"])) for r in part]
        x = solve(a, b)
        print("fit of the reference on the parts, %s (%d positions): constant %+.1f" % (label, len(part), x[0]))
        print("  " + "  ".join("%s %.2f" % (n, c) for n, c in zip(names, x[1:])))


if __name__ == "__main__":
    main()
