// Chess clock for one side, and the time planner of the search.
// All times are integer centiseconds.
#ifndef TARNWICK_GAME_CLOCK_H
#define TARNWICK_GAME_CLOCK_H

#include <cstdint>
#include <cstdio>

// A reading of the time source: whole seconds and the microseconds within
// that second (millisecond resolution).
struct TimeStamp {
  int32_t sec;
  int32_t usec;
};

// The current time. Both parts come from one reading of a monotonic clock,
// so a second that ticks over between two calls can never skew a reading,
// and setting the system time never makes a running clock jump.
TimeStamp current_time();

// Tests replace the time source to drive clocks deterministically.
// Passing nullptr restores the system clock; returns the previous source.
using TimeSource = TimeStamp (*)();
TimeSource set_time_source(TimeSource source);

class Clock {
 public:
  enum Mode : int32_t {
    NONE = 0,          // never times out
    CONVENTIONAL = 1,  // N moves in T, then the next control
    INCREMENTAL = 2,   // T for the game plus an increment per move
    SUDDEN_DEATH = 3,  // T for the game
    EXACT = 4          // a fixed time per move
  };

  // Mode none, stopped.
  Clock();
  // Exact mode: secs seconds for every move (the caller rejects secs <= 0).
  explicit Clock(int secs);
  // From a level command: moves per control (0: whole game), base time in
  // seconds (> 0) and increment in seconds. inc > 0 gives incremental,
  // else moves > 0 conventional, else sudden death.
  Clock(int moves, int secs, int inc);
  // The same in centiseconds, for fractions of a second (level 0 1 0.5,
  // st 0.5): cs > 0 per move; base_cs > 0, or 0 with an increment (each
  // move then has its increment before it, the first one too).
  static Clock per_move(int32_t cs);
  static Clock control(int moves, int32_t base_cs, int32_t inc_cs);
  // The clock of an xboard "level MPS BASE INC": moves per control (0: the
  // whole game), the base as minutes or "min:sec", the increment in seconds
  // with fractions ("0.1" for 10+0.1). "level 0 0 1" is an incremental
  // control of 1 s a move without a base. False, with `clock` unchanged, for
  // words that are no such numbers or a control without any time.
  static bool from_level(const char* mps, const char* base, const char* inc, Clock& clock);
  // The forms for interfaces that send milliseconds (UCI): a clock with
  // time_cs below 1 has no time left; exact mode with cs for every move.
  static Clock with_centiseconds(int moves, int32_t time_cs, int32_t inc_cs);
  static Clock exact_centiseconds(uint32_t cs) { return per_move(static_cast<int32_t>(cs)); }

  void start();
  // A running clock counts afresh from now; the time before is not charged.
  void restart() {
    if (running) {
      running = false;
      start();
    }
  }
  void update();
  // Stops the clock and settles the remaining time by mode; returns the
  // time used for this move.
  uint32_t stop();

  uint32_t get_elapsed_time();
  // The same in milliseconds.
  uint32_t get_elapsed_ms() {
    if (running) update();
    return elapsed_ms;
  }
  uint32_t get_limit() const { return limit; }
  uint32_t get_max() const { return max; }
  bool is_running() const { return running; }
  Mode get_mode() const { return static_cast<Mode>(mode); }

  int32_t get_remaining() const { return remaining; }
  // The xboard "time" and "otim" commands overwrite the remaining time.
  void set_remaining(int32_t cs) { remaining = cs; }
  uint32_t get_remaining_moves() const { return remaining_moves; }
  uint32_t get_control_time() const { return control_time; }
  uint32_t get_control_moves() const { return control_moves; }
  uint32_t get_increment() const { return increment; }

  // Time the interface charges that this clock never sees (reading the
  // move, writing ours, the scheduler of a loaded machine): the plan keeps
  // it in hand in every mode. Grows with the time at stake and with lag.
  int32_t margin() const;
  // A reserve per move the user sets for the interface (a protocol's "Move
  // Overhead"), in milliseconds (0 to MAX_MOVE_OVERHEAD), kept on top of
  // the learned lag; the margin holds it rounded up to whole centiseconds.
  // One setting for the program, whichever protocol sets it.
  static constexpr int DEFAULT_MOVE_OVERHEAD = 10;
  static constexpr int MAX_MOVE_OVERHEAD = 5000;
  static void set_move_overhead(int ms);
  static int get_move_overhead();
  // Latency the interface's own clock showed beyond ours on earlier moves.
  int32_t get_lag() const { return lag; }
  void set_lag(int32_t cs) { lag = cs < 0 ? 0 : cs; }
  // The next lag estimate from the last one, from what this clock had
  // left after our move (ours) and what the interface says is left (gui).
  // A single late move raises it at once; it falls by an eighth a move.
  static int32_t next_lag(int32_t estimate, int32_t ours, int32_t gui);

  // Plans the time of the coming move into limit and max. Neither ever
  // reaches the time left less the margin; with more moves to come
  // before the clock is refilled, max stays below half of it, so the
  // clock can never run down to the increment and past it.
  void allocate_time();
  // Caps limit at max and cuts it when the remaining time runs low.
  void check_limit();
  // Extends limit by a third of the room left below max; reason may be
  // nullptr (printed as "??").
  void allocate_more_time(const char* reason = nullptr);
  // True once the move has used its allocation. A mode-none clock never
  // times out. Read to the millisecond, so that a short fixed time is
  // neither overrun nor cut by a centisecond.
  bool timeout();
  // The same against the hard limit (max) instead of the plan.
  bool past_max();

  void print(FILE* stream);

 private:
  int32_t mode = NONE;
  bool running = false;
  int32_t start_sec = 0;
  int32_t start_usec = 0;
  uint32_t elapsed = 0;
  uint32_t elapsed_ms = 0;
  uint32_t limit = 0;
  uint32_t max = 0;
  int32_t remaining = 0;
  uint32_t remaining_moves = 0;
  uint32_t control_time = 0;
  uint32_t control_moves = 0;
  uint32_t increment = 0;
  int32_t lag = 0;
};

#endif
