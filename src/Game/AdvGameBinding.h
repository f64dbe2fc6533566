// The game binding of the novel engine: the game's database routing (entries by index
// and by name, and their fields, over the novel database and the game's tables), its
// system events (variables, player names, seen registers, names, colours and the
// glossary), and its hook into page playback, which opens the page's name entry,
// message windows, glossary pop-up and choice menu when the page is shown.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvHost.h"

// Slot 3: entry words[0] of a kind; the entry at answer pointers[0].
bool AdvDbGetByIndex(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
// Slot 4: an entry of a kind by the names at request pointers[0..2] (and a number in
// words[0]); its index in answer words[0], the entry at answer pointers[0].
bool AdvDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer);
// Slot 5: a field of an entry; the values in the answer's words (floats of pose scale in
// words 16 and 17) or a text or record at pointers[0].
bool AdvDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                AdvRequestBlock* answer);
// Slot 6: system events 0 to 25.
uint32_t AdvSystemEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer);

// Modes of the UI request pass: what may open now.
enum : uint32_t {
    kAdvUiModeItem = 1,      // the item itself runs: simple message windows
    kAdvUiModeFlush = 2,     // the page is shown: name entry and glossary pop-up too
    kAdvUiModeComplete = 4,  // the page is complete: those and the choice menu
    kAdvUiModeAll = kAdvUiModeItem | kAdvUiModeFlush | kAdvUiModeComplete,
};

// Kinds of UI request (parameter 0 of items of codes 13 and 14).
enum : int32_t {
    kAdvUiRequestSimple = 3,  // a message window with text 0
    kAdvUiRequestNameEntry = 6,
    kAdvUiRequestGlossary = 7,
};

// Stages of the page hook.
enum : uint32_t {
    kAdvPageStageFlush = 1,
    kAdvPageStageEnd = 2,
};

// The page hook: at a flush, the voice pre-scan, the talk fade's reset and the UI
// request pass (mode 2 for a page with text, else every mode); the end stage does
// nothing.
void advGamePageHook(Batch* batch, uint32_t stage);
// Opens what the batch's requests ask for in this mode; an item acted on is marked
// done, so each request opens once however often the pass runs.
void advGameUiRequestPass(Batch* batch, uint32_t mode);
// The pass over the current batch in mode 4: the requests left and the choice menu at
// the end of a page (the novel process's event 13).
void advGameOpenPageRequests();
// The executor of batch code 14: the request step in mode 1; true.
bool advGameUiRequest(Batch_item* item);
// Installs the page hook into the global data and the executor into slot 14.
void advGameInstallPageHook();

// The game's event callback of a story part's novel process: codes 3 and 4 answer
// whether a replay runs (the variable "scene_play" or "play_extras" is set), code 13
// opens the current page's pending UI requests; every other code is the default
// callback's.
uint32_t advGameProcEvent(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out);
