#include "game/clock.h"

#include <cstdint>
#include <ctime>

#include "util/debug.h"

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
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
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

Clock::Clock(int secs) : mode(EXACT) {
    limit = max = static_cast<uint32_t>(secs) * 100;
}

Clock::Clock(int moves, int secs, int inc) {
    ASSERT(secs > 0);
    if (inc > 0)
        mode = INCREMENTAL;
    else if (moves > 0)
        mode = CONVENTIONAL;
    else
        mode = SUDDEN_DEATH;
    remaining = clamp32(int64_t(secs) * 100);
    control_time = static_cast<uint32_t>(remaining);
    remaining_moves = control_moves = static_cast<uint32_t>(moves);
    increment = inc > 0 ? static_cast<uint32_t>(clamp32(int64_t(inc) * 100)) : 0;
}

Clock Clock::with_centiseconds(int moves, int32_t time_cs, int32_t inc_cs) {
    Clock c(moves > 0 ? moves : 0, 1, inc_cs > 0 ? 1 : 0);
    c.remaining = time_cs;
    c.control_time = time_cs > 0 ? static_cast<uint32_t>(time_cs) : 1;
    c.increment = inc_cs > 0 ? static_cast<uint32_t>(inc_cs) : 0;
    return c;
}

Clock Clock::exact_centiseconds(uint32_t cs) {
    Clock c;
    c.mode = EXACT;
    c.limit = c.max = cs;
    return c;
}

// ---------------------------------------------------------------------------
// Running

void Clock::start() {
    if (running)
        return;
    TimeStamp now = current_time();
    start_sec = now.sec;
    start_usec = now.usec;
    elapsed = 0;
    running = true;
}

void Clock::update() {
    if (!running)
        return;
    TimeStamp now = current_time();
    // Signed arithmetic: the microsecond difference is often negative, and
    // the division truncates toward zero.
    int32_t cs = (now.sec - start_sec) * 100 + (now.usec - start_usec) / 10000;
    elapsed = static_cast<uint32_t>(cs);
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
    case INCREMENTAL:
        remaining = clamp32(int64_t(remaining) + increment - used);
        break;
    case SUDDEN_DEATH:
        remaining = clamp32(int64_t(remaining) - used);
        break;
    default:
        break;
    }
    return elapsed;
}

uint32_t Clock::get_elapsed_time() {
    if (running)
        update();
    return elapsed;
}

// ---------------------------------------------------------------------------
// Time planning

void Clock::allocate_time() {
    // Step 1: base allocation by mode.
    switch (mode) {
    case CONVENTIONAL:
        ASSERT(remaining_moves > 0);
        limit = static_cast<uint32_t>(remaining) / remaining_moves;
        break;
    case INCREMENTAL:
        limit = static_cast<uint32_t>(clamp32(remaining / 20 + int64_t(increment)));
        break;
    case SUDDEN_DEATH:
        limit = static_cast<uint32_t>(remaining / 40);
        break;
    default:  // none, exact
        return;
    }

    // Step 2: out of time; the search stops at its first time check.
    if (remaining < 1) {
        limit = max = 0;
        if (verbosity >= 1)
            atomic_printf("No time remaining!\n");
        return;
    }

    // Step 3: never more than twice the plan, nor more than is left.
    uint32_t twice = 2 * limit;
    max = static_cast<uint32_t>(remaining) < twice ? static_cast<uint32_t>(remaining) : twice;

    // Step 4.
    check_limit();

    if (verbosity >= 1)
        atomic_printf("Search time allocation: %.2f sec (max. %.2f sec)\n", limit / 100.0,
                      max / 100.0);
}

void Clock::check_limit() {
    if (mode == NONE || mode == EXACT)
        return;
    if (limit > max)
        limit = max;
    // Under 10% of the control time left the plan is cut to 80%, under 5%
    // to 64%: 72 becomes 57; 35 becomes 28 and then 22.
    double r = static_cast<double>(remaining) / static_cast<double>(control_time);
    if (r < 0.1)
        limit = static_cast<uint32_t>(limit * 0.8);
    if (r < 0.05)
        limit = static_cast<uint32_t>(limit * 0.8);
}

void Clock::allocate_more_time(const char *reason) {
    if (mode == NONE || mode == EXACT)
        return;
    // A third of the room up to max: 750 with max 1500 becomes 1000.
    uint32_t old = limit;
    limit = old + (max - old) / 3;
    check_limit();
    if (verbosity >= 1)
        atomic_printf("Search time extended from %.2f sec to %.2f sec (reason: %s)\n",
                      old / 100.0, limit / 100.0, reason != nullptr ? reason : "??");
}

bool Clock::timeout() {
    if (mode == NONE)
        return false;
    if (!running) {
        WARN("Clock::timeout() called with stopped clock");
        return elapsed >= limit;
    }
    update();
    return elapsed >= limit;
}

// ---------------------------------------------------------------------------
// Output

void Clock::print(FILE *stream) {
    switch (mode) {
    case NONE:
        fprintf(stream, "Clock mode: none\n");
        break;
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
        fprintf(stream, "Time per move: %.2f sec\n", limit / 100.0);
        break;
    }
    update();
    if (running)
        fprintf(stream, "Clock is running, elapsed time: %.2fs\n", elapsed / 100.0);
}
