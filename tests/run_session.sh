#!/usr/bin/env bash
# run_session.sh ENGINE BASE
# A transcript whose input waits for the engine, for the protocols in which
# the engine answers in its own time (UCI: a search ends with "bestmove").
# BASE.in is sent line by line, except that a line "#wait REGEX" sends
# nothing and waits until a line of output matches the extended regular
# expression REGEX (60 s at most, else the test fails). After the last line
# the engine's input is closed. Its standard output, after the optional sed
# script BASE.filter, must equal BASE.out; with BASE.uniq (an empty file),
# repeated adjacent "info depth" lines count once after the filter (the
# lines of the new best moves of an iteration look alike once masked). BASE.args (optional) holds extra
# command-line words. The engine runs in an empty scratch directory with
# argv[0] = "build/tarnwick"; BASE.files/ (optional) is copied in first.
set -u
engine=$1
base=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$base.files" ] && cp -r "$base.files"/. "$work"/
args=()
if [ -f "$base.args" ]; then
  read -r -a args < "$base.args"
fi
cd "$work" || exit 2
: > actual.raw
coproc ENG { exec -a build/tarnwick "$engine" ${args[@]+"${args[@]}"} 2> stderr.raw; }
pid=$ENG_PID
# Copies of the pipes: bash closes the coprocess's own descriptors as soon as
# it has exited, which would lose its last lines when it ends quickly.
exec {to_engine}>&"${ENG[1]}" {from_engine}<&"${ENG[0]}"
eval "exec ${ENG[1]}>&- ${ENG[0]}<&-"
fail=0
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line == "#wait "* ]]; then
    re=${line#"#wait "}
    found=0
    deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ] && IFS= read -r -t 60 out <&"$from_engine"; do
      printf '%s\n' "$out" >> actual.raw
      if [[ $out =~ $re ]]; then
        found=1
        break
      fi
    done
    if [ $found = 0 ]; then
      echo "no output line matched /$re/"
      fail=1
      break
    fi
  else
    printf '%s\n' "$line" >&"$to_engine"
  fi
done < "$base.in"
exec {to_engine}>&-
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && IFS= read -r -t 60 out <&"$from_engine"; do
  printf '%s\n' "$out" >> actual.raw
done
if [ $SECONDS -ge $deadline ]; then
  echo "the engine did not end after its input"
  kill "$pid" 2>/dev/null
  fail=1
fi
wait "$pid"
status=$?
if [ -f "$base.filter" ]; then
  sed -E -f "$base.filter" actual.raw > actual.txt
else
  cp actual.raw actual.txt
fi
if [ -f "$base.uniq" ]; then
  awk '!(/^info depth / && $0 == prev) { print } { prev = $0 }' actual.txt > actual.uniq && mv actual.uniq actual.txt
fi
if ! diff -u "$base.out" actual.txt; then
  fail=1
fi
if [ "$status" != 0 ]; then
  echo "exit status $status"
  cat stderr.raw
  fail=1
fi
exit $fail
