/*
 * Keeps no word list and no id tables: additions, clears and id loads are logged and dropped, and
 * lookups answer false by default. Only the pop-up's task is created.
 */
#include "Game/stubs/AdvDictStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advDictAddWord(int32_t, const char*, int32_t) {
    AdvStubCall("advDictAddWord");
}

void advDictClearWords() {
    AdvStubCall("advDictClearWords");
}

// The buffer is not filled, so the caller reads back what it held before.
void advDictGetShownIds(uint16_t*) {
    AdvStubCall("advDictGetShownIds");
}

// The three outputs stay unwritten, even when the answer is set to true.
bool advDictGetWord(uint32_t, int32_t*, const char**, int32_t*) {
    return AdvStubAnswer("advDictGetWord", 0) != 0;
}

Task* advDictionaryPopUpCreate(Task* parent, uint32_t id) {
    AdvStubCall("advDictionaryPopUpCreate");
    return AdvStubCreateManager(parent, id, "AdvDictionaryPopUp", sizeof(Task*));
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

void advDictShowPending() {
    AdvStubCall("advDictShowPending");
}

void advUiDictPopUpRefill() {
    AdvStubCall("advUiDictPopUpRefill");
}
