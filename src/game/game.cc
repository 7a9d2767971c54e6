#include "game/game.h"

#include <cstring>
#include <ctime>

#include "util/debug.h"
#include "util/util.h"

// The date of today as PGN writes it.
static std::string today() {
  time_t now = time(nullptr);
  struct tm local;
  char buf[16];
  if (localtime_r(&now, &local) == nullptr || strftime(buf, sizeof(buf), "%Y.%m.%d", &local) == 0)
    return "????.??.??";
  return buf;
}

GameEntry::GameEntry(const Board& board_, Move move_, const Clock& white_clock,
                     const Clock& black_clock, MoveAttributes attr_, std::string comment_)
    : board(board_),
      move(move_),
      clocks{white_clock, black_clock},
      attr(attr_),
      comment(std::move(comment_)) {}

Game::Game(const Board& board, const Clock& white_clock, const Clock& black_clock)
    : initial_clocks{white_clock, black_clock},
      current_board(board),
      clocks{white_clock, black_clock},
      position_clocks{white_clock, black_clock} {
  memset(hashkeys, 0, sizeof(hashkeys));
}

// ---------------------------------------------------------------------------
// Positions

void Game::set_board(const Board& board) {
  ASSERT(board.is_valid());
  ASSERT(board.is_legal());
  current_board = board;
  clocks[0] = position_clocks[0] = initial_clocks[0];
  clocks[1] = position_clocks[1] = initial_clocks[1];
  history.clear();
  redo_list.clear();
  running = false;
  update_result();
  update_hashkeys();
  // A new game: what was known of the old one does not carry over.
  tags.clear();
  told_comment.clear();
  start_comment.clear();
  set_tag("Date", today());
}

bool Game::set_board(const std::string& fen, const char** why, bool chess960) {
  // A refused position changes nothing: the game goes on as it was.
  Board board;
  if (!board.parse_fen(fen, why, chess960)) return false;
  set_board(board);
  return true;
}

void Game::start() {
  clocks[current_board.get_side()].start();
  running = true;
}

// ---------------------------------------------------------------------------
// Moves

void Game::make_move(Move mov, MoveAttributes attr) {
  // Step 1: the caller has checked the move; a bad one is our bug.
  ASSERT(mov.is_valid(current_board));
  ASSERT(mov.is_legal(current_board));

  // Step 2: the mover's clock settles its move.
  clocks[current_board.get_side()].stop();
  for (Clock& c : position_clocks)
    if (c.is_running()) c.stop();

  // Steps 3-5: record the position before the move, play it, and keep
  // the clocks as they stand now for the new position.
  history.emplace_back(current_board, mov, position_clocks[0], position_clocks[1], attr);
  current_board.make_move(mov);
  position_clocks[0] = clocks[0];
  position_clocks[1] = clocks[1];

  // Steps 6-7: a finished game starts no clock.
  update_result();
  if (result != RESULT_OPEN) {
    running = false;
  } else {
    Clock& next = clocks[current_board.get_side()];
    if (!next.is_running()) next.start();
    running = true;
  }

  // Steps 8-9: the keys for the repetition test; a new move ends the
  // line that undo had kept for redo.
  update_hashkeys();
  redo_list.clear();
}

bool Game::undo_move() {
  if (history.empty()) {
    running = false;
    return false;
  }
  GameEntry entry = history.back();
  history.pop_back();

  for (Clock& c : position_clocks)
    if (c.is_running()) c.stop();
  // The redo entry holds the position after the move and its clocks.
  redo_list.emplace_back(current_board, entry.get_move(), position_clocks[0], position_clocks[1],
                         entry.get_attr(), entry.get_comment());

  current_board = entry.get_board();
  for (int side = 0; side < 2; side++) clocks[side] = position_clocks[side] = entry.get_clock(side);

  clocks[current_board.get_side()].start();
  running = true;
  // A position a move was made from: open, though it may be claimable
  // or dead if play went on there.
  update_result();

  update_hashkeys();
  return true;
}

Move Game::redo_move() {
  if (redo_list.empty()) return Move();
  GameEntry entry = redo_list.back();
  redo_list.pop_back();

  clocks[current_board.get_side()].stop();
  for (Clock& c : position_clocks)
    if (c.is_running()) c.stop();
  history.emplace_back(current_board, entry.get_move(), position_clocks[0], position_clocks[1],
                       entry.get_attr(), entry.get_comment());

  current_board = entry.get_board();
  for (int side = 0; side < 2; side++) clocks[side] = position_clocks[side] = entry.get_clock(side);

  update_result();
  if (result != RESULT_OPEN) {
    running = false;
  } else {
    clocks[current_board.get_side()].start();
    running = true;
  }

  update_hashkeys();
  return entry.get_move();
}

// ---------------------------------------------------------------------------
// Clocks

Clock Game::get_clock(int side) const {
  ASSERT(side == WHITE || side == BLACK);
  return clocks[side];
}

void Game::set_clock(const Clock& clock) { set_clock(current_board.get_side(), clock); }

void Game::set_clock(int side, const Clock& clock) {
  ASSERT(side == WHITE || side == BLACK);
  clocks[side] = position_clocks[side] = clock;
  // Only the side to move may have a running clock; "otim" for the
  // waiting side must not charge it for its opponent's thinking.
  if (running && side == current_board.get_side() && !clocks[side].is_running())
    clocks[side].start();
}

void Game::set_clocks(const Clock& white_clock, const Clock& black_clock) {
  initial_clocks[0] = clocks[0] = position_clocks[0] = white_clock;
  initial_clocks[1] = clocks[1] = position_clocks[1] = black_clock;
  if (running) clocks[current_board.get_side()].start();
}

// ---------------------------------------------------------------------------
// Result and repetition

void Game::set_result(int code) {
  static const char* const strs[] = {"*", "1-0", "0-1", "1/2-1/2", "1/2-1/2", "1/2-1/2", "1/2-1/2"};
  static const char* const comments[] = {
      "Open",         "White mates",   "Black mates",          "Stalemate",
      "50 move rule", "3 repetitions", "Insufficient material"};
  result = code;
  if (code >= 0 && code <= RESULT_MATERIAL) {
    result_str = strs[code];
    result_comment = comments[code];
  }
}

// Nothing before a pawn move, capture, promotion or castling can come back:
// pawns only advance, material only shrinks, castling rights never return.
static bool is_irreversible(Move m) {
  return m.ptype() == PAWN || m.is_promotion() || m.is_capture() || m.is_enpassant() ||
         m.is_castle();
}

static bool same_position(const Board& a, const Board& b);

// Whether `board`, the position after the last move of `history`, stood
// there twice before. Only the positions since the last irreversible move
// are looked at, keys first (equal positions have equal keys), and the scan
// ends at the second match: loading a game of many thousand moves stays
// linear where counting every entry was quadratic.
static bool occurs_twice_before(const std::vector<GameEntry>& history, const Board& board) {
  int n = 0;
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (is_irreversible(it->get_move())) break;
    const Board& earlier = it->get_board();
    if (earlier.repetition_key() == board.repetition_key() && same_position(earlier, board) &&
        ++n == 2)
      return true;
  }
  return false;
}

void Game::update_result() {
  // The first test that holds decides: a mate on the 100th quiet
  // half-move is a mate.
  claim = RESULT_OPEN;
  if (current_board.is_mate())
    set_result(current_board.get_side() == BLACK ? RESULT_WHITE_MATES : RESULT_BLACK_MATES);
  else if (current_board.is_stalemate()) set_result(RESULT_STALEMATE);
  else if (current_board.is_dead_position()) set_result(RESULT_MATERIAL);
  else set_result(RESULT_OPEN);
  if (result != RESULT_OPEN) return;
  // Claims hold from the 100th quiet half-move on, however many follow,
  // but only after a move of this game: an interface that counts the moves
  // it saw refuses a claim on the position it set up.
  if (current_board.get_halfmoves() >= 100 && !history.empty()) claim = RESULT_FIFTY_MOVES;
  else if (occurs_twice_before(history, current_board)) claim = RESULT_REPETITION;
}

std::string Game::get_claim_comment() const {
  return claim == RESULT_FIFTY_MOVES  ? "50 move rule"
         : claim == RESULT_REPETITION ? "3 repetitions"
                                      : "";
}

// Same position for the repetition rule: the move counters and the move
// history of the pieces do not count, nor an en passant square no pawn can
// use (the repetition keys differ when one can).
static bool same_position(const Board& a, const Board& b) {
  if (a.get_side() != b.get_side() || a.get_flags() != b.get_flags() ||
      a.repetition_key() != b.repetition_key())
    return false;
  for (int c = WHITE; c <= BLACK; c++)
    for (int p = PAWN; p <= KING; p++)
      if (a.get_piece_bb(c, p) != b.get_piece_bb(c, p)) return false;
  return true;
}

int Game::repetitions(const Board& board) const {
  int n = 0;
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (same_position(it->get_board(), board)) n++;
  return n;
}

void Game::update_hashkeys() {
  nr_hashkeys = 0;
  for (auto it = history.rbegin(); it != history.rend() && nr_hashkeys < MAX_HASHKEYS; ++it) {
    // Nothing before an irreversible move can come back.
    if (is_irreversible(it->get_move())) break;
    hashkeys[nr_hashkeys++] = it->get_board().repetition_key();
  }
}

int Game::last_bookmove() const {
  int side = current_board.get_side();
  int count = 0;
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->get_board().get_side() != side) continue;
    count++;
    if (it->get_attr().bookmove) return count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Output

void Game::print(FILE* stream) const {
  fprintf(stream, "Positions in game history: %d\n", static_cast<int>(history.size()));
  for (const GameEntry& e : history) {
    fprintf(stream, "---------------------------------------------\n");
    e.get_board().print_small(stream);
    fprintf(stream, "\n");
    fprintf(stream, "White clock:\n");
    Clock white = e.get_clock(WHITE);
    white.print(stream);
    fprintf(stream, "Black clock:\n");
    Clock black = e.get_clock(BLACK);
    black.print(stream);
    fprintf(stream, "\n");
    fprintf(stream, "Move played: %s\n", e.get_move().san(e.get_board()).c_str());
    fprintf(stream, "Move attributes:");
    if (e.get_attr().computer) fprintf(stream, " computer");
    if (e.get_attr().bookmove) fprintf(stream, " bookmove");
    fprintf(stream, "\n\n");
  }
}

// ---------------------------------------------------------------------------
// Tags and comments

std::string Game::get_tag(const std::string& name) const {
  for (const auto& tv : tags)
    if (tv.first == name) return tv.second;
  return std::string();
}

void Game::set_tag(const std::string& name, const std::string& value) {
  // The position's own tags are written from the start position.
  if (name == "SetUp" || name == "FEN") return;
  for (auto& tv : tags)
    if (tv.first == name) {
      tv.second = value;
      return;
    }
  tags.emplace_back(name, value);
}

void Game::set_tags(const std::vector<std::pair<std::string, std::string>>& list) {
  tags.clear();
  for (const auto& tv : list) set_tag(tv.first, tv.second);
}

void Game::set_told_result(const std::string& token, const std::string& comment) {
  set_tag("Result", token);
  told_comment = comment;
}

void Game::set_comment(const std::string& text) {
  if (history.empty()) start_comment = text;
  else history.back().set_comment(text);
}

namespace {

// Movetext with lines broken after 70 characters.
struct MovetextWriter {
  FILE* stream;
  int line = 0;

  void word(const std::string& w) {
    int n = fprintf(stream, "%s ", w.c_str());
    if (n > 0) line += n;
    if (line > 70) {
      fprintf(stream, "\n");
      line = 0;
    }
  }

  // "{...}" word by word; a "}" inside would end the comment early.
  void comment(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else if (c != '}') {
        w += c;
      }
    }
    if (!w.empty()) words.push_back(w);
    for (size_t i = 0; i < words.size(); i++)
      word((i == 0 ? "{" : "") + words[i] + (i + 1 == words.size() ? "}" : ""));
  }
};

// A quote would end the value early (a name told by the interface may hold
// one); the reader takes no escapes, so it becomes an apostrophe.
std::string tag_value(std::string v) {
  for (char& c : v)
    if (c == '"') c = '\'';
  return v;
}

bool is_result_token(const std::string& s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2"; }

}  // namespace

void Game::write_pgn(FILE* stream) const {
  // The board's own verdict comes first; a told result stands while the
  // board shows none.
  std::string told = get_tag("Result");
  bool use_told = result == RESULT_OPEN && is_result_token(told);
  const std::string& res = use_told ? told : result_str;
  const std::string& res_comment = use_told ? told_comment : result_comment;

  static const char* const roster[] = {"Event", "Site", "Date", "Round", "White", "Black"};
  for (const char* name : roster) {
    std::string value = get_tag(name);
    if (value.empty()) value = strcmp(name, "Date") == 0 ? "????.??.??" : "unknown";
    fprintf(stream, "[%s \"%s\"]\n", name, tag_value(value).c_str());
  }
  fprintf(stream, "[Result \"%s\"]\n", res.c_str());

  const Board& start = history.empty() ? current_board : history.front().get_board();
  std::string fen = start.get_fen();
  // The reader needs the variant to take the FEN's castling field.
  if (start.is_chess960() && get_tag("Variant").empty())
    fprintf(stream, "[Variant \"fischerandom\"]\n");
  if (fen != INITIAL_FEN) {
    fprintf(stream, "[SetUp \"1\"]\n");
    fprintf(stream, "[FEN \"%s\"]\n", fen.c_str());
  }
  for (const auto& tv : tags) {
    bool in_roster = tv.first == "Result";
    for (const char* name : roster) in_roster = in_roster || tv.first == name;
    if (!in_roster)
      fprintf(stream, "[%s \"%s\"]\n", tv.first.c_str(), tag_value(tv.second).c_str());
  }
  fprintf(stream, "\n");

  // Numbers count on from the start position's; a black move gets its
  // number with "..." where it opens the movetext or follows a comment.
  MovetextWriter out{stream};
  out.comment(start_comment);
  bool number_black = true;
  for (const GameEntry& e : history) {
    const Board& b = e.get_board();
    std::string san = e.get_move().san(b);
    if (b.get_side() == WHITE) out.word(strprintf("%d. %s", b.get_moveno(), san.c_str()));
    else if (number_black) out.word(strprintf("%d... %s", b.get_moveno(), san.c_str()));
    else out.word(san);
    out.comment(e.get_comment());
    number_black = !e.get_comment().empty();
  }
  fprintf(stream, "\n");
  if (use_told && res_comment.empty()) fprintf(stream, "%s\n", res.c_str());
  else fprintf(stream, "%s {%s}\n", res.c_str(), res_comment.c_str());
}
