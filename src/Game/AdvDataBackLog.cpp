/*
 * Records the scene's history in fixed-size entries held in one block that is used as a ring, with
 * at most one entry open at a time. advDataBackLogGetEntry opens an entry and stamps its start
 * position, the append and set calls fill its text slots, voices and flags, and
 * advDataBackLogClose adds the engine fields and has the scene managers write their regions.
 * Fields are reached as offsets into an entry's bytes, mostly through AdvImage. The ring lives in
 * the engine's global data, so advDataBackLogCreate has to succeed before entries can be had. The
 * text builders at the end do not touch the ring.
 */
#include "Game/AdvDataBackLog.h"

#include <algorithm>
#include <cstring>

#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"

namespace {

constexpr uint32_t kTextChars = kAdvSlotTextSize - 1;  // 319
// Counts the text alone; a prefix and its newline come on top of it.
constexpr size_t kPlainTextChars = 511;
constexpr size_t kSelectTextChars = 2047;
// A choice line carries the system-line bit as well, so a test for that bit matches both kinds of
// line.
constexpr uint32_t kChoiceLineFlags = kAdvSnapChoiceLine | kAdvSnapSystemLine | kAdvSnapListed;
constexpr uint32_t kSystemLineFlags = kAdvSnapSystemLine | kAdvSnapListed;

// Null both without engine data and before the block is allocated, so one null test in a caller
// covers both cases.
AdvBackLogRing* Ring() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data && data->backLog.base ? &data->backLog : nullptr;
}

// Does no range check: the index must already lie in 0 to capacity - 1. The cast makes the product
// size_t wide.
uint8_t* EntryAt(const AdvBackLogRing& ring, int32_t index) {
    return ring.base + static_cast<size_t>(index) * ring.entrySize;
}

// The ring index of an entry, or -1 for null or a snapshot outside the ring.
int32_t IndexOf(AdvStateSnapshot* entry) {
    // Only exact entry starts count. With entries of E bytes, base + 2E gives 2, while base + 2E +
    // 4 fails the remainder test and base + 400E fails the capacity test, both giving -1.
    const AdvBackLogRing* ring = Ring();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entry);
    if (!ring || !ring->base || !bytes || ring->entrySize == 0 || bytes < ring->base) return -1;
    const size_t offset = static_cast<size_t>(bytes - ring->base);
    if (offset % ring->entrySize != 0 || offset / ring->entrySize >= kAdvBackLogCapacity) return -1;
    return static_cast<int32_t>(offset / ring->entrySize);
}

// An entry is as large as the game image's state area, whose two variable blocks it
// holds; before the game image exists it holds none.
uint32_t VariableBytes() {
    // The comparison comes first because the subtraction is unsigned: a state size of 0 would
    // otherwise wrap to a huge entry size.
    const uint32_t state = advSaveGetGameStateSize();
    return state > kAdvSnapshotFixedSize ? state - kAdvSnapshotFixedSize : 0;
}

// The entry as a checked image of one entry's size.
AdvImage ImageOf(AdvStateSnapshot* entry) {
    return AdvImage(AdvSnapBytes(entry), entry ? advDataBackLogGetEntrySize() : 0);
}

// Start of a slot's record within the entry; callers add a kAdvSlot field offset to it.
size_t SlotOffset(uint32_t slot) {
    return AdvSnapOffset(AdvSnapField::TextSlots) +
           slot * AdvSnapRecordSize(AdvSnapField::TextSlots);
}

// Both fields must be blank, so a window that has stored only a name so far keeps its slot.
bool SlotIsEmpty(const AdvImage& image, uint32_t slot) {
    return image.TextLength(SlotOffset(slot) + kAdvSlotText, kAdvSlotTextSize) == 0 &&
           image.TextLength(SlotOffset(slot) + kAdvSlotName, kAdvSlotNameSize) == 0;
}

// The slot of a window id, or -1.
int32_t FindSlot(const AdvImage& image, int32_t windowId) {
    // The lowest matching slot wins. A newly opened entry is zeroed and every slot id reads 0, so
    // window 0 finds slot 0 at once without claiming anything.
    for (uint32_t slot = 0; slot < kAdvSlotCount; ++slot)
        if (image.S32(SlotOffset(slot) + kAdvSlotWindowId) == windowId)
            return static_cast<int32_t>(slot);
    return -1;
}

// The slot of a window id; failing that, the first empty slot, given the window id;
// -1 when neither exists.
int32_t FindOrClaimSlot(AdvImage& image, int32_t windowId) {
    const int32_t found = FindSlot(image, windowId);
    if (found >= 0) return found;
    for (uint32_t slot = 0; slot < kAdvSlotCount; ++slot) {
        if (!SlotIsEmpty(image, slot)) continue;
        // The id is written at once, so that later lookups for this window find the same slot.
        image.PutS32(SlotOffset(slot) + kAdvSlotWindowId, windowId);
        return static_cast<int32_t>(slot);
    }
    return -1;
}

// Bytes of text that fit `room` characters without splitting a double-byte character.
size_t FitCharacters(const char* text, size_t room) {
    size_t at = 0;
    while (text[at] != '\0' && at < room) {
        const bool lead = IsCp932LeadByte(static_cast<unsigned char>(text[at]));
        // A lead byte directly before the terminator counts as one byte, which keeps the walk from
        // stepping over the end of the text.
        const size_t step = lead && text[at + 1] != '\0' ? 2 : 1;
        // With room 3 and two double-byte characters, the first takes bytes 0 and 1, the second
        // would reach 4, and the result is 2.
        if (at + step > room) break;
        at += step;
    }
    return at;
}

// Appends at most room characters of text to out at *length (out has room for them
// and a terminator).
void AppendBounded(char* out, size_t* length, size_t limit, const char* text) {
    // The limit leaves out the terminator: out must hold limit + 1 bytes, since the terminator can
    // land at out[limit].
    if (!text || *length >= limit) return;
    const size_t take = FitCharacters(text, limit - *length);
    std::memcpy(out + *length, text, take);
    *length += take;
    out[*length] = '\0';
}

// Opens the next ring entry: the next free index until the ring is full, then the
// oldest, which is overwritten.
AdvStateSnapshot* OpenEntry(AdvEngine_GlobalData* data) {
    AdvBackLogRing& ring = data->backLog;
    int32_t index;
    if (ring.count < kAdvBackLogCapacity) {
        // The count doubles as the next free index: the first entry gets 0 and the count becomes
        // 1. Once it reaches the capacity it stays there, and only oldestIndex moves.
        index = ring.count++;
    } else {
        index = ring.oldestIndex;
        // In a full ring with oldestIndex 0 the new entry reuses index 0 and index 1 becomes the
        // oldest; from 399 it wraps back to 0.
        ring.oldestIndex = (ring.oldestIndex + 1) % kAdvBackLogCapacity;
    }
    ring.openIndex = index;
    uint8_t* bytes = EntryAt(ring, index);
    // Removes what the overwritten entry held. The stored-variables mark sits outside the entry's
    // bytes, so it has to be reset separately.
    std::memset(bytes, 0, ring.entrySize);
    ring.variablesStored[index] = false;
    AdvStateSnapshot* entry = AdvSnapOf(bytes);
    const Batch* batch = data->currentBatch;
    // Without a current batch the entry stays all zero: no initialised flag, voices of 0 instead
    // of -1, and no script position.
    if (!batch) return entry;
    AdvImage image(bytes, ring.entrySize);
    image.PutU32(AdvSnapOffset(AdvSnapField::Flags), kAdvSnapInitialised);
    for (uint32_t i = 0; i < kAdvVoiceCount; ++i)
        image.PutS32(AdvSnapOffset(AdvSnapField::Voices) + 4 * i, -1);
    // Works on a copy, so putting the batch number in as the page leaves the running script's
    // position unchanged.
    AdvScriptPosition position = data->script.current;
    position.page = static_cast<uint16_t>(batch->number);
    image.PutPosition(AdvSnapOffset(AdvSnapField::ScriptPosition), position);
    return entry;
}

// The page, process and save fields of the capture.
void CaptureEngineFields(AdvEngine_GlobalData* data, AdvImage& image) {
    // Without a batch, or without process parameters below, the fields concerned are not written
    // and keep what the entry already holds.
    if (const Batch* batch = data->currentBatch) {
        image.PutU32(AdvSnapOffset(AdvSnapField::PageFlags), batch->pageFlags);
        image.PutU32(AdvSnapOffset(AdvSnapField::UiRequestFlags), batch->uiRequestFlags);
    }
    if (const AdvProcParams* params = advProcGetParams()) {
        image.PutU32(AdvSnapOffset(AdvSnapField::Restriction), params->restriction);
        image.PutU32(AdvSnapOffset(AdvSnapField::ProcWindowType), params->windowType);
        image.PutU32(AdvSnapOffset(AdvSnapField::TextBlock), params->textBlock);
    }
    image.PutU16(AdvSnapOffset(AdvSnapField::SaveIcon), static_cast<uint16_t>(data->saveIcon));
    // The zeroed buffer is one byte longer than the copy, so the name is terminated even when it
    // fills its source.
    char name[kAdvSaveNameSize] = {};
    std::memcpy(name, data->saveName, kAdvSaveNameSize - 1);
    image.PutText(AdvSnapOffset(AdvSnapField::SaveName), kAdvSaveNameSize, name);
    for (uint32_t i = 0; i < kAdvPlayerNameCount; ++i) {
        char player[kAdvPlayerNameSize];
        advHostGetPlayerName(static_cast<int32_t>(i), player, sizeof player);
        image.PutText(AdvSnapOffset(AdvSnapField::PlayerNames) + i * kAdvPlayerNameSize,
                      kAdvPlayerNameSize, player);
    }
}

// Every presentation manager writes its own region; the host stores the glossary words.
void CaptureManagers(AdvStateSnapshot* entry) {
    advScreenEffectCaptureState(entry);
    advBlackoutCaptureState(entry);
    advPictureCaptureState(entry);
    advDataCharaCaptureState(entry);
    advEffectCaptureState(entry);
    advSoundCaptureState(entry);
    advWindowCaptureState(entry);
    advCameraCaptureState(entry);
    advNovelCaptureState(entry);
    // The entry travels to the host in the first pointer of the request; no result is asked for.
    AdvRequestBlock request{};
    request.pointers[0] = entry;
    advHostSendEvent(kAdvEventStoreShownWords, &request, nullptr);
}

// Uses an entry that is already open if there is one. The line then joins that entry, its flags
// are added to those already set, and the entry is closed here.
void AddLine(const char* text, uint32_t flags) {
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    if (!entry) return;
    advDataBackLogAppendText(entry, 0, text);
    advDataBackLogSetFlags(entry, flags);
    advDataBackLogClose();
}

// A text field of slot of a window id, or null.
const char* SlotField(AdvStateSnapshot* entry, int32_t windowId, uint32_t field, uint32_t size) {
    if (!entry) return nullptr;
    AdvImage image = ImageOf(entry);
    const int32_t slot = FindSlot(image, windowId);
    return slot < 0 ? nullptr : image.Text(SlotOffset(static_cast<uint32_t>(slot)) + field, size);
}

// The result points into the entry's own bytes, so it shows other data once the ring reuses that
// entry. The bound is the record count of the field's own row.
uint8_t* RegionRecord(AdvStateSnapshot* entry, AdvSnapField field, int32_t i) {
    if (!entry || i < 0 || static_cast<uint32_t>(i) >= AdvSnapRowOf(field).records) return nullptr;
    return AdvSnapBytes(entry) + AdvSnapOffset(field) +
           static_cast<size_t>(i) * AdvSnapRecordSize(field);
}

}  // namespace

uint32_t advDataBackLogGetEntrySize() {
    // Once the ring exists its recorded size counts, even if the game state's size has changed
    // since; the positions of all entries depend on it.
    if (const AdvBackLogRing* ring = Ring()) return ring->entrySize;
    return kAdvSnapshotFixedSize + VariableBytes();
}

bool advDataBackLogCreate() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return false;
    // A repeated call keeps the existing block and its entries.
    if (data->backLog.base) return true;
    // The entry size is settled here for the life of the block. A state of fixed size + 1000 bytes
    // gives entries of just that size; a state no larger than the fixed part gives the fixed part
    // alone.
    const uint32_t entrySize = kAdvSnapshotFixedSize + VariableBytes();
    void* block = MemoryAreas::AllocResourceLow(
        static_cast<size_t>(entrySize) * kAdvBackLogCapacity, "BackLog_Total");
    if (!block) {
        DebugPrint("advDataBackLogCreate : Memory Alloc Error !\n");
        return false;
    }
    // Base and size must both be set before the clear: Ring() gives null without a base, and the
    // number of bytes to zero comes from the size.
    data->backLog.base = static_cast<uint8_t*>(block);
    data->backLog.entrySize = entrySize;
    advDataBackLogClear();
    return true;
}

void advDataBackLogClear() {
    AdvBackLogRing* ring = Ring();
    if (!ring) return;
    // Most of the ring is never written in a session: its pages stay unfaulted.
    MemoryAreas::Zero(ring->base, static_cast<size_t>(ring->entrySize) * kAdvBackLogCapacity);
    // An entry that was open is dropped without a capture. The block itself stays allocated.
    ring->openIndex = -1;
    ring->oldestIndex = 0;
    ring->count = 0;
    std::fill(std::begin(ring->variablesStored), std::end(ring->variablesStored), false);
}

AdvStateSnapshot* advDataBackLogGetEntry(bool create) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    AdvBackLogRing* ring = Ring();
    if (!ring) return nullptr;
    // An open entry is returned whatever create says, so all calls made between opening and
    // closing work on the same entry.
    if (ring->openIndex >= 0) return AdvSnapOf(EntryAt(*ring, ring->openIndex));
    return create ? OpenEntry(data) : nullptr;
}

void advDataBackLogClose() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    AdvBackLogRing* ring = Ring();
    // Closing with nothing open does nothing, so a repeated close cannot capture into a finished
    // entry.
    if (!ring || ring->openIndex < 0) return;
    AdvStateSnapshot* entry = AdvSnapOf(EntryAt(*ring, ring->openIndex));
    AdvImage image(AdvSnapBytes(entry), ring->entrySize);
    CaptureEngineFields(data, image);
    CaptureManagers(entry);
    // Reset only after the captures, so that advDataBackLogGetEntry still returns this entry while
    // the managers are writing.
    ring->openIndex = -1;
}

AdvStateSnapshot* advDataBackLogGetLatest() {
    AdvBackLogRing* ring = Ring();
    if (!ring) return nullptr;
    if (ring->openIndex >= 0) return AdvSnapOf(EntryAt(*ring, ring->openIndex));
    if (ring->count == 0) return nullptr;
    // The end is the index just after the newest entry. With 5 entries it is 5 and the newest is
    // 4; in a full ring with oldestIndex 0 it is 0, and the newest wraps to 399.
    const int32_t end = ring->count >= kAdvBackLogCapacity ? ring->oldestIndex : ring->count;
    const int32_t index = end == 0 ? kAdvBackLogCapacity - 1 : end - 1;
    return AdvSnapOf(EntryAt(*ring, index));
}

AdvStateSnapshot* advDataBackLogGetRelative(int32_t n) {
    AdvBackLogRing* ring = Ring();
    if (!ring) return nullptr;
    // Added in 64 bits so that no n can overflow. The remainder keeps the sign of a negative sum:
    // oldest index 0 with n = -1 gives -1, corrected below to 399.
    int64_t index = (static_cast<int64_t>(ring->oldestIndex) + n) % kAdvBackLogCapacity;
    if (index < 0) index += kAdvBackLogCapacity;
    // Does not look at the count. Until the ring is full the oldest index is 0, so n is the plain
    // index, and an n beyond the count gives an entry not yet written, not null.
    return AdvSnapOf(EntryAt(*ring, static_cast<int32_t>(index)));
}

void advDataBackLogAppendText(AdvStateSnapshot* entry, int32_t windowId, const char* text) {
    if (!entry || !text) return;
    AdvImage image = ImageOf(entry);
    const int32_t slot = FindOrClaimSlot(image, windowId);
    // When the window has no slot and none is empty, the text is dropped.
    if (slot < 0) return;
    const size_t offset = SlotOffset(static_cast<uint32_t>(slot)) + kAdvSlotText;
    char joined[kAdvSlotTextSize] = {};
    size_t length = image.GetText(offset, kAdvSlotTextSize, joined, sizeof joined);
    // Lines are joined by the "#n" mark-up that advDataBackLogMakePlainText turns into a newline:
    // "AB" followed by "CD" is stored as "AB#nCD". The first line of a slot gets no break before
    // it.
    if (length != 0) AppendBounded(joined, &length, kTextChars, "#n");
    AppendBounded(joined, &length, kTextChars, text);
    // The whole joined text is written back; whatever went past kTextChars was cut at a character
    // boundary.
    image.PutText(offset, kAdvSlotTextSize, joined);
}

void advDataBackLogSetSlotName(AdvStateSnapshot* entry, int32_t windowId, const char* name) {
    if (!entry || !name) return;
    AdvImage image = ImageOf(entry);
    // A name may arrive before any text. It claims the slot, and the text appended later for the
    // same window finds it by id.
    const int32_t slot = FindOrClaimSlot(image, windowId);
    if (slot < 0) return;
    image.PutText(SlotOffset(static_cast<uint32_t>(slot)) + kAdvSlotName, kAdvSlotNameSize, name);
}

void advDataBackLogSetSlotAttr(AdvStateSnapshot* entry, int32_t windowId, uint32_t attribute) {
    if (!entry) return;
    AdvImage image = ImageOf(entry);
    // Never claims a slot and does not stop at the first match. For window 0 this also reaches
    // unclaimed slots, whose id is still 0.
    for (uint32_t slot = 0; slot < kAdvSlotCount; ++slot)
        if (image.S32(SlotOffset(slot) + kAdvSlotWindowId) == windowId)
            image.PutU32(SlotOffset(slot) + kAdvSlotAttribute, attribute);
}

void advDataBackLogAddVoice(AdvStateSnapshot* entry, int32_t voiceId) {
    if (!entry) return;
    AdvImage image = ImageOf(entry);
    for (uint32_t i = 0; i < kAdvVoiceCount; ++i) {
        const size_t offset = AdvSnapOffset(AdvSnapField::Voices) + 4 * i;
        // Any value below 1 marks a free position, which covers the -1 set on opening as well as
        // the 0 of an entry opened without a batch. When all positions are taken the voice is
        // dropped.
        if (image.S32(offset) < 1) {
            image.PutS32(offset, voiceId);
            return;
        }
    }
}

void advDataBackLogStoreVariables(AdvStateSnapshot* entry) {
    if (!entry) return;
    // The size passed is that of a ring entry, so a snapshot from elsewhere must be at least that
    // large.
    advSaveCopyVariables(entry, advDataBackLogGetEntrySize());
    const int32_t index = IndexOf(entry);
    // Only ring entries have a mark. Another snapshot receives the variables too, but
    // advDataBackLogHasVariables still answers false for it.
    if (index >= 0) Ring()->variablesStored[index] = true;
}

bool advDataBackLogHasVariables(AdvStateSnapshot* entry) {
    const int32_t index = IndexOf(entry);
    return index >= 0 && Ring()->variablesStored[index];
}

void advDataBackLogSetFlags(AdvStateSnapshot* entry, uint32_t flags) {
    if (!entry) return;
    AdvImage image = ImageOf(entry);
    const size_t offset = AdvSnapOffset(AdvSnapField::Flags);
    image.PutU32(offset, image.U32(offset) | flags);
}

void advDataBackLogSetWindowType(AdvStateSnapshot* entry, uint32_t windowType) {
    // Replaces the stored type, unlike the flags, which accumulate.
    if (entry) ImageOf(entry).PutU32(AdvSnapOffset(AdvSnapField::WindowType), windowType);
}

void advDataBackLogAddSelectLine(const char* text) {
    AddLine(text, kChoiceLineFlags);
}

void advDataBackLogAddSystemLine(const char* text) {
    AddLine(text, kSystemLineFlags);
}

uint32_t advDataBackLogGetFlags(AdvStateSnapshot* entry) {
    return entry ? ImageOf(entry).U32(AdvSnapOffset(AdvSnapField::Flags)) : 0;
}

uint32_t advDataBackLogGetWindowType(AdvStateSnapshot* entry) {
    return entry ? ImageOf(entry).U32(AdvSnapOffset(AdvSnapField::WindowType)) : 0;
}

const char* advDataBackLogGetSlotText(AdvStateSnapshot* entry, int32_t windowId) {
    return SlotField(entry, windowId, kAdvSlotText, kAdvSlotTextSize);
}

const char* advDataBackLogGetSlotName(AdvStateSnapshot* entry, int32_t windowId) {
    return SlotField(entry, windowId, kAdvSlotName, kAdvSlotNameSize);
}

uint32_t advDataBackLogGetSlotAttr(AdvStateSnapshot* entry, int32_t windowId) {
    if (!entry) return 0;
    AdvImage image = ImageOf(entry);
    const int32_t slot = FindSlot(image, windowId);
    // A result of 0 may be a stored attribute, a null entry or a window without a slot.
    return slot < 0 ? 0 : image.U32(SlotOffset(static_cast<uint32_t>(slot)) + kAdvSlotAttribute);
}

int32_t advDataBackLogGetVoice(AdvStateSnapshot* entry, int32_t i) {
    if (!entry || i < 0 || i >= static_cast<int32_t>(kAdvVoiceCount)) return 0;
    // An unused position reads -1 in an entry opened within a batch, so callers should expect that
    // as well as 0.
    return ImageOf(entry).S32(AdvSnapOffset(AdvSnapField::Voices) + 4 * static_cast<size_t>(i));
}

uint8_t* advDataBackLogGetChara(AdvStateSnapshot* entry, int32_t i) {
    return RegionRecord(entry, AdvSnapField::Charas, i);
}

uint8_t* advDataBackLogGetBlackout(AdvStateSnapshot* entry, int32_t i) {
    return RegionRecord(entry, AdvSnapField::Blackouts, i);
}

uint32_t advDataBackLogGetSaveIcon(AdvStateSnapshot* entry) {
    return entry ? ImageOf(entry).U16(AdvSnapOffset(AdvSnapField::SaveIcon)) : 0;
}

const char* advDataBackLogGetSaveName(AdvStateSnapshot* entry) {
    if (!entry) return "";
    return ImageOf(entry).Text(AdvSnapOffset(AdvSnapField::SaveName), kAdvSaveNameSize);
}

const char* advDataBackLogGetPlayerName(AdvStateSnapshot* entry, int32_t i) {
    if (!entry || i < 0 || i >= static_cast<int32_t>(kAdvPlayerNameCount)) return "";
    return ImageOf(entry).Text(
        AdvSnapOffset(AdvSnapField::PlayerNames) + static_cast<size_t>(i) * kAdvPlayerNameSize,
        kAdvPlayerNameSize);
}

uint8_t advDataBackLogGetPage(AdvStateSnapshot* entry) {
    if (!entry) return 0;
    // OpenEntry stores 16 bits of the batch number as the page, but a single byte is read here, so
    // the result is at most 255.
    return ImageOf(entry).U8(AdvSnapOffset(AdvSnapField::ScriptPosition) + kAdvPosPage);
}

bool advDataBackLogGetScriptPosition(AdvStateSnapshot* entry, AdvScriptPosition* position) {
    if (!entry || !position) return false;
    *position = ImageOf(entry).GetPosition(AdvSnapOffset(AdvSnapField::ScriptPosition));
    return true;
}

void advDataBackLogMakePlainText(const char* text, const char* prefix, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const size_t limit = size - 1;
    size_t length = 0;
    if (prefix && prefix[0] != '\0') {
        // The prefix is copied as it stands; mark-up is removed from the text alone.
        AppendBounded(out, &length, limit, prefix);
        AppendBounded(out, &length, limit, "\n");
    }
    // With null text the result is the prefix and its newline, or empty without a prefix.
    if (!text) return;
    // The allowance starts after the prefix. For a size of 1024 and a 10-byte prefix, length is 11
    // and the text may run to 522; for a size of 100 the buffer's limit of 99 applies.
    const size_t textEnd = length + kPlainTextChars < limit ? length + kPlainTextChars : limit;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && length < textEnd) {
        // "#c[3]Hi#nYo" becomes "Hi", a newline and "Yo": the first tag is skipped through its
        // "]", and the second is the line break.
        if (*p == '#') {
            if (p[1] == 'n') {  // the line break, whatever follows it
                out[length++] = '\n';
                p += 2;
                continue;
            }
            // Skip the tag to its "]", passing over the trail bytes of double-byte
            // characters; a tag that never closes ends the text.
            ++p;
            // The second byte of a double-byte character can be 0x5D, the code of "]", so a
            // bytewise search could end the tag inside a character.
            while (*p != '\0' && *p != ']')
                p += IsCp932LeadByte(*p) && p[1] != '\0' ? 2 : 1;
            if (*p == '\0') break;
            ++p;
            continue;
        }
        const size_t step = IsCp932LeadByte(*p) && p[1] != '\0' ? 2 : 1;
        // A double-byte character with only one byte of room left is dropped whole and ends the
        // text.
        if (length + step > textEnd) break;
        std::memcpy(out + length, p, step);
        length += step;
        p += step;
    }
    out[length] = '\0';
}

void advDataSelectMakeText(char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    // The smaller bound wins: a 256-byte buffer allows 255 characters, a 4096-byte one 2047.
    const size_t limit = size - 1 < kSelectTextChars ? size - 1 : kSelectTextChars;
    size_t length = 0;
    AppendBounded(out, &length, limit, advHostGetSystemText(kAdvSystemTextChoiceHeading));
    // The stored count is capped so that the loop stays inside the items array.
    const uint32_t count =
        data->select.count < kAdvSelectItemCount ? data->select.count : kAdvSelectItemCount;
    for (uint32_t i = 0; i < count; ++i) {
        // The extra zero byte terminates a choice text that fills its whole field.
        char choice[kAdvSelectTextSize + 1] = {};
        std::memcpy(choice, data->select.items[i].text, kAdvSelectTextSize);
        // Each choice brings its own leading newline, so the result does not end in one.
        AppendBounded(out, &length, limit, "\n");
        AppendBounded(out, &length, limit, choice);
    }
}
