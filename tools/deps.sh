#!/usr/bin/env bash
# deps.sh [test]: installs the build requirements with apt-get when any is
# missing (Debian/Ubuntu); with "test" also those of the tests (GoogleTest,
# clang with its fuzzer and OpenMP runtimes for the fuzz run, clang-format
# for the format check, Debian's Polyglot book from gnuchess-book, which the
# book tests read where the package puts it, and man-db, with which the
# install test renders the manual page, and python3 for the tests of the
# match and move-quality scripts). Uses sudo when not run as root.
set -eu
packages=(g++ cmake make libgtest-dev)
if [ "${1:-}" = test ]; then
  packages+=(clang clang-format libclang-rt-dev libomp-dev gnuchess-book man-db python3)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Please install these packages as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
