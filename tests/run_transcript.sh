#!/usr/bin/env bash
# run_transcript.sh ENGINE BASE
# Feeds BASE.in to ENGINE in a scratch directory and compares its standard
# output with BASE.out.
#   BASE.args    (optional) extra command-line words, one line, split at blanks
#   BASE.filter  (optional) sed -E script applied to the actual output first,
#                for figures that vary from run to run (times, nodes)
#   BASE.status  (optional) expected exit status (default 0); "abort" expects
#                death by SIGABRT (status 134)
#   BASE.err     (optional) expected standard error; without it stderr is not
#                compared. BASE.errfilter (optional) is applied to it first.
#   BASE.env     (optional) lines NAME=VALUE exported to the engine
#   BASE.startup (optional, empty) the start-up report below is part of the
#                case and is compared as well
#   BASE.fifos   (optional) names of FIFOs to make in the scratch directory,
#                one a line (nothing ever writes to them)
#   BASE.timeout (optional) seconds the engine may run; past them it is
#                killed and the case fails, so that a hang cannot stall the run
# The engine runs with argv[0] = "build/tarnwick".
# Before any filter, the build-dependent banner lines are normalised in both
# streams: "Tarnwick <version> (<date>)" becomes "Tarnwick VERSION (DATE)" and
# "Compiler: ..." becomes "Compiler: COMPILER". Then, unless BASE.startup
# exists, the start-up report is dropped from the expected and the actual
# standard output alike, so that a transcript shows the session: the banner
# (name, copyright and licence lines, platform and compiler) and the table
# report that follows it (the opening book, the hash table, the pawn hash
# table and the evaluation cache, each "disabled" or its size and usage).
# The lines that may stand between the two (diagnostics, log, xboard mode)
# stay; an expected file without a banner is left as it is. The scratch
# directory starts
# with a copy of tests/transcripts/files/; the engine is run from there, so
# relative file names in BASE.in and BASE.args refer to those files. A
# directory BASE.files/ is copied in as well, for files of one case only.
set -u
engine=$1
base=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$base")"/files/. "$work"/ 2>/dev/null || true
# Files for this case only (e.g. a tarnwick.rc that must not affect others).
[ -d "$base.files" ] && cp -r "$base.files"/. "$work"/
args=()
if [ -f "$base.args" ]; then
  read -r -a args < "$base.args"
fi
envs=()
if [ -f "$base.env" ]; then
  while IFS= read -r line; do
    [ -n "$line" ] && envs+=("$line")
  done < "$base.env"
fi
cd "$work" || exit 2
if [ -f "$base.fifos" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] && mkfifo "$name"
  done < "$base.fifos"
fi
limit=()
[ -f "$base.timeout" ] && limit=(timeout -k 5 "$(cat "$base.timeout")")
# argv[0] is "build/tarnwick", as when started by hand from the top of the
# checkout, so that texts naming the program do not depend on the build dir.
(if [ ${#envs[@]} -gt 0 ]; then export "${envs[@]}"; fi
 if [ ${#limit[@]} -gt 0 ]; then
   exec "${limit[@]}" bash -c 'exec -a build/tarnwick "$@"' bash "$engine" ${args[@]+"${args[@]}"}
 fi
 exec -a build/tarnwick "$engine" ${args[@]+"${args[@]}"}) \
  < "$base.in" > actual.raw 2> stderr.raw
status=$?
if [ ${#limit[@]} -gt 0 ] && { [ "$status" = 124 ] || [ "$status" = 137 ]; }; then
  echo "timed out after $(cat "$base.timeout") s"
  exit 1
fi
want_status=0
[ -f "$base.status" ] && want_status=$(cat "$base.status")
[ "$want_status" = abort ] && want_status=134

normalise() {
  sed -E -e 's/^Tarnwick [^ ]+ \([^)]*\)$/Tarnwick VERSION (DATE)/' \
         -e 's/^Compiler: .*$/Compiler: COMPILER/' "$1"
}
# The start-up report described at the top, read as a sequence:
# the banner, then the kept start-up lines, then the book line and one entry
# per table in their fixed order. The first line that does not fit ends it.
strip_startup() {
  if [ -f "$base.startup" ]; then
    cat "$1"
    return
  fi
  awk '
    state == "" && /^Tarnwick VERSION \(DATE\)$/ { state = "banner"; n = 1; next }
    state == "banner" {
      n++
      if ((n == 2 && /^Copyright /) || (n == 3 && /^This is free software/) || (n == 4 && /^$/) ||
          (n == 5 && /^Platform: /) || (n == 6 && /^Compiler: /))
        next
      state = "startup"
      if (n == 7 && /^$/) next
    }
    # Debug traces may come between any two lines of it.
    state != "" && state != "session" && /^debug\[[0-9]+\]: / { print; next }
    state == "startup" {
      if (/^(Opening book: .*|Opening book disabled\.|Failed to open opening book\.)$/) { state = "hash"; next }
      if (/^$|^\t|^Compile-time configuration:$|^Storage sizes:|^(Verbosity|Debug level) set to |^Logging to |^stdout is not a terminal|^Warning: /) { print; next }
      state = "session"; print; next
    }
    state == "hash" {
      if (/^Hash table disabled\.$/) { state = "pawn"; next }
      if (/^Hash table size: /) { state = "hash_usage"; next }
    }
    state == "hash_usage" && /^Hash table usage: / { state = "hash_scheme"; next }
    state == "hash_scheme" && /^Hash table replacement scheme: / { state = "pawn"; next }
    state == "pawn" {
      if (/^Pawn hash table disabled\.$/) { state = "cache"; next }
      if (/^Pawn hash table size: /) { state = "pawn_usage"; next }
    }
    state == "pawn_usage" && /^Pawn hash table usage: / { state = "cache"; next }
    state == "cache" {
      if (/^Evaluation cache disabled\.$/) { state = "session"; next }
      if (/^Evaluation cache size: /) { state = "cache_usage"; next }
    }
    state == "cache_usage" && /^Evaluation cache usage: / { state = "session"; next }
    # A table that could not be had reports its error and then "disabled".
    state ~ /^(hash|pawn|cache)$/ && /^Error: not enough memory for / { print; next }
    state != "session" && state != "" { state = "session"; print; next }
    { print }
  ' "$1"
}

normalise actual.raw > actual.norm
strip_startup actual.norm > actual.session
if [ -f "$base.filter" ]; then
  sed -E -f "$base.filter" actual.session > actual.txt
else
  cp actual.session actual.txt
fi
strip_startup "$base.out" > expected.txt
fail=0
if ! diff -u expected.txt actual.txt; then
  fail=1
fi
if [ -f "$base.err" ]; then
  normalise stderr.raw > stderr.norm
  if [ -f "$base.errfilter" ]; then
    sed -E -f "$base.errfilter" stderr.norm > stderr.txt
  else
    cp stderr.norm stderr.txt
  fi
  if ! diff -u "$base.err" stderr.txt; then
    echo "(standard error differs)"
    fail=1
  fi
fi
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  cat stderr.raw
  fail=1
fi
exit $fail
