#!/usr/bin/env python3
"""How much each engine's moves lose, judged by a stronger engine, in
middlegame positions of games a player lost.

    tools/movequality.py [--player Tarnwick] [--positions 48] [--movetime 2]
        [--depth 18] [--threads 2] [--cap 500] [--judge /usr/games/stockfish]
        [--gamefens build/tarnwick-gamefens] [--cache FILE]
        --engine NAME=uci:COMMAND --engine NAME=xboard[-fixed]:COMMAND ... GAMES.pgn...

    tools/movequality.py --engine Tarnwick=uci:build/tarnwick \\
        --engine "phalanx=xboard-fixed:/usr/games/phalanx -l- -b- -f 2" lost.pgn

The positions: the player to move, move number 12 to 40, both queens on
the board, in games the player lost; of those, --positions spread evenly
over all of them in the order of the files. Every engine searches each
position for --movetime seconds (UCI "go movetime"; xboard "st" and "go"
after "setboard"; xboard-fixed only "go", for an engine whose command line
fixes its time a move, as "phalanx -f 2" does: phalanx takes "st" as an
average and often stops at half of it); the judge (UCI) scores the position at --depth with
--threads threads, and each other move an engine chose with the search
limited to that move ("searchmoves"). The loss of a move is the judge's
score of its best move minus that of the move, at least 0 and at most --cap
centipawns (a mate counts as 10000 less its distance). Printed: one line
per position and engine, then per engine the mean loss, how many moves
lost nothing, 50 or more and 100 or more, and the mean time an answer took. With --cache FILE the judge's
scores are kept (FEN, depth and move to score, and the legal moves) for a
later run.
The COMMAND is split at blanks. Exit status 1 when an engine fails.
"""
import argparse
import os
import queue
import shlex
import subprocess
import sys
import threading
import time

MATE = 10000


class EngineError(Exception):
    pass


class Process:
    def __init__(self, name, command):
        self.name = name
        try:
            self.p = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                      universal_newlines=True, bufsize=1)
        except OSError as e:
            raise EngineError("%s: cannot start %s: %s" % (name, command, e))
        # Lines come through a queue from a reader thread, so that waiting
        # for one can end at a deadline.
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for text in self.p.stdout:
            self.lines.put(text)
        self.lines.put(None)

    def send(self, text):
        try:
            self.p.stdin.write(text + "\n")
            self.p.stdin.flush()
        except OSError:
            raise EngineError("%s: ended" % self.name)

    def line(self, deadline):
        """The next line, or an error when the engine ends or is silent too long."""
        try:
            text = self.lines.get(timeout=max(0.0, deadline - time.time()))
        except queue.Empty:
            raise EngineError("%s: no answer in time" % self.name)
        if text is None:
            self.lines.put(None)
            raise EngineError("%s: ended" % self.name)
        return text.strip()

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=5)
        except (EngineError, subprocess.TimeoutExpired):
            self.p.kill()
            self.p.wait()


class Uci(Process):
    def __init__(self, name, command, options=()):
        super().__init__(name, command)
        self.send("uci")
        self.wait_for("uciok", 30)
        for option, value in options:
            self.send("setoption name %s value %s" % (option, value))
        self.ready()

    def wait_for(self, word, seconds):
        deadline = time.time() + seconds
        while True:
            text = self.line(deadline)
            if text.split()[:1] == [word]:
                return text

    def ready(self):
        self.send("isready")
        self.wait_for("readyok", 30)

    def search(self, fen, go, seconds):
        """The best move and the last score (centipawns, mates as MATE less
        the distance) of "go GO" in the position."""
        self.send("position fen " + fen)
        self.send("go " + go)
        deadline = time.time() + seconds
        score = None
        while True:
            words = self.line(deadline).split()
            if words[:1] == ["bestmove"] and len(words) > 1:
                return words[1], score
            if words[:1] == ["info"] and "score" in words and "upperbound" not in words \
                    and "lowerbound" not in words:
                i = words.index("score")
                if i + 2 < len(words) and words[i + 1] == "cp":
                    score = int(words[i + 2])
                elif i + 2 < len(words) and words[i + 1] == "mate":
                    n = int(words[i + 2])
                    score = MATE - abs(n) if n > 0 else -(MATE - abs(n))

    def move(self, fen, movetime):
        self.send("ucinewgame")
        self.ready()
        return self.search(fen, "movetime %d" % int(movetime * 1000), movetime + 30)[0]


class Xboard(Process):
    def __init__(self, name, command, send_st=True):
        super().__init__(name, command)
        self.send_st = send_st
        self.send("xboard")
        self.send("protover 2")
        self.pings = 0
        self.sync()

    def sync(self):
        # An engine that does not know "ping" answers it with an error,
        # which also tells that it has read everything before.
        self.pings += 1
        self.send("ping %d" % self.pings)
        deadline = time.time() + 30
        while True:
            words = self.line(deadline).split()
            if words[:2] == ["pong", str(self.pings)] or "ping" in words[1:]:
                return

    def move(self, fen, movetime):
        for text in ("new", "force", "easy", "post", "setboard " + fen):
            self.send(text)
        if self.send_st:
            self.send("st %d" % max(1, round(movetime)))
        self.send("go")
        deadline = time.time() + movetime + 30
        while True:
            words = self.line(deadline).split()
            if words[:1] == ["move"] and len(words) > 1:
                move = words[1]
                break
            if len(words) > 2 and words[1] == "..." and words[0][:1].isdigit():
                move = words[2]  # the old "1. ... e7e5" form
                break
            if words[:2] == ["Illegal", "move"] or words[:1] == ["Error"]:
                raise EngineError("%s: %s" % (self.name, " ".join(words)))
        self.send("force")
        self.sync()
        return coordinates(move, fen)


def coordinates(move, fen):
    """An xboard engine's move in UCI's form: castling may come as O-O or
    O-O-O (phalanx), a promotion as e7e8=Q."""
    rank = "1" if fen.split()[1] == "w" else "8"
    if move in ("O-O", "0-0"):
        return "e%sg%s" % (rank, rank)
    if move in ("O-O-O", "0-0-0"):
        return "e%sc%s" % (rank, rank)
    return move.replace("=", "").lower()


def candidates(gamefens, paths, player):
    """(game, ply, fen, played) for each position the player is to move in,
    moves 12 to 40, both queens on, in the games the player lost."""
    try:
        out = subprocess.run([gamefens] + paths, stdout=subprocess.PIPE,
                             universal_newlines=True)
    except OSError as e:
        sys.exit("movequality.py: cannot run %s: %s" % (gamefens, e))
    if out.returncode != 0:
        sys.exit("movequality.py: %s could not read every game file" % gamefens)
    rows = []
    for line in out.stdout.splitlines():
        game, white, black, result, ply, fen, played = line.split("\t")
        side = fen.split()[1]
        if side == "w" and (white != player or result != "0-1"):
            continue
        if side == "b" and (black != player or result != "1-0"):
            continue
        board = fen.split()[0]
        if not 12 <= int(fen.split()[5]) <= 40 or "Q" not in board or "q" not in board:
            continue
        rows.append((int(game), int(ply), fen, played))
    return rows


def spread(rows, count):
    if len(rows) <= count:
        return rows
    return [rows[i * len(rows) // count] for i in range(count)]


def legal_moves(judge, cache, fen):
    found = cache.get(fen, "perft", "")
    if found:
        return set(found[0].split())
    moves = ask_legal_moves(judge, fen)
    cache.put(fen, "perft", "", " ".join(sorted(moves)), 0)
    return moves


def ask_legal_moves(judge, fen):
    judge.send("position fen " + fen)
    judge.send("go perft 1")
    deadline = time.time() + 30
    moves = set()
    while True:
        words = judge.line(deadline).split()
        if words[:1] == ["Nodes"]:
            return moves
        if len(words) == 2 and words[0].endswith(":"):
            moves.add(words[0][:-1])


class Cache:
    def __init__(self, path):
        self.path = path
        self.scores = {}
        if path and os.path.exists(path):
            with open(path) as f:
                for line in f:
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) == 5:
                        self.scores[tuple(fields[:3])] = (fields[3], int(fields[4]))

    def get(self, fen, depth, move):
        return self.scores.get((fen, str(depth), move))

    def put(self, fen, depth, move, best, score):
        self.scores[(fen, str(depth), move)] = (best, score)
        if self.path:
            with open(self.path, "a") as f:
                f.write("%s\t%s\t%s\t%s\t%d\n" % (fen, depth, move, best, score))


def judge_score(judge, cache, fen, depth, move):
    """The judge's best move and score at the depth, over all moves
    (move "") or only the given one."""
    found = cache.get(fen, depth, move)
    if found:
        return found
    go = "depth %d" % depth + (" searchmoves " + move if move else "")
    best, score = judge.search(fen, go, 3600)
    if score is None:
        raise EngineError("judge: no score for %s" % fen)
    cache.put(fen, depth, move, best, score)
    return best, score


def parse_engine(text):
    name, sep, rest = text.partition("=")
    protocol, sep2, command = rest.partition(":")
    if not sep or not sep2 or not name or not command or \
            protocol not in ("uci", "xboard", "xboard-fixed"):
        raise argparse.ArgumentTypeError(
            "an engine is NAME=uci:COMMAND, NAME=xboard:COMMAND or NAME=xboard-fixed:COMMAND,"
            " not %r" % text)
    return name, protocol, command


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--player", default="Tarnwick")
    ap.add_argument("--positions", type=int, default=48)
    ap.add_argument("--movetime", type=float, default=2.0)
    ap.add_argument("--depth", type=int, default=18)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--hash", type=int, default=128)
    ap.add_argument("--cap", type=int, default=500)
    ap.add_argument("--judge", default="/usr/games/stockfish")
    ap.add_argument("--gamefens", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "tarnwick-gamefens"))
    ap.add_argument("--cache")
    ap.add_argument("--engine", type=parse_engine, action="append", required=True)
    ap.add_argument("games", nargs="+")
    args = ap.parse_args()
    if args.positions < 1 or args.movetime <= 0 or args.depth < 1 or args.cap < 1:
        sys.exit("movequality.py: --positions, --movetime, --depth and --cap must be above 0")

    rows = candidates(args.gamefens, args.games, args.player)
    picked = spread(rows, args.positions)
    if not picked:
        sys.exit("movequality.py: no position of a game %s lost (moves 12-40, queens on)"
                 % args.player)
    print("%d positions from %d games %s lost (%d candidates)"
          % (len(picked), len({r[0] for r in picked}), args.player, len(rows)), flush=True)
    cache = Cache(args.cache)
    engines = []
    judge = None
    try:
        judge = Uci("judge", args.judge, [("Threads", args.threads), ("Hash", args.hash)])
        for name, protocol, command in args.engine:
            if protocol == "uci":
                engines.append((name, Uci(name, command)))
            else:
                engines.append((name, Xboard(name, command, protocol == "xboard")))
        losses = {name: [] for name, _ in engines}
        spent = {name: 0.0 for name, _ in engines}
        for game, ply, fen, played in picked:
            legal = legal_moves(judge, cache, fen)
            best, best_score = judge_score(judge, cache, fen, args.depth, "")
            for name, engine in engines:
                started = time.time()
                move = engine.move(fen, args.movetime)
                spent[name] += time.time() - started
                if move not in legal:
                    raise EngineError("%s: illegal move %s in %s" % (name, move, fen))
                score = best_score if move == best else \
                    judge_score(judge, cache, fen, args.depth, move)[1]
                loss = max(0, min(args.cap, best_score - score))
                losses[name].append(loss)
                print("game %d ply %d %-10s %-6s best %-6s %+6d loss %3d  %s"
                      % (game, ply, name, move, best, best_score, loss, fen), flush=True)
    except EngineError as e:
        print("movequality.py: %s" % e, file=sys.stderr)
        return 1
    finally:
        for _, engine in engines:
            engine.close()
        if judge:
            judge.close()
    for name, _ in engines:
        values = losses[name]
        n = len(values)
        print("%s: mean loss %.1f cp over %d positions (judge %s depth %d, %g s a move, cap %d);"
              " 0 cp %d, >= 50 cp %d, >= 100 cp %d; %.2f s a move taken"
              % (name, sum(values) / n, n, os.path.basename(args.judge.split()[0]), args.depth,
                 args.movetime, args.cap, sum(v == 0 for v in values),
                 sum(v >= 50 for v in values), sum(v >= 100 for v in values),
                 spent[name] / n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
