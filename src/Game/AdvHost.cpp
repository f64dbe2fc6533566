/*
 * Carries the engine's requests to the game through the callback table in the engine's global
 * data. The table is looked up anew on every request, and a missing table or empty slot becomes 0,
 * false or null, so a caller needs no test of its own. System events go through advHostSendEvent,
 * game-state queries through GameQuery and picture fields through advHostDbQuery; the small
 * wrappers pack arguments into a request block and unpack the answer. The blocks built here live
 * on the stack, so a callback must not keep a pointer to one.
 */
#include "Game/AdvHost.h"

#include <cstring>

#include "Game/AdvDataMain.h"

AdvHostCallbacks* advHostGetCallbacks() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->host : nullptr;
}

const char* advHostGetSystemText(int32_t id) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->systemText) return nullptr;
    // Zeroed in full, so a callback that reads past words[0] finds 0 and null there.
    AdvRequestBlock request{};
    request.words[0] = id;
    return host->systemText(&request);
}

bool advHostDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    return host && host->findByName && host->findByName(kind, request, answer);
}

bool advHostDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                    AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    return host && host->query && host->query(kind, entry, field, request, answer);
}

uint32_t advHostSendEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->systemEvent) return 0;
    AdvRequestBlock cleared{};
    return host->systemEvent(code, request ? request : &cleared, answer);
}

void advHostGetPlayerName(int32_t n, char* out, size_t size) {
    if (!out || size == 0) return;
    // Emptied first, so each early return below still leaves the caller a terminated text.
    out[0] = '\0';
    AdvRequestBlock request{};
    request.words[0] = 1;  // the game extra area
    request.words[1] = n;
    AdvRequestBlock answer{};
    if (advHostSendEvent(kAdvEventGetPlayerName, &request, &answer) == 0) return;
    const char* name = static_cast<const char*>(answer.pointers[0]);
    if (!name) return;
    // One byte is kept for the terminator: with size 8 and a name of 10 bytes, 7 bytes are copied
    // and out[7] becomes the zero.
    const size_t length = strnlen(name, size - 1);
    std::memcpy(out, name, length);
    out[length] = '\0';
}

namespace {

// A picture entry's field through slot 5; false when the host does not answer.
bool PictureField(const void* entry, uint32_t field, AdvRequestBlock* answer) {
    *answer = AdvRequestBlock{};
    // The block was cleared just above, so words the host leaves unwritten read as 0 and not as
    // stack contents.
    return advHostDbQuery(kAdvDbKindPicture, entry, field, nullptr, answer);
}

// Slot 6 with a request of a number, a second number and a text.
uint32_t SendEvent(uint32_t code, int32_t word0, int32_t word1, const char* text,
                   AdvRequestBlock* answer = nullptr) {
    AdvRequestBlock request{};
    request.words[0] = word0;
    request.words[1] = word1;
    request.pointers[0] = text;
    return advHostSendEvent(code, &request, answer);
}

// Slot 7 with words[0] = word0.
uint32_t GameQuery(uint32_t code, int32_t word0, void* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->gameQuery) return 0;
    AdvRequestBlock request{};
    request.words[0] = word0;
    return host->gameQuery(code, &request, answer);
}

}  // namespace

bool advHostGetPictureFile(const void* entry, uint32_t* archive, char* path, size_t size) {
    AdvRequestBlock answer;
    if (!PictureField(entry, kAdvPictureFieldFile, &answer)) return false;
    if (archive) *archive = static_cast<uint32_t>(answer.words[0]);
    if (path && size > 0) {
        const char* text = static_cast<const char*>(answer.pointers[0]);
        // A null path in the answer counts as length 0: the caller then gets an empty text, and
        // the result is still true.
        const size_t length = text ? strnlen(text, size - 1) : 0;
        if (length > 0) std::memcpy(path, text, length);
        path[length] = '\0';
    }
    return true;
}

int32_t advHostGetPictureKind(const void* entry) {
    AdvRequestBlock answer;
    // 0 is also the number of the still kind, so a picture without an answer is handled as a still
    // one.
    return PictureField(entry, kAdvPictureFieldKind, &answer) ? answer.words[0] : 0;
}

// Both outs are written without a null test, unlike those of advHostGetPictureFile, so the caller
// must pass two valid pointers.
bool advHostGetPictureOffset(const void* entry, int32_t* x, int32_t* y) {
    AdvRequestBlock answer;
    if (!PictureField(entry, kAdvPictureFieldOffset, &answer)) return false;
    *x = answer.words[0];
    *y = answer.words[1];
    return true;
}

bool advHostGetPictureRect(const void* entry, int32_t* x, int32_t* y, int32_t* width,
                           int32_t* height) {
    AdvRequestBlock answer;
    if (!PictureField(entry, kAdvPictureFieldRect, &answer)) return false;
    *x = answer.words[0];
    *y = answer.words[1];
    *width = answer.words[2];
    *height = answer.words[3];
    return true;
}

void advHostInitSystemVariables() {
    advHostSendEvent(kAdvEventInitSystemVariables, nullptr, nullptr);
}

void advHostInitGameVariables() {
    advHostSendEvent(kAdvEventInitGameVariables, nullptr, nullptr);
}

void advHostSetPlayerName(int32_t n, const char* text) {
    SendEvent(kAdvEventSetPlayerName, n, 0, text);
}

bool advHostIsDefaultName(int32_t n, const char* text) {
    return SendEvent(kAdvEventIsDefaultName, n, 0, text) != 0;
}

void advHostSetDefNameFlag(bool on) {
    SendEvent(kAdvEventSetDefNameFlag, on ? 1 : 0, 0, nullptr);
}

void advHostRegisterPictureSeen(const char* name) {
    SendEvent(kAdvEventRegisterSeen, kAdvSeenPicture, 0, name);
}

void advHostRegisterMusicSeen(int32_t id) {
    // The sub-code takes the first word, so the id travels in the second; pictures and movies send
    // 0 there and a name instead.
    SendEvent(kAdvEventRegisterSeen, kAdvSeenMusic, id, nullptr);
}

void advHostRegisterMovieSeen(const char* name) {
    SendEvent(kAdvEventRegisterSeen, kAdvSeenMovie, 0, name);
}

bool advHostIsExtraName(const char* name) {
    return SendEvent(kAdvEventIsExtraName, 0, 0, name) != 0;
}

uint32_t advHostGetTextColorId(int32_t kind) {
    return SendEvent(kAdvEventTextColorSlot, kind, 0, nullptr);
}

void advHostMarkWordSeen(int32_t wordId) {
    SendEvent(kAdvEventMarkWordSeen, wordId, 0, nullptr);
}

void advHostLoadGlossary() {
    advHostSendEvent(kAdvEventLoadGlossary, nullptr, nullptr);
}

void advHostLoadSeenWords() {
    advHostSendEvent(kAdvEventLoadSeenWords, nullptr, nullptr);
}

void advHostResetKeyAssign() {
    GameQuery(kAdvQueryResetKeyAssign, 0, nullptr);
}

void advHostResetConfig() {
    GameQuery(kAdvQueryResetConfig, 0, nullptr);
}

void advHostApplyConfig() {
    GameQuery(kAdvQueryApplyConfig, 0, nullptr);
}

bool advHostIsVoiceEnabled(int32_t voiceId) {
    return GameQuery(kAdvQueryVoiceEnabled, voiceId, nullptr) != 0;
}

int32_t advHostGetVoiceVolume(int32_t voiceId) {
    int32_t volume = 0;
    // The volume counts only with a non-zero result; a value written by a callback that answers 0
    // is dropped.
    return GameQuery(kAdvQueryVoiceVolume, voiceId, &volume) != 0 ? volume : 0;
}

bool advHostGetCharaDisplay() {
    return GameQuery(kAdvQueryCharaDisplay, 0, nullptr) != 0;
}
