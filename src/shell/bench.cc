#include "shell/bench.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "eval/eval.h"
#include "game/clock.h"
#include "util/util.h"

namespace {

// One measurement: `repeat` runs in batches of 1000 and returns what it
// adds to the count; the clock is asked only between batches, so that
// reading the time does not weigh on the result. `stop_if_empty` ends the
// loop after a batch that counted nothing.
struct Timing {
  uint32_t count = 0;
  float time = 0;
  bool counts() const { return count != 0 && time > 0; }
  float speed() const { return count / time; }
};

template <typename F>
Timing measure(F repeat, bool stop_if_empty) {
  Timing t;
  Clock clock(1);
  clock.start();
  for (;;) {
    for (int i = 0; i < 1000; i++) t.count += repeat();
    if (stop_if_empty && t.count == 0) break;
    if (clock.timeout()) break;
  }
  clock.stop();
  t.time = clock.get_elapsed_time() / 100.0f;
  return t;
}

void gen_moves(const Board& b, Movelist& l) { b.generate_moves(l, true); }
void gen_captures(const Board& b, Movelist& l) { b.generate_captures(l, true); }
void gen_noncaptures(const Board& b, Movelist& l) { b.generate_noncaptures(l); }
void gen_escapes(const Board& b, Movelist& l) { b.generate_escapes(l); }

// Results are folded in here so that the compiler cannot drop the work.
volatile uint64_t sink;

// What one benchmark reports of each position: the words of its log line
// (after `log_prefix`, the count is named `count_name`) and of its line at
// verbosity 2 ("<done>: N in T s (Xk <rate>/s)").
struct Report {
  const char* log_prefix;
  const char* count_name;
  const char* done;
  const char* rate;
};

// The average speed of one routine over the positions in which it counts
// anything. `work(board)` gives the routine to repeat on that position.
template <typename Work>
float average_speed(const Report& r, bool stop_if_empty, Work work) {
  float sum = 0;
  unsigned counted = 0;
  for (int p = 0; bench_positions[p] != nullptr; p++) {
    const char* fen = bench_positions[p];
    if (verbosity > 1) printf("\tPosition: %s\n", fen);
    const Board board(fen);
    Timing t = measure(work(board), stop_if_empty);
    if (!t.counts()) continue;
    log("%sposition='%s', %s=%lu, time=%.2f, speed=%.0f\n", r.log_prefix, fen, r.count_name,
        static_cast<unsigned long>(t.count), t.time, t.speed());
    sum += t.speed();
    counted++;
    if (verbosity > 1)
      printf("\t%s: %lu in %.2f s (%.1fk %s/s)\n", r.done, static_cast<unsigned long>(t.count),
             t.time, t.speed() / 1000, r.rate);
  }
  return counted == 0 ? 0 : sum / counted;
}

}  // namespace

unsigned Bench::bench_movegen(movegen_t movegen, const char* movegen_name) {
  ASSERT(movegen != NULL);
  ASSERT(movegen_name != NULL);
  if (verbosity != 0) printf("Move generator: %s\n", movegen_name);

  std::string prefix = std::string("movegen=") + movegen_name + ", ";
  float speed = average_speed({prefix.c_str(), "moves", "Moves generated", "moves"}, true,
                              [&](const Board& board) {
                                return [&board, movegen, list = Movelist()]() mutable {
                                  list.clear();
                                  movegen(board, list);
                                  return list.size();
                                };
                              });
  return static_cast<unsigned>(speed);
}

float Bench::weighted_speed(unsigned mps_moves, unsigned mps_captures, unsigned mps_noncaptures) {
  // 64-bit: on a fast machine 80 x captures + 15 x non-captures alone is
  // well beyond 32 bits (about 9.9e9 with 53M and 313M moves/s).
  uint64_t sum = 5ull * mps_moves + 80ull * mps_captures + 15ull * mps_noncaptures;
  return static_cast<float>(sum) / 100;
}

void Bench::bench_movegen() {
  printf("Running move generator benchmark...\n");
  log("bench movegen\n");
  unsigned mps_moves = bench_movegen(gen_moves, "generate_moves");
  unsigned mps_captures = bench_movegen(gen_captures, "generate_captures");
  unsigned mps_noncaptures = bench_movegen(gen_noncaptures, "generate_noncaptures");
  unsigned mps_escapes = bench_movegen(gen_escapes, "generate_escapes");
  log("mps_moves=%u\n", mps_moves);
  log("mps_captures=%u\n", mps_captures);
  log("mps_noncaptures=%u\n", mps_noncaptures);
  log("mps_escapes=%u\n", mps_escapes);
  if (verbosity != 0) {
    printf("Average speed of generate_moves:       %9uk moves/s\n", mps_moves / 1000);
    printf("Average speed of generate_captures:    %9uk moves/s\n", mps_captures / 1000);
    printf("Average speed of generate_noncaptures: %9uk moves/s\n", mps_noncaptures / 1000);
    printf("Average speed of generate_escapes:     %9uk moves/s\n", mps_escapes / 1000);
  }
  float weighted = weighted_speed(mps_moves, mps_captures, mps_noncaptures);
  printf("Average move generator speed (weighted average): %.1fk moves/s\n", weighted / 1000);
  log("mps_weighted=%.0f\n", weighted);
  log("bench movegen finished\n");
}

void Bench::bench_makemove() {
  printf("Running makemove benchmark...\n");
  log("bench makemove\n");
  float avg = average_speed({"", "moves", "Moves made", "moves"}, false, [](const Board& board) {
    Movelist list;
    board.generate_moves(list, true);
    return [&board, list] {
      for (unsigned i = 0; i < list.size(); i++) {
        Board copy = board;
        copy.make_move(list[i]);
        sink = sink ^ copy.get_hashkey();
      }
      return list.size();
    };
  });
  printf("Average makemove speed: %.1fk moves/s\n", avg / 1000);
  log("mps_avg=%.0f\n", avg);
  log("bench makemove finished\n");
}

void Bench::bench_evaluator() {
  printf("Running evaluator benchmark...\n");
  log("bench evaluator\n");
  Evaluator evaluator;  // no pawn hash table, no evaluation cache
  float eps_avg =
      average_speed({"", "evals", "Evaluations", "evaluations"}, false, [&](const Board& board) {
        return [&board, &evaluator] {
          sink = sink + static_cast<uint64_t>(evaluator.eval(board, -100000, 100000, -1));
          return 1u;
        };
      });
  printf("Average evaluator speed: %.1fk evaluations/s\n", eps_avg / 1000);
  log("eps_avg=%.0f\n", eps_avg);
  log("bench evaluator finished\n");
}
