#!/usr/bin/env bash
# Plays Tarnwick against another xboard engine (phalanx by default) in the
# real xboard GUI, headless under Xvfb, in match mode, and prints one summary
# line with the score and every fault: time forfeits, illegal moves, false
# claims, crashes and unfinished games.
#
#   tools/match.sh [-n GAMES] [-t TC] [-p] [-u] [-g OPENINGS] [-o OUTDIR] [-e ENGINE] [-O OPPONENT] [-x OPTIONS]
#
#   -n GAMES     number of games (default 20); colours alternate, Tarnwick
#                is white in game 1
#   -t TC        time control: SECS+INC (10+0.1, the default), MOVES/SECS
#                (40/60) or st=SECS (fixed whole seconds per move)
#   -p           both engines ponder (xboard sends "hard")
#   -u           Tarnwick speaks UCI: xboard runs it through polyglot (-fUCI)
#   -g OPENINGS  a PGN file of opening lines: games 2k-1 and 2k start from
#                line k with colours reversed (from the first line again
#                when they run out); e.g. data/openings/gnuchess-book-10ply.pgn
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

usage() { sed -n '6,24p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
extra=()
uci=()
openings=
while getopts "n:t:pug:o:e:O:x:h" opt; do
  case $opt in
    n) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    p) ponder=true ;;
    u) uci=(-fUCI) ;;
    g) openings=$OPTARG ;;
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
if [ -n "$openings" ]; then
  [ -r "$openings" ] || { echo "match.sh: cannot read $openings" >&2; exit 2; }
  openings=$(readlink -f "$openings")
  # A file without a game is refused before any game starts.
  python3 "$(dirname "$0")/match-openings.py" "$openings" 0 1 >/dev/null || exit 2
fi
mkdir -p "$outdir" || exit 2
outdir=$(readlink -f "$outdir")

# Time control as xboard options, and a budget per game for the watchdog:
# both clocks for a long game of 150 moves a side (the increment counts 150
# times), plus a margin for starting the engines.
mmss() { awk -v s="$1" 'BEGIN { s = int(s + 0.5); printf "%d:%02d", int(s / 60), s % 60 }'; }
number='^[0-9]+([.][0-9]+)?$'
case $tc in
  st=*)
    secs=${tc#st=}
    [[ $secs =~ ^[1-9][0-9]*$ ]] || usage
    # xboard's -st counts minutes unless it is given as minutes:seconds.
    tcopts=(-st "$(mmss "$secs")")
    budget=$(( secs * 300 + 60 )) ;;
  */*)
    mps=${tc%/*}; secs=${tc#*/}
    [[ $mps =~ ^[1-9][0-9]*$ && $secs =~ ^[1-9][0-9]*$ ]] || usage
    tcopts=(-mps "$mps" -tc "$(mmss "$secs")" -inc -1)
    budget=$(awk -v m="$mps" -v s="$secs" 'BEGIN { print int(2 * int(150 / m + 1) * s + 60) }') ;;
  *+*)
    secs=${tc%+*}; inc=${tc#*+}
    [[ $secs =~ $number && $inc =~ $number ]] || usage
    tcopts=(-tc "$(mmss "$secs")" -inc "$inc")
    budget=$(awk -v s="$secs" -v i="$inc" 'BEGIN { print int(2 * (s + 150 * i) + 60) }') ;;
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
  # The games still to play, each given its line in a file of their own,
  # which xboard steps through one game at a time: a restart after a crash
  # then carries on with the right line and colours.
  book=()
  if [ -n "$openings" ]; then
    python3 "$(dirname "$0")/match-openings.py" "$openings" "$done_games" "$games" \
      >"$logdir/openings-run$runs.pgn" || exit 2
    book=(-lgf "$logdir/openings-run$runs.pgn" -lgi -1 -td 0)
  fi
  HOME=$home DISPLAY=$display setsid xboard \
    -fcp "./$(basename "$engine")" -fd "$(dirname "$engine")" -fn Tarnwick ${uci[@]+"${uci[@]}"} \
    -scp "$opponent" -sn "${opponent%% *}" \
    "${xboard_match_options[@]}" -matchGames "$left" "${colour[@]}" ${book[@]+"${book[@]}"} "${tcopts[@]}" \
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
  # Games saved after this run, for telling a crash from a loss on time.
  echo "$runs $(cat "$pgn" 2>/dev/null | grep -c '^\[Result ' || true)" >> "$logdir/segments"
  if (( $(count_games) == done_games )); then stalls=$((stalls + 1)); else stalls=0; fi
done

python3 "$(dirname "$0")/match-summary.py" "$pgn" "$logdir" "$games" "$tc" "$runs" \
  "$(( $(date +%s) - start ))" "$(count_games)"
