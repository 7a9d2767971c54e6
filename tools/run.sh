#!/usr/bin/env bash
# run.sh [OPTIONS]: builds the engine (Release, in build/) and starts it with
# the opening book made by the build. Further options go to the engine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# The book target depends on the engine and is remade when the engine changes.
cmake --build "$root/build" -j"$(nproc)" --target tarnwick book >/dev/null
book=()
[ -f "$root/build/book.dat" ] && book=(--book "$root/build/book.dat")
exec "$root/build/tarnwick" ${book[@]+"${book[@]}"} "$@"
