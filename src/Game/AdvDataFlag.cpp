/*
 * Keeps switches and integer parameters, each addressed by a kind and an index, in two places: the
 * variable blocks of the system save and game state, and separate working arrays allocated here.
 * advDataFlagWorkInit has to size the working arrays first, since its counts bound every access to
 * them. advDataFlagLoadWork then fills them from the stored blocks, and advDataFlagCommitGame
 * writes only the game half back, so working changes to system values are not stored by it. Access
 * by name first asks the host's definition database for the kind and index.
 */
#include "Game/AdvDataFlag.h"

#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

// Definition fields of the flag-definition entry.
constexpr uint32_t kFieldKind = 4;
constexpr uint32_t kFieldIndex = 5;

AdvFlagWork gWork;

// The stored block of a kind: its image, switch count and parameter count.
struct StoredBlock {
    AdvImage image{nullptr, 0};
    uint32_t switches = 0;
    uint32_t params = 0;
};

// An unknown kind or an absent layout leaves both counts at 0, so the index checks in StoredGet
// and StoredSet refuse every access before the null image is touched.
StoredBlock BlockOf(uint32_t kind) {
    StoredBlock block;
    if (kind == kAdvFlagSystemSwitch || kind == kAdvFlagSystemParam) {
        const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
        if (!layout) return block;
        block.image = AdvImage(advSaveGetSystemVariables(), layout->variableSize);
        block.switches = layout->switchCount;
        block.params = layout->paramCount;
    } else if (kind == kAdvFlagGameSwitch || kind == kAdvFlagGameParam) {
        const AdvGameSaveLayout* layout = advSaveGetGameLayout();
        if (!layout) return block;
        // The game variables are a part of the snapshot itself, so a write here changes the live
        // game state directly.
        block.image = AdvImage(AdvSnapBytes(advSaveGetGameState()) + kAdvSnapshotVariablesOffset,
                               layout->gameBlockSize);
        block.switches = layout->gameSwitchCount;
        block.params = layout->gameParamCount;
    }
    return block;
}

bool IsSwitch(uint32_t kind) {
    return kind == kAdvFlagSystemSwitch || kind == kAdvFlagGameSwitch;
}

// Byte offset of a stored parameter: after the switch words (at least one).
size_t ParamOffset(const StoredBlock& block, uint32_t index) {
    // With 40 switches the words number 2, so parameter 3 lies at (2 + 3) * 4 = 20. With no
    // switches one word is still kept, and parameter 0 lies at 4. The 64-bit sum keeps the
    // rounding from wrapping.
    uint64_t words = (static_cast<uint64_t>(block.switches) + 31) / 32;
    if (words == 0) words = 1;
    return static_cast<size_t>((words + index) * 4);
}

int32_t StoredGet(uint32_t kind, uint32_t index) {
    const StoredBlock block = BlockOf(kind);
    if (IsSwitch(kind)) {
        if (index >= block.switches) return 0;
        // Switches are packed 32 to a word: index 37 is bit 5 of the word at offset 4.
        return (block.image.U32(static_cast<size_t>(index / 32) * 4) >> (index % 32)) & 1;
    }
    if (index >= block.params) return 0;
    return block.image.S32(ParamOffset(block, index));
}

void StoredSet(uint32_t kind, uint32_t index, int32_t value) {
    StoredBlock block = BlockOf(kind);
    if (IsSwitch(kind)) {
        if (index >= block.switches) return;
        const size_t offset = static_cast<size_t>(index / 32) * 4;
        const uint32_t bit = 1u << (index % 32);
        // The whole word is read and written back so that its other 31 switches keep their values.
        const uint32_t word = block.image.U32(offset);
        block.image.PutU32(offset, value != 0 ? word | bit : word & ~bit);
        return;
    }
    if (index < block.params) block.image.PutS32(ParamOffset(block, index), value);
}

// The working array slot of a kind: 0 system, 1 game.
int WorkSlot(uint32_t kind) {
    // Any kind that is not a system one gives slot 1, so callers check the range of the kind
    // first.
    return kind == kAdvFlagSystemSwitch || kind == kAdvFlagSystemParam ? 0 : 1;
}

void FreeWork() {
    for (int i = 0; i < 2; ++i) {
        if (gWork.switches[i]) MemoryAreas::FreeInterface(gWork.switches[i]);
        if (gWork.params[i]) MemoryAreas::FreeInterface(gWork.params[i]);
    }
    // Clears the pointers and counts as well, so a second call frees nothing and old indexes are
    // refused.
    gWork = AdvFlagWork{};
}

void* AllocCleared(uint64_t bytes, const char* name) {
    // An empty array still gets one word, so a null result can only mean that the allocation
    // failed.
    if (bytes == 0) bytes = 4;
    return MemoryAreas::AllocInterfaceLow(static_cast<size_t>(bytes), name);
}

}  // namespace

int32_t advDataFlagGet(uint32_t kind, uint32_t index) {
    return StoredGet(kind, index);
}

void advDataFlagSet(uint32_t kind, uint32_t index, int32_t value) {
    StoredSet(kind, index, value);
}

void advDataFlagAdd(uint32_t kind, uint32_t index, int32_t delta) {
    // A switch has no sum: a delta of 1 or more turns it on, and 0 or less turns it off, whatever
    // it was before.
    if (IsSwitch(kind)) {
        StoredSet(kind, index, delta >= 1);
        return;
    }
    // Two's-complement wrap, as the stored word would.
    const uint32_t sum =
        static_cast<uint32_t>(StoredGet(kind, index)) + static_cast<uint32_t>(delta);
    StoredSet(kind, index, static_cast<int32_t>(sum));
}

bool advDataFlagResolveName(const char* name, uint32_t* kind, uint32_t* index) {
    if (!name || name[0] == '\0' || !kind || !index) return false;
    AdvRequestBlock request{};
    request.pointers[0] = name;
    AdvRequestBlock entry{};
    // Finding the entry and reading its two fields can each fail. The outputs are written only
    // after all three succeed, so on failure the caller's values stay as they were.
    if (!advHostDbFindByName(kAdvDbKindFlagDefinition, &request, &entry)) return false;
    AdvRequestBlock answer{};
    if (!advHostDbQuery(kAdvDbKindFlagDefinition, entry.pointers[0], kFieldKind, nullptr, &answer))
        return false;
    const uint32_t foundKind = static_cast<uint32_t>(answer.words[0]);
    answer = AdvRequestBlock{};
    if (!advHostDbQuery(kAdvDbKindFlagDefinition, entry.pointers[0], kFieldIndex, nullptr, &answer))
        return false;
    *kind = foundKind;
    *index = static_cast<uint32_t>(answer.words[0]);
    return true;
}

int32_t advDataFlagGetByName(const char* name) {
    uint32_t kind = 0;
    uint32_t index = 0;
    // An unknown name reads as 0, the same as a variable whose value is 0.
    return advDataFlagResolveName(name, &kind, &index) ? advDataFlagGet(kind, index) : 0;
}

void advDataFlagSetByName(const char* name, int32_t value) {
    uint32_t kind = 0;
    uint32_t index = 0;
    if (advDataFlagResolveName(name, &kind, &index)) advDataFlagSet(kind, index, value);
}

bool advDataFlagWorkInit(uint32_t systemSwitches, uint32_t systemParams, uint32_t gameSwitches,
                         uint32_t gameParams) {
    // Earlier arrays and their values are dropped even if the new allocation fails.
    FreeWork();
    const uint32_t switchCounts[2] = {systemSwitches, gameSwitches};
    const uint32_t paramCounts[2] = {systemParams, gameParams};
    for (int i = 0; i < 2; ++i) {
        // Count bytes raised to the next multiple of 4: one word per 4 switches.
        const uint64_t switchBytes = (static_cast<uint64_t>(switchCounts[i]) + 3) / 4 * 4;
        gWork.switches[i] = static_cast<uint32_t*>(AllocCleared(switchBytes, "ADV_FLAG_SWITCH"));
        gWork.params[i] = static_cast<int32_t*>(
            AllocCleared(static_cast<uint64_t>(paramCounts[i]) * 4, "ADV_FLAG_PARAM"));
        if (!gWork.switches[i] || !gWork.params[i]) {
            FreeWork();
            return false;
        }
    }
    // The counts are set only once all four arrays exist; after a failure they stay cleared, so no
    // index can reach a missing array.
    gWork.counts[kAdvFlagSystemSwitch] = systemSwitches;
    gWork.counts[kAdvFlagSystemParam] = systemParams;
    gWork.counts[kAdvFlagGameSwitch] = gameSwitches;
    gWork.counts[kAdvFlagGameParam] = gameParams;
    return true;
}

AdvFlagWork* advDataFlagGetWork() {
    return &gWork;
}

int32_t advDataFlagWorkGet(uint32_t kind, uint32_t index) {
    if (kind >= kAdvFlagKindCount || index >= gWork.counts[kind]) return 0;
    // Only the low 4 bits of each word are used: index 6 is bit 2 of word 1. The stored blocks
    // pack 32 to a word, so the two forms cannot be copied as raw memory.
    if (IsSwitch(kind)) return (gWork.switches[WorkSlot(kind)][index / 4] >> (index % 4)) & 1;
    return gWork.params[WorkSlot(kind)][index];
}

void advDataFlagWorkSet(uint32_t kind, uint32_t index, int32_t value) {
    if (kind >= kAdvFlagKindCount || index >= gWork.counts[kind]) return;
    if (IsSwitch(kind)) {
        uint32_t& word = gWork.switches[WorkSlot(kind)][index / 4];
        const uint32_t bit = 1u << (index % 4);
        word = value != 0 ? word | bit : word & ~bit;
        return;
    }
    gWork.params[WorkSlot(kind)][index] = value;
}

int32_t advDataFlagWorkAdd(uint32_t kind, uint32_t index, int32_t delta) {
    // Switches and bad indexes are left unchanged. The return value is the delta in every case,
    // not the new total.
    if (!IsSwitch(kind) && kind < kAdvFlagKindCount && index < gWork.counts[kind]) {
        int32_t& value = gWork.params[WorkSlot(kind)][index];
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
    }
    return delta;
}

int32_t advDataFlagWorkGetByName(const char* name) {
    uint32_t kind = 0;
    uint32_t index = 0;
    return advDataFlagResolveName(name, &kind, &index) ? advDataFlagWorkGet(kind, index) : 0;
}

// Copies value by value because the packing differs. An index beyond the stored count reads as 0.
void advDataFlagLoadWork() {
    for (uint32_t kind = 0; kind < kAdvFlagKindCount; ++kind)
        for (uint32_t index = 0; index < gWork.counts[kind]; ++index)
            advDataFlagWorkSet(kind, index, advDataFlagGet(kind, index));
}

// An index beyond the stored count is dropped by the setter, so working arrays larger than the
// stored block do not write past it.
void advDataFlagCommitGame() {
    for (uint32_t kind : {kAdvFlagGameSwitch, kAdvFlagGameParam})
        for (uint32_t index = 0; index < gWork.counts[kind]; ++index)
            advDataFlagSet(kind, index, advDataFlagWorkGet(kind, index));
}
