// The benchmarks, run against a fake clock that advances one second per
// reading: every measurement then ends after its first batch of 1000
// repetitions and lasts 2.00 s (start, one timeout test, stop), so counts,
// speeds and every printed line are exact.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movelist.h"
#include "game/clock.h"
#include "shell/bench.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;

// Never reset, so it runs on from test to test and only differences between readings matter. A
// start at 7 is followed by a timeout test at 8 and a stop at 9, which gives 2.00 s; one more
// reading inside a measurement would make it 3.00 s and break the expected lines.
int fake_seconds = 0;
TimeStamp fake_time() { return TimeStamp{fake_seconds++, 0}; }

// Swaps the process-wide time source and verbosity for one test and puts both back afterwards. The
// tests set verbosity themselves, since SetUp only saves it.
class BenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_source = set_time_source(fake_time);
    old_verbosity = verbosity;
    // The process id keeps test processes running side by side from sharing a log. Within one
    // process the path repeats, hence the removal both before and after a test.
    log_path = (fs::temp_directory_path() / ("tarnwick_bench_" + std::to_string(getpid()) + ".log"))
                   .string();
    fs::remove(log_path);
  }
  void TearDown() override {
    set_time_source(old_source);
    verbosity = old_verbosity;
    // Also reached when no log is open, as after a run without one, so close_log has to accept
    // that.
    close_log();
    fs::remove(log_path);
  }

  // Runs `f` with a log open; returns {terminal output, benchmark lines of the log}.
  template <typename F>
  std::pair<std::string, std::vector<std::string>> run(F f, bool with_log = true) {
    // The log is opened before the capture begins and closed after it ends, so that anything
    // printed by opening or closing it stays out of the returned output.
    if (with_log) open_log(log_path.c_str());
    testing::internal::CaptureStdout();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    if (with_log) {
      // Closing comes before reading, so that lines still buffered reach the file.
      close_log();
      std::ifstream in(log_path);
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test. It drops the header, the footer and the debug traces, whose text varies from run to
      // run.
      for (std::string l; std::getline(in, l);)
        if (l.rfind("---- Log", 0) != 0 && l.rfind("debug[", 0) != 0) lines.push_back(l);
    }
    return {out, lines};
  }

  TimeSource old_source = nullptr;
  int old_verbosity = 0;
  std::string log_path;
};

// One signature for generators whose own parameters differ, so they can be passed around and
// compared by address.
typedef void (*gen_t)(const Board&, Movelist&);

// The moves of a single repetition; callers multiply by the 1000 repetitions of a batch.
unsigned moves_of(const char* fen, gen_t gen) {
  Board b(fen);
  Movelist l;
  gen(b, l);
  return l.size();
}

// These wrappers must generate the same moves as the benchmark does, because the expected counts
// and speeds are derived from them.
void all_moves(const Board& b, Movelist& l) { b.generate_moves(l, true); }
void captures(const Board& b, Movelist& l) { b.generate_captures(l, true); }
void noncaptures(const Board& b, Movelist& l) { b.generate_noncaptures(l); }
void escapes(const Board& b, Movelist& l) { b.generate_escapes(l); }

// The average the benchmark computes: 1000 * n moves in 2.00 s per position.
unsigned average_speed(gen_t gen) {
  // The sum is a float and the result is cut to a whole number. Other arithmetic could round
  // differently and change the last digit of the lines compared.
  float sum = 0;
  unsigned counted = 0;
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    unsigned n = moves_of(bench_positions[p], gen);
    // A position without moves is left out of the divisor too. For escapes the sum is therefore
    // divided by 3, not by 30.
    if (n == 0) continue;
    // With 20 moves this adds 1000 * 20 / 2 = 10000 moves/s.
    sum += 1000.0f * n / 2.0f;
    counted++;
  }
  return counted ? static_cast<unsigned>(sum / counted) : 0;
}

TEST(BenchPositions, ThirtyValidPositionsThreeInCheck) {
  int n = 0, in_check = 0;
  for (; bench_positions[n] != nullptr; n++) {
    Board b(bench_positions[n]);
    // The move generator's stress positions 25 to 27 hold more pieces than
    // a game can; as outside input they are refused.
    EXPECT_EQ(Board().parse_fen(bench_positions[n]), n < 24 || n > 26) << bench_positions[n];
    if (b.in_check()) {
      in_check++;
      // Index 27 is position 28, so together with the count of three below, the positions in check
      // must be exactly the last three.
      EXPECT_GE(n, 27) << "position " << n + 1;
    }
  }
  // The loop stops on the null entry without counting it, so BENCH_POSITIONS must exclude the
  // terminator.
  EXPECT_EQ(n, BENCH_POSITIONS);
  EXPECT_EQ(in_check, 3);
  EXPECT_STREQ(bench_positions[0], "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1");
  EXPECT_STREQ(bench_positions[29], "k2r1r2/8/7R/8/4K3/6N1/5P2/4N2b w - - 0 1");
}

// Speeds measured on the development machine: the weighted sum needs more
// than 32 bits.
TEST(BenchWeights, WeightedAverageDoesNotOverflow) {
  // Taken in whole percents, 5 * 197972960 + 80 * 52916624 + 15 * 312796896 is 9915148160, beyond
  // the 4294967295 an unsigned 32-bit integer can hold. Divided by 100 it gives the expected
  // 99151481.6.
  EXPECT_FLOAT_EQ(Bench::weighted_speed(197972960, 52916624, 312796896), 99151481.6f);
  // One nonzero speed at a time shows each weight alone: 5% for all moves, 80% for captures and
  // 15% for noncaptures.
  EXPECT_FLOAT_EQ(Bench::weighted_speed(100, 0, 0), 5.0f);
  EXPECT_FLOAT_EQ(Bench::weighted_speed(0, 100, 0), 80.0f);
  EXPECT_FLOAT_EQ(Bench::weighted_speed(0, 0, 100), 15.0f);
  EXPECT_FLOAT_EQ(Bench::weighted_speed(0, 0, 0), 0.0f);
}

TEST_F(BenchTest, MovegenQuietPrintsTwoLines) {
  verbosity = 0;
  auto [out, lines] = run([] { Bench().bench_movegen(); }, false);
  // Escapes have no part in the weighted average. The three speeds are already whole numbers when
  // they are weighted.
  unsigned m = average_speed(all_moves), c = average_speed(captures),
           q = average_speed(noncaptures);
  float weighted = Bench::weighted_speed(m, c, q);
  EXPECT_EQ(out, "Running move generator benchmark...\n" +
                     strprintf("Average move generator speed (weighted average): %.1fk moves/s\n",
                               weighted / 1000));
}

TEST_F(BenchTest, MovegenLogAndVerboseLines) {
  // At this level the terminal gets generator headings and averages, while the results for single
  // positions go only to the log.
  verbosity = 1;
  auto [out, lines] = run([] { Bench().bench_movegen(); });
  const unsigned m = average_speed(all_moves), c = average_speed(captures),
                 q = average_speed(noncaptures), e = average_speed(escapes);
  const float weighted = Bench::weighted_speed(m, c, q);

  std::vector<std::string> want = {"bench movegen"};
  struct {
    const char* name;
    gen_t gen;
  } gens[] = {{"generate_moves", all_moves},
              {"generate_captures", captures},
              {"generate_noncaptures", noncaptures},
              {"generate_escapes", escapes}};
  int escape_lines = 0;
  // Generators outside, positions inside: the log is compared as an ordered list, so this nesting
  // has to follow the benchmark's.
  for (auto& g : gens)
    for (int p = 0; bench_positions[p] != nullptr; p++) {
      unsigned n = moves_of(bench_positions[p], g.gen);
      if (n == 0) continue;  // not timed, not logged
      if (g.gen == escapes) escape_lines++;
      // For 40 moves the line says moves=40000 and speed=20000.
      want.push_back(strprintf("movegen=%s, position='%s', moves=%u, time=2.00, speed=%.0f", g.name,
                               bench_positions[p], 1000 * n, 500.0 * n));
    }
  EXPECT_EQ(escape_lines, 3);  // only the three positions in check
  for (auto s : {strprintf("mps_moves=%u", m), strprintf("mps_captures=%u", c),
                 strprintf("mps_noncaptures=%u", q), strprintf("mps_escapes=%u", e),
                 strprintf("mps_weighted=%.0f", weighted), std::string("bench movegen finished")})
    want.push_back(s);
  EXPECT_EQ(lines, want);

  // Dividing the unsigned averages by 1000 drops the remainder, so 15999 shows as 15k. The
  // weighted average is a float and keeps one decimal.
  EXPECT_EQ(out,
            "Running move generator benchmark...\n"
            "Move generator: generate_moves\n"
            "Move generator: generate_captures\n"
            "Move generator: generate_noncaptures\n"
            "Move generator: generate_escapes\n" +
                strprintf("Average speed of generate_moves:       %9uk moves/s\n", m / 1000) +
                strprintf("Average speed of generate_captures:    %9uk moves/s\n", c / 1000) +
                strprintf("Average speed of generate_noncaptures: %9uk moves/s\n", q / 1000) +
                strprintf("Average speed of generate_escapes:     %9uk moves/s\n", e / 1000) +
                strprintf("Average move generator speed (weighted average): %.1fk moves/s\n",
                          weighted / 1000));
}

TEST_F(BenchTest, MovegenPerPositionLinesAtVerbosityTwo) {
  verbosity = 2;
  auto [out, lines] = run([] { Bench().bench_movegen(); }, false);
  // Position 1 for all moves: its header and its result line follow each other.
  unsigned n = moves_of(bench_positions[0], all_moves);
  std::string first = strprintf(
      "Move generator: generate_moves\n\tPosition: %s\n"
      "\tMoves generated: %u in 2.00 s (%.1fk moves/s)\n",
      bench_positions[0], 1000 * n, 500.0 * n / 1000);
  EXPECT_NE(out.find(first), std::string::npos) << out.substr(0, 400);
  // A position without escapes gets its header and nothing else.
  std::string quiet =
      strprintf("Move generator: generate_escapes\n\tPosition: %s\n\tPosition: %s\n",
                bench_positions[0], bench_positions[1]);
  // Two headers in a row show that no result line came between them.
  EXPECT_NE(out.find(quiet), std::string::npos);
}

TEST_F(BenchTest, Makemove) {
  verbosity = 0;
  auto [out, lines] = run([] { Bench().bench_makemove(); });
  std::vector<std::string> want = {"bench makemove"};
  float sum = 0;
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    unsigned n = moves_of(bench_positions[p], all_moves);
    want.push_back(strprintf("position='%s', moves=%u, time=2.00, speed=%.0f", bench_positions[p],
                             1000 * n, 500.0 * n));
    sum += 500.0f * n;
  }
  // Unlike the generator average, this divides by the full number of positions, and no position is
  // skipped in the log. The average also stays a float until it is printed.
  float avg = sum / BENCH_POSITIONS;
  want.push_back(strprintf("mps_avg=%.0f", avg));
  want.push_back("bench makemove finished");
  EXPECT_EQ(lines, want);
  EXPECT_EQ(out, "Running makemove benchmark...\n" +
                     strprintf("Average makemove speed: %.1fk moves/s\n", avg / 1000));
}

TEST_F(BenchTest, MakemovePerPositionLinesAtVerbosityTwo) {
  verbosity = 2;
  auto [out, lines] = run([] { Bench().bench_makemove(); }, false);
  unsigned n = moves_of(bench_positions[0], all_moves);
  // Ending with the second position's header shows that nothing else is printed after the first
  // result.
  std::string first = strprintf(
      "Running makemove benchmark...\n\tPosition: %s\n"
      "\tMoves made: %u in 2.00 s (%.1fk moves/s)\n\tPosition: %s\n",
      bench_positions[0], 1000 * n, 500.0 * n / 1000, bench_positions[1]);
  EXPECT_EQ(out.substr(0, first.size()), first);
}

TEST_F(BenchTest, Evaluator) {
  verbosity = 2;
  // The evaluation's parallel loop costs far more than the evaluation on a
  // loaded machine; one thread keeps 30,000 evaluations quick.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  auto [out, lines] = run([] { Bench().bench_evaluator(); });
  // Restored so that later tests in this process get their usual thread count.
  omp_set_num_threads(threads);
  std::vector<std::string> want = {"bench evaluator"};
  std::string terminal = "Running evaluator benchmark...\n";
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    // A repetition is one evaluation whatever the position, so each line has the same numbers:
    // 1000 in 2.00 s is 500 per second, or 0.5k. The average of equal speeds is 500 as well.
    want.push_back(
        strprintf("position='%s', evals=1000, time=2.00, speed=500", bench_positions[p]));
    terminal += strprintf("\tPosition: %s\n\tEvaluations: 1000 in 2.00 s (0.5k evaluations/s)\n",
                          bench_positions[p]);
  }
  want.push_back("eps_avg=500");
  want.push_back("bench evaluator finished");
  EXPECT_EQ(lines, want);
  EXPECT_EQ(out, terminal + "Average evaluator speed: 0.5k evaluations/s\n");
}

}  // namespace
