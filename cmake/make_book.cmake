# Builds the default opening book with the engine's own "book create" command.
#
#   cmake -DTARNWICK=<engine> -DGAMES_DIR=<dir of *.pgn> -DOUTPUT=<book file>
#         -DDEPTH=<plies> -DMIN_COUNT=<n> -P make_book.cmake
#
# The games are joined in file-name order, so the same collection always
# gives the same book. The engine runs in a scratch directory of its own
# (no tarnwick.rc or book.dat of the build directory is read) and writes the
# book under a temporary name; only a complete book replaces OUTPUT.
foreach(var TARNWICK GAMES_DIR OUTPUT DEPTH MIN_COUNT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_book.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
set(work "${out_dir}/book-work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

file(GLOB pgns "${GAMES_DIR}/*.pgn")
list(SORT pgns)
if(NOT pgns)
  message(FATAL_ERROR "make_book.cmake: no PGN files in ${GAMES_DIR}")
endif()
# A newline between files, so that a file ending without one cannot glue
# its last line to the next file's first tag.
file(WRITE "${work}/games.pgn" "")
foreach(pgn ${pgns})
  file(READ "${pgn}" text)
  file(APPEND "${work}/games.pgn" "${text}\n")
endforeach()

file(WRITE "${work}/commands" "book create book.dat games.pgn ${DEPTH} ${MIN_COUNT}\nquit\n")
execute_process(
  COMMAND "${TARNWICK}" --nobook --xboard=off --hashsize 0 --pawnhashsize 0 --evalcache 0
  WORKING_DIRECTORY "${work}"
  INPUT_FILE "${work}/commands"
  OUTPUT_FILE "${work}/book.log"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 300)
file(READ "${work}/book.log" log)
string(REGEX MATCH "[0-9]+ entries written, [0-9]+ irresolvable collisions" written "${log}")
if(NOT status EQUAL 0 OR NOT written OR NOT EXISTS "${work}/book.dat")
  message(FATAL_ERROR "Building the opening book failed (exit status ${status}):\n${errors}\n${log}")
endif()

string(REGEX MATCH "Reading games: [0-9]+ games read, [0-9]+ games skipped due to errors\n" games "${log}")
string(REGEX MATCH "Opening book will contain [0-9]+ positions" positions "${log}")
string(STRIP "${games}" games)
message(STATUS "${games}; ${positions}; ${written}")
file(RENAME "${work}/book.dat" "${OUTPUT}")
file(RENAME "${work}/book.log" "${OUTPUT}.log")
file(REMOVE_RECURSE "${work}")
