#include "game/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "util/debug.h"
#include "util/util.h"

// ---------------------------------------------------------------------------
// Time source

static TimeStamp system_time() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Millisecond resolution is all a centisecond clock needs.
  return TimeStamp{static_cast<int32_t>(ts.tv_sec),
                   static_cast<int32_t>(ts.tv_nsec / 1000000) * 1000};
}

static TimeSource time_source = system_time;

// Times from a GUI or a user can be anything; keep the sums inside 32 bits
// instead of overflowing.
static int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

TimeStamp current_time() { return time_source(); }

TimeSource set_time_source(TimeSource source) {
  TimeSource old = time_source;
  time_source = source != nullptr ? source : system_time;
  return old;
}

// ---------------------------------------------------------------------------
// Construction

Clock::Clock() = default;

Clock::Clock(int secs) : Clock(per_move(clamp32(int64_t(secs) * 100))) {}

Clock::Clock(int moves, int secs, int inc)
    : Clock(control(moves, clamp32(int64_t(secs) * 100),
                    inc > 0 ? clamp32(int64_t(inc) * 100) : 0)) {}

Clock Clock::per_move(int32_t cs) {
  Clock c;
  c.mode = EXACT;
  // control_time keeps the setting; limit is what a search may use of it.
  c.limit = c.max = c.control_time = static_cast<uint32_t>(cs);
  return c;
}

Clock Clock::control(int moves, int32_t base_cs, int32_t inc_cs) {
  ASSERT(base_cs > 0 || (base_cs == 0 && inc_cs > 0));
  Clock c;
  if (inc_cs > 0) c.mode = INCREMENTAL;
  else if (moves > 0) c.mode = CONVENTIONAL;
  else c.mode = SUDDEN_DEATH;
  // Without a base the increment is all there is: the first move has it in
  // hand as every later one has, and the plan's share of the control time
  // is a share of it.
  if (base_cs == 0) base_cs = inc_cs;
  c.remaining = base_cs;
  c.control_time = static_cast<uint32_t>(base_cs);
  c.remaining_moves = c.control_moves = static_cast<uint32_t>(moves);
  c.increment = inc_cs > 0 ? static_cast<uint32_t>(inc_cs) : 0;
  return c;
}

bool Clock::from_level(const char* mps_word, const char* base_word, const char* inc_word,
                       Clock& clock) {
  // The clocks keep centiseconds in 32 bits; larger settings are refused
  // rather than left to wrap around.
  constexpr long long MAX_SECONDS = INT32_MAX / 100;
  long long mps, minutes, seconds = 0, inc_ms;
  if (!parse_int(mps_word, 0, INT32_MAX, mps)) return false;
  std::string base = base_word;
  size_t colon = base.find(':');
  if (!parse_int(base.substr(0, colon).c_str(), 0, MAX_SECONDS, minutes)) return false;
  if (colon != std::string::npos &&
      !parse_int(base.substr(colon + 1).c_str(), 0, MAX_SECONDS, seconds))
    return false;
  if (!parse_seconds(inc_word, MAX_SECONDS * 1000, inc_ms)) return false;
  long long total = minutes * 60 + seconds;  // both at most MAX_SECONDS: no overflow
  long long inc_cs = inc_ms / 10;
  if (total > MAX_SECONDS) return false;
  // A base of 0 is a control only with an increment of at least 1 cs.
  if (total == 0 && inc_cs <= 0) return false;
  clock = control(static_cast<int>(mps), static_cast<int32_t>(total * 100),
                  static_cast<int32_t>(inc_cs));
  return true;
}

Clock Clock::with_centiseconds(int moves, int32_t time_cs, int32_t inc_cs) {
  Clock c = control(moves > 0 ? moves : 0, time_cs > 0 ? time_cs : 1, inc_cs);
  c.remaining = time_cs;
  return c;
}

// ---------------------------------------------------------------------------
// Running

void Clock::start() {
  if (running) return;
  TimeStamp now = current_time();
  start_sec = now.sec;
  start_usec = now.usec;
  elapsed = elapsed_ms = 0;
  running = true;
}

void Clock::update() {
  if (!running) return;
  TimeStamp now = current_time();
  // Signed arithmetic: the microsecond difference is often negative, and
  // the division truncates toward zero.
  int32_t cs = (now.sec - start_sec) * 100 + (now.usec - start_usec) / 10000;
  int32_t ms = (now.sec - start_sec) * 1000 + (now.usec - start_usec) / 1000;
  elapsed = static_cast<uint32_t>(cs);
  elapsed_ms = static_cast<uint32_t>(ms);
}

uint32_t Clock::stop() {
  update();
  running = false;
  int32_t used = static_cast<int32_t>(elapsed);
  switch (mode) {
    case CONVENTIONAL:
      if (remaining_moves == 1) {
        // Last move of the control: the next control's time arrives.
        remaining = clamp32(int64_t(remaining) + control_time - used);
        remaining_moves = control_moves;
      } else {
        remaining_moves -= 1;
        remaining = clamp32(int64_t(remaining) - used);
      }
      break;
    case INCREMENTAL: remaining = clamp32(int64_t(remaining) + increment - used); break;
    case SUDDEN_DEATH: remaining = clamp32(int64_t(remaining) - used); break;
    default: break;
  }
  return elapsed;
}

uint32_t Clock::get_elapsed_time() {
  if (running) update();
  return elapsed;
}

// ---------------------------------------------------------------------------
// Time planning

// The least margin: a process woken from a pipe read and a GUI that reads
// our move are seldom slower, even on a busy machine.
static const int32_t MIN_MARGIN = 8;
// The move overhead is read by a search thread while the shell may set it.
static std::atomic<int> move_overhead{Clock::DEFAULT_MOVE_OVERHEAD};

void Clock::set_move_overhead(int ms) {
  move_overhead = ms < 0 ? 0 : ms > MAX_MOVE_OVERHEAD ? MAX_MOVE_OVERHEAD : ms;
}

int Clock::get_move_overhead() { return move_overhead; }

// The most a late move is believed to have lost to latency; more is a clock
// the interface reset or changed.
static const int32_t MAX_LAG = 50;

// The moves a game is expected to last from here, when nothing says more.
static const int64_t LATENCY_MOVES = 40;

// The move overhead in centiseconds: 10 ms is 1 cs, 11 ms 2 cs, so the
// reserve is never less than asked.
static int64_t overhead_cs() {
  return (int64_t(move_overhead.load(std::memory_order_relaxed)) + 9) / 10;
}

int32_t Clock::margin() const {
  if (mode == EXACT) {
    // A fixed time per move is the interface's own limit, known ahead:
    // the overhead, and a fiftieth of the rest for the check interval of
    // the search and for writing the move.
    int64_t overhead = overhead_cs() + 2 * int64_t(lag);
    int64_t rest = int64_t(control_time) - overhead;
    return clamp32(overhead + (rest > 0 ? rest / 50 : 0));
  }
  // A share of the time at stake: the scheduler's stalls and the check
  // interval of the search matter more when the clock is short, and a
  // long think can afford them.
  int64_t share = int64_t(remaining) / 16;
  if (share > 100) share = 100;
  if (share < 0) share = 0;
  return clamp32(MIN_MARGIN + 2 * int64_t(lag) + overhead_cs() + share);
}

int32_t Clock::next_lag(int32_t estimate, int32_t ours, int32_t gui) {
  int64_t seen = int64_t(ours) - gui;
  if (seen < 0) seen = 0;
  if (seen > MAX_LAG) seen = MAX_LAG;
  int64_t decayed = int64_t(estimate) * 7 / 8;
  return static_cast<int32_t>(seen > decayed ? seen : decayed);
}

void Clock::allocate_time() {
  if (mode == EXACT) {
    // A fixed time per move is a limit the interface enforces: stop
    // short of it by the margin.
    int32_t m = margin();
    limit = max = control_time > static_cast<uint32_t>(m) ? control_time - m : 0;
    return;
  }

  // Every later move costs the interface's latency and the user's reserve,
  // which this clock never sees. Where the increment does not pay for them
  // (a blitz game in a slow GUI), the rest of the game pays out of the time
  // left: keep that in hand for as many moves as sudden death plans for.
  int64_t reserve = 0;
  if (mode == INCREMENTAL || mode == SUDDEN_DEATH) {
    const int64_t unpaid = int64_t(lag) + overhead_cs() - int64_t(increment);
    if (unpaid > 0) reserve = unpaid * LATENCY_MOVES;
  }
  const int64_t plannable = std::max<int64_t>(int64_t(remaining) - reserve, 0);

  // Step 1: base allocation by mode.
  switch (mode) {
    case CONVENTIONAL:
      ASSERT(remaining_moves > 0);
      limit = static_cast<uint32_t>(remaining) / remaining_moves;
      break;
    case INCREMENTAL:
      limit = static_cast<uint32_t>(clamp32(plannable / 20 + int64_t(increment)));
      break;
    case SUDDEN_DEATH: limit = static_cast<uint32_t>(plannable / LATENCY_MOVES); break;
    default:  // none
      return;
  }

  // Step 2: out of time; the search stops at its first time check.
  if (remaining < 1) {
    limit = max = 0;
    if (verbosity >= 1) atomic_printf("No time remaining!\n");
    return;
  }

  // Step 3: never more than twice the plan, nor more than is left less
  // the margin; only the last move before a new control may go beyond
  // half of that, since the clock is refilled right after it.
  int64_t usable = int64_t(remaining) - margin() - reserve;
  // Every later move of the control costs its latency too, out of the
  // same time.
  if (mode == CONVENTIONAL && remaining_moves > 1)
    usable -= int64_t(remaining_moves - 1) * (MIN_MARGIN + 2 * int64_t(lag) + overhead_cs());
  if (usable < 0) usable = 0;
  bool refilled = mode == CONVENTIONAL && remaining_moves == 1;
  uint32_t hard = static_cast<uint32_t>(refilled ? usable : usable / 2);
  uint32_t twice = 2 * limit;
  max = hard < twice ? hard : twice;

  // Low on the control time: spend less of it.
  check_limit();

  if (verbosity >= 1)
    atomic_printf("Search time allocation: %.2f sec (max. %.2f sec)\n", limit / 100.0, max / 100.0);
}

void Clock::check_limit() {
  if (mode == NONE || mode == EXACT) return;
  if (limit > max) limit = max;
  // Under 10% of the control time left the plan is cut to 80%, under 5%
  // to 64%: 72 becomes 57; 35 becomes 28 and then 22.
  double r = static_cast<double>(remaining) / static_cast<double>(control_time);
  if (r < 0.1) limit = static_cast<uint32_t>(limit * 0.8);
  if (r < 0.05) limit = static_cast<uint32_t>(limit * 0.8);
}

void Clock::allocate_more_time(const char* reason) {
  if (mode == NONE || mode == EXACT) return;
  // A third of the room up to max: 750 with max 1500 becomes 1000.
  uint32_t old = limit;
  limit = old + (max - old) / 3;
  check_limit();
  if (verbosity >= 1)
    atomic_printf("Search time extended from %.2f sec to %.2f sec (reason: %s)\n", old / 100.0,
                  limit / 100.0, reason != nullptr ? reason : "??");
}

bool Clock::timeout() {
  if (mode == NONE) return false;
  if (!running) {
    WARN("Clock::timeout() called with stopped clock");
    return elapsed >= limit;
  }
  update();
  return uint64_t(elapsed_ms) >= uint64_t(limit) * 10;
}

bool Clock::past_max() {
  if (mode == NONE) return false;
  update();
  return uint64_t(elapsed_ms) >= uint64_t(max) * 10;
}

// ---------------------------------------------------------------------------
// Output

void Clock::print(FILE* stream) {
  switch (mode) {
    case NONE: fprintf(stream, "Clock mode: none\n"); break;
    case CONVENTIONAL:
      fprintf(stream, "Clock mode: conventional\n");
      fprintf(stream, "Remaining time: %.2f sec, remaining moves: %d\n", remaining / 100.0,
              static_cast<int>(remaining_moves));
      break;
    case INCREMENTAL:
      fprintf(stream, "Clock mode: incremental\n");
      fprintf(stream, "Remaining time: %.2f sec, increment: %.2fs\n", remaining / 100.0,
              increment / 100.0);
      break;
    case SUDDEN_DEATH:
      fprintf(stream, "Clock mode: sudden death\n");
      fprintf(stream, "Remaining time: %.2f sec\n", remaining / 100.0);
      break;
    case EXACT:
      fprintf(stream, "Clock mode: exact\n");
      fprintf(stream, "Time per move: %.2f sec\n", control_time / 100.0);
      break;
  }
  update();
  if (running) fprintf(stream, "Clock is running, elapsed time: %.2fs\n", elapsed / 100.0);
}
