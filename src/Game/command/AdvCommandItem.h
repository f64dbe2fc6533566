// How the game's command handlers describe their items. Most commands append one
// item whose slots are constants and parameters copied in order, so each is a row of
// a table, written the way the items read: Item (12, {K (0), P (0), P (1)}) is
// {12; 0, p0, p1}. A row also names the parameters whose texts fill the text slots,
// the debug tag of the item's allocation, and the page and UI request flags that
// appending it sets on the batch.
//
// Internal to the command set: the handlers of every command family use it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "Game/AdvDataBatch.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace advcmd {

// Where an integer slot takes its value from.
enum class From : uint8_t {
    Value,   // a constant
    Param,   // parameter n as stored
    Frames,  // parameter n as milliseconds, in 60-per-second frames (MsToFrames)
};

struct Slot {
    From from = From::Value;
    int32_t n = 0;  // the constant, or the parameter's number
};
constexpr Slot K(int32_t value) {
    return {From::Value, value};
}
constexpr Slot P(int32_t n) {
    return {From::Param, n};
}
constexpr Slot Ms(int32_t n) {
    return {From::Frames, n};
}

// A text slot without a text.
constexpr int8_t kNoText = -1;

struct ItemSpec {
    uint32_t code = kBatchNone;
    Slot ints[kBatchParamCount] = {};
    uint32_t intCount = 0;
    int8_t texts[kBatchTextCount] = {kNoText, kNoText, kNoText, kNoText};  // parameter numbers
    const char* tag = nullptr;
    uint32_t pageFlags = 0;
    uint32_t uiFlags = 0;
    // The page flags need these parameters non-zero (-1: none) and, when set, the
    // parameter `positive` to be 1 or more.
    int8_t nonZero[2] = {-1, -1};
    int8_t positive = -1;

    // The parameters whose texts go to text slots 0, 1, ... (kNoText leaves one empty).
    constexpr ItemSpec Texts(std::initializer_list<int8_t> params) const {
        ItemSpec s = *this;
        uint32_t i = 0;
        for (const int8_t p : params)
            if (i < kBatchTextCount) s.texts[i++] = p;
        return s;
    }
    constexpr ItemSpec Tag(const char* name) const {
        ItemSpec s = *this;
        s.tag = name;
        return s;
    }
    constexpr ItemSpec Page(uint32_t flags) const {
        ItemSpec s = *this;
        s.pageFlags = flags;
        return s;
    }
    // Page flags only when the parameters are non-zero (and `atLeastOne` is 1 or more).
    constexpr ItemSpec PageWhen(uint32_t flags, std::initializer_list<int8_t> params,
                                int8_t atLeastOne = -1) const {
        ItemSpec s = Page(flags);
        uint32_t i = 0;
        for (const int8_t p : params)
            if (i < 2) s.nonZero[i++] = p;
        s.positive = atLeastOne;
        return s;
    }
    constexpr ItemSpec Ui(uint32_t flags) const {
        ItemSpec s = *this;
        s.uiFlags = flags;
        return s;
    }
};

// {code; ints...}: slots past the list stay 0.
constexpr ItemSpec Item(uint32_t code, std::initializer_list<Slot> ints = {}) {
    ItemSpec s;
    s.code = code;
    for (const Slot& slot : ints)
        if (s.intCount < kBatchParamCount) s.ints[s.intCount++] = slot;
    return s;
}

// A row of a command table: the item of one opcode.
struct CommandRow {
    uint32_t opcode;
    ItemSpec item;
};
// A row of a sub-operation table: the item of one value of p0.
struct SubOpRow {
    int32_t subOp;
    ItemSpec item;
};

// The parameter of the running action as stored; 0 when absent.
int32_t Param(Stcm2Vm* vm, uint32_t n);
// The parameter's text, or null when it has none.
const char* Text(Stcm2Vm* vm, uint32_t n);

// A new item in the current batch with the tag; null without a batch or memory.
Batch_item* NewItem(const char* tag);
// Fills an item as the row says (its tag aside) and sets the row's flags on the
// current batch; nothing for a null item.
void FillItem(Batch_item* item, Stcm2Vm* vm, const ItemSpec& spec);
// NewItem with the row's tag, then FillItem; the item, or null.
Batch_item* AppendItem(Stcm2Vm* vm, const ItemSpec& spec);
// The row of sub-operation p0, or null when the table has none.
const ItemSpec* FindSubOp(Stcm2Vm* vm, std::span<const SubOpRow> rows);
// Appends the row of sub-operation p0; nothing for a sub-operation the table lacks.
Batch_item* AppendSubOp(Stcm2Vm* vm, std::span<const SubOpRow> rows);
// "Item first": the item (with the command's tag) exists before p0 is looked up, so
// a sub-operation the table lacks leaves an empty item (code 0) in the page.
Batch_item* AppendItemFirst(Stcm2Vm* vm, const char* tag, std::span<const SubOpRow> rows);

constexpr const ItemSpec& FindRow(std::span<const CommandRow> rows, uint32_t opcode) {
    for (const CommandRow& row : rows)
        if (row.opcode == opcode) return row.item;
    throw "no row for this opcode";  // reached only in a constant expression: a build error
}

// The handler of a command that appends the one item of its row.
template <const auto& Rows, uint32_t Opcode>
uint32_t RowCommand(Stcm2Vm* vm) {
    static constexpr const ItemSpec& row = FindRow(Rows, Opcode);
    AppendItem(vm, row);
    return kScriptResultAdvance;
}

}  // namespace advcmd
