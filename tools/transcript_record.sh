#!/usr/bin/env bash
# transcript_record.sh ENGINE BASE
# Runs a transcript case like tests/run_transcript.sh and prints what the
# engine wrote (normalised and filtered the same way) so that a new
# BASE.out can be written from it after reading it through:
#   tools/transcript_record.sh build/tarnwick tests/transcripts/shell_echo > /tmp/out
# Never copy the output unread: the expected file states what is right.
set -u
engine=$(realpath "$1")
base=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Run against an empty expectation and print the "+" side of the diff.
cp "$base.in" "$tmp/x.in"
for ext in args filter status env errfilter startup; do
  [ -f "$base.$ext" ] && cp "$base.$ext" "$tmp/x.$ext"
done
: > "$tmp/x.out"
[ -d "$(dirname "$base")/files" ] && cp -r "$(dirname "$base")/files" "$tmp/files"
[ -d "$base.files" ] && cp -r "$base.files" "$tmp/x.files"
bash "$(dirname "$0")/../tests/run_transcript.sh" "$engine" "$tmp/x" |
  sed -n -e '/^+++ /d' -e 's/^+//p'
