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
#   BASE.timeout (optional) seconds the engine may run before it is killed
#                (a case that must end at once, long before its search would)
# The engine runs with argv[0] = "build/tarnwick".
# Before any filter, the build-dependent banner lines are normalised in both
# streams: "Tarnwick <version> (<date>)" becomes "Tarnwick VERSION (DATE)" and
# "Compiler: ..." becomes "Compiler: COMPILER". The scratch directory starts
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
# argv[0] is "build/tarnwick", as when started by hand from the top of the
# checkout, so that texts naming the program do not depend on the build dir.
deadline=()
[ -f "$base.timeout" ] && deadline=(timeout -s KILL "$(cat "$base.timeout")")
(if [ ${#envs[@]} -gt 0 ]; then export "${envs[@]}"; fi
 exec ${deadline[@]+"${deadline[@]}"} bash -c 'exec -a build/tarnwick "$@"' bash "$engine" ${args[@]+"${args[@]}"}) \
  < "$base.in" > actual.raw 2> stderr.raw
status=$?
want_status=0
[ -f "$base.status" ] && want_status=$(cat "$base.status")
[ "$want_status" = abort ] && want_status=134

normalise() {
  sed -E -e 's/^Tarnwick [^ ]+ \([^)]*\)$/Tarnwick VERSION (DATE)/' \
         -e 's/^Compiler: .*$/Compiler: COMPILER/' "$1"
}
normalise actual.raw > actual.norm
if [ -f "$base.filter" ]; then
  sed -E -f "$base.filter" actual.norm > actual.txt
else
  cp actual.norm actual.txt
fi
fail=0
if ! diff -u "$base.out" actual.txt; then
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
