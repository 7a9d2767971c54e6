#include "game/pgn.h"

#include <cctype>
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

// Passes over the rest of a cut game up to the next line that begins with
// "[" (left unread): first the game's remaining tag lines when the cut came
// in the tags, then its movetext.
static void skip_rest_of_game(FILE* fp, bool in_tags) {
  bool line_start = true;
  int c;
  while ((c = fgetc(fp)) != EOF) {
    if (line_start && c == '[' && !in_tags) {
      ungetc(c, fp);
      return;
    }
    if (line_start && c != '[') in_tags = false;
    line_start = c == '\n';
  }
}

// The rest of the current line, line break included.
static void skip_line(FILE* fp) {
  int c;
  while ((c = fgetc(fp)) != EOF && c != '\n') {
  }
}

bool PGN::cut_tags(FILE* fp, const std::string& why) {
  cut = why;
  cut_moveno = 0;
  skip_rest_of_game(fp, true);
  return false;
}

bool PGN::cut_moves(FILE* fp, int moveno, const std::string& why) {
  cut = why;
  cut_moveno = moveno;
  skip_rest_of_game(fp, false);
  return false;
}

std::string PGN::cut_line(unsigned long game_number) const {
  if (cut_moveno == 0) return strprintf("Game %lu cut in its tags: %s", game_number, cut.c_str());
  return strprintf("Game %lu cut at move %d: %s", game_number, cut_moveno, cut.c_str());
}

// Runs of blanks (line breaks were made blanks) become one blank.
void PGN::add_comment(const std::string& text) {
  std::string words;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words += blank ? ' ' : c;
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  if (words.empty()) return;
  std::string& place = comments.back();
  if (!place.empty()) place += ' ';
  place += words;
}

bool PGN::parse(FILE* fp) {
  ASSERT(fp != NULL);
  char line[BUFSIZE];

  // Step 1: find the tag section.
  do {
    if (fgets(line, sizeof(line), fp) == nullptr) return false;
  } while (line[0] != '[');
  found = true;

  // Step 2: the tag lines, each of which may be indented; the first line
  // that is no tag line begins the movetext.
  for (;;) {
    // A line cut by the buffer would leave its tail to be read as movetext.
    if (strlen(line) == sizeof(line) - 1 && line[sizeof(line) - 2] != '\n') {
      int c = fgetc(fp);
      if (c != '\n' && c != EOF) {
        skip_line(fp);
        return cut_tags(fp, strprintf("tag line longer than %d characters", (int)BUFSIZE - 1));
      }
    }
    std::string name, value;
    if (!parse_tag(line, name, value)) return cut_tags(fp, "malformed tag line");
    if (tags.find(name) == tags.end()) tag_list.emplace_back(name, value);
    else
      for (auto& tv : tag_list)
        if (tv.first == name) tv.second = value;
    tags[name] = value;
    int c;
    while ((c = fgetc(fp)) == ' ' || c == '\t') {
    }
    if (c == EOF) return cut_tags(fp, ferror(fp) ? "read error" : "the file ends in the tags");
    ungetc(c, fp);
    if (c != '[') break;
    if (fgets(line, sizeof(line), fp) == nullptr) return cut_tags(fp, "read error");
  }

  // Step 3: start position.
  // A FEN that fails leaves the opening empty, never half set up.
  std::string fen = get_tag("FEN");
  std::string variant = get_tag("Variant");
  for (char& ch : variant) ch = (char)tolower((unsigned char)ch);
  const bool chess960 = variant == "fischerandom" || variant == "chess960" ||
                        variant == "chess 960" || variant == "fischer random";
  if (!fen.empty()) {
    Board board;
    if (!board.parse_fen(fen, nullptr, chess960)) return cut_tags(fp, "the FEN tag does not parse");
    opening = board;
  } else if (!opening.parse_fen(INITIAL_FEN, nullptr, chess960)) {
    BUG("Failed to set up standard opening position");
  }

  // Step 4: movetext; step 5: the file may end without a result.
  return read_movetext(fp);
}

// Annotations that stand as words of their own: "!?", "+-", "=".
static bool is_annotation(const std::string& token) {
  return token.find_first_not_of("!?+-=/") == std::string::npos;
}

// The move of a token as written, without its suffixes ("Nf3+!?" gives
// "Nf3") and with castling written with zeros made letters.
static std::string move_text(const std::string& token) {
  size_t end = token.find_last_not_of("!?+#");
  std::string text = end == std::string::npos ? std::string() : token.substr(0, end + 1);
  if (text == "0-0") return "O-O";
  if (text == "0-0-0") return "O-O-O";
  return text;
}

Move read_written_move(const Board& board, const std::string& text) {
  Move mov = board.parse_move_1(move_text(text));
  if (mov == Move() || !mov.is_valid(board) || !mov.is_legal(board)) return Move();
  return mov;
}

bool PGN::read_movetext(FILE* fp) {
  Board board = opening;
  char buf[BUFSIZE];
  int variations = 0;      // depth of "(" open
  bool line_start = true;  // only blanks before on this line
  while (!at_end(fp)) {
    if (line_start) {
      int c = fgetc(fp);
      if (c == EOF) break;
      if (c == '[' && variations == 0) {  // the next game's tags
        ungetc(c, fp);
        return true;
      }
      if (c == '%') {  // an escape line
        skip_line(fp);
        continue;
      }
      ungetc(c, fp);
    }
    int ended_by = EOF;
    std::string token = get_movetext_token(fp, buf, sizeof(buf), &ended_by);
    if (ended_by == '\n') line_start = true;
    else if (!(token.empty() && line_start &&
               (ended_by == ' ' || ended_by == '\t' || ended_by == '\r')))
      line_start = false;
    if (token.empty()) continue;
    if (token == "(") {
      variations++;
      continue;
    }
    if (token == ")") {
      if (variations == 0) return cut_moves(fp, board.get_moveno(), "\")\" without \"(\"");
      variations--;
      continue;
    }
    if (token[0] == '{' || token[0] == ';') {
      if (variations > 0) continue;
      std::string text = token.substr(1);
      if (token[0] == '{' && !text.empty() && text.back() == '}') text.pop_back();
      add_comment(text);
      continue;
    }
    if (variations > 0) continue;
    if (token.back() == '.')  // "12." and the dots of "12..."
      continue;
    if (token[0] == '$' || is_annotation(token))  // NAGs, "!?" on their own
      continue;
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") {
      // A comment right after the result gives its reason.
      if (ended_by == ' ' || ended_by == '\t') {
        int c;
        while ((c = fgetc(fp)) == ' ' || c == '\t') {
        }
        if (c != EOF) ungetc(c, fp);
        if (c == '{') {
          std::string text = get_movetext_token(fp, buf, sizeof(buf));
          text.erase(0, 1);
          if (!text.empty() && text.back() == '}') text.pop_back();
          size_t b = text.find_first_not_of(' ');
          size_t e = text.find_last_not_of(' ');
          result_comment = b == std::string::npos ? std::string() : text.substr(b, e + 1 - b);
        }
      }
      return true;
    }
    Move mov = read_written_move(board, token);
    if (mov == Move()) {
      if (debuglevel > 0) atomic_printf("Invalid or illegal move in PGN: %s\n", token.c_str());
      std::string shown = token.size() > 40 ? token.substr(0, 40) + "..." : token;
      return cut_moves(fp, board.get_moveno(), "illegal move " + shown);
    }
    moves.push_back(mov);
    comments.emplace_back();
    board.make_move(mov);
  }
  if (ferror(fp)) return cut_moves(fp, board.get_moveno(), "read error");
  if (variations > 0) return cut_moves(fp, board.get_moveno(), "the file ends inside a variation");
  return true;
}

std::string PGN::get_movetext_token(FILE* fp, char* buf, size_t size, int* ended_by) {
  ASSERT(fp != NULL);
  // Room for one character at least, or the reader would stand still.
  ASSERT(size >= 2);
  if (ended_by != nullptr) *ended_by = EOF;
  if (at_end(fp)) return std::string();
  const size_t cap = size - 1;
  size_t n = 0;
  // 0 outside comments, '}' in a brace comment, '\n' in a ";" comment.
  int comment = 0;
  int c = EOF;
  int end = EOF;
  while (n < cap && (c = fgetc(fp)) != EOF) {
    if (comment == 0) {
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
        end = c;
        break;
      }
      // These begin tokens of their own: the word before them ends here.
      if (n > 0 && (c == '{' || c == ';' || c == '(' || c == ')')) {
        ungetc(c, fp);
        end = c;
        break;
      }
      buf[n++] = static_cast<char>(c);
      if (c == '.' || c == '(' || c == ')') {
        end = c;
        break;
      }
      if (c == '{') comment = '}';
      if (c == ';') comment = '\n';
    } else if (comment == '}') {
      if (c == '\r' || c == '\n') c = ' ';
      buf[n++] = static_cast<char>(c);
      if (c == '}') {
        end = c;
        comment = 0;
        break;
      }
    } else {
      if (c == '\n') {
        end = c;
        comment = 0;
        break;
      }
      if (c != '\r') buf[n++] = static_cast<char>(c);
    }
  }
  // A comment longer than the buffer is kept only in part, but read to
  // its end: its words must never be taken for moves.
  if (comment != 0 && n == cap) {
    while ((c = fgetc(fp)) != EOF && c != comment) {
    }
    end = c;
  }
  if (ended_by != nullptr) *ended_by = end;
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

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

void EPD::parse() {
  const size_t len = line.size();
  size_t pos = 0;

  // Step 1: four position fields, separated by blanks (spaces or tabs,
  // any number of them).
  while (pos < len && is_blank(line[pos])) pos++;
  int field = 0;
  while (pos < len && field < 4) {
    char c = line[pos++];
    if (!is_blank(c)) {
      fields[field] += c;
      continue;
    }
    field++;
    while (pos < len && is_blank(line[pos])) pos++;
  }

  // Step 2: operations.
  while (pos < len) {
    if (is_blank(line[pos])) {
      pos++;
      continue;
    }
    pos = parse_opcode(pos);
  }
}

// An opcode up to a blank or ";"; ";" gives it no operands, a blank starts
// its operands. Ended by the end of the line, it is not stored.
size_t EPD::parse_opcode(size_t pos) {
  const size_t len = line.size();
  size_t start = pos;
  while (pos < len && !is_blank(line[pos]) && line[pos] != ';') pos++;
  if (pos >= len) return len;
  std::vector<std::string>& operands = operations[line.substr(start, pos - start)];
  operands.clear();
  if (line[pos] == ';') return pos + 1;
  pos++;
  bool done = false;
  while (pos < len && !done) pos = parse_operand(pos, operands, done);
  return pos;
}

// One operand up to a blank or ";" (which sets done). A quoted part may hold
// blanks and ";"; text after its closing quote continues the operand. An
// operand cut off by the end of the line, or an unclosed quote, is dropped.
size_t EPD::parse_operand(size_t pos, std::vector<std::string>& operands, bool& done) {
  const size_t len = line.size();
  std::string operand;
  bool quoted = false;
  while (pos < len && !is_blank(line[pos]) && line[pos] != ';') {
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
  // Extra blanks between operands give no empty operands; "" does.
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
        if (depth != 0 && ply == depth) break;
        ply++;
        ASSERT(move.is_valid(board));
        ASSERT(move.is_legal(board));
        visit(board, move, winner);
        board.make_move(move);
      }
      read++;
    } else if (pgn.found_game()) {
      skipped++;
      atomic_printf("%s\n", pgn.cut_line(read + skipped).c_str());
    } else {
      continue;  // what follows the last game is no game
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
