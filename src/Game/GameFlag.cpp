/*
 * Dispatches numbered conditions and actions on small records and reaches the progress data they
 * work on. GameFlagRun picks a function from kGameFlagOps; that function unpacks the record's
 * words and goes through the accessors further down. Those fetch the progress block again through
 * GameFlagGetWork instead of keeping a pointer, so a call made before the core exists falls back
 * to false or 0, and a later one works without any setup. The state lives in that block, so a flag
 * changed by an action shows in the next condition.
 */
#include "Game/GameFlag.h"

namespace {

constexpr uint32_t kRecordMark = 2;         // bit 1 of a record's second word
constexpr uint32_t kRecordFlagOffset = 40;  // the record's second flag in set 1
constexpr uint32_t kOnceFlag = 2;           // flag of set 1 that action 19 takes once

bool Op1(uint32_t op, uint32_t flag) {
    DbProgressWork* work = GameFlagGetWork();
    return work && GameFlagBitOp(op, flag, work->flags1, kDbProgressFlags1Words);
}

bool Op3(uint32_t op, uint32_t flag) {
    DbProgressWork* work = GameFlagGetWork();
    return work && GameFlagBitOp(op, flag, work->flags3, kDbProgressFlags3Words);
}

// ---- The condition and action table ----

bool CompareSigned(uint32_t op, int32_t value, uint32_t reference) {
    // The record word is reread as signed, so 0xFFFFFFFF stands for -1 here, while CompareUnsigned
    // takes the same word as 4294967295.
    const int32_t ref = static_cast<int32_t>(reference);
    switch (op) {
        case kGameFlagAtLeast:
            return value >= ref;
        case kGameFlagAtMost:
            return value <= ref;
        case kGameFlagEqual:
            return value == ref;
        default:
            return true;
    }
}

bool CompareUnsigned(uint32_t op, uint32_t value, uint32_t reference) {
    switch (op) {
        case kGameFlagAtLeast:
            return value >= reference;
        case kGameFlagAtMost:
            return value <= reference;
        case kGameFlagEqual:
            return value == reference;
        default:
            return true;
    }
}

// w2 = 1 asks for the flag set, w2 = 0 for it clear; any other w2 is satisfied.
bool FlagState(bool set, uint32_t wanted) {
    // A flag number outside its set tests as clear, so it fails w2 = 1 but satisfies w2 = 0.
    if (wanted == 1) return set;
    if (wanted == 0) return !set;
    return true;
}

// w2 = 1 sets the flag, w2 = 0 clears it.
void FlagAction(bool (*set)(uint32_t), bool (*clear)(uint32_t), const GameFlagRecord* r) {
    // Another w2 changes nothing. The results of set and clear are dropped, so a flag number out
    // of range passes silently.
    if (r->w2 == 1)
        set(r->w1);
    else if (r->w2 == 0)
        clear(r->w1);
}

// A counter within a range: the first comparison by op w1 with w2, then by op w3 with w4.
bool CounterInRange(int32_t counter, const GameFlagRecord* r) {
    // Words 1, 2, 3, 4 = 1, 2, 2, 5 accept counters from 2 to 5. An operator outside 1 to 3 leaves
    // its side open, so 1, 2, 0, 0 accepts anything from 2 up.
    return CompareSigned(r->w1, counter, r->w2) && CompareSigned(r->w3, counter, r->w4);
}

bool Always(const GameFlagRecord*) {
    return true;
}
bool Never(const GameFlagRecord*) {
    return false;
}
bool Flag1(const GameFlagRecord* r) {
    return FlagState(GameFlag1Test(r->w1), r->w2);
}
bool Flag3(const GameFlagRecord* r) {
    return FlagState(GameFlag3Test(r->w1), r->w2);
}
bool Param(const GameFlagRecord* r) {
    return CompareSigned(r->w2, GameFlagGetParam(r->w1), r->w3);
}
bool Flag2(const GameFlagRecord* r) {
    return FlagState(GameFlag2Test(r->w1), r->w2);
}
bool ByteValue(const GameFlagRecord* r) {
    return CompareUnsigned(r->w2, GameFlagByteValue(r->w1), r->w3);
}
// Compares a constant 0 with w3 and ignores w1: operator 1 with w3 = 1 asks 0 >= 1 and fails.
bool Zero(const GameFlagRecord* r) {
    return CompareSigned(r->w2, 0, r->w3);
}
bool ShortEntry(const GameFlagRecord* r) {
    return CompareUnsigned(r->w2, GameFlagShortEntryValue(r->w1), r->w3);
}
bool Counter0(const GameFlagRecord* r) {
    return CounterInRange(GameFlagGetCounter(0), r);
}
bool Counter1(const GameFlagRecord* r) {
    return CounterInRange(GameFlagGetCounter(1), r);
}
// Unlike Param, where a number out of range reads as 0 and is still compared, a w1 past the values
// fails outright, whatever the operator.
bool Value(const GameFlagRecord* r) {
    return r->w1 < kDbProgressValues && CompareSigned(r->w2, GameFlagGetValue(r->w1), r->w3);
}
bool SetFlag1(const GameFlagRecord* r) {
    FlagAction(GameFlag1Set, GameFlag1Clear, r);
    return false;
}
bool SetFlag3(const GameFlagRecord* r) {
    FlagAction(GameFlag3Set, GameFlag3Clear, r);
    return false;
}
bool ChangeParam(const GameFlagRecord* r) {
    // A nonzero w3 adds w2 to the parameter; w3 = 0 replaces it. The sum is unsigned because
    // signed overflow would be undefined, and it still subtracts: 10 plus 0xFFFFFFFD (-3) wraps to
    // 7.
    const uint32_t base = r->w3 != 0 ? static_cast<uint32_t>(GameFlagGetParam(r->w1)) : 0;
    GameFlagSetParam(r->w1, static_cast<int32_t>(base + r->w2));  // adding wraps
    return false;
}
bool MarkRecord(const GameFlagRecord* r) {
    GameFlagMarkRecord(r->w1);
    return false;
}
// An action that can answer true: it does so when it finds the flag clear and sets it, and false
// from then on. The flag is an ordinary one of set 1, so action 13 with w1 = 2 and w2 = 0 arms it
// again.
bool TakeOnce(const GameFlagRecord*) {
    if (!GameFlagGetWork() || GameFlag1Test(kOnceFlag)) return false;
    return GameFlag1Set(kOnceFlag);
}

}  // namespace

DbProgressWork* GameFlagGetWork() {
    memDataBaseCore* core = dbCoreGetWork();
    return core ? &core->progress : nullptr;
}

bool GameFlagBitOp(uint32_t op, uint32_t flag, uint32_t* words, uint32_t count) {
    // The range check must come before the reference to the word is formed. Flag 70 is bit 6 of
    // word 2, so it needs a count of at least 3.
    if (!words || flag / 32 >= count) return false;
    const uint32_t bit = 1u << (flag % 32);
    uint32_t& word = words[flag / 32];
    switch (op) {
        case kGameFlagTest:
            return (word & bit) != 0;
        case kGameFlagSet:
            word |= bit;
            return true;
        case kGameFlagClear:
            word &= ~bit;
            return true;
        default:
            return false;
    }
}

bool GameFlag1Test(uint32_t i) {
    return Op1(kGameFlagTest, i);
}
bool GameFlag1Set(uint32_t i) {
    return Op1(kGameFlagSet, i);
}
bool GameFlag1Clear(uint32_t i) {
    return Op1(kGameFlagClear, i);
}

bool GameFlag2Test(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    return work && GameFlagBitOp(kGameFlagTest, i, work->flags2, kDbProgressFlags2Words);
}

bool GameFlag3Test(uint32_t i) {
    return Op3(kGameFlagTest, i);
}
bool GameFlag3Set(uint32_t i) {
    return Op3(kGameFlagSet, i);
}
bool GameFlag3Clear(uint32_t i) {
    return Op3(kGameFlagClear, i);
}

uint8_t GameFlagByteValue(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    // The condition groups as (work && i in range) ? element : 0, so the array is touched only
    // when both hold.
    return work && i < kDbProgressByteValues ? work->byteValues[i] : 0;
}

int32_t GameFlagGetParam(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    return work && i < kDbProgressParams ? work->params[i] : 0;
}

void GameFlagSetParam(uint32_t i, int32_t value) {
    DbProgressWork* work = GameFlagGetWork();
    if (work && i < kDbProgressParams) work->params[i] = value;
}

DbProgressRecord* GameFlagGetRecord(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    return work && i < kDbProgressRecords ? &work->records[i] : nullptr;
}

void GameFlagMarkRecord(uint32_t i) {
    DbProgressRecord* record = GameFlagGetRecord(i);
    // This also guards the flags: set 1 has room for numbers past the record table, so without the
    // return such an i would set flags that belong to no record.
    if (!record) return;
    // Record 3 gets bit 1 in its second word, then flags 43 and 3 of set 1.
    record->words[1] |= kRecordMark;
    GameFlag1Set(i + kRecordFlagOffset);
    GameFlag1Set(i);
}

int32_t GameFlagGetCounter(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    return work && i < kDbProgressCounters ? work->counters[i] : 0;
}

int32_t GameFlagGetValue(uint32_t i) {
    DbProgressWork* work = GameFlagGetWork();
    return work && i < kDbProgressValues ? work->values[i] : 0;
}

uint8_t GameFlagShortEntryValue(uint32_t) {
    return 0;
}

// The position is the operation number, so inserting or reordering entries changes what existing
// records do. When kGameFlagOpCount grows, add the entries too: missing ones would be null
// pointers that GameFlagRun calls.
const GameFlagOp kGameFlagOps[kGameFlagOpCount] = {
    Always,       // 0
    Flag1,        // 1
    Flag3,        // 2
    Param,        // 3
    Flag2,        // 4
    ByteValue,    // 5
    Flag1,        // 6
    Zero,         // 7
    ShortEntry,   // 8
    Counter0,     // 9
    Counter1,     // 10
    Value,        // 11
    Never,        // 12
    SetFlag1,     // 13
    SetFlag3,     // 14
    ChangeParam,  // 15
    Always,       // 16
    Always,       // 17
    MarkRecord,   // 18
    TakeOnce,     // 19
    SetFlag1,     // 20
};

bool GameFlagRun(uint32_t op, const GameFlagRecord* record) {
    // The checks run left to right, so the table is indexed only with a valid number and the
    // functions can use the record without a null check. A rejected call looks the same as an
    // unsatisfied condition.
    return record && op < kGameFlagOpCount && kGameFlagOps[op](record);
}
