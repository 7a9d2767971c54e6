#!/usr/bin/env bash
# layers_test.sh CMAKE SOURCE_DIR
# The layer check on small made-up trees: includes down a layer, of the same
# layer, from the top and from the tools pass; an include up a layer, a bare
# name that is not beside the file and a folder outside the order fail.
set -u
cmake=$1
script=$2/cmake/check_layers.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# check NAME EXPECT(pass|fail) FILE=INCLUDE...: a tree of those files, each
# holding one include line, checked.
check() {
  local name=$1 expect=$2
  shift 2
  local tree=$work/$name
  mkdir -p "$tree/cmake"
  cp "$(dirname "$script")"/layers.cmake "$script" "$tree/cmake/"
  local entry file inc
  for entry in "$@"; do
    file=${entry%%=*}
    inc=${entry#*=}
    mkdir -p "$(dirname "$tree/$file")"
    [ -n "$inc" ] && printf '#include "%s"\n' "$inc" >> "$tree/$file" || touch "$tree/$file"
  done
  if "$cmake" -DSOURCE_DIR="$tree" -P "$tree/cmake/check_layers.cmake" > "$tree.log" 2>&1; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$expect" ]; then
    echo "$name: expected $expect, got $got"
    cat "$tree.log"
    fail=1
  fi
}

check down pass src/search/a.cc=game/clock.h src/game/clock.h=board/board.h src/board/board.h=util/debug.h src/util/debug.h=
check same pass src/eval/a.cc=eval/b.h src/eval/b.h=
check beside pass src/eval/a.cc=b.h src/eval/b.h=
check top pass src/main.cc=shell/shell.h src/init.cc=init.h src/init.h= src/shell/shell.h=
check tools pass tools/perft.cc=init.h src/init.h=
check up fail src/board/a.cc=search/search.h src/search/search.h=
check game_up fail src/game/game.h=search/clock.h src/search/clock.h=
check init_up fail src/util/debug.h=init.h src/init.h=
check bare_up fail src/board/a.cc=init.h src/init.h=
check unknown_folder fail src/newlayer/a.cc=util/util.h src/util/util.h=
grep -q 'src/board/a.cc: #include "search/search.h" reaches up' "$work/up.log" ||
  { echo "up: the offending include is not named"; cat "$work/up.log"; fail=1; }
exit $fail
