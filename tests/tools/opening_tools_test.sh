#!/usr/bin/env bash
# opening_tools_test.sh TARNWICK BOOKLINES SOURCE_DIR
# The opening lines of the acceptance matches: tarnwick-booklines walks a
# Polyglot book (here one the engine makes from two games) and leaves out
# lines that end in a position of the games it is told to avoid;
# match-openings.py hands each line to two games in a row, also when
# match.sh restarts xboard after some games.
set -u
tarnwick=$1
booklines=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() {  # NAME GOT WANT
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n  got:  %s\n  want: %s\n' "$1" "$2" "$3"
    fail=1
  fi
}

printf '[Event "a"]\n[Result "1/2-1/2"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n\n' > a.pgn
printf '[Event "b"]\n[Result "1/2-1/2"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 1/2-1/2\n\n' > b.pgn
cat a.pgn b.pgn > games.pgn
printf 'book create book.bin games.pgn 0 1\nquit\n' | "$tarnwick" --nobook >/dev/null 2>&1
[ -s book.bin ] || { echo "FAIL: the engine made no book"; exit 1; }

moves() { grep -v '^\[' | grep . | sort | tr '\n' '|'; }
# Both lines of the book, cut at four plies, each once.
check "all lines" "$("$booklines" -d 4 -n 2 book.bin | moves)" "1. d4 d5 2. c4 e6 *|1. e4 e5 2. Nf3 Nc6 *|"
# Asked for more than there are: those found, a line on standard error, status 1.
out=$("$booklines" -d 4 -n 3 book.bin 2>err)
check "too few: status" "$?" 1
check "too few: lines" "$(moves <<<"$out")" "1. d4 d5 2. c4 e6 *|1. e4 e5 2. Nf3 Nc6 *|"
check "too few: message" "$(cat err)" "tarnwick-booklines: only 2 distinct lines"
# A game to avoid takes its line away; so does the same game reached later
# or earlier than the cut (every position of its first plies counts).
check "excluded" "$("$booklines" -d 4 -n 1 -x a.pgn book.bin | moves)" "1. d4 d5 2. c4 e6 *|"
check "excluded deeper" "$("$booklines" -d 6 -n 1 -x b.pgn book.bin | moves)" "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *|"
# The book runs out before the plies asked for: no line.
"$booklines" -d 7 -n 1 book.bin >/dev/null 2>&1
check "out of book" "$?" 1
# Bad input: one line and status 1, never a crash.
for args in "-d 0 book.bin" "-n x book.bin" "" "-x missing.pgn book.bin" "missing.bin" "games.pgn"; do
  # shellcheck disable=SC2086
  "$booklines" $args >/dev/null 2>err
  status=$?
  check "bad input '$args': status" "$status" 1
  check "bad input '$args': one line" "$(wc -l <err)" 1
done

# match-openings.py: for games FIRST+1..GAMES, line k for games 2k-1 and 2k,
# from the first line again after the last.
events() { grep '^\[Event' | sed 's/\[Event "\(.*\)"\]/\1/' | tr '\n' ' '; }
cat a.pgn b.pgn > two.pgn
check "pairs" "$(python3 "$source/tools/match-openings.py" two.pgn 0 6 | events)" "a a b b a a "
# After a restart at an odd game the first line is the reversed game.
check "restart" "$(python3 "$source/tools/match-openings.py" two.pgn 3 6 | events)" "b a a "
check "moves kept" "$(python3 "$source/tools/match-openings.py" two.pgn 2 3 | grep -v '^\[' | grep .)" \
  "1. d4 d5 2. c4 e6 3. Nc3 Nf6 1/2-1/2"
: > empty.pgn
for args in "empty.pgn 0 2" "missing.pgn 0 2" "two.pgn x 2" "two.pgn 0"; do
  # shellcheck disable=SC2086
  python3 "$source/tools/match-openings.py" $args >/dev/null 2>err
  status=$?
  check "match-openings '$args': status" "$status" 1
  check "match-openings '$args': one line" "$(wc -l <err)" 1
done
exit $fail
