#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR SOURCE_DIR
# Installs the build into a temporary prefix and checks the installation:
# the files are where a Debian engine keeps them, the installed engine finds
# its book when started from any directory (also after the whole prefix was
# moved), --help points to the manual page, and the page renders.
set -u
cmake=$1
build=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

prefix=$work/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

for f in bin/tarnwick share/tarnwick/book.dat share/tarnwick/README.md \
         share/man/man6/tarnwick.6 share/doc/tarnwick/LICENSE; do
  [ -f "$prefix/$f" ] || bad "$f not installed"
done
[ -x "$prefix/bin/tarnwick" ] || bad "bin/tarnwick is not executable"
# Every licence the games' README names is installed beside it.
for lic in $(grep -o 'LICENSES/[A-Za-z0-9_.*-]*' "$source/data/games/README.md" | sort -u); do
  compgen -G "$prefix/share/tarnwick/$lic" > /dev/null || bad "$lic not installed"
done
cmp -s "$build/book.dat" "$prefix/share/tarnwick/book.dat" || bad "installed book differs from the built one"

# Started from a directory without a book, the engine opens the installed
# one and lists its moves for the start position.
check_book() {  # PREFIX
  local elsewhere=$work/elsewhere out
  mkdir -p "$elsewhere"
  out=$(cd "$elsewhere" && printf 'bk\nquit\n' | "$1/bin/tarnwick" --xboard=off --hashsize=1M 2>&1)
  grep -qxF "Opening book: $1/share/tarnwick/book.dat" <<< "$out" ||
    bad "started in another directory, $1/bin/tarnwick did not open its book:"$'\n'"$out"
  grep -qE '^ e4 +\( *[0-9]+%\)$' <<< "$out" || bad "bk of the installed book lists no e4:"$'\n'"$out"
  grep -q 'Nothing found in book' <<< "$out" && bad "bk found nothing in the installed book"
}
check_book "$prefix"
mv "$prefix" "$work/moved"
check_book "$work/moved"
prefix=$work/moved

# A book in the current directory still comes first.
mkdir -p "$work/own"
cp "$build/book.dat" "$work/own/book.dat"
out=$(cd "$work/own" && printf 'quit\n' | "$prefix/bin/tarnwick" --xboard=off --hashsize=1M 2>&1)
grep -qxF "Opening book: book.dat" <<< "$out" || bad "./book.dat was not preferred:"$'\n'"$out"

out=$("$prefix/bin/tarnwick" --help 2>&1)
grep -q "man 6 tarnwick" <<< "$out" || bad "--help does not name the manual page"
for opt in --help --version --verbose --debug --logfile --xboard --book --nobook --hashsize \
           --pawnhashsize --evalcache --threads --rcfile --script --name --color; do
  grep -q -- "$opt" <<< "$out" || bad "--help does not list $opt"
  grep -q -- "^\.B.*${opt//-/\\\\-}" "$prefix/share/man/man6/tarnwick.6" ||
    bad "the manual page does not describe $opt"
done

if command -v man > /dev/null; then
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/tarnwick.6" 2> "$work/man.err")
  for section in NAME SYNOPSIS OPTIONS PROTOCOLS "SHELL COMMANDS" FILES EXAMPLES; do
    grep -qx "$section" <<< "$page" || bad "the rendered page has no $section section"
  done
  [ -s "$work/man.err" ] && bad "man warns about the page: $(cat "$work/man.err")"
else
  echo "man is not installed: the page is not rendered"
fi
exit $fail
