#!/usr/bin/env bash
# run_transcript.sh ENGINE BASE
# Feeds BASE.in to ENGINE in a scratch directory and compares its standard
# output with BASE.out. BASE.args (optional) adds command-line words, one
# line of shell words. BASE.filter (optional) is a sed script applied to the
# actual output first, for figures that vary from run to run (times, nodes).
# BASE.status (optional) holds the expected exit status (default 0).
set -u
engine=$1
base=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$base")"/files/. "$work"/ 2>/dev/null || true
args=()
if [ -f "$base.args" ]; then
  read -r -a args < "$base.args"
fi
cd "$work" || exit 2
"$engine" "${args[@]}" < "$base.in" > actual.raw 2> stderr.txt
status=$?
want_status=0
[ -f "$base.status" ] && want_status=$(cat "$base.status")
if [ -f "$base.filter" ]; then
  sed -E -f "$base.filter" actual.raw > actual.txt
else
  cp actual.raw actual.txt
fi
fail=0
if ! diff -u "$base.out" actual.txt; then
  fail=1
fi
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  cat stderr.txt
  fail=1
fi
exit $fail
