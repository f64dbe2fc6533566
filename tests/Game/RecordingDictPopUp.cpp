// A recording double of the glossary pop-up list for the suites that check when the
// novel engine reaches it: it defines every function of the real module, notes each
// call in the stub log under its name, answers the queries with the stub answers of
// those names (neutral: no word, not listed), and passes texts through unmarked.
#include <cstring>

#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvWindow.h"
#include "support/AdvPresentationStub.h"

Task* advDictionaryPopUpCreate(Task* parent, uint32_t id) {
    AdvStubCall("advDictionaryPopUpCreate");
    return AdvStubCreateManager(parent, id, "AdvDictionaryPopUp", sizeof(Task*));
}

void advDictAddWord(int32_t, const char*, int32_t) {
    AdvStubCall("advDictAddWord");
}

bool advDictGetWord(uint32_t, int32_t*, const char**, int32_t*) {
    return AdvStubAnswer("advDictGetWord", 0) != 0;
}

void advDictClearWords() {
    AdvStubCall("advDictClearWords");
}

bool advDictIsWordListed(int32_t) {
    return AdvStubAnswer("advDictIsWordListed", 0) != 0;
}

void advDictSetKnownIds(const uint16_t*) {
    AdvStubCall("advDictSetKnownIds");
}

void advDictSetShownIds(const uint16_t*) {
    AdvStubCall("advDictSetShownIds");
}

void advDictGetShownIds(uint16_t*) {
    AdvStubCall("advDictGetShownIds");
}

void advDictShowPending() {
    AdvStubCall("advDictShowPending");
}

void advDictMarkWords(const char* text, int32_t, int32_t, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* from = text ? text : "";
    const size_t keep = advTextFitBytes(from, size - 1);
    std::memcpy(out, from, keep);
    out[keep] = '\0';
}
