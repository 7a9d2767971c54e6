// Interactive commands for a person at the shell: show, solve, bench, book,
// loadgame and savegame.
#include "shell/shell.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "board/movelist.h"
#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/book.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/pgn.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/bench.h"
#include "shell/report.h"
#include "util/util.h"

namespace {

const char* const DASHES = "--------------------------------------------------\n";

// SANs of a move list, a tab after each, seven to a line.
void print_movelist(const Board& board, const Movelist& list) {
  unsigned n = list.size();
  for (unsigned i = 0; i < n; i++) {
    printf("%s\t", list[i].san(board).c_str());
    if (i % 7 == 6) printf("\n");
  }
  if (n % 7 != 0) printf("\n");
}

// The longest line of a test file "solve" takes, without its line break.
constexpr size_t MAX_EPD_LINE = 1023;

// One line of a test file without its line break; too_long when it held
// more than MAX_EPD_LINE characters (then text is empty, the line is read
// to its end all the same). False at the end of the file.
bool read_epd_line(FILE* fp, std::string& text, bool& too_long) {
  // A carriage return before the line break is no character of the line.
  if (!read_line(fp, MAX_EPD_LINE + 1, text, too_long)) return false;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.size() == MAX_EPD_LINE + 1 && text.back() != '\r') too_long = true;
  if (too_long) text.clear();
  return true;
}

}  // namespace

void Shell::cmd_show() {
  if (!check_args(1)) return;
  const std::string& what = tokens[1];
  Board board = game->get_board();
  if (what == "board") {
    board.print(stdout, Move());
  } else if (what == "fen") {
    printf("%s\n", board.get_fen().c_str());
  } else if (what == "moves" || what == "captures" || what == "noncaptures" || what == "escapes") {
    Movelist list;
    if (what == "moves") board.generate_moves(list, true);
    else if (what == "captures") board.generate_captures(list, true);
    else if (what == "noncaptures") board.generate_noncaptures(list);
    else board.generate_escapes(list);
    list.filter_illegal(board);
    print_movelist(board, list);
  } else if (what == "eval") {
    Evaluator evaluator;
    printf("Symmetric evaluation:\n");
    print_eval(evaluator, board, -1, stdout);
    printf("%s", DASHES);
    printf("Evaluation if I would play white:\n");
    print_eval(evaluator, board, 0, stdout);
    printf("%s", DASHES);
    printf("Evaluation if I would play black:\n");
    print_eval(evaluator, board, 1, stdout);
  } else if (what == "clocks") {
    printf("[White]\n");
    game->get_clock(0).print(stdout);
    printf("\n[Black]\n");
    game->get_clock(1).print(stdout);
  } else if (what == "game") {
    game->print(stdout);
  } else if (what == "pgn") {
    game->write_pgn(stdout);
  } else {
    printf(
        "Usage: show {board|fen}\n"
        "       show {moves|captures|noncaptures|escapes}\n"
        "       show eval\n"
        "       show clocks\n"
        "       show game\n"
        "       show pgn\n");
  }
}

// One pass over a file of test positions. A line whose position does not
// parse, or whose side to move has no legal move, is outside input like any
// other: it is reported and skipped, and the run goes on.
void Shell::cmd_solve() {
  if (!check_args(1)) return;
  stop_background_search();
  const char* name = tokens[1].c_str();
  std::string why;
  FILE* fp = open_for_reading(name, "r", why);
  if (fp == nullptr) {
    printf("Cannot open %s: %s\n", name, why.c_str());
    return;
  }
  log("solve: %s\n", name);

  int correct = 0, incorrect = 0, skipped = 0;
  // Status lines redrawn in place are litter in a file or pipe.
  reporter->set_line_editing(is_terminal(stdout));
  std::string text;
  bool too_long = false;
  int lineno = 0;
  while (read_epd_line(fp, text, too_long)) {
    lineno++;
    printf("%s", DASHES);
    // A cut line would leave its tail to be read as a position of its own.
    if (too_long) {
      printf("Line %d is longer than %d characters, skipping.\n", lineno, (int)MAX_EPD_LINE);
      skipped++;
      continue;
    }
    EPD epd(text);
    std::string id = epd.get1("id");
    std::string fen = epd.get_fen();
    printf("[%s] %s\n", id.c_str(), fen.c_str());

    Board board;
    const char* fault = nullptr;
    if (!board.parse_fen(fen, &fault)) {
      printf("Illegal position (%s), skipping.\n", fault);
      skipped++;
      continue;
    }
    printf("\n");
    board.print_small(stdout);
    printf("\n");

    std::vector<std::string> bm = epd.get("bm");
    std::vector<std::string> am = epd.get("am");
    if (bm.empty() && am.empty()) {
      printf("No best move associated to this position, skipping.\n");
      skipped++;
      continue;
    }
    // The search needs a move to choose from.
    if (board.is_mate() || board.is_stalemate()) {
      printf("No legal move in this position (%s), skipping.\n",
             board.is_mate() ? "checkmate" : "stalemate");
      skipped++;
      continue;
    }

    if (!bm.empty()) {
      printf("Best move:");
      for (const std::string& m : bm) printf(" %s", m.c_str());
      printf("\n");
    }
    if (!am.empty()) {
      printf("Avoid move:");
      for (const std::string& m : am) printf(" %s", m.c_str());
      printf("\n");
    }

    if (hashtable != nullptr) {
      printf("Clearing hash table.\n");
      hashtable->clear();
    }
    if (pawnhashtable != nullptr) {
      printf("Clearing pawn hash table.\n");
      pawnhashtable->clear();
    }
    if (evalcache != nullptr) {
      printf("Clearing evaluation cache.\n");
      evalcache->clear();
    }

    printf("Thinking...\n");
    // The time per position follows the shell's time control. A clock that
    // runs in the shell's game counts from now: time the user spent before
    // "solve" must not be charged to every position.
    Clock clock = game->get_clock(game->get_side());
    clock.restart();
    Game position(board, clock, clock);
    position.start();
    search->start(position, search_limits(MODE_TIMED, -1));
    Move best = search->get_best();
    std::string san = best.san(board);

    // Moves are compared, not their texts: "Qxf7" names the move "Qxf7#".
    auto listed = [&](const std::vector<std::string>& moves) {
      for (const std::string& m : moves)
        if (read_written_move(board, m) == best) return true;
      return false;
    };
    bool ok = (bm.empty() || listed(bm)) && !listed(am);
    if (ok) correct++;
    else incorrect++;
    const char* verdict = ok ? "correct" : "incorrect";
    printf("My move: %s (%s)\n", san.c_str(), verdict);
    log("position: %s\tmove: %s\t(%s)\n", id.c_str(), san.c_str(), verdict);
    int searched = correct + incorrect;
    printf("Correct: %d of %d (%d%%), skipped: %d\n", correct, searched, 100 * correct / searched,
           skipped);
  }
  if (ferror(fp)) printf("Cannot read %s: %s\n", name, strerror(errno));
  reporter->set_line_editing(true);
  log("solve finished: correct %d/%d\n", correct, correct + incorrect);
  fclose(fp);
}

void Shell::cmd_bench() {
  stop_background_search();
  if (!check_args(1)) return;
  const std::string& what = tokens[1];
  Bench bench;
  if (what == "movegen") bench.bench_movegen();
  else if (what == "evaluator") bench.bench_evaluator();
  else if (what == "makemove") bench.bench_makemove();
  else
    printf(
        "Usage: bench movegen\n"
        "       bench evaluator\n"
        "       bench makemove\n");
}

void Shell::cmd_loadgame() {
  if (!check_args(1)) return;
  const char* name = tokens[1].c_str();
  std::string why;
  FILE* fp = open_for_reading(name, "r", why);
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s for reading: %s\n", name, why.c_str());
    return;
  }
  PGN pgn;
  pgn.parse(fp);  // a game that fails part-way keeps the moves read before
  // Half a game read up to a failing disk is no game to go on with.
  if (ferror(fp)) {
    fprintf(stderr, "Cannot read %s: %s\n", name, strerror(errno));
    fclose(fp);
    return;
  }
  fclose(fp);

  // Without a tag section, or with a FEN tag that does not parse, the reader
  // leaves an empty board, which no game can be played on: keep the current
  // game.
  Board opening = pgn.get_opening();
  if (!opening.is_valid()) {
    const char* fault = nullptr;
    const std::string fen = pgn.get_tag("FEN");
    if (!pgn.found_game()) printf("No game found in %s.\n", name);
    else if (!fen.empty() && !Board().parse_fen(fen, &fault))
      printf("Illegal position in the FEN tag of %s (%s).\n", name, fault);
    else if (!pgn.get_cut().empty()) printf("%s\n", pgn.cut_line(1).c_str());
    else printf("No game found in %s.\n", name);
    return;
  }
  // A game cut part-way is loaded up to the cut, and the cut is told.
  if (!pgn.get_cut().empty()) printf("%s\n", pgn.cut_line(1).c_str());
  // The loaded game keeps the time control in force: with clocks of no time
  // control the engine, if it is to move, would search without end and read
  // no more input.
  Game loaded(opening, game->get_initial_clock(WHITE), game->get_initial_clock(BLACK));
  // set_board decides the result of the start position, so a loaded mate
  // or stalemate without moves is already over.
  loaded.set_board(opening);
  loaded.set_tags(pgn.get_tags());
  if (!pgn.get_result_comment().empty())
    loaded.set_told_result(pgn.get_tag("Result"), pgn.get_result_comment());
  const std::vector<std::string>& comments = pgn.get_comments();
  loaded.set_comment(comments[0]);
  size_t ply = 0;
  for (Move move : pgn.get_moves()) {
    loaded.make_move(move, MoveAttributes(false, false));
    loaded.set_comment(comments[++ply]);
  }

  printf("--- begin read game ---\n");
  loaded.write_pgn(stdout);
  printf("--- end read game ---\n");

  stop_background_search();
  *game = loaded;
  chess960 = opening.is_chess960();
}

void Shell::cmd_savegame() {
  if (!check_args(1)) return;
  const char* name = tokens[1].c_str();
  FILE* fp = fopen(name, "w");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s for writing: %s\n", name, strerror(errno));
    return;
  }
  game->write_pgn(fp);
  std::string why;
  if (!close_written(fp, why)) fprintf(stderr, "Cannot write %s: %s\n", name, why.c_str());
}

// ---- book (opening book commands)

// A count argument of "book create": a whole non-negative number that fits
// an int.
static bool read_count(const std::string& word, unsigned& value) {
  int v;
  if (!parse_int(word.c_str(), 0, INT_MAX, v)) return false;
  value = static_cast<unsigned>(v);
  return true;
}

void Shell::cmd_book() {
  if (!check_args(1)) return;
  const std::string& word = tokens[1];
  if (word == "close" || word == "off") {
    // The search must not keep a pointer to the destroyed book; it is
    // stopped first, as for every change of the book.
    stop_background_search();
    if (search != nullptr) search->set_book(nullptr);
    delete book;
    book = nullptr;
  } else if (word == "open") {
    if (!check_args(2)) return;
    set_book(tokens[2].c_str());
  } else if (word == "create") {
    if (!check_args(5)) return;
    unsigned depth, min_move_count;
    if (!read_count(tokens[4], depth)) {
      atomic_printf("Error: argument <depth> must be non-negative integer\n");
      return;
    }
    if (!read_count(tokens[5], min_move_count)) {
      atomic_printf("Error: argument <min_move_count> must be non-negative integer\n");
      return;
    }
    atomic_printf("Creating opening book `%s' from `%s' ...\n", tokens[2].c_str(),
                  tokens[3].c_str());
    Book::create_from_pgn(tokens[2], tokens[3], depth, min_move_count, xboard);
  } else {
    atomic_printf("Usage: book close\n");
    atomic_printf("       book open <bookfile>\n");
    atomic_printf("       book create <bookfile> <pgnfile> <depth> <min_move_count>\n");
  }
}
