#!/usr/bin/env bash
# run.sh [OPTIONS]: builds the engine (Release, in build/) and starts it with
# the opening book made by the build. Further options go to the engine.
# The build's progress goes to standard error, so that an interface that
# starts this script reads only the engine on standard output.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "run.sh: configuring build/ (Release) ..." >&2
if ! cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > "$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
echo "run.sh: building the engine and its opening book ..." >&2
# The book target depends on the engine and is remade when the engine changes.
cmake --build "$root/build" -j"$(nproc)" --target tarnwick book >&2
rm -f "$log"
trap - EXIT
book=()
[ -f "$root/build/book.dat" ] && book=(--book "$root/build/book.dat")
exec "$root/build/tarnwick" ${book[@]+"${book[@]}"} "$@"
