#include "game/pgn.h"

#include <cerrno>
#include <cstring>

#include "util/debug.h"
#include "util/util.h"

// A read error must end the game just like the end of the file; testing
// feof alone would spin forever on a stream in error.
static bool at_end(FILE* fp) { return feof(fp) || ferror(fp); }

// ---------------------------------------------------------------------------
// PGN

PGN::PGN() = default;

std::string PGN::get_tag(const std::string& name) const {
  auto it = tags.find(name);
  return it == tags.end() ? std::string() : it->second;
}

// One tag line, "[Name "value"]". The name runs from after the "[" and its
// spaces up to a space, quote, "]" or line end; the character that ends it
// is consumed. The value is the next run up to a quote or line end, after
// skipping quotes and line ends, so an empty value "" reads as "]".
static bool parse_tag(const char* line, std::string& name, std::string& value) {
  static const char name_end[] = " \"]\r\n";
  static const char value_end[] = "\"\r\n";
  const char* p = line + 1;
  while (*p == ' ') p++;
  size_t n = strcspn(p, name_end);
  if (n == 0) return false;
  name.assign(p, n);
  p += n;
  if (*p != '\0') p++;
  p += strspn(p, value_end);
  size_t v = strcspn(p, value_end);
  if (v == 0) return false;
  value.assign(p, v);
  return true;
}

bool PGN::parse(FILE* fp) {
  ASSERT(fp != NULL);
  char line[BUFSIZE];

  // Step 1: find the tag section.
  do {
    if (fgets(line, sizeof(line), fp) == nullptr) return false;
  } while (line[0] != '[');

  // Step 2: tags up to the first line that is not one; that line (normally
  // the empty line) is dropped.
  while (line[0] == '[') {
    std::string name, value;
    if (!parse_tag(line, name, value)) return false;
    tags[name] = value;
    if (fgets(line, sizeof(line), fp) == nullptr) return false;
  }

  // Step 3: start position.
  // A FEN that fails leaves the opening empty, never half set up.
  std::string fen = get_tag("FEN");
  if (!fen.empty()) {
    Board board;
    if (!board.parse_fen(fen)) return false;
    opening = board;
  } else if (!opening.parse_fen(INITIAL_FEN)) {
    BUG("Failed to set up standard opening position");
  }

  // Step 4: movetext.
  Board board = opening;
  char buf[BUFSIZE];
  while (!at_end(fp)) {
    std::string token = get_movetext_token(fp, buf, sizeof(buf));
    if (token.empty()) continue;
    if (token.back() == '.')  // "12." and the dots of "12..."
      continue;
    if (token[0] == '{' || token[0] == '$')  // comments and NAGs
      continue;
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") return true;
    Move mov = board.parse_move_1(token);
    if (mov == Move() || !mov.is_valid(board) || !mov.is_legal(board)) {
      if (debuglevel > 0) atomic_printf("Invalid or illegal move in PGN: %s\n", token.c_str());
      return false;
    }
    moves.push_back(mov);
    board.make_move(mov);
  }

  // Step 5: the file may end without a result.
  return true;
}

std::string PGN::get_movetext_token(FILE* fp, char* buf, size_t size) {
  ASSERT(fp != NULL);
  // Room for one character at least, or the reader would stand still.
  ASSERT(size >= 2);
  if (at_end(fp)) return std::string();
  const size_t cap = size - 1;
  size_t n = 0;
  bool comment = false;
  int c;
  while (n < cap && (c = fgetc(fp)) != EOF) {
    if (!comment) {
      if (c == '\r' || c == '\n' || c == ' ') break;
      buf[n++] = static_cast<char>(c);
      if (c == '.') break;
      if (c == '{') comment = true;
    } else {
      if (c == '\r' || c == '\n') c = ' ';
      buf[n++] = static_cast<char>(c);
      if (c == '}') {
        comment = false;
        break;
      }
    }
  }
  // A comment longer than the buffer is kept only in part, but read to
  // its end: its words must never be taken for moves.
  if (comment && n == cap) {
    while ((c = fgetc(fp)) != EOF && c != '}') {
    }
  }
  buf[n] = '\0';
  return std::string(buf, n);
}

// ---------------------------------------------------------------------------
// EPD

EPD::EPD(const std::string& text) : line(text) {
  // A NUL ends the line, as it would for any C text.
  size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Files written on Windows, read here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  parse();
}

void EPD::parse() {
  const size_t len = line.size();
  size_t pos = 0;

  // Step 1: four position fields, each ended by one space.
  int field = 0;
  while (pos < len && field < 4) {
    char c = line[pos++];
    if (c == ' ') field++;
    else fields[field] += c;
  }

  // Step 2: operations.
  while (pos < len) {
    if (line[pos] == ' ') {
      pos++;
      continue;
    }
    pos = parse_opcode(pos);
  }
}

// An opcode up to a space or ";"; ";" gives it no operands, a space starts
// its operands. Ended by the end of the line, it is not stored.
size_t EPD::parse_opcode(size_t pos) {
  const size_t len = line.size();
  size_t start = pos;
  while (pos < len && line[pos] != ' ' && line[pos] != ';') pos++;
  if (pos >= len) return len;
  std::vector<std::string>& operands = operations[line.substr(start, pos - start)];
  operands.clear();
  if (line[pos] == ';') return pos + 1;
  pos++;
  bool done = false;
  while (pos < len && !done) pos = parse_operand(pos, operands, done);
  return pos;
}

// One operand up to a space or ";" (which sets done). A quoted part may hold
// spaces and ";"; text after its closing quote continues the operand. An
// operand cut off by the end of the line, or an unclosed quote, is dropped.
size_t EPD::parse_operand(size_t pos, std::vector<std::string>& operands, bool& done) {
  const size_t len = line.size();
  std::string operand;
  bool quoted = false;
  while (pos < len && line[pos] != ' ' && line[pos] != ';') {
    if (line[pos] == '"') {
      size_t close = line.find('"', pos + 1);
      if (close == std::string::npos) return len;
      operand.append(line, pos + 1, close - pos - 1);
      quoted = true;
      pos = close + 1;
    } else {
      operand += line[pos++];
    }
  }
  if (pos >= len) return len;
  // Extra spaces between operands give no empty operands; "" does.
  if (!operand.empty() || quoted) operands.push_back(operand);
  if (line[pos] == ';') done = true;
  return pos + 1;
}

std::vector<std::string> EPD::get(const std::string& opcode) const {
  auto it = operations.find(opcode);
  return it == operations.end() ? std::vector<std::string>() : it->second;
}

std::string EPD::get1(const std::string& opcode) const {
  auto it = operations.find(opcode);
  if (it == operations.end() || it->second.empty()) return std::string();
  if (it->second.size() > 1)
    WARN("get1(): returning only 1st operand out of %d for '%s'",
         static_cast<int>(it->second.size()), opcode.c_str());
  return it->second[0];
}

std::string EPD::get_fen() const {
  std::string hmvn = get1("hmvn");
  std::string fmvn = get1("fmvn");
  return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " " +
         (hmvn.empty() ? "0" : hmvn) + " " + (fmvn.empty() ? "1" : fmvn);
}

bool read_games_for_book(const std::string& pgnfile, unsigned depth, const char* progress_end,
                         const std::function<void(const Board&, const Move&, int winner)>& visit) {
  std::string why;
  FILE* fp = open_for_reading(pgnfile.c_str(), "r", why);
  if (fp == nullptr) {
    fprintf(stderr, "Cannot open %s for reading: %s\n", pgnfile.c_str(), why.c_str());
    return false;
  }
  unsigned long read = 0, skipped = 0;
  // A read error ends the reading like the end of the file; the reader
  // would otherwise fail at the same place for ever.
  while (!feof(fp) && !ferror(fp)) {
    PGN pgn;
    if (pgn.parse(fp)) {
      const std::string result = pgn.get_tag("Result");
      const int winner = result == "1-0" ? WHITE : result == "0-1" ? BLACK : -1;
      Board board = pgn.get_opening();
      unsigned ply = 0;
      for (const Move& move : pgn.get_moves()) {
        ply++;
        ASSERT(move.is_valid(board));
        ASSERT(move.is_legal(board));
        visit(board, move, winner);
        if (depth != 0 && ply > depth) break;
        board.make_move(move);
      }
      read++;
    } else {
      skipped++;
    }
    if ((read + skipped) % 231 == 0) {
      atomic_printf("Reading games: %lu games read, %lu games skipped due to errors%s", read,
                    skipped, progress_end);
      fflush(stdout);
    }
  }
  if (ferror(fp)) {
    int e = errno;
    fclose(fp);
    fprintf(stderr, "Cannot read %s: %s\n", pgnfile.c_str(), strerror(e));
    return false;
  }
  fclose(fp);
  atomic_printf("Reading games: %lu games read, %lu games skipped due to errors\n", read, skipped);
  return true;
}
