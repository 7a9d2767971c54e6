#!/usr/bin/env bash
# Soak test: many games of Tarnwick in the real xboard GUI, headless under
# Xvfb, on xboard's own match mode: against itself, phalanx and sjeng, each
# with pondering off and on. Ends with a summary of games, results, illegal
# moves, false claims, time forfeits, crashes and hangs.
#
#   tools/soak.sh [-g GAMES] [-t MOVES/SECS] [-j JOBS] [-o OUTDIR] [-e ENGINE] [-l LEGS]
#
#   -g GAMES   games per leg (default 17; six legs make 102 games)
#   -t TC      time control MOVES/SECS, repeating (default 40/20)
#   -j JOBS    legs played at the same time, each on its own X display (default 3)
#   -o OUTDIR  PGN files, logs and the summary (default /tmp/tarnwick-soak)
#   -e ENGINE  Tarnwick binary (default build/tarnwick); it is copied with the
#              book.dat next to it into OUTDIR first, so a rebuild during the
#              soak changes nothing
#   -l LEGS    comma-separated subset of: self,self-ponder,phalanx,phalanx-ponder,
#              sjeng,sjeng-ponder (default all six)
#   -s         only print the summary of the games already in OUTDIR
#
# A game that does not end within its time budget is a hang: xboard and its
# engines are killed and the leg goes on with a fresh xboard. An engine that
# dies (xboard quits) is a crash; the leg resumes with the games left. A
# crash in the last game of a match leaves no trace but the loss on time,
# and counts as a time forfeit.
# Needs the Debian packages xboard, xvfb, xauth, phalanx and sjeng.
# Exit status 0 when every game was played and Tarnwick committed no fault.
set -u

games=17
tc=40/20
jobs=3
outdir=/tmp/tarnwick-soak
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/xboard-options.sh"
engine=$root/build/tarnwick
legs=self,self-ponder,phalanx,phalanx-ponder,sjeng,sjeng-ponder

usage() { sed -n '7,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
summary_only=false
while getopts "g:t:j:o:e:l:sh" opt; do
  case $opt in
    g) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) outdir=$OPTARG ;;
    e) engine=$OPTARG ;;
    l) legs=$OPTARG ;;
    s) summary_only=true ;;
    *) usage ;;
  esac
done
[[ $games =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ && $tc =~ ^[1-9][0-9]*/[1-9][0-9]*$ ]] || usage
export PATH="$PATH:/usr/games"
for tool in xboard Xvfb python3 phalanx sjeng; do
  command -v "$tool" >/dev/null || { echo "soak.sh: $tool not found" >&2; exit 2; }
done
$summary_only || [ -x "$engine" ] || { echo "soak.sh: no engine at $engine" >&2; exit 2; }
mkdir -p "$outdir" || exit 2
outdir=$(cd "$outdir" && pwd)

mps=${tc%/*}
secs=${tc#*/}
tcopts=(-mps "$mps" -tc "$(( secs / 60 )):$(printf %02d $(( secs % 60 )))" -inc -1)
# A long game is ~150 moves a side: four time controls for each engine, plus
# start-up and the pause between games.
budget=$(( 8 * secs + 60 ))

# A private copy of the engine and its book.
bindir=$outdir/engine
if ! $summary_only; then
  mkdir -p "$bindir"
  cp "$engine" "$bindir/tarnwick" || exit 2
  [ -f "$(dirname "$engine")/book.dat" ] && cp "$(dirname "$engine")/book.dat" "$bindir/"
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One leg: GAMES games of Tarnwick against OPPONENT in one xboard (restarted
# after a crash or a hang), on an X server of its own.
play_leg() {
  local leg=$1 opponent=${1%-ponder} ponder=false
  [ "$leg" != "$opponent" ] && ponder=true
  local dir=$outdir/$leg pgn=$outdir/$leg/games.pgn
  mkdir -p "$dir"
  : >"$dir/events"
  local home xvfb_pid display group=
  home=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  if [ ! -s "$dir/display" ]; then
    echo "xvfb-failed" >>"$dir/events"
    kill "$xvfb_pid" 2>/dev/null
    return
  fi
  display=:$(tr -dc 0-9 <"$dir/display")
  trap '[ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null; kill $xvfb_pid 2>/dev/null; rm -rf "$home"; exit 0' TERM

  local first=(-fcp ./tarnwick -fd "$bindir" -fn Tarnwick)
  local second
  case $opponent in
    self) second=(-scp ./tarnwick -sd "$bindir" -sn Tarnwick-2) ;;
    phalanx) second=(-scp phalanx -sn phalanx) ;;
    sjeng) second=(-scp sjeng -sn sjeng) ;;
  esac
  count() { [ -f "$pgn" ] && grep -c '^\[Result ' "$pgn" || echo 0; }

  local run=0 stalls=0 done_games left colour last progress now rc
  while :; do
    done_games=$(count)
    (( done_games >= games )) && break
    (( stalls > 2 )) && { echo "gave-up" >>"$dir/events"; break; }
    run=$((run + 1))
    left=$(( games - done_games ))
    colour=()
    (( done_games % 2 == 1 )) && colour=(-firstPlaysBlack true)
    HOME=$home DISPLAY=$display setsid xboard "${first[@]}" "${second[@]}" \
      "${xboard_match_options[@]}" -matchGames "$left" "${colour[@]}" "${tcopts[@]}" \
      -saveGameFile "$pgn" -ponderNextMove "$ponder" \
      -nameOfDebugFile "$dir/run$run-game%d.debug" \
      >"$dir/xboard-run$run.log" 2>&1 &
    group=$!
    last=$(count)
    progress=$(date +%s)
    while kill -0 "$group" 2>/dev/null; do
      now=$(date +%s)
      if (( $(count) != last )); then last=$(count); progress=$now; fi
      if (( now - progress > budget )); then
        echo "hang run$run game$(( last + 1 ))" >>"$dir/events"
        kill -TERM -- "-$group" 2>/dev/null
        sleep 2
        kill -KILL -- "-$group" 2>/dev/null
        break
      fi
      sleep 1
    done
    wait "$group" 2>/dev/null
    rc=$?
    # Engines left behind by a killed or crashed xboard.
    kill -KILL -- "-$group" 2>/dev/null
    group=
    echo "run $run status $rc games $done_games $(count)" >>"$dir/events"
    if (( $(count) == done_games )); then stalls=$((stalls + 1)); else stalls=0; fi
  done
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}

start=$(date +%s)
IFS=, read -r -a leglist <<<"$legs"
for leg in "${leglist[@]}"; do
  case $leg in self|self-ponder|phalanx|phalanx-ponder|sjeng|sjeng-ponder) ;; *) usage ;; esac
  $summary_only && continue
  while (( $(jobs -rp | wc -l) >= jobs )); do sleep 2; done
  play_leg "$leg" &
  pids+=($!)
  sleep 1
done
wait
pids=()

python3 - "$outdir" "$games" "$tc" "$(( $(date +%s) - start ))" "${leglist[@]}" <<'EOF' | tee "$outdir/summary.txt"
import glob, os, re, sys

outdir, wanted, tc, secs = sys.argv[1:5]
legs = sys.argv[5:]
wanted = int(wanted)

def tag(game, name):
    m = re.search(r'^\[%s "([^"]*)"\]' % name, game, re.M)
    return m.group(1) if m else ""

def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""

kinds = ("illegal", "claim", "time", "crash", "hang")
names = {"illegal": "illegal moves", "claim": "false claims", "time": "time forfeits",
         "crash": "crashes", "hang": "hangs"}
total = {"games": 0, "W": 0, "L": 0, "D": 0, "unfinished": 0}
faults = {k: [0, 0] for k in kinds}  # [Tarnwick, opponent]
engine_errors = 0
lowest_clock = None  # centiseconds
status = 0
lines = []
for leg in legs:
    d = os.path.join(outdir, leg)
    games = [g for g in re.split(r"\n(?=\[Event )", read(os.path.join(d, "games.pgn"))) if "[Result " in g]
    self_play = leg.startswith("self")
    w = l = dr = unf = 0
    lf = {k: [0, 0] for k in kinds}
    fault_of = []  # per game: (kind, who) or None
    for g in games:
        white, result = tag(g, "White"), tag(g, "Result")
        side = 0 if white == "Tarnwick" else 1
        body = g.split("\n\n", 1)[-1]
        comments = re.findall(r"\{([^}]*)\}", body)
        reason = (comments[-1] if comments else "").lower()
        if result == "1-0": score = 1 if side == 0 else -1
        elif result == "0-1": score = 1 if side == 1 else -1
        elif result == "1/2-1/2": score = 0
        else: score = None
        if score is None: unf += 1
        elif score > 0: w += 1
        elif score < 0: l += 1
        else: dr += 1
        # The side that lost by a fault committed it; in self-play both are Tarnwick.
        who = 0 if self_play or (score is not None and score < 0) else 1
        kind = None
        if "wins on time" in reason: kind = "time"
        elif "invalid move" in reason or ("illegal" in reason and "claim" not in reason): kind = "illegal"
        elif "false" in reason or "claim" in reason: kind = "claim"
        elif "error writing" in reason or "disconnect" in reason or "crash" in reason:
            kind = "crash"
            if score is None: who = 0
        fault_of.append((kind, who) if kind else None)

    # An engine that died shows as a loss on time (it was on move) and
    # xboard quitting with "Error writing to ... chess program"; the last
    # game of that run is then a crash. Hangs were found by the watchdog.
    events = read(os.path.join(d, "events"))
    hung_runs = set(re.findall(r"^hang run(\d+)", events, re.M))
    lf["hang"][0] += len(hung_runs)
    extra_crashes = [0, 0]
    for run, rc, before, after in re.findall(r"^run (\d+) status (\d+) games (\d+) (\d+)", events, re.M):
        if run in hung_runs:
            continue
        log = read(os.path.join(d, "xboard-run%s.log" % run))
        for engine, pat in ((0, "first"), (1, "second")):
            who = 0 if self_play else engine
            died = re.search(r"Error writing to %s chess program|%s chess program .*(exited|died|terminated)" % (pat, pat), log)
            died = died or (engine == 0 and re.search(r"assertion .* failed|Segmentation fault|AddressSanitizer|ThreadSanitizer|runtime error|terminate called", log))
            if not died:
                continue
            i = int(after) - 1
            if int(after) > int(before) and fault_of[i] and fault_of[i][0] in ("time", "crash"):
                fault_of[i] = ("crash", who)
            else:
                extra_crashes[who] += 1
    for f in fault_of:
        if f: lf[f[0]][f[1]] += 1
    for i in (0, 1): lf["crash"][i] += extra_crashes[i]

    # Error lines Tarnwick sent to xboard (protocol trouble short of a fault),
    # and the least time it was ever left with on its clock.
    pats = "|".join(["first"] + (["second"] if self_play else []))
    for f in glob.glob(os.path.join(d, "run*-game*.debug")):
        for line in open(f, errors="replace"):
            if re.match(r"\d+ <(%s)\s*: *(Error|Illegal move)" % pats, line):
                engine_errors += 1
            m = re.match(r"\d+ >(%s)\s*: time (-?\d+)" % pats, line)
            if m and (lowest_clock is None or int(m.group(2)) < lowest_clock):
                lowest_clock = int(m.group(2))

    for k in kinds:
        for i in (0, 1): faults[k][i] += lf[k][i]
    n = len(games)
    total["games"] += n; total["W"] += w; total["L"] += l; total["D"] += dr; total["unfinished"] += unf
    mine = sum(v[0] for v in lf.values())
    if n < wanted or mine or unf: status = 1
    lines.append("%-15s games %3d/%d  W-L-D %d-%d-%d  unfinished %d  faults Tarnwick/opponent: %s" % (
        leg, n, wanted, w, l, dr, unf, ", ".join("%s %d/%d" % (k, lf[k][0], lf[k][1]) for k in kinds)))

print("Soak, tc %s, %ss" % (tc, secs))
for s in lines: print(s)
print("TOTAL games %d/%d, Tarnwick W-L-D %d-%d-%d (self-play: the first engine's score), unfinished %d" % (
    total["games"], wanted * len(legs), total["W"], total["L"], total["D"], total["unfinished"]))
print("Tarnwick faults: " + ", ".join("%s %d" % (names[k], faults[k][0]) for k in kinds)
      + "; error lines sent to xboard %d" % engine_errors
      + ("; lowest clock %.2f s" % (lowest_clock / 100.0) if lowest_clock is not None else ""))
print("Opponent faults: " + ", ".join("%s %d" % (names[k], faults[k][1]) for k in kinds))
print("SOAK %s" % ("PASSED" if status == 0 else "FAILED"))
sys.exit(status)
EOF
