// Chess clock for one side, and the time planner of the search.
// All times are integer centiseconds.
#ifndef TARNWICK_SEARCH_CLOCK_H
#define TARNWICK_SEARCH_CLOCK_H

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
    // The same in centiseconds, for interfaces that send milliseconds (UCI):
    // an increment under a second still counts. time_cs below 1 gives a
    // clock with no time left.
    static Clock with_centiseconds(int moves, int32_t time_cs, int32_t inc_cs);
    // Exact mode with cs centiseconds for every move.
    static Clock exact_centiseconds(uint32_t cs);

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

    // Plans the time of the coming move into limit and max.
    void allocate_time();
    // Caps limit at max and cuts it when the remaining time runs low.
    void check_limit();
    // Extends limit by a third of the room left below max; reason may be
    // nullptr (printed as "??").
    void allocate_more_time(const char *reason = nullptr);
    // True once the move has used its allocation. A mode-none clock never
    // times out.
    bool timeout();

    void print(FILE *stream);

private:
    int32_t mode = NONE;
    bool running = false;
    int32_t start_sec = 0;
    int32_t start_usec = 0;
    uint32_t elapsed = 0;
    uint32_t limit = 0;
    uint32_t max = 0;
    int32_t remaining = 0;
    uint32_t remaining_moves = 0;
    uint32_t control_time = 0;
    uint32_t control_moves = 0;
    uint32_t increment = 0;
};

#endif
