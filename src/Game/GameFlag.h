// The game's progress flags and values, kept in the database core's block, and the
// table of condition and action functions that tests or changes them from small
// records of four words (a flag, parameter or value number, an operator and operands),
// so that data tables can describe when something opens and what it sets.
//
// Every accessor does nothing and answers false or 0 before the core exists; numbers
// outside a region are read as 0 and change nothing.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/loader/DataBaseCore.h"

// The progress regions, or null before the database core exists.
DbProgressWork* GameFlagGetWork();

// Operations of GameFlagBitOp.
enum : uint32_t {
    kGameFlagTest = 0,   // answers whether the flag is set
    kGameFlagSet = 1,    // answers true
    kGameFlagClear = 2,  // answers true
};
// Flag `flag` of a set of `count` words; false when flag / 32 is not below count, or for
// another operation.
bool GameFlagBitOp(uint32_t op, uint32_t flag, uint32_t* words, uint32_t count);

// Flag set 1 (2048 flags), set 2 (8192, test only) and set 3 (256).
bool GameFlag1Test(uint32_t i);
bool GameFlag1Set(uint32_t i);
bool GameFlag1Clear(uint32_t i);
bool GameFlag2Test(uint32_t i);
bool GameFlag3Test(uint32_t i);
bool GameFlag3Set(uint32_t i);
bool GameFlag3Clear(uint32_t i);

uint8_t GameFlagByteValue(uint32_t i);  // 0 for i of 8192 or more
int32_t GameFlagGetParam(uint32_t i);   // 0 for i of 256 or more
void GameFlagSetParam(uint32_t i, int32_t value);
// Record i, or null past the record table.
DbProgressRecord* GameFlagGetRecord(uint32_t i);
// Sets record i's mark, then flags i + 40 and i of set 1; nothing past the table.
void GameFlagMarkRecord(uint32_t i);
int32_t GameFlagGetCounter(uint32_t i);  // 0 for i of 2 or more
int32_t GameFlagGetValue(uint32_t i);    // 0 for i of 5 or more
// The second byte of short entry i; no entry exists, so it is always 0.
uint8_t GameFlagShortEntryValue(uint32_t i);

// A condition or action record: w0 is not read.
struct GameFlagRecord {
    uint32_t w0;
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
    uint32_t w4;
};

// Operators of the comparisons: the value against a reference.
enum : uint32_t {
    kGameFlagAtLeast = 1,
    kGameFlagAtMost = 2,
    kGameFlagEqual = 3,  // any other operator is always true
};

using GameFlagOp = bool (*)(const GameFlagRecord* record);
constexpr uint32_t kGameFlagOpCount = 21;
// Conditions answer true when satisfied; actions answer false unless they say otherwise.
extern const GameFlagOp kGameFlagOps[kGameFlagOpCount];
// Entry `op` of the table on the record; false for an op past the table or a null record.
bool GameFlagRun(uint32_t op, const GameFlagRecord* record);
