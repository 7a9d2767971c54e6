// The search's output: thinking header, result and status lines with the
// principal variation, the statistics block and the overall averages.
#include "search/search_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <array>
#include <memory>

#include "board/bench.h"

#include "eval/evalcache.h"
#include "eval/pawnhash.h"
#include "game/game.h"
#include "search/hash.h"
#include "search/search.h"
#include "util/debug.h"
#include "util/util.h"

// Appends printf-style text to buf without overrunning it.
static void append(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Works on text already in buf, so buf must hold a terminated string first; callers therefore
// begin with snprintf. Text that does not fit is cut off, and the result stays terminated.
static void append(char* buf, size_t size, const char* format, ...)
{
    size_t len = strlen(buf);
    // Only the terminator still fits, as with 15 characters in a buffer of 16.
    if (len + 1 >= size)
        return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf + len, size - len, format, ap);
    va_end(ap);
}

// Takes centiseconds. Both forms fill eight columns, so the fields after them stay aligned: 5999
// gives 59.99, while 12345 gives 2:03, with the fraction dropped.
char* format_line_time(unsigned t, char* buf, size_t size)
{
    if (t < 6000)
        snprintf(buf, size, "  %6.2f", t / 100.0);
    else
        snprintf(buf, size, "  %3d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
    return buf;
}

char* format_search_time(unsigned t, unsigned nodes, char* buf, size_t size)
{
    if (t < 6000)
        snprintf(buf, size, "Search time: %.2fs", t / 100.0);
    else
        snprintf(buf, size, "Search time: %d:%02d", (int)(t / 6000), (int)((t % 6000) / 100));
    // A search shorter than one centisecond has t == 0, which would make the rate a division by
    // zero. Otherwise 500000 nodes at t = 250 give 200k nodes/s.
    if (t > 0)
        append(buf, size, " (%.0fk nodes/s)\n", nodes / (t / 100.0) / 1000);
    else
        append(buf, size, " (too short to measure nodes/s)\n");
    return buf;
}

char* format_result_terminal(int depth, char ch, unsigned maxply, unsigned maxqply, unsigned t, int score,
                             unsigned nodes, const char* pv, char* buf, size_t size)
{
    char time[32];
    snprintf(buf, size, "%2d%c   %2d/%2d", depth, ch, (int)maxply, (int)maxqply);
    append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
    // Unsigned: a long analysis passes 2^31 nodes.
    append(buf, size, " %7.2f  %9u  ", score / 100.0, nodes);
    append(buf, size, "%s", pv);
    return buf;
}

// Shares its column layout with format_result_terminal, so a change to one needs the same change
// in the other. moveno is the game's move number, move_no the 1-based place in the root move list.
char* format_thinking_terminal(int depth, unsigned maxply, unsigned maxqply, unsigned t, unsigned nodes,
                               int moveno, bool black, const char* san, int move_no, int nr_moves, char* buf,
                               size_t size)
{
    char time[32];
    snprintf(buf, size, "%2d?   %2d/%2d", depth, (int)maxply, (int)maxqply);
    append(buf, size, "%s", format_line_time(t, time, sizeof(time)));
    // The ten blanks stand where a result line has its score (" %7.2f  "), which keeps the node
    // counts in one column.
    append(buf, size, "          %9u  ", nodes);
    append(buf, size, "%d. %s%s", moveno, black ? "... " : "", san);
    append(buf, size, " (%d/%d)", move_no, nr_moves);
    return buf;
}

// ------------------------------------------------------------ Search

static const char BLANK_LINE[] =
    "                                                                               ";  // 79 blanks

unsigned Search::elapsed_time()
{
    return clock.get_elapsed_time();
}

void Search::print_header()
{
    printf("Depth   Ply    Time   Score      Nodes  Principal-Variation\n");
}

void Search::clear_line()
{
    atomic_printf("\r%s\r", BLANK_LINE);
}

// Writes the root's best move, then follows the table from position to position. With depth 5 at
// most four table moves are added, five in all; depth 0 leaves only the cap of 30 table moves,
// which also ends a line that runs in a cycle.
void Search::pv_text(int depth, char ch, char* buf, size_t size)
{
    // A copy, because the loop below plays the moves of the line on it.
    Board board = tree.get_rootboard();
    Move move = tree[0]->get_best();

    snprintf(buf, size, "%d. %s%s", board.get_moveno(), board.get_side() == BLACK ? "... " : "",
             move.san(board).c_str());
    if (ch == '+')
        append(buf, size, "!!");
    else if (ch == '-')
        append(buf, size, "??");
    // Without a table the line is just the root move and its mark.
    if (!hashtable)
        return;

    // Continue from the table; the probe validates every move it returns.
    for (int n = 0; depth == 0 || n < depth - 1; n++) {
        board.make_move(move);
        HashEntry entry;
        if (!hashtable->probe(board, entry) || (uint32_t)entry.move == 0)
            break;
        // The SAN text is made before the next pass plays the move, since it describes the move
        // from the position in which it is played.
        move = entry.move;
        append(buf, size, " ");
        // Only White's moves get a number here; a line that starts with Black's move got its
        // number and dots above.
        if (board.get_side() == WHITE)
            append(buf, size, "%d. ", board.get_moveno());
        append(buf, size, "%s", move.san(board).c_str());
        if (n + 1 == 30) {
            append(buf, size, " [...]");
            break;
        }
    }
}

void Search::print_result_terminal(int depth, int score, char ch)
{
    char pv[1024];
    char line[1280];
    pv_text(depth, ch, pv, sizeof(pv));
    format_result_terminal(depth, ch, maxply + 1, maxqply + 1, elapsed_time(), score, fw_nodes + q_nodes, pv, line,
                           sizeof(line));
    // One write, so that no other output lands between the erase and the line.
    atomic_printf("\r%s\r%s\n", BLANK_LINE, line);
    fflush(stdout);
}

void Search::print_result_xboard(int depth, int score, char ch)
{
    char pv[1024];
    pv_text(depth, ch, pv, sizeof(pv));
    // The score goes out as the plain integer and the time in centiseconds, unlike the terminal
    // form, which divides both by 100.
    atomic_printf("%d %d %u %u %s\n", depth, score, elapsed_time(), fw_nodes + q_nodes, pv);
    fflush(stdout);
}

void Search::print_thinking(int depth)
{
    unsigned t = elapsed_time();
    // Set before the early return, so a suppressed line also puts off the next one by 500
    // centiseconds.
    next_status = t + 500;
    // At low verbosity nothing is shown during the first three seconds.
    if (verbosity <= 2 && t <= 299)
        return;
    if (in_xboard_mode())
        print_thinking_xboard(depth);
    else
        print_thinking_terminal(depth);
}

void Search::print_thinking_terminal(int depth)
{
    const Node& root = *tree[0];
    Board board = tree.get_rootboard();
    char line[512];
    // The temporary string behind c_str() lives until this call returns, by which time its text
    // has been copied into line.
    format_thinking_terminal(depth, maxply + 1, maxqply + 1, elapsed_time(), fw_nodes + q_nodes,
                             board.get_moveno(), board.get_side() == BLACK,
                             root.get_current_move().san(board).c_str(), root.get_current_move_no() + 1,
                             (int)root.get_movelist_size(), line, sizeof(line));
    atomic_printf("\r%s\r%s\r", BLANK_LINE, line);
    // The text ends in a carriage return without a newline, so a line-buffered stdout would hold
    // it back without the flush.
    fflush(stdout);
}

void Search::print_thinking_xboard(int depth)
{
    if (mode != MODE_ANALYSIS)
        return;
    const Node& root = *tree[0];
    Board board = tree.get_rootboard();
    int size = (int)root.get_movelist_size();
    // The fourth figure is the number of root moves still to come after the current one: with 30
    // moves and current index 4 it is 25.
    atomic_printf("stat01: %u %u %d %d %d %s\n", elapsed_time(), fw_nodes + q_nodes, depth,
                  size - root.get_current_move_no() - 1, size, root.get_current_move().san(board).c_str());
    fflush(stdout);
}

void Search::print_statistics()
{
    unsigned n = fw_nodes + q_nodes;
    // Widened to 64 bits because the product with 100 would overflow 32 bits from about 43 million
    // nodes. Each share is rounded down, so the two may add up to 99.
    unsigned fw_pct = n ? (unsigned)((uint64_t)fw_nodes * 100 / n) : 0;
    unsigned q_pct = n ? (unsigned)((uint64_t)q_nodes * 100 / n) : 0;
    printf("Nodes searched: %ld (full-width: %lu (%u%%), quiescence: %lu (%u%%))\n", (long)n,
           (unsigned long)fw_nodes, fw_pct, (unsigned long)q_nodes, q_pct);
    char buf[128];
    printf("%s", format_search_time(elapsed, n, buf, sizeof(buf)));
    printf("Cutoffs: beta: %ld, null: %ld, fut: %ld/%ld, razor: %ld\n", (long)beta_cutoffs, (long)null_cutoffs,
           (long)futility_prunes, (long)ext_futility, (long)razor_cutoffs);
    if (fw_expanded > 0)
        printf("Average branching factor in full-width search: %.2f\n", (double)fw_moves / fw_expanded);
    if (q_expanded > 0)
        printf("Average branching factor in quiescence search: %.2f\n", (double)q_moves / q_expanded);
    if (hashtable)
        hashtable->print_statistics(stdout);
    evaluator.print_statistics(stdout);
}

void Search::update_overall_statistics()
{
    // Kept in thousands so that the 32-bit sum lasts longer; the remainder of each search is
    // dropped, so 2999 nodes count as 2.
    overall_knodes += (fw_nodes + q_nodes) / 1000;
    overall_time += elapsed;
    if (depth > 0) {
        overall_depth += depth;
        overall_searches++;
    }
}

void Search::print_overall_statistics()
{
    // Thousands of nodes per centisecond, times 100, is thousands per second: 5000 over 1000
    // centiseconds prints 500k.
    if (overall_time > 0)
        printf("Average nps: %.0fk\n", (double)overall_knodes / overall_time * 100);
    if (overall_searches > 0)
        printf("Average search depth: %d\n", (int)(overall_depth / overall_searches));
}

// ------------------------------------------------------ the signature

static bool in_signature(int)
{
    return true;
}

// The list is built once, on the first call, and stays valid for the life of the program. The
// extra, zero-initialized slot guarantees the closing nullptr at which search_signature stops.
const char* const* signature_positions()
{
    static const std::array<const char*, BENCH_POSITIONS + 1> list = [] {
        std::array<const char*, BENCH_POSITIONS + 1> a{};
        int n = 0;
        for (int i = 0; i < BENCH_POSITIONS; i++)
            if (in_signature(i))
                a[n++] = bench_positions[i];
        return a;
    }();
    return list.data();
}

// Maps an index in the filtered list to the 1-based number in bench_positions, or 0 when there is
// no such entry. i drops only at accepted positions, so with all accepted i = 2 reaches zero at k
// = 2 and gives 3.
int signature_position_number(int i)
{
    for (int k = 0; k < BENCH_POSITIONS; k++)
        if (in_signature(k) && i-- == 0)
            return k + 1;
    return 0;
}

// Rounds down to whole entries; a size that does not parse or is not positive gives 0.
static unsigned entries_of(const char* size, unsigned entry_size)
{
    int bytes = 0;
    if (!parse_size(size, bytes) || bytes <= 0)
        return 0;
    return (unsigned)bytes / entry_size;
}

// Adds up the nodes of a search to the given depth from each position; the array must end with
// nullptr.
uint64_t search_signature(const char* const* positions, int depth, void (*each)(int index, uint64_t nodes))
{
    uint64_t total = 0;
    for (int i = 0; positions[i] != nullptr; i++) {
        // New tables and a new Search for every position keep one count from depending on the
        // positions before it. The tables are declared before the Search that points to them, so
        // they are destroyed after it.
        auto hashtable = std::make_unique<HashTable>(entries_of(DEFAULT_HASHSIZE, HashTable::ENTRY_SIZE));
        auto pawnhash = std::make_unique<PawnHashTable>(entries_of(DEFAULT_PAWNHASHSIZE, sizeof(PawnHashEntry)));
        auto evalcache =
            std::make_unique<EvaluationCache>(entries_of(DEFAULT_EVALCACHESIZE, EvaluationCache::SIZEOF_ENTRY));
        Search search;
        search.set_xboard(true);  // no terminal line erasing
        search.set_hashtable(hashtable.get());
        search.set_pawnhashtable(pawnhash.get());
        search.set_evalcache(evalcache.get());
        search.set_depthlimit(depth);
        Board board(positions[i]);
        // Runs on this thread and returns when the search is over, so the node count read next is
        // final.
        search.start(Game(board, Clock(), Clock()), board.get_side());
        total += search.get_nodes();
        if (each)
            each(i, search.get_nodes());
    }
    return total;
}
