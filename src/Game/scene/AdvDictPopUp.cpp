/*
 * Keeps the glossary words met in the adventure text and marks them in colour. The data lives in
 * the work of one pop-up task: a list of pending words, and two tables of 16-bit ids, known and
 * shown. Words are added to the list, used by advDictMarkWords to put colour tags into a text, and
 * entered in the shown table by advDictShowPending, which leaves them listed until they are
 * cleared. Without the task, adding and setting do nothing and lookups answer false, but marking
 * still copies the text.
 */
#include "Game/scene/AdvDictPopUp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Game/AdvHost.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr char kTaskName[] = "AdvDictionaryPopUp";
constexpr char kItemName[] = "ADV_DICTIONARY_POP_UP_ITEM";

// The id is kept in 32 bits here, while the known and shown tables hold its low 16 bits.
struct AdvDictPopUpItem {
    AdvListNode link;  // first: a node is its item
    uint32_t id;
    char name[kAdvDictNameSize];
    int32_t number;
};

// A 0 in shown is a free entry, which advDictShowPending fills.
struct AdvDictPopUpState {
    Task* task;
    AdvList words;
    uint16_t known[kAdvDictIdCount];
    uint16_t shown[kAdvDictIdCount];
};
ADV_WORK_OPENS_WITH_TASK(AdvDictPopUpState);

// Handed by address to advManagerTaskProc and not assigned directly here; while it is null,
// State() gives null and callers must test for that.
Task* gPopUp = nullptr;

AdvDictPopUpState* State() {
    return gPopUp ? reinterpret_cast<AdvDictPopUpState*>(GetTaskUserData(gPopUp)) : nullptr;
}

AdvDictPopUpItem* ItemOf(AdvListNode* node) {
    return reinterpret_cast<AdvDictPopUpItem*>(node);
}

void FreeWords(AdvDictPopUpState* state) {
    for (AdvListNode* node = state->words.head; node;) {
        // Read before the node is freed, since its link goes with it. The head is not reset here,
        // so an empty, reusable list depends on LinkedListRemove unlinking each node.
        AdvListNode* next = node->next;
        LinkedListRemove(node);
        MemoryAreas::FreeInterface(ItemOf(node));
        node = next;
    }
}

uint32_t PopUpProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvDictPopUpState>(message, task, kTaskName, &gPopUp, nullptr,
                                                 FreeWords);
}

// A null name matches on the id alone, and a number below 1 matches any number. With id 7 listed
// under a name with number 3, the same name with number 0 is a duplicate, but with number 4 it is
// a new word.
bool IsListed(const AdvDictPopUpState* state, uint32_t id, const char* name, int32_t number) {
    for (AdvListNode* node = state->words.head; node; node = node->next) {
        const AdvDictPopUpItem* item = ItemOf(node);
        if (item->id != id) continue;
        if (!name) return true;
        if (std::strncmp(item->name, name, sizeof item->name - 1) == 0 &&
            (number < 1 || item->number == number))
            return true;
    }
    return false;
}

// The marked text as it grows: every piece counts towards the running total, and a
// piece that would bring it to the limit is dropped (so are all after it).
struct MarkBuffer {
    char text[kAdvDictMarkBufferSize];
    size_t used = 0;
    size_t total = 0;

    void Append(const char* piece, size_t length) {
        // Strictly below the limit, which leaves a byte for the terminator as long as the limit
        // does not exceed the buffer size. If the limit were 100 and the total 90, a piece of 10
        // would be dropped and the total become 100, so even a later piece of 1 byte fails.
        const bool fits = total + length < kAdvDictMarkLimit;
        total += length;
        if (!fits) return;
        std::memcpy(text + used, piece, length);
        used += length;
    }
};

}  // namespace

Task* advDictionaryPopUpCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kTaskName, id, 0, PopUpProc, 0);
}

void advDictAddWord(int32_t id, const char* name, int32_t number) {
    AdvDictPopUpState* state = State();
    // An id of 0 is refused, as 0 marks a free entry in the shown table.
    if (!state || id == 0) return;
    if (IsListed(state, static_cast<uint32_t>(id), name, number)) return;
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvDictPopUpItem), kItemName);
    if (!block) return;
    // The braces zero the item, so a word given no name holds an empty string.
    auto* item = new (block) AdvDictPopUpItem{};
    item->id = static_cast<uint32_t>(id);
    if (name && name[0] != '\0') {
        const size_t keep = advTextFitBytes(name, sizeof item->name - 1);
        std::memcpy(item->name, name, keep);
        item->name[keep] = '\0';
    }
    // Without a given number the word gets the byte length of its name as stored, after any cut: a
    // 6-byte name gives 6, no name gives 0.
    item->number = number < 1 ? static_cast<int32_t>(std::strlen(item->name)) : number;
    LinkedListAppend(&state->words, &item->link);
}

// Counts from 0 in the order the words were added, walking from the head on each call. Null out
// pointers are skipped. The name points into the item itself, so it must not be used after
// advDictClearWords.
bool advDictGetWord(uint32_t i, int32_t* id, const char** name, int32_t* number) {
    const AdvDictPopUpState* state = State();
    if (!state) return false;
    AdvListNode* node = state->words.head;
    for (uint32_t at = 0; node && at < i; ++at)
        node = node->next;
    if (!node) return false;
    const AdvDictPopUpItem* item = ItemOf(node);
    if (id) *id = static_cast<int32_t>(item->id);
    if (name) *name = item->name;
    if (number) *number = item->number;
    return true;
}

void advDictClearWords() {
    if (AdvDictPopUpState* state = State()) FreeWords(state);
}

// Searches the two id tables, not the word list: a word just added is not found through its list
// entry, only once its id is in known or shown.
bool advDictIsWordListed(int32_t id) {
    const AdvDictPopUpState* state = State();
    if (!state) return false;
    const auto wanted = static_cast<uint16_t>(id);
    for (uint32_t i = 0; i < kAdvDictIdCount; ++i)
        if (state->known[i] == wanted || state->shown[i] == wanted) return true;
    return false;
}

// Replaces the whole table, so the caller must supply kAdvDictIdCount entries.
void advDictSetKnownIds(const uint16_t* ids) {
    if (AdvDictPopUpState* state = State(); state && ids)
        std::memcpy(state->known, ids, sizeof state->known);
}

void advDictSetShownIds(const uint16_t* ids) {
    if (AdvDictPopUpState* state = State(); state && ids)
        std::memcpy(state->shown, ids, sizeof state->shown);
}

// The buffer must hold kAdvDictIdCount entries; it is left untouched when there is no pop-up.
void advDictGetShownIds(uint16_t* ids) {
    if (const AdvDictPopUpState* state = State(); state && ids)
        std::memcpy(ids, state->shown, sizeof state->shown);
}

void advDictShowPending() {
    AdvDictPopUpState* state = State();
    if (!state) return;
    for (AdvListNode* node = state->words.head; node; node = node->next) {
        const uint32_t id = ItemOf(node)->id;
        const auto stored = static_cast<uint16_t>(id);
        uint16_t* free = nullptr;
        bool present = false;
        // The search goes on past the first free entry, because the id may stand further on. With
        // shown starting 5, 0, 9, id 9 is found at the third entry and nothing is written, while
        // id 7, if nowhere in the table, goes into the second. In a full table a new id is not
        // stored, but the host is still told.
        for (uint16_t& entry : state->shown) {
            if (entry == stored) {
                present = true;
                break;
            }
            if (!free && entry == 0) free = &entry;
        }
        if (!present && free) *free = stored;
        advHostMarkWordSeen(static_cast<int32_t>(id));
    }
}

// Each search starts after the previous word, so words must be listed in the order they occur in
// the text. With normal 1 and glossary 2, "moon and sun" with words moon, sun becomes
// "#Color[2]moon#Color[1] and #Color[2]sun#Color[1]". Listed as sun, moon, only sun is marked:
// moon is not found after it, and the loop ends.
void advDictMarkWords(const char* text, int32_t normal, int32_t glossary, char* out, size_t size) {
    if (!out || size == 0) return;
    // Written before the text is read, so out must not be the same buffer as text.
    out[0] = '\0';
    if (!text) return;
    char tagNormal[32], tagWord[32];
    // The longest int takes 11 characters, making a tag of 19, so 32 bytes suffice and the
    // returned lengths are the real ones.
    const int normalLength = std::snprintf(tagNormal, sizeof tagNormal, "#Color[%d]", normal);
    const int wordLength = std::snprintf(tagWord, sizeof tagWord, "#Color[%d]", glossary);
    auto buffer = std::make_unique<MarkBuffer>();
    const char* at = text;
    if (const AdvDictPopUpState* state = State()) {
        for (AdvListNode* node = state->words.head; node; node = node->next) {
            const char* word = ItemOf(node)->name;
            // An empty name would match at once and put a pair of tags around nothing.
            if (word[0] == '\0') continue;
            const char* found = std::strstr(at, word);
            if (!found) break;
            const size_t rest = std::strlen(found);
            const size_t length = std::min(std::strlen(word), rest);
            buffer->Append(at, static_cast<size_t>(found - at));
            buffer->Append(tagWord, static_cast<size_t>(wordLength));
            buffer->Append(found, length);
            buffer->Append(tagNormal, static_cast<size_t>(normalLength));
            at = found + length;
        }
    }
    // Adds what follows the last marked word, or the whole text when nothing was marked.
    buffer->Append(at, std::strlen(at));
    buffer->text[buffer->used] = '\0';
    const size_t keep = advTextFitBytes(buffer->text, size - 1);
    std::memcpy(out, buffer->text, keep);
    out[keep] = '\0';
}
