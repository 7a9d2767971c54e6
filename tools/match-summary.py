#!/usr/bin/env python3
"""The summary of a match played by match.sh, from xboard's PGN and logs.

  match-summary.py PGN LOGDIR GAMES TC RUNS SECONDS PLAYED

LOGDIR holds xboard's output of each run (xboard-runN.log), its debug files
and "segments": one line "N SAVED" per run, the games in the PGN after it.

Prints the RESULT line (Tarnwick's W-L-D and every fault: time forfeits,
illegal moves, false claims, crashes, unfinished games), xboard's own tally
and the least time Tarnwick had left after a move. Exit status 0 when every
game was played and Tarnwick committed no fault. Standard library only.
"""
import glob, re, sys

pgn, logdir, wanted, tc, runs, secs, played = sys.argv[1:]
text = open(pgn, errors="replace").read() if glob.glob(pgn) else ""
games = [g for g in re.split(r"\n(?=\[Event )", text) if "[Result " in g]

def tag(game, name):
    m = re.search(r'^\[%s "([^"]*)"\]' % name, game, re.M)
    return m.group(1) if m else ""

me = "Tarnwick"
FAULTS = [
    ("claim", re.compile(r"false (illegal-move|win|draw|loss|\S+) claim|false claim|bad claim|"
                         r"invalid claim", re.I)),
    ("crash", re.compile(r"error writing to|exited unexpectedly|does not respond|disconnect|"
                         r"crash|terminated|broken pipe|engine died", re.I)),
    ("illegal", re.compile(r"invalid move|illegal move|illegal-move", re.I)),
    ("time", re.compile(r"wins on time|loses on time|lost on time|flag fell|time forfeit|"
                        r"forfeits on time", re.I)),
]
w = l = d = unfinished = 0
faults = {k: [0, 0] for k in ("time", "illegal", "claim", "crash")}  # [Tarnwick, opponent]
filed = []  # per game: [fault or None, who committed it (0 Tarnwick, 1 opponent)]
for g in games:
    white, result = tag(g, "White"), tag(g, "Result")
    side = 0 if white == me else 1            # Tarnwick's colour
    body = g.split("\n\n", 1)[-1]
    comments = re.findall(r"\{([^}]*)\}", body)
    reason = comments[-1] if comments else ""
    if result == "1-0": score = 1 if side == 0 else -1
    elif result == "0-1": score = 1 if side == 1 else -1
    elif result == "1/2-1/2": score = 0
    else: score = None
    if score is None: unfinished += 1
    elif score > 0: w += 1
    elif score < 0: l += 1
    else: d += 1
    # Who committed the fault: the side that lost the game by it.
    loser_is_me = score is not None and score < 0
    who = 0 if loser_is_me else 1
    # xboard's texts: "False illegal-move claim", "False win claim: '...'",
    # "False draw claim: '...'" (the claimer loses). A false claim quotes
    # the engine's own words, which may say "wins on time" or "illegal
    # move", so claims are told first.
    kind = None
    for k, rx in FAULTS:
        if rx.search(reason):
            kind = k
            break
    if kind == "crash" and score is None:
        kind = None
    filed.append([kind, who])

# An engine that dies while on move leaves a loss on time in the PGN, and
# xboard ends the run saying "Error writing to first (or second) chess
# program". The segments file of match.sh holds, per xboard run, the games
# saved after it: the last game of such a run is refiled as a crash, or a
# crash is counted without a game when that game was not lost by it.
try:
    segments = [line.split() for line in open(logdir + "/segments")]
except OSError:
    segments = []
extra_crash = [0, 0]
for run, saved in segments:
    try:
        log = open("%s/xboard-run%s.log" % (logdir, run), errors="replace").read()
    except OSError:
        continue
    for who, role in ((0, "first"), (1, "second")):
        if not re.search(r"Error writing to %s chess program|%s chess program.*exit" % (role, role),
                         log, re.I):
            continue
        i = int(saved) - 1
        if 0 <= i < len(filed) and filed[i][0] in ("time", "crash") and filed[i][1] == who:
            filed[i][0] = "crash"
        else:
            extra_crash[who] += 1
for kind, who in filed:
    if kind is not None:
        faults[kind][who] += 1
for who in (0, 1):
    faults["crash"][who] += extra_crash[who]

# xboard's own tally (Tarnwick is its first engine), which also counts
# games that never reached the PGN file because no move was made.
xw = xl = xd = 0
for log in sorted(glob.glob(logdir + "/xboard-run*.log")):
    for line in open(log, errors="replace"):
        m = re.search(r"final score (\d+)-(\d+)-(\d+)", line)
        if m:
            xw, xl, xd = xw + int(m.group(1)), xl + int(m.group(2)), xd + int(m.group(3))
unsaved = max(0, int(played) - len(games))

# The least time Tarnwick (xboard's first engine) had left on its clock after
# a move, as xboard counts it: the "time" xboard sent before the move, less
# what passed from xboard's last line to the engine until its move arrived.
lowest = None
for f in glob.glob(logdir + "/run*-game*.debug"):
    left = sent = None
    for line in open(f, errors="replace"):
        m = re.match(r"(\d+) ([<>])first\s*: (.*)", line)
        if not m:
            continue
        ms, way, text = int(m.group(1)), m.group(2), m.group(3).strip()
        if way == ">":
            t = re.match(r"time (-?\d+)$", text)
            if t:
                left = int(t.group(1))
            sent = ms
        elif text.startswith("move ") and left is not None and sent is not None:
            after = left - (ms - sent) / 10.0
            lowest = after if lowest is None else min(lowest, after)
            left = None

def pair(k): return "%d (Tarnwick %d / opponent %d)" % (sum(faults[k]), faults[k][0], faults[k][1])
n = len(games)
print("RESULT Tarnwick: W-L-D %d-%d-%d, games %d/%s, time forfeits %s, illegal moves %s, false claims %s, "
      "crashes %s, unfinished %d, games without a move (not saved) %d"
      % (w, l, d, n, wanted, pair("time"), pair("illegal"), pair("claim"), pair("crash"), unfinished,
         unsaved))
print("xboard tally for Tarnwick: W-L-D %d-%d-%d; tc %s, xboard runs %s, %ss, pgn %s, logs %s"
      % (xw, xl, xd, tc, runs, secs, pgn, logdir))
if lowest is not None:
    print("least time left on Tarnwick's clock after a move: %.2f s" % (lowest / 100.0))
mine = sum(v[0] for v in faults.values())
sys.exit(0 if n >= int(wanted) and mine == 0 and unfinished == 0 and unsaved == 0 else 1)
