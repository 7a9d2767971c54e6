/*
 * Defines the global hash key arrays and a constant table whose element count is computed from its
 * initialiser.
 */
#include "board/board.h"

const uint64_t uint64_table[] = {0xac5372998e7fa920ULL, 0x8b9287c4f3be1092ULL, 0x8014fbf5e78fe2b3ULL,
                                 0xfa00a57c1c8aa786ULL, 0x2ec1e9271c282cf5ULL};
const int uint64_table_size = sizeof(uint64_table) / sizeof(uint64_table[0]);
uint64_t hashkey_piece[2][6][64];
uint64_t hashkey_ep[64];
uint64_t hashkey_side;
uint64_t hashkey_castle[16];

void Board::init() {}
