/*
 * Builds two flat save buffers from a set of counts and keeps each one, with its computed layout,
 * in a file-level global that the functions here share. A create call must succeed first: until
 * then getters return null or 0, and copies, accepts and flag calls do nothing or report failure.
 * Loaded bytes are checked against the computed header and copied over the existing buffer, so its
 * address does not change. Read flags and choice bits are edited in place inside the system
 * buffer, found by a linear search on a four-part key, and so are saved with it.
 */
#include "Game/AdvSave.h"

#include <cstring>

#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/ByteReader.h"
#include "platform/base/DebugPrint.h"

namespace {

// A null data pointer is the sole sign that no image exists. After a failed allocation the layout
// may still hold the previous numbers, so test data before using any offset.
struct GameImage {
    uint8_t* data = nullptr;
    AdvGameSaveLayout layout{};
};

struct SystemImage {
    uint8_t* data = nullptr;
    AdvSystemSaveLayout layout{};
};

// Creating an image again frees the old buffer, so pointers obtained from the getters or the entry
// search must be fetched anew after a create call.
GameImage gGame;
SystemImage gSystem;

// a + b within 32 bits.
bool Add32(uint64_t a, uint64_t b, uint32_t* sum) {
    const uint64_t total = a + b;  // both below 2^33
    // Testing the operands as well as the total rejects large inputs even if the 64-bit sum were
    // to wrap. On false, *sum keeps its old value.
    if (a > UINT32_MAX || b > UINT32_MAX || total > UINT32_MAX) return false;
    *sum = static_cast<uint32_t>(total);
    return true;
}

bool Fits32(uint64_t value, uint32_t* out) {
    if (value > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// The header words of each image, in order, with their computed values.
struct HeaderWord {
    uint32_t offset;
    uint32_t value;
};

// Ten words cover bytes 0 to 39, the whole game header. The same list serves for writing a new
// header and for checking a loaded one, so a word added here takes part in both. Offset 0 must
// hold 0 in an accepted file.
void GameHeader(const AdvGameSaveLayout& l, HeaderWord (&words)[10]) {
    const HeaderWord list[10] = {
        {0, 0},
        {kAdvGameTotalSize, l.totalSize},
        {kAdvGameExtraSize, l.extraSize},
        {kAdvGameStateSize, l.stateSize},
        {kAdvGameExtraOffset, l.extraOffset},
        {kAdvGameStateOffset, l.stateOffset},
        {kAdvGameSwitchCount, l.gameSwitchCount},
        {kAdvGameParamCount, l.gameParamCount},
        {kAdvGameSystemSwitchCount, l.systemSwitchCount},
        {kAdvGameSystemParamCount, l.systemParamCount},
    };
    std::memcpy(words, list, sizeof list);
}

// Thirteen words end at byte 52, where the configuration block begins. Configuration bytes are
// therefore not compared when a file is accepted, and a file with different settings still
// matches.
void SystemHeader(const AdvSystemSaveLayout& l, HeaderWord (&words)[13]) {
    const HeaderWord list[13] = {
        {0, 0},
        {kAdvSystemTotalSize, l.totalSize},
        {kAdvSystemVariableSize, l.variableSize},
        {kAdvSystemTableSize, l.tableSize},
        {kAdvSystemExtraSize, l.extraSize},
        {kAdvSystemTailSize, l.tailSize},
        {kAdvSystemVariableOffset, l.variableOffset},
        {kAdvSystemTableOffset, l.tableOffset},
        {kAdvSystemExtraOffset, l.extraOffset},
        {kAdvSystemTailOffset, l.tailOffset},
        {kAdvSystemSwitchCount, l.switchCount},
        {kAdvSystemParamCount, l.paramCount},
        {kAdvSystemEntryCount, l.entryCount},
    };
    std::memcpy(words, list, sizeof list);
}

template <size_t N>
void WriteHeader(uint8_t* image, uint32_t size, const HeaderWord (&words)[N]) {
    // The image must be at least as long as its header; both layouts guarantee this because the
    // total starts from the header size.
    AdvImage header(image, size);
    for (const HeaderWord& word : words)
        header.PutU32(word.offset, word.value);
}

// Copies the file into the image when it has the image's size and every header word
// of the layout; false otherwise, the image unchanged.
template <size_t N>
bool AcceptFile(uint8_t* image, uint32_t total, const HeaderWord (&words)[N], const void* bytes,
                size_t size) {
    // The null test also covers an accept call made before creation, when the layout is all zero
    // and there is no buffer to fill.
    if (!image || !bytes || size != total) return false;
    ByteReader reader(bytes, size);
    for (const HeaderWord& word : words)
        if (reader.u32At(word.offset) != word.value) return false;
    if (reader.failed()) return false;
    // The copy comes after every test, which is what leaves the image intact on a rejected file.
    // The source must not overlap the image.
    std::memcpy(image, bytes, size);
    return true;
}

// Allocates an image of the layout's size, replacing an earlier one.
uint8_t* AllocImage(uint8_t* old, uint32_t size, const char* name) {
    // The old buffer is released before the new one is requested, so the two never need to fit in
    // the heap together. The caller must drop its old pointer even when this returns null.
    if (old) MemoryAreas::FreeResource(old);
    auto* image = static_cast<uint8_t*>(MemoryAreas::AllocResourceLow(size, name));
    // Zeroing makes every read-text entry free, since a free entry is one with script id 0 and an
    // empty name.
    if (image) std::memset(image, 0, size);
    return image;
}

// The read-text table as an image of its own.
AdvImage Table() {
    if (!gSystem.data) return AdvImage(nullptr, 0);
    return AdvImage(gSystem.data + gSystem.layout.tableOffset, gSystem.layout.tableSize);
}

// The entry's name equals the name as an entry would store it (cut to its field).
bool SameName(const AdvImage& table, size_t entry, const char* name) {
    char stored[kAdvPosLabelSize];
    const size_t length =
        table.GetText(entry + kAdvReadLabel, kAdvPosLabelSize, stored, sizeof stored);
    // Lengths are compared first, so memcmp stays within both strings and a name that is merely a
    // prefix of the other does not match.
    return length == AdvFieldTextLength(name, kAdvPosLabelSize) &&
           std::memcmp(stored, name, length) == 0;
}

// The offset of the entry of a key inside the table; the first free entry when claim
// is set; -1 when neither (or the walk ran off the table's end).
int64_t FindEntry(uint32_t scriptId, const char* name, uint8_t keyByte, uint8_t secondKey,
                  bool claim) {
    // Callers check gSystem.data before coming here, because the entry count in the layout can
    // outlive the buffer.
    AdvImage table = Table();
    for (uint32_t i = 0; i < gSystem.layout.entryCount; ++i) {
        // Entries are packed without gaps: entry 3 starts at 3 * 72 = byte 216 of the table.
        const size_t entry = static_cast<size_t>(i) * kAdvReadEntrySize;
        const uint32_t id = table.U32(entry + kAdvReadScriptId);
        // Entries are filled from the front and nothing here frees a single one, so the first free
        // entry proves the key is absent and ends the search. Clearing an entry in the middle
        // would hide all those behind it.
        if (id == 0 && table.TextLength(entry + kAdvReadLabel, kAdvPosLabelSize) == 0)
            return claim ? static_cast<int64_t>(entry) : -1;
        if (id == scriptId && table.U8(entry + kAdvReadTextBlock) == keyByte &&
            table.U8(entry + kAdvReadSecondKey) == secondKey && SameName(table, entry, name))
            return static_cast<int64_t>(entry);
    }
    // Reached when every entry is in use by other keys, or when the table has no entries at all.
    DebugPrint("searchAdvDataScriptFile\n");
    return -1;
}

// The entry of the current script position, without claiming one.
int64_t CurrentPositionEntry() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data || !gSystem.data) return -1;
    const AdvScriptPosition& position = data->script.current;
    // The extra zero byte terminates a label that fills its whole field, since the search takes a
    // C string.
    char label[kAdvPosLabelSize + 1] = {};
    std::memcpy(label, position.label, kAdvPosLabelSize);
    if (position.scriptId == 0) return -1;
    // With claim false, a position that has no entry gives -1 instead of a free entry that has no
    // key yet.
    return FindEntry(position.scriptId, label, position.textBlock, position.secondKey, false);
}

}  // namespace

uint64_t AdvVariableBlockSize(uint32_t switchCount, uint32_t paramCount) {
    // Rounds up to one bit per switch: 33 switches give (33 + 31) / 32 = 2 words, and with 5
    // parameters the block is (2 + 5) * 4 = 28 bytes. The widening keeps the + 31 from wrapping
    // for counts near the 32-bit limit.
    uint64_t words = (static_cast<uint64_t>(switchCount) + 31) / 32;
    // Without switches the block still has one word, so 0 switches and 0 parameters take 4 bytes.
    if (words == 0) words = 1;
    return (words + paramCount) * 4;
}

bool advSaveComputeGameLayout(uint32_t extraSize, uint32_t gameSwitches, uint32_t gameParams,
                              uint32_t systemSwitches, uint32_t systemParams,
                              AdvGameSaveLayout* layout) {
    // Filled locally and copied out at the end, so the caller's layout is untouched on failure.
    AdvGameSaveLayout l{};
    l.extraSize = extraSize;
    l.gameSwitchCount = gameSwitches;
    l.gameParamCount = gameParams;
    l.systemSwitchCount = systemSwitches;
    l.systemParamCount = systemParams;
    l.extraOffset = kAdvGameHeaderSize;
    if (!Fits32(AdvVariableBlockSize(gameSwitches, gameParams), &l.gameBlockSize) ||
        !Fits32(AdvVariableBlockSize(systemSwitches, systemParams), &l.systemBlockSize))
        return false;
    uint32_t blocks = 0;
    // The order matters, as each sum feeds a later one: header, extra area, then state. With 100
    // extra bytes the state starts at 40 + 100 = 140. A 28-byte game block and a 4-byte system
    // block add 32 to the fixed snapshot size. No padding is put between areas.
    if (!Add32(l.gameBlockSize, l.systemBlockSize, &blocks) ||
        !Add32(kAdvSnapshotFixedSize, blocks, &l.stateSize) ||
        !Add32(l.extraOffset, l.extraSize, &l.stateOffset) ||
        !Add32(l.stateOffset, l.stateSize, &l.totalSize))
        return false;
    *layout = l;
    return true;
}

bool advSaveComputeSystemLayout(uint32_t extraSize, uint32_t tailSize, uint32_t systemSwitches,
                                uint32_t systemParams, uint32_t entryCount,
                                AdvSystemSaveLayout* layout) {
    AdvSystemSaveLayout l{};
    l.extraSize = extraSize;
    l.tailSize = tailSize;
    l.switchCount = systemSwitches;
    l.paramCount = systemParams;
    l.entryCount = entryCount;
    l.variableOffset = kAdvSystemHeaderSize;
    // Areas follow each other as variables, table, extra, tail. With 28 bytes of variables the
    // table starts at 492 + 28 = 520; 100 entries take 7200 bytes, so the extra area starts at
    // 7720.
    if (!Fits32(AdvVariableBlockSize(systemSwitches, systemParams), &l.variableSize) ||
        !Fits32(static_cast<uint64_t>(entryCount) * kAdvReadEntrySize, &l.tableSize) ||
        !Add32(l.variableOffset, l.variableSize, &l.tableOffset) ||
        !Add32(l.tableOffset, l.tableSize, &l.extraOffset) ||
        !Add32(l.extraOffset, l.extraSize, &l.tailOffset) ||
        !Add32(l.tailOffset, l.tailSize, &l.totalSize))
        return false;
    *layout = l;
    return true;
}

// The total sits at byte 4 in both kinds of image, so a system header can be passed too. The
// stored layout does not change, and the accept functions turn down a file whose word differs from
// it.
void advSaveSetTotalSize(uint8_t* header, uint32_t size) {
    if (header) AdvImage(header, kAdvGameHeaderSize).PutU32(kAdvGameTotalSize, size);
}

bool advSaveCreateGameData(uint32_t extraSize, uint32_t gameSwitches, uint32_t gameParams,
                           uint32_t systemSwitches, uint32_t systemParams) {
    AdvGameSaveLayout layout{};
    uint8_t* image = nullptr;
    // When the sizes do not fit, the block is skipped and an earlier image stays in use; only a
    // failed allocation loses it.
    if (advSaveComputeGameLayout(extraSize, gameSwitches, gameParams, systemSwitches, systemParams,
                                 &layout)) {
        DebugPrint("advSaveCreateGameData : Game Save Data Size [%ubyte]\n", layout.totalSize);
        image = AllocImage(gGame.data, layout.totalSize, "SaveData_Game");
        // AllocImage has already freed this buffer, so the pointer is cleared before the failure
        // return below can leave it dangling.
        gGame.data = nullptr;
    }
    if (!image) {
        DebugPrint("advSaveCreateGameData : Memory Alloc Error !\n");
        return false;
    }
    HeaderWord words[10];
    GameHeader(layout, words);
    WriteHeader(image, layout.totalSize, words);
    // Buffer and layout are installed together once the header is written, so getters see either
    // no image or a finished one.
    gGame.data = image;
    gGame.layout = layout;
    return true;
}

bool advSaveCreateSystemData(uint32_t extraSize, uint32_t tailSize, uint32_t systemSwitches,
                             uint32_t systemParams, uint32_t entryCount) {
    AdvSystemSaveLayout layout{};
    uint8_t* image = nullptr;
    if (advSaveComputeSystemLayout(extraSize, tailSize, systemSwitches, systemParams, entryCount,
                                   &layout)) {
        DebugPrint("advSaveCreateSystemData : System Save Data Size [%ubyte]\n", layout.totalSize);
        image = AllocImage(gSystem.data, layout.totalSize, "SaveData_System");
        // As for the game image, the old buffer is gone by now whether or not the allocation
        // worked.
        gSystem.data = nullptr;
    }
    if (!image) {
        DebugPrint("advSaveCreateSystemData : Memory Alloc Error !\n");
        return false;
    }
    HeaderWord words[13];
    SystemHeader(layout, words);
    WriteHeader(image, layout.totalSize, words);
    gSystem.data = image;
    gSystem.layout = layout;
    return true;
}

const AdvGameSaveLayout* advSaveGetGameLayout() {
    return gGame.data ? &gGame.layout : nullptr;
}

const AdvSystemSaveLayout* advSaveGetSystemLayout() {
    return gSystem.data ? &gSystem.layout : nullptr;
}

uint8_t* advSaveGetGameData(uint32_t* size) {
    if (size) *size = gGame.data ? gGame.layout.totalSize : 0;
    return gGame.data;
}

uint8_t* advSaveGetSystemData(uint32_t* size) {
    if (size) *size = gSystem.data ? gSystem.layout.totalSize : 0;
    return gSystem.data;
}

bool advSaveAcceptGameData(const void* bytes, size_t size) {
    HeaderWord words[10];
    GameHeader(gGame.layout, words);
    return AcceptFile(gGame.data, gGame.layout.totalSize, words, bytes, size);
}

bool advSaveAcceptSystemData(const void* bytes, size_t size) {
    HeaderWord words[13];
    SystemHeader(gSystem.layout, words);
    return AcceptFile(gSystem.data, gSystem.layout.totalSize, words, bytes, size);
}

uint8_t* advSaveGetGameExtra() {
    return gGame.data ? gGame.data + gGame.layout.extraOffset : nullptr;
}

uint8_t* advSaveGetSystemExtra() {
    return gSystem.data ? gSystem.data + gSystem.layout.extraOffset : nullptr;
}

// The configuration offset is fixed, ahead of the areas whose sizes depend on the counts, so it
// needs nothing from the layout.
uint8_t* advSaveGetConfig() {
    return gSystem.data ? gSystem.data + kAdvSystemConfigOffset : nullptr;
}

AdvStateSnapshot* advSaveGetGameState() {
    return gGame.data ? AdvSnapOf(gGame.data + gGame.layout.stateOffset) : nullptr;
}

uint8_t* advSaveGetSystemVariables() {
    return gSystem.data ? gSystem.data + gSystem.layout.variableOffset : nullptr;
}

uint32_t advSaveGetGameStateSize() {
    return gGame.data ? gGame.layout.stateSize : 0;
}

// The source must be readable for the full state size, variables included. The move allows it to
// be the state area itself.
void advSaveStoreGameState(const AdvStateSnapshot* state) {
    if (gGame.data && state)
        std::memmove(gGame.data + gGame.layout.stateOffset, AdvSnapBytes(state),
                     gGame.layout.stateSize);
}

void advSaveClearGameState() {
    if (!gGame.data) return;
    // Clearing comes before the event; the other way round would wipe the defaults set in answer
    // to it.
    std::memset(gGame.data + gGame.layout.stateOffset, 0, gGame.layout.stateSize);
    advHostSendEvent(kAdvEventInitGameVariables, nullptr, nullptr);
}

void advSaveCopyVariables(AdvStateSnapshot* snapshot, size_t snapshotSize) {
    if (!snapshot || !gGame.data || snapshotSize < gGame.layout.stateSize) return;
    // The variable area holds the game block first and the system block right behind it.
    uint8_t* to = AdvSnapBytes(snapshot) + kAdvSnapshotVariablesOffset;
    const uint8_t* state = AdvSnapBytes(advSaveGetGameState());
    // The snapshot may be the state area itself. Its game block is then already in place, but its
    // system block is still refreshed below.
    if (to != state + kAdvSnapshotVariablesOffset)
        std::memmove(to, state + kAdvSnapshotVariablesOffset, gGame.layout.gameBlockSize);
    // Without a system image the snapshot still gets its game variables, and its system block is
    // left as it was.
    if (!gSystem.data) return;
    // The two descriptions of the system block agree when both images come from one set
    // of counts; a shorter one is copied no further than its own size.
    const uint32_t length = gGame.layout.systemBlockSize < gSystem.layout.variableSize
                                ? gGame.layout.systemBlockSize
                                : gSystem.layout.variableSize;
    std::memcpy(to + gGame.layout.gameBlockSize, advSaveGetSystemVariables(), length);
}

void advSaveCopyBackLogLine(AdvStateSnapshot* to, size_t toSize, AdvStateSnapshot* line) {
    const uint32_t size = gGame.layout.stateSize;
    if (!to || !line || !gGame.data || toSize < size) return;
    // A ring made before the game image has no room for the variables in its lines.
    const bool current = advDataBackLogGetEntrySize() < size || !advDataBackLogHasVariables(line);
    // Without variables the line gives only its part before them; the rest comes from
    // the current variables, whose game block `to` may itself be (the state area).
    if (to != line)
        std::memmove(AdvSnapBytes(to), AdvSnapBytes(line),
                     current ? kAdvSnapshotVariablesOffset : size);
    // This runs even when source and target are the same line, which fills in its missing
    // variables in place.
    if (current) advSaveCopyVariables(to, toSize);
}

// Claiming writes nothing: the result may be a free entry, and until the caller stores a key
// there, a claim for another new key returns the same one. Script id 0 is refused because it marks
// free entries.
uint8_t* searchAdvDataScriptFile(uint32_t scriptId, const char* name, uint8_t keyByte,
                                 uint8_t secondKey, bool claim) {
    if (scriptId == 0 || !name || !gSystem.data) return nullptr;
    const int64_t entry = FindEntry(scriptId, name, keyByte, secondKey, claim);
    return entry < 0 ? nullptr : gSystem.data + gSystem.layout.tableOffset + entry;
}

bool advSaveCheckReadFlag(uint32_t scriptId, const char* name, uint8_t keyByte, uint8_t secondKey,
                          uint32_t page) {
    uint8_t* entry = searchAdvDataScriptFile(scriptId, name, keyByte, secondKey, true);
    // Null means a full table, but also script id 0, a null name or no system image.
    if (!entry) {
        DebugPrint("advSaveCheckReadFlag : read flag over !\n");
        return false;
    }
    AdvImage record(entry, kAdvReadEntrySize);
    // A claimed free entry holds page 0, so without this test page 0 of an unread text would count
    // as read.
    if (record.U32(kAdvReadScriptId) == 0) return false;
    // One number stands for all pages up to it: with 5 stored, pages 0 to 5 are read and page 6 is
    // not.
    return record.U16(kAdvReadPage) >= page;
}

void advSaveSetReadFlag(uint32_t scriptId, const char* name, uint8_t keyByte, uint8_t secondKey,
                        uint32_t page) {
    uint8_t* entry = searchAdvDataScriptFile(scriptId, name, keyByte, secondKey, true);
    if (!entry) {
        DebugPrint("advSaveSetReadFlag : read flag over !\n");
        return;
    }
    AdvImage record(entry, kAdvReadEntrySize);
    // The stored page never goes down: with 5 stored, page 3 returns here and page 8 replaces it.
    // The id comparison lets a new entry through even for page 0, which its zeroed page field
    // would otherwise seem to cover.
    if (record.U32(kAdvReadScriptId) == scriptId && record.U16(kAdvReadPage) >= page) return;
    record.PutU32(kAdvReadScriptId, scriptId);
    record.PutText(kAdvReadLabel, kAdvPosLabelSize, name);
    record.PutU8(kAdvReadSecondKey, secondKey);
    record.PutU8(kAdvReadTextBlock, keyByte);
    // The choice bits are not touched, so they survive when a later page is marked.
    record.PutU16(kAdvReadPage, static_cast<uint16_t>(page));
}

void advSaveMarkPageRead(uint32_t scriptId, const char* name, uint32_t page) {
    const AdvProcParams* params = advProcGetParams();
    // Without process parameters the key byte falls back to 0.
    const uint8_t textBlock = params ? static_cast<uint8_t>(params->textBlock) : 0;
    advSaveSetReadFlag(scriptId, name, textBlock, 0, page);
}

bool advSaveCheckSelectFlag(uint32_t bits) {
    const int64_t entry = CurrentPositionEntry();
    if (entry < 0) return false;
    AdvImage table = Table();
    // One shared bit is enough: asking for 6 is true when 2 is stored. Asking for 0 is false, and
    // bits above the low 16 never match.
    return table.U32(entry + kAdvReadScriptId) != 0 &&
           (table.U16(entry + kAdvReadChoices) & bits) != 0;
}

void advSaveSetSelectFlag(uint32_t bits) {
    const int64_t entry = CurrentPositionEntry();
    // Choices are recorded only for a position that already has an entry; none is created here.
    if (entry < 0) return;
    AdvImage table = Table();
    const size_t offset = static_cast<size_t>(entry) + kAdvReadChoices;
    // Bits accumulate: 1 stored and 4 added give 5. Nothing here clears a single bit again.
    table.PutU16(offset, static_cast<uint16_t>(table.U16(offset) | bits));
}
