/*
 * Answers what the novel engine asks of the game: it looks records up in the novel database and
 * the game's tables, carries out system events, opens the windows a page asks for and serves the
 * story process's dialogs and save. Requests and answers travel in AdvRequestBlock, numbers in
 * words and texts or records in pointers. A record lookup comes first, by index or by name, and
 * the record it yields is then handed to AdvDbQuery for single fields. Page requests are stepped
 * in several passes, by the page hook, the item callback and the page advance event, and the done
 * mark on each item keeps one pass from repeating another.
 */
#include "Game/AdvGameBinding.h"

#include <cstring>
#include <initializer_list>

#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/AppServices.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/scene/AdvUiSelect.h"
#include "Game/scene/AdvWindow.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/dictionary/AdvUiDictionaryPopUp.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/AdvShared.h"

namespace {

// Only a missing block is caught here; the caller must keep i inside the block's pointers, and the
// text itself may still be null.
const char* Text(const AdvRequestBlock* request, uint32_t i) {
    return request ? static_cast<const char*>(request->pointers[i]) : nullptr;
}

// Null and empty count alike, so a blank name is treated as not given and a fallback key can be
// tried instead.
bool HasText(const char* text) {
    return text && text[0] != '\0';
}

// A record found by its index: its index in words[0] and the record at pointers[0].
bool Found(AdvRequestBlock* answer, int32_t index, const void* entry) {
    // On a miss the answer keeps what it held, so an index such as -1 or a table's record count
    // never reaches the caller.
    if (!entry) return false;
    answer->words[0] = index;
    answer->pointers[0] = entry;
    return true;
}

// A game-table lookup that answers the record count when nothing matches.
bool FoundInTable(AdvRequestBlock* answer, uint32_t index, const void* (*get)(uint32_t)) {
    // The index is checked by reading it back: a table of 12 records answers 12 for an unknown
    // name, get(12) yields null and Found returns false.
    return Found(answer, static_cast<int32_t>(index), get(index));
}

// A linear scan that ends at the first null record. With ids 5, 9, 7 the id 9 gives index 1, while
// the unknown id 4 gives 3, the record count, which FoundInTable turns into a miss.
uint32_t EffectIndexById(uint32_t id) {
    uint32_t i = 0;
    for (const void* record; (record = dbEntryEffectGet(i)) != nullptr; ++i)
        if (static_cast<uint32_t>(dbGetField0(record)) == id) return i;
    return i;
}

// A pose by name, else by alias.
const AdvDbPose* FindPose(const char* name, const char* alias, int32_t* index) {
    // The alias is tried both when the name is blank and when no pose bears it. The index may be
    // null for callers that need only the pose.
    const AdvDbPose* pose = HasText(name) ? advDbFindPoseByName(name, index) : nullptr;
    return pose ? pose : advDbFindPose(nullptr, alias, index);
}

// ---- Record fields of the game's tables, at their fixed offsets ----

int32_t I16At(const void* record, uint32_t offset) {
    // The two bytes are copied because a byte offset into a record promises no alignment for a
    // direct read. The result is sign-extended, so bytes FF FF give -1, and the caller must keep
    // offset + 2 within the record.
    int16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Filling starts at word 0 and words past the list keep their old content. Nothing checks the
// length, so a list must fit the block.
void PutWords(AdvRequestBlock* answer, std::initializer_list<int32_t> values) {
    uint32_t i = 0;
    for (int32_t value : values)
        answer->words[i++] = value;
}

// The bit pattern is stored, not a converted number: 1.0f lands in the word as 0x3F800000, and the
// reader has to take it back as a float.
void PutFloat(AdvRequestBlock* answer, uint32_t word, float value) {
    std::memcpy(&answer->words[word], &value, sizeof value);
}

// The float answers of pose scale lie at bytes 64 and 68 of the block.
constexpr uint32_t kPoseScaleWord = 16;

// Blink records: eyes at 4, frame size at 8, count at 12, four frames of {source x,
// source y, duration} from 14, the wait range at 38 and one more value at 42.
constexpr uint32_t kBlinkFrames = 4;
// Only field 2 needs the request, for the frame number; the other fields work with a null one.
bool BlinkField(const void* record, uint32_t field, const AdvRequestBlock* request,
                AdvRequestBlock* answer) {
    switch (field) {
        case 1:
            // The mask undoes the sign extension of I16At, so a stored count is read as unsigned:
            // 0xFFFF would answer 65535, not -1.
            answer->words[0] = I16At(record, 12) & 0xFFFF;
            return true;
        case 2: {
            if (!request) return false;
            // The cast turns a negative frame number into a huge one, so the single comparison
            // below rejects both ends of the range.
            const uint32_t k = static_cast<uint32_t>(request->words[0]);
            if (k >= kBlinkFrames) return false;
            // Each frame takes six bytes: frame 2 starts at 26 and the last, frame 3, at 32, with
            // its duration at 36, right before the wait range at 38.
            const uint32_t frame = 14 + 6 * k;
            // The answer's order differs from the record's: source x and y, then the width and
            // height shared by all frames, then the duration last.
            PutWords(answer, {I16At(record, frame), I16At(record, frame + 2), I16At(record, 8),
                              I16At(record, 10), I16At(record, frame + 4)});
            return true;
        }
        case 3:
            PutWords(answer, {I16At(record, 4), I16At(record, 6)});
            return true;
        case 4:
            PutWords(answer, {I16At(record, 38), I16At(record, 40)});
            return true;
        case 5:
            answer->words[0] = I16At(record, 42);
            return true;
        default:
            return false;
    }
}

// Mouth records: position at 4, frame size at 8, three frames of {source x, source y}
// from 12; the fourth frame repeats the second.
constexpr uint32_t kMouthFrames = 4;
bool MouthField(const void* record, uint32_t field, const AdvRequestBlock* request,
                AdvRequestBlock* answer) {
    switch (field) {
        case 1:
            // Four is the number of steps played, not of frames stored; field 2 maps the fourth
            // step back onto a stored frame.
            answer->words[0] = kMouthFrames;
            return true;
        case 2: {
            if (!request) return false;
            uint32_t slot = static_cast<uint32_t>(request->words[0]);
            if (slot >= kMouthFrames) return false;
            // Steps 0, 1, 2, 3 therefore read offsets 12, 16, 20 and 16. Without this line step 3
            // would read at 24, past the three stored frames. It must come after the range check,
            // which still accepts 3.
            if (slot == 3) slot = 1;
            const uint32_t frame = 12 + 4 * slot;
            PutWords(answer, {I16At(record, frame), I16At(record, frame + 2), I16At(record, 8),
                              I16At(record, 10)});
            return true;
        }
        case 3:
            PutWords(answer, {I16At(record, 4), I16At(record, 6)});
            return true;
        default:
            return false;
    }
}

// Fields 1 and 2 describe the whole definition table and ignore the entry, yet AdvDbQuery still
// demands a non-null entry to get here.
bool FlagDefField(const AdvDbFlagDef* entry, uint32_t field, AdvRequestBlock* answer) {
    switch (field) {
        case 1:
            answer->words[0] = static_cast<int32_t>(advDbFlagDefCapacity());
            return true;
        case 2:
            answer->words[0] = static_cast<int32_t>(advDbFlagDefCount());
            return true;
        case 3:
            answer->pointers[0] = entry->name;
            return true;
        case 4: {
            const uint32_t kind = advDbGetFlagDefKind(entry);
            // A kind at or beyond kAdvFlagKindCount is folded to 4, so the asker never sees an
            // arbitrary number.
            answer->words[0] = static_cast<int32_t>(kind < kAdvFlagKindCount ? kind : 4);
            return true;
        }
        case 5:
            answer->words[0] = advDbGetFlagDefIndex(entry);
            return true;
        default:
            return false;
    }
}

// The field numbers start at 2, so field 1 is refused like an unknown one. The size comes twice:
// in words 2 and 3 behind the position for field 5, and in words 0 and 1 for field 6.
bool PictureField(const AdvDbPicture* entry, uint32_t field, AdvRequestBlock* answer) {
    switch (field) {
        case 2:
            answer->pointers[0] = entry;
            return true;
        case 3:
            answer->words[0] = advDbGetBgKind(entry);
            return true;
        case 4:
            answer->words[0] = advDbGetBgArchive(entry);
            answer->pointers[0] = advDbGetBgPath(entry);
            return true;
        case 5:
            PutWords(answer, {advDbGetBgX(entry), advDbGetBgY(entry), advDbGetBgWidth(entry),
                              advDbGetBgHeight(entry)});
            return true;
        case 6:
            PutWords(answer, {advDbGetBgWidth(entry), advDbGetBgHeight(entry)});
            return true;
        case 7: {
            // Both start at zero so that the answer is defined whatever the call fills in.
            int16_t x = 0;
            int16_t y = 0;
            advDbGetBgOffset(entry, &x, &y);
            PutWords(answer, {x, y});
            return true;
        }
        default:
            return false;
    }
}

// The integer fields are read as unsigned 16-bit values and widened, so their answers lie in
// 0..65535. The scale goes to its own two words as floats and leaves words 0 to 15 alone.
bool PoseField(const AdvDbPose* entry, uint32_t field, AdvRequestBlock* answer) {
    uint16_t a = 0;
    uint16_t b = 0;
    switch (field) {
        case 1: {
            uint16_t words[4] = {};
            advDbReadPoseWords03(entry, words);
            PutWords(answer, {words[0], words[1], words[2], words[3]});
            return true;
        }
        case 2:
            advDbReadPoseWords67(entry, &a, &b);
            PutWords(answer, {a, b});
            return true;
        case 3:
            advDbReadPoseWords45(entry, &a, &b);
            PutWords(answer, {a, b});
            return true;
        case 4: {
            float x = 0.0f;
            float y = 0.0f;
            advDbReadPoseScale(entry, &x, &y);
            PutFloat(answer, kPoseScaleWord, x);
            PutFloat(answer, kPoseScaleWord + 1, y);
            return true;
        }
        default:
            return false;
    }
}

bool FaceField(const AdvDbFace* entry, uint32_t field, AdvRequestBlock* answer) {
    if (field == 1) {
        // The face's group is the name of a pose, and the answer is that pose's alias. A face
        // whose group matches no pose yields false, not an empty text.
        const AdvDbPose* pose = advDbFindPoseByName(entry->group, nullptr);
        if (!pose) return false;
        answer->pointers[0] = pose->alias;
        return true;
    }
    if (field == 2) {
        uint16_t w[4] = {};
        advDbReadFaceWords(entry, &w[0], &w[1], &w[2], &w[3]);
        PutWords(answer, {w[0], w[1], w[2], w[3]});
        return true;
    }
    return false;
}

// ---- System events ----

// Every variable definition of the two kinds writes its default into the stored values.
void WriteDefaults(uint32_t switchKind, uint32_t paramKind) {
    // One pass over all definitions serves both kinds. Only defined variables are written; a
    // stored value that no definition covers stays as it is, so the definitions must be in the
    // database before this event.
    for (uint32_t i = 0; i < advDbFlagDefCount(); ++i) {
        const AdvDbFlagDef* entry = advDbGetFlagDef(i);
        const uint32_t kind = advDbGetFlagDefKind(entry);
        if (kind != switchKind && kind != paramKind) continue;
        advDataFlagSet(kind, static_cast<uint32_t>(advDbGetFlagDefIndex(entry)),
                       static_cast<int32_t>(advDbGetFlagDefault(entry)));
    }
}

// The extra name equal to a text, or null; a free slot (empty text) matches nothing.
const AdvDbExtraName* FindExtraName(const char* text) {
    // The match is exact, including case, and the first equal name wins. The result points into
    // the database's own table, so it must not be freed or kept beyond the database.
    ADV_DATABASE* db = advDbGet();
    if (!db || !HasText(text)) return nullptr;
    for (const AdvDbExtraName& name : db->extraNames)
        if (std::strcmp(name.text, text) == 0) return &name;
    return nullptr;
}

// words[0] selects the list. Pictures and movies are named by text, music by the number in
// words[1]. The answer is 0 in every case, so the caller cannot tell whether anything was marked.
uint32_t RegisterSeen(const AdvRequestBlock* request) {
    const char* name = Text(request, 0);
    switch (request->words[0]) {
        case kAdvSeenPicture:
            // The name must exist in the picture library before it is marked, and the achievement
            // is tested only after the mark, so that the new picture can count.
            if (name && dbLibPictureGetByName(name)) {
                dbLibPictureMarkSeen(name);
                awardAchievementIf(34);
            }
            break;
        case kAdvSeenMusic:
            dbLibMusicMarkHeard(static_cast<uint32_t>(request->words[1]));
            break;
        case kAdvSeenMovie:
            dbLibMovieMarkSeen(name);
            break;
        default:
            break;
    }
    return 0;
}

// The pop-up list keeps each word once (advDictAddWord); during a resume a word the
// player has already met is not offered again.
uint32_t GlossaryWord(const AdvRequestBlock* request) {
    // Ids start at 1, so zero, which is also what a blank request holds, adds nothing.
    const int32_t id = request->words[0];
    if (id < 1) return 0;
    if (advProcIsResumePending() && dbDictWordSeen(static_cast<uint32_t>(id))) return 0;
    // A text sent with the request wins; only a missing or empty one is replaced by the text of
    // the dictionary record with this id.
    const char* text = Text(request, 0);
    if (!HasText(text)) text = dbGetString8(dbDictionaryFindById(static_cast<uint32_t>(id)));
    advDictAddWord(id, text, request->words[1]);
    return 0;
}

// The glossary words the player has met, from the system extra area.
void LoadSeenWords(bool shownToo) {
    uint16_t ids[kAdvSeenListCount];
    // If the list cannot be copied, both id sets in the pop-up stay as they were. Otherwise the
    // known ids are replaced, and the shown ids only for kAdvEventLoadGlossary.
    if (!advExCopySeenList(ids)) return;
    advDictSetKnownIds(ids);
    if (shownToo) advDictSetShownIds(ids);
}

// The pop-up's shown ids in a snapshot: 512 little-endian u16 at its glossary region.
static_assert(kAdvDictIdCount * 2 <= AdvSnapRowOf(AdvSnapField::Glossary).size);
void ShownWordsFromSnapshot(const AdvRequestBlock* request) {
    const auto* snapshot = static_cast<const AdvStateSnapshot*>(request->pointers[0]);
    if (!snapshot) return;
    const uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::Glossary);
    uint16_t ids[kAdvDictIdCount];
    // The ids are put together byte by byte, low byte first, so the result does not depend on the
    // host's byte order or the region's alignment: bytes 2C 01 give 300.
    for (uint32_t i = 0; i < kAdvDictIdCount; ++i)
        ids[i] = static_cast<uint16_t>(region[2 * i] | region[2 * i + 1] << 8);
    advDictSetShownIds(ids);
}

void ShownWordsIntoSnapshot(const AdvRequestBlock* request) {
    // The block holds const pointers, but this event writes through one: the caller must pass a
    // snapshot that really is writable.
    auto* snapshot = static_cast<AdvStateSnapshot*>(const_cast<void*>(request->pointers[0]));
    if (!snapshot) return;
    // The ids start at zero and the whole region is then written, so unused places are stored as 0
    // and nothing of an earlier snapshot shows through.
    uint16_t ids[kAdvDictIdCount] = {};
    advDictGetShownIds(ids);
    uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::Glossary);
    for (uint32_t i = 0; i < kAdvDictIdCount; ++i) {
        region[2 * i] = static_cast<uint8_t>(ids[i]);
        region[2 * i + 1] = static_cast<uint8_t>(ids[i] >> 8);
    }
}

// Player name n of one extra area into the answer.
uint32_t PlayerName(const AdvRequestBlock* request, AdvRequestBlock* answer) {
    // words[0] picks the area, 0 for system and 1 for game, and words[1] the name. A bad number or
    // area returns 0 and leaves the answer untouched; 1 means that pointers[0] was set.
    const int32_t n = request->words[1];
    if (!answer || n < 0 || n >= static_cast<int32_t>(kAdvMyNameCount)) return 0;
    const uint32_t i = static_cast<uint32_t>(n);
    switch (request->words[0]) {
        case 0:
            answer->pointers[0] = getAdvExSystemMyName(i);
            return 1;
        case 1:
            answer->pointers[0] = getAdvExGameMyName(i);
            return 1;
        default:
            return 0;
    }
}

// The request is never null here, since AdvSystemEvent puts a blank block in its place, but the
// answer may be, so a case must test it before writing. The return value is the event's own
// result, mostly a yes or no.
uint32_t Event(uint32_t code, const AdvRequestBlock* request, AdvRequestBlock* answer) {
    const int32_t word0 = request->words[0];
    const char* text = Text(request, 0);
    const uint32_t n = static_cast<uint32_t>(word0);  // read only when word0 >= 0
    switch (code) {
        case kAdvEventInitSystemVariables:
            WriteDefaults(kAdvFlagSystemSwitch, kAdvFlagSystemParam);
            return 0;
        case kAdvEventInitGameVariables:
            WriteDefaults(kAdvFlagGameSwitch, kAdvFlagGameParam);
            return 0;
        case kAdvEventStartupRunning:
            return advEngineIsStartupRunning() ? 1 : 0;
        case kAdvEventSetNameRecord:
            if (word0 >= 0) advDbSetNameRecord(static_cast<uint16_t>(word0), text);
            return 0;
        case kAdvEventGetPlayerName:
            return PlayerName(request, answer);
        case kAdvEventSetPlayerName:
            // A player name goes to both extra areas, system and game, whereas
            // kAdvEventSetGameName leaves the system one alone.
            if (word0 >= 0 && n < kAdvMyNameCount) {
                setAdvExSystemMyName(n, text);
                setAdvExGameMyName(n, text);
            }
            return 0;
        case kAdvEventSetGameName:
            if (word0 < 0) return 0;
            // The two name tables have separate limits, so each store has its own check: a number
            // may be valid for one table and not for the other.
            if (n < kAdvMyNameCount) setAdvExGameMyName(n, text);
            if (n < kAdvDbDefNameCount) advDbSetDefName(n, text);
            return 0;
        case kAdvEventIsDefaultName:
            return word0 >= 0 && advDbCompareDefName(n, text) ? 1 : 0;
        case kAdvEventSetDefNameFlag:
            advDataFlagSetByName("def_name", word0 != 0 ? 1 : 0);
            return 0;
        case kAdvEventRegisterSeen:
            return RegisterSeen(request);
        case kAdvEventIsExtraName:
            return FindExtraName(text) ? 1 : 0;
        case kAdvEventExtraNameValue: {
            const AdvDbExtraName* name = FindExtraName(text);
            if (!name) return 0;
            if (answer) PutWords(answer, {static_cast<int32_t>(name->value), 100});
            return 1;
        }
        case kAdvEventColor: {
            const AdvDbColor* color = advDbGetColor(advDbFindColor(n));
            if (word0 < 0 || !color) return 0;
            if (answer) PutWords(answer, {color->red, color->green, color->blue});
            return 1;
        }
        case kAdvEventTextColorSlot:
            return word0 == 2 ? 10 : 7;
        case kAdvEventGlossaryWord:
            return GlossaryWord(request);
        case kAdvEventMarkWordSeen:
            if (word0 >= 1) dbDictWordRegister(dbDictionaryFindById(n));
            return 0;
        case kAdvEventIsWordSeen:
            return word0 >= 1 && dbDictWordSeen(n) ? 1 : 0;
        case kAdvEventLoadGlossary:
            LoadSeenWords(true);
            return 0;
        case kAdvEventLoadSeenWords:
        case kAdvEventLoadSeenWords2:
            LoadSeenWords(false);
            return 0;
        case kAdvEventRestoreShownWords:
            ShownWordsFromSnapshot(request);
            return 0;
        case kAdvEventStoreShownWords:
            ShownWordsIntoSnapshot(request);
            return 0;
        case kAdvEventClearMessageScreen:
            advWindowClearScreen();
            return 0;
        default:
            return 0;
    }
}

// ---- Page playback ----

// The talk fade the flush steps: from opaque to clear over a tenth of a second.
constexpr EaseCurve kTalkFadeStart = {kEaseLinear, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f, 1.0f};

// Choice lists count here too, so UiRequestStep also reads the kind in their first parameter.
bool IsUiRequestItem(const Batch_item* item) {
    return item->code == kBatchChoiceList || item->code == kBatchUiRequest;
}

// Opens the glossary pop-up on the words of the current line, reusing an open one.
void OpenGlossaryPopUp(AdvInterfaceWork* interface) {
    Task* popUp = advTaskFindChild(interface, kAdvUiGlossaryPopUp);
    if (!popUp) {
        // A new pop-up is made inactive at once and activated only after the refill, so it does
        // not run before it holds the words of the line.
        popUp = advInterfaceOpenUi(interface, kAdvUiGlossaryPopUp, nullptr);
        if (popUp) DeactivateTask(popUp);
    }
    advUiDictPopUpRefill(popUp);
    if (popUp) ActivateTask(popUp);
}

// Only the first place of the word list is probed, and the values read are dropped; the return
// value alone tells whether the pop-up would have anything to show.
bool HasPopUpWords() {
    int32_t id = 0;
    const char* name = nullptr;
    int32_t number = 0;
    return advDictGetWord(0, &id, &name, &number);
}

// One request: opens what its kind asks for when the mode allows it.
void UiRequestStep(Batch_item* item, AdvInterfaceWork* interface, uint32_t mode) {
    // Several passes visit the same item, and the done mark is what stops a window from opening a
    // second time.
    if (!IsUiRequestItem(item) || item->done) return;
    // The simple window opens in any non-zero mode; name entry and glossary need one of these two
    // bits.
    const uint32_t opensLater = kAdvUiModeFlush | kAdvUiModeComplete;
    bool acted = false;
    switch (item->params[0]) {
        case kAdvUiRequestSimple: {
            if (mode == 0) break;
            AdvRequestBlock request{};
            request.pointers[0] = advDataBatchGetItemText(item, 0);
            advInterfaceOpenUi(interface, kAdvUiSimpleWindow, &request);
            acted = true;
            break;
        }
        case kAdvUiRequestNameEntry:
            // A name entry that is already open is left alone and the item is not marked, so a
            // later pass can still act on the request.
            if (!(mode & opensLater) || advTaskFindChild(interface, kAdvUiNameEntry)) break;
            advInterfaceOpenNameEntry(interface);
            acted = true;
            break;
        case kAdvUiRequestGlossary:
            if (!(mode & opensLater) || !HasPopUpWords()) break;
            OpenGlossaryPopUp(interface);
            acted = true;
            break;
        default:
            break;
    }
    // The item is marked only when its request was acted on; one refused for its mode or for want
    // of words stays pending for the next pass.
    if (acted) item->done = 1;
}

}  // namespace

bool AdvDbGetByIndex(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    // The sign is tested before the cast, as -1 would otherwise become index 4294967295.
    if (!request || !answer || request->words[0] < 0) return false;
    const uint32_t i = static_cast<uint32_t>(request->words[0]);
    const void* entry = nullptr;
    switch (kind) {
        case kAdvDbKindFlagDefinition:
            entry = advDbGetFlagDef(i);
            break;
        case kAdvDbKindPicture:
            entry = advDbGetBg(i);
            break;
        case kAdvDbKindValue:
            entry = advDbGetValueEntry(i);
            break;
        case kAdvDbKindChara:
            entry = advDbGetChara(i);
            break;
        case kAdvDbKindBlink:
            entry = dbAdvCharaBlinkGet(i);
            break;
        case kAdvDbKindMouth:
            entry = dbAdvCharaMouthGet(i);
            break;
        case kAdvDbKindLipsync:
            entry = dbAdvLipsyncGet(i);
            break;
        case kAdvDbKindEffect:
            entry = dbEntryEffectGet(i);
            break;
        case kAdvDbKindOptionVoice:
            entry = dbOptionVoiceGet(i);
            break;
        default:
            return false;
    }
    if (!entry) return false;
    // Only the record pointer is set; unlike AdvDbFindByName, this leaves the answer's words
    // alone. Poses and faces have no lookup by index and end in the default case.
    answer->pointers[0] = entry;
    return true;
}

bool AdvDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (!request || !answer) return false;
    const char* name = Text(request, 0);
    int32_t index = -1;
    switch (kind) {
        case kAdvDbKindFlagDefinition: {
            const uint32_t i = advDbFindFlagDefIndex(name);
            return Found(answer, static_cast<int32_t>(i), advDbGetFlagDef(i));
        }
        case kAdvDbKindPicture: {
            if (request->words[0] < 0) return false;
            // A picture needs two keys, the name and the number in words[0]; a negative number is
            // refused before the cast.
            const uint32_t i = searchAdvDbBgIndex(name, static_cast<uint32_t>(request->words[0]));
            return Found(answer, static_cast<int32_t>(i), advDbGetBg(i));
        }
        case kAdvDbKindValue: {
            const uint32_t i = advDbFindValue(name);
            return Found(answer, static_cast<int32_t>(i), advDbGetValueEntry(i));
        }
        case kAdvDbKindChara: {
            if (HasText(name)) return Found(answer, index, advDbFindChara(name, &index));
            // Without a character name, the character is reached through a pose: pointers[1] is
            // the pose's name, pointers[2] its alias, and the pose's text is then the character
            // name to search for.
            const AdvDbPose* pose = FindPose(Text(request, 1), Text(request, 2), nullptr);
            if (!pose) return false;
            const AdvDbChara* chara = advDbFindChara(pose->text, &index);
            return Found(answer, index, chara);
        }
        case kAdvDbKindPose: {
            const AdvDbPose* pose = FindPose(name, Text(request, 1), &index);
            return Found(answer, index, pose);
        }
        case kAdvDbKindFace: {
            const AdvDbFace* face = advDbFindFaceInGroup(name, Text(request, 1), &index);
            return Found(answer, index, face);
        }
        case kAdvDbKindBlink:
            return FoundInTable(answer, dbAdvCharaBlinkFind(name), dbAdvCharaBlinkGet);
        case kAdvDbKindMouth:
            return FoundInTable(answer, dbAdvCharaMouthFind(name), dbAdvCharaMouthGet);
        case kAdvDbKindLipsync:
            return FoundInTable(answer, dbAdvLipsyncFind(name), dbAdvLipsyncGet);
        case kAdvDbKindEffect:
            // Effects and option voices are found by the number in words[0], not by text, though
            // they share this entry point.
            return FoundInTable(answer, EffectIndexById(static_cast<uint32_t>(request->words[0])),
                                dbEntryEffectGet);
        case kAdvDbKindOptionVoice:
            return FoundInTable(answer, dbOptionVoiceFind(static_cast<uint32_t>(request->words[0])),
                                dbOptionVoiceGet);
        default:
            return false;
    }
}

bool AdvDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                AdvRequestBlock* answer) {
    // The entry's type is not checked: it is cast by kind alone, so the kind must be the one the
    // record was looked up with. The request may be null for fields that take no parameter.
    if (!entry || !answer) return false;
    switch (kind) {
        case kAdvDbKindFlagDefinition:
            return FlagDefField(static_cast<const AdvDbFlagDef*>(entry), field, answer);
        case kAdvDbKindPicture:
            return PictureField(static_cast<const AdvDbPicture*>(entry), field, answer);
        case kAdvDbKindValue:
            if (field != 1) return false;
            // The test is on the top bit: 0x80000001 is negative as a signed number and answers 2
            // and 100. For other values the call still returns true but writes nothing, so what
            // the caller put into the answer beforehand stands.
            if (static_cast<int32_t>(static_cast<const AdvDbValue*>(entry)->value) < 0)
                PutWords(answer, {2, 100});
            return true;
        case kAdvDbKindChara:
            if (field != 1) return false;
            answer->words[0] = advDbGetCharaWord(static_cast<const AdvDbChara*>(entry));
            return true;
        case kAdvDbKindPose:
            return PoseField(static_cast<const AdvDbPose*>(entry), field, answer);
        case kAdvDbKindFace:
            return FaceField(static_cast<const AdvDbFace*>(entry), field, answer);
        case kAdvDbKindBlink:
            return BlinkField(entry, field, request, answer);
        case kAdvDbKindMouth:
            return MouthField(entry, field, request, answer);
        case kAdvDbKindLipsync:
            if (field != 1 || !request) return false;
            // words[0] of the request is read as the key before the same word of the answer is
            // written, so the order holds even if both are one block.
            answer->words[0] = dbAdvLipsyncHas(request->words[0], Text(request, 0)) ? 1 : 0;
            return true;
        case kAdvDbKindEffect:
            if (field == 1)
                answer->words[0] = static_cast<int32_t>(dbGetField4(entry));
            else if (field == 2)
                answer->words[0] = static_cast<int32_t>(dbGetField4(entry) & 1);
            else
                return false;
            return true;
        default:
            return false;
    }
}

uint32_t AdvSystemEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (code >= kAdvEventCount) return 0;
    // With no request, events see zeros and null texts: kAdvEventGetPlayerName, for instance, then
    // answers system name 0.
    AdvRequestBlock cleared{};
    return Event(code, request ? request : &cleared, answer);
}

void advGameUiRequestPass(Batch* batch, uint32_t mode) {
    if (!batch) return;
    // The choice list is rebuilt from the page's items on every pass; without the clear, a second
    // pass would add to the choices of the first.
    advDataSelectClear(advDataSelectGetList());
    AdvInterfaceWork* interface = advInterfaceGetWork();
    const bool choices = (batch->uiRequestFlags & kBatchUiChoiceList) != 0;
    bool pending = false;  // the page's choice has not been put to the player yet
    // The walk ends at the tail item embedded in the batch, which is a sentinel and is never
    // stepped. Requests are handled in page order, each before its choice is collected.
    for (Batch_item* item = advDataBatchGetFirstItem(batch); item && item != &batch->tailItem;
         item = item->next) {
        UiRequestStep(item, interface, mode);
        if (choices && item->code == kBatchChoiceList) {
            advDataSelectProc(item);
            // One unfinished choice item is enough. When the menu opens, all choice items are
            // marked done together, so a later pass collects them again but leaves pending false.
            pending = pending || !item->done;
        }
    }
    // The menu opens once a page: deciding advances the page, whose pass must not put
    // the same choice up again.
    if (pending && (mode & kAdvUiModeComplete) &&
        !advTaskFindChild(interface, kAdvUiChoiceMenu) && advUiSelectOpen())
        for (Batch_item* item = advDataBatchGetFirstItem(batch);
             item && item != &batch->tailItem; item = item->next)
            if (item->code == kBatchChoiceList) item->done = 1;
}

void advGamePageHook(Batch* batch, uint32_t stage) {
    // Other stages of the page hook pass without effect; the voice scan, the fade restart and the
    // first request pass belong to the flush alone.
    if (stage != kAdvPageStageFlush || !batch) return;
    advDataBatchPreScanVoices(batch);
    if (AdvTalkManageWork* talk = advTalkManageGetWork()) talk->fade = kTalkFadeStart;
    // A page with a message gets only the flush mode here; its choice menu waits for the pass in
    // kAdvUiModeComplete that kAdvProcEventPageAdvance triggers. A page without one uses
    // kAdvUiModeAll straight away.
    advGameUiRequestPass(batch,
                         (batch->pageFlags & kBatchPageMessage) ? kAdvUiModeFlush : kAdvUiModeAll);
}

void advGameOpenPageRequests() {
    advGameUiRequestPass(advDataBatchGetCurrent(), kAdvUiModeComplete);
}

bool advGameUiRequest(Batch_item* item) {
    // The result is true whether or not a window opened, so the caller learns nothing from it; the
    // item's done mark carries the outcome.
    if (item) UiRequestStep(item, advInterfaceGetWork(), kAdvUiModeItem);
    return true;
}

void advGameInstallPageHook() {
    // The hook lives in the engine's global data, so this must run after advEngineInit has made
    // it; without the data neither the hook nor the item callback is installed.
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    data->pageHook = advGamePageHook;
    advDataBatchSetProc(kBatchUiRequest, advGameUiRequest);
}

namespace {

// Words of the yes/no block: the answer the cursor starts on, the answer of cancel.
constexpr int kConfInitialAnswerWord = 15;
constexpr int kConfCancelAnswerWord = 16;

// The process's dialogs are its own children.
Task* ProcChild(Task* process, uint32_t id) {
    // Only direct children are searched and the first with the id wins. A null process gives null,
    // as does a dialog that has already ended.
    for (Task* child = process ? process->firstChild : nullptr; child; child = child->next)
        if (GetTaskKind(child) == id) return child;
    return nullptr;
}

}  // namespace

// CreateStoryProcess installs this as the process's event callback. Codes not handled here go on
// to AdvProcEvent, so a new case takes that event away from the engine's own handler.
uint32_t advGameProcEvent(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out) {
    switch (code) {
        case kAdvProcEventReplay:
        case kAdvProcEventReplayHidden:
            return advDataFlagGetByName("scene_play") != 0 ||
                           advDataFlagGetByName("play_extras") != 0
                       ? 1
                       : 0;
        case kAdvProcEventPageAdvance:
            advGameOpenPageRequests();
            return 0;
        case kAdvProcEventMessageOpen:
            if (task && in) {
                const int32_t options[3] = {0, 0, in->words[0]};
                AdvCstmUiSimple(task, kAdvProcMessageDialog,
                                static_cast<const char*>(in->pointers[0]), options);
            }
            return 0;
        case kAdvProcEventMessagePoll:
            // The dialog is looked up by its id on each poll instead of being remembered, so no
            // pointer to an ended task is kept between frames.
            return advCstmUiSimpleWait(ProcChild(task, kAdvProcMessageDialog),
                                       MkPadDecideMask | MkPadCancelMask, 1)
                       ? 1
                       : 0;
        case kAdvProcEventConfirmOpen:
            if (task && in) {
                ConfParam param;
                confInitParam(&param);
                // Both words must be set after confInitParam, which would otherwise overwrite
                // them. They hold -1 as an unsigned word, 0xFFFFFFFF.
                param.word[kConfInitialAnswerWord] = static_cast<uint32_t>(-1);
                param.word[kConfCancelAnswerWord] = static_cast<uint32_t>(-1);
                AdvUiConf(task, kAdvProcConfirmDialog, static_cast<const char*>(in->pointers[0]),
                          &param);
            }
            return 0;
        case kAdvProcEventConfirmPoll: {
            const int32_t answer = advUiConfGetAnswer(
                ProcChild(task, kAdvProcConfirmDialog));
            // The result goes into the answer block, not the return value, which is 0 either way.
            // Only 1 and -1 pass through; any other answer, such as 2, is reported as 0.
            if (out) out->words[0] = answer == 1 || answer == -1 ? answer : 0;
            return 0;
        }
        // The scene's end: the read marks and seen lists go to the system data, as the
        // process's child 18, whose end the finish phase waits for.
        case kAdvProcEventSaveStart:
            // Returning 0 tells the process that no save was started, while 1 means there is one
            // to poll with kAdvProcEventSaveBusy.
            if (!task) return 0;
            SlSystemDataSave(task, kAdvProcSystemSave);
            return 1;
        case kAdvProcEventSaveBusy:
            return SlSystemDataIsBusy(ProcChild(task, kAdvProcSystemSave)) ? 1 : 0;
        default:
            return AdvProcEvent(task, code, in, out);
    }
}
