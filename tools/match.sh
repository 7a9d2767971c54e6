#!/usr/bin/env bash
# Plays Tarnwick against another xboard engine (phalanx by default) in the
# real xboard GUI, headless under Xvfb, in match mode, and prints one summary
# line with the score and every fault: time forfeits, illegal moves, false
# claims, crashes and unfinished games.
#
#   tools/match.sh [-n GAMES] [-t TC] [-p] [-u] [-o OUTDIR] [-e ENGINE] [-O OPPONENT] [-x OPTIONS]
#
#   -n GAMES     number of games (default 20); colours alternate, Tarnwick
#                is white in game 1
#   -t TC        time control: SECS+INC (10+0.1, the default), MOVES/SECS
#                (40/60) or st=SECS (fixed whole seconds per move)
#   -p           both engines ponder (xboard sends "hard")
#   -u           Tarnwick speaks UCI: xboard runs it through polyglot (-fUCI)
#   -o OUTDIR    where the PGN and the logs go (default /tmp/tarnwick-match)
#   -e ENGINE    the Tarnwick binary (default: build/tarnwick of this checkout);
#                it runs in its own directory, so a book.dat there is used
#   -O OPPONENT  the opponent's command line (default phalanx)
#   -x OPTIONS   more xboard options, split at blanks and appended last, e.g.
#                -x "-lpf start.fen -lpi -1" to start from positions of a file
#
# Needs the Debian packages xboard, xvfb, xauth and phalanx (polyglot for
# -u). Exit status 0 when every game was played and Tarnwick committed no
# fault, 1 otherwise, 2 on bad arguments.
set -u

games=20
tc=10+0.1
ponder=false
outdir=/tmp/tarnwick-match
engine="$(cd "$(dirname "$0")/.." && pwd)/build/tarnwick"
. "$(dirname "$0")/xboard-options.sh"
opponent=phalanx

usage() { sed -n '6,21p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
extra=()
uci=()
while getopts "n:t:puo:e:O:x:h" opt; do
  case $opt in
    n) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    p) ponder=true ;;
    u) uci=(-fUCI) ;;
    o) outdir=$OPTARG ;;
    e) engine=$OPTARG ;;
    O) opponent=$OPTARG ;;
    x) read -r -a extra <<<"$OPTARG" ;;
    *) usage ;;
  esac
done
[[ $games =~ ^[1-9][0-9]*$ ]] || usage
export PATH="$PATH:/usr/games"
for tool in xboard Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "match.sh: $tool not found (apt-get install xboard xvfb xauth phalanx)" >&2; exit 2; }
done
if [ ${#uci[@]} -gt 0 ]; then
  command -v polyglot >/dev/null || { echo "match.sh: polyglot not found (apt-get install polyglot)" >&2; exit 2; }
fi
engine=$(readlink -f "$engine")
[ -x "$engine" ] || { echo "match.sh: no engine at $engine" >&2; exit 2; }
mkdir -p "$outdir" || exit 2
outdir=$(readlink -f "$outdir")

# Time control as xboard options, and a budget per game for the watchdog.
case $tc in
  st=*)
    secs=${tc#st=}
    [[ $secs =~ ^[1-9][0-9]*$ ]] || usage
    # xboard's -st counts minutes unless it is given as minutes:seconds.
    tcopts=(-st "$(( secs / 60 )):$(printf %02d $(( secs % 60 )))")
    budget=$(( secs * 200 + 60 )) ;;
  */*)
    mps=${tc%/*}; secs=${tc#*/}
    tcopts=(-mps "$mps" -tc "$(( secs / 60 )):$(printf %02d $(( secs % 60 )))" -inc -1)
    budget=$(( secs * 6 + 60 )) ;;
  *+*)
    secs=${tc%+*}; inc=${tc#*+}
    tcopts=(-tc "$(( secs / 60 )):$(printf %02d $(( secs % 60 )))" -inc "$inc")
    budget=$(( secs * 2 + 200 )) ;;
  *) usage ;;
esac

run_id=$(date +%Y%m%d-%H%M%S)
pgn="$outdir/match-$run_id.pgn"
logdir="$outdir/match-$run_id.logs"
mkdir -p "$logdir"
home=$(mktemp -d)
xvfb_pid=
group_pid=
cleanup() {
  [ -n "$group_pid" ] && kill -TERM -- "-$group_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

# A private X server; -displayfd reports the display it picked.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$logdir/display" 2>"$logdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$logdir/display" ] && break; sleep 0.1; done
[ -s "$logdir/display" ] || { echo "match.sh: Xvfb did not start (see $logdir/xvfb.log)" >&2; exit 1; }
display=:$(head -n1 "$logdir/display")

# Games played so far: xboard's own score lines count games that never
# reached the PGN file (xboard saves no game without a move).
count_games() {
  local saved=0 scored=0
  [ -f "$pgn" ] && saved=$(grep -c '^\[Result ' "$pgn")
  scored=$(cat "$logdir"/xboard-run*.log 2>/dev/null |
    sed -nE 's/.*final score ([0-9]+)-([0-9]+)-([0-9]+).*/\1 \2 \3/p' |
    awk '{ n += $1 + $2 + $3 } END { print n + 0 }')
  echo $(( saved > scored ? saved : scored ))
}

start=$(date +%s)
runs=0
stalls=0
while :; do
  done_games=$(count_games)
  (( done_games >= games )) && break
  (( stalls > 2 )) && break
  runs=$((runs + 1))
  left=$(( games - done_games ))
  # Keep the colours alternating across a restart after a crash.
  colour=()
  (( done_games % 2 == 1 )) && colour=(-firstPlaysBlack true)
  HOME=$home DISPLAY=$display setsid xboard \
    -fcp "./$(basename "$engine")" -fd "$(dirname "$engine")" -fn Tarnwick ${uci[@]+"${uci[@]}"} \
    -scp "$opponent" -sn "${opponent%% *}" \
    "${xboard_match_options[@]}" -matchGames "$left" "${colour[@]}" "${tcopts[@]}" \
    -saveGameFile "$pgn" -ponderNextMove "$ponder" \
    -nameOfDebugFile "$logdir/run$runs-game%d.debug" \
    ${extra[@]+"${extra[@]}"} \
    >"$logdir/xboard-run$runs.log" 2>&1 &
  group_pid=$!
  deadline=$(( $(date +%s) + left * budget ))
  while kill -0 "$group_pid" 2>/dev/null; do
    if (( $(date +%s) > deadline )); then
      echo "match.sh: match timeout, stopping xboard (run $runs)" | tee -a "$logdir/xboard-run$runs.log"
      kill -TERM -- "-$group_pid" 2>/dev/null
      sleep 2
      kill -KILL -- "-$group_pid" 2>/dev/null
      break
    fi
    sleep 1
  done
  wait "$group_pid" 2>/dev/null
  group_pid=
  if (( $(count_games) == done_games )); then stalls=$((stalls + 1)); else stalls=0; fi
done

python3 - "$pgn" "$logdir" "$games" "$tc" "$runs" "$(( $(date +%s) - start ))" "$(count_games)" <<'EOF'
import glob, re, sys

pgn, logdir, wanted, tc, runs, secs, played = sys.argv[1:]
text = open(pgn, errors="replace").read() if glob.glob(pgn) else ""
games = [g for g in re.split(r"\n(?=\[Event )", text) if "[Result " in g]

def tag(game, name):
    m = re.search(r'^\[%s "([^"]*)"\]' % name, game, re.M)
    return m.group(1) if m else ""

me = "Tarnwick"
w = l = d = unfinished = 0
faults = {k: [0, 0] for k in ("time", "illegal", "claim", "crash")}  # [Tarnwick, opponent]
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
    r = reason.lower()
    if "wins on time" in r: faults["time"][who] += 1
    elif "invalid move" in r or "illegal move" in r and "claim" not in r: faults["illegal"][who] += 1
    elif "false" in r or "claim" in r and "illegal" in r: faults["claim"][who] += 1
    elif score is not None and ("error writing" in r or "disconnect" in r or "crash" in r):
        faults["crash"][who] += 1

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
EOF
