// The PGN reader over the 413 real games of data/games: each game is also
// scanned here independently, to know what the reader must make of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/pgn.h"

namespace {

struct GameText {
  std::vector<std::string> tag_lines;
  std::vector<std::string> movetext_lines;  // after the line that ends the tags
};

// Games as the reader sees them: a run of lines beginning with "[", one
// line dropped, then everything up to the next run.
std::vector<GameText> split_games(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<GameText> games;
  std::string line;
  enum { BEFORE, TAGS, MOVES } state = BEFORE;
  while (std::getline(in, line)) {
    bool tag = !line.empty() && line[0] == '[';
    if (tag && state != TAGS) {
      games.emplace_back();
      state = TAGS;
    }
    if (state == TAGS) {
      if (tag) {
        games.back().tag_lines.push_back(line);
      } else {
        state = MOVES;  // the dropped line
      }
    } else if (state == MOVES) {
      games.back().movetext_lines.push_back(line);
    }
  }
  return games;
}

// The main line of a game: comments, ";" remarks, "%" lines, NAGs and
// variations (nested too) passed over.
struct Scan {
  std::vector<std::string> moves;  // SAN words
  bool has_result = false;
  int variations = 0;  // how many "(" were passed over
};

bool is_result(const std::string& w) {
  return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*";
}

Scan scan(const GameText& g) {
  Scan s;
  bool in_comment = false;
  int depth = 0;
  for (const std::string& raw : g.movetext_lines) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!in_comment && !line.empty() && line[0] == '%') continue;
    // Drop comments and remarks, set the parentheses apart.
    std::string text;
    for (char c : line) {
      if (in_comment) {
        if (c == '}') in_comment = false;
        text += ' ';
      } else if (c == '{') {
        in_comment = true;
        text += ' ';
      } else if (c == ';') {
        break;
      } else if (c == '(' || c == ')') {
        text += std::string(" ") + c + " ";
      } else {
        text += c;
      }
    }
    std::istringstream words(text);
    for (std::string w; words >> w;) {
      if (w == "(") {
        depth++;
        s.variations++;
        continue;
      }
      if (w == ")") {
        depth--;
        continue;
      }
      if (depth > 0) continue;
      // A move number glued to its move: "12.e4", "12...e5".
      size_t i = 0;
      while (i < w.size() && isdigit(static_cast<unsigned char>(w[i]))) i++;
      if (i > 0 && i < w.size() && w[i] == '.') {
        while (i < w.size() && w[i] == '.') i++;
        w = w.substr(i);
      } else if (!w.empty() && w.back() == '.') {
        continue;
      }
      if (w.empty() || w[0] == '$') continue;
      if (w.find_first_not_of("!?+-=/") == std::string::npos) continue;
      if (is_result(w)) {
        s.has_result = true;
        return s;
      }
      s.moves.push_back(w);
    }
  }
  return s;
}

// "Qxf7#", "e4!?" and "Nf3+" compare on their letters only.
std::string bare(std::string w) {
  w.erase(std::remove_if(w.begin(), w.end(),
                         [](char c) { return c == '+' || c == '#' || c == '!' || c == '?'; }),
          w.end());
  return w;
}

TEST(PgnCollection, ReadsTheRealGames) {
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TW_SOURCE_DIR) + "/data/games"))
    if (entry.path().extension() == ".pgn") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 5u);

  int total = 0, with_variations = 0;
  for (const std::string& path : files) {
    std::vector<GameText> games = split_games(path);
    FILE* fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr) << path;
    std::string name = std::filesystem::path(path).filename().string();
    for (size_t i = 0; i < games.size(); i++) {
      SCOPED_TRACE(name + " game " + std::to_string(i + 1));
      Scan expect = scan(games[i]);
      PGN pgn;
      // Every game is read whole, variations and all.
      EXPECT_TRUE(pgn.parse(fp));
      EXPECT_EQ(pgn.get_cut(), "");
      total++;
      if (expect.variations > 0) with_variations++;

      // The reader's moves are the main line as written: each legal, each
      // the word of the file.
      std::vector<Move> moves = pgn.get_moves();
      Board board = pgn.get_opening();
      ASSERT_EQ(moves.size(), expect.moves.size());
      for (size_t k = 0; k < moves.size(); k++) {
        ASSERT_TRUE(moves[k].is_valid(board) && moves[k].is_legal(board)) << k;
        ASSERT_EQ(bare(moves[k].san(board)), bare(expect.moves[k])) << "move " << k + 1;
        board.make_move(moves[k]);
      }
    }
    PGN after;
    EXPECT_FALSE(after.parse(fp)) << name << ": no game after the last one";
    EXPECT_FALSE(after.found_game());
    fclose(fp);
  }
  EXPECT_EQ(total, 413);
  // The collection holds annotated games: the variations are really there.
  EXPECT_GT(with_variations, 10);
}

}  // namespace
