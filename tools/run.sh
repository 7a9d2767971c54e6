#!/usr/bin/env bash
# run.sh [OPTIONS]: builds the engine (Release, in build/) and starts it with
# the opening book made by the build. Further options go to the engine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tarnwick >/dev/null
# The book is built with the default target; build it if it is not there yet.
if [ ! -f "$root/build/book.dat" ]; then
  cmake --build "$root/build" -j"$(nproc)" >/dev/null
fi
book=()
[ -f "$root/build/book.dat" ] && book=(--book "$root/build/book.dat")
exec "$root/build/tarnwick" ${book[@]+"${book[@]}"} "$@"
