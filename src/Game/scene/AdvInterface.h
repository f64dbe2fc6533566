// The scene's interface container: the one "AdvInterface" task under the novel process
// through which the engine opens, closes and queries the game's in-scene screens (the
// in-game menu, the backlog, message dialogs, the choice menu, name entry and the
// glossary pop-up) by a numbered kind, without knowing them. It holds the three
// callbacks the game installs (its UI factory) and the layout block handed to the
// backlog; the factory creates each screen as a child of the container with the
// screen's kind as its task kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvRequestBlock;

// UI kinds: the task kind of each child of the container.
enum : uint32_t {
    kAdvUiMenu = 1,
    kAdvUiBacklog = 2,
    kAdvUiSimpleWindow = 3,
    kAdvUiChoiceMenu = 5,
    kAdvUiNameEntry = 6,
    kAdvUiGlossaryPopUp = 7,
};

// Queries of the query callback.
enum : uint32_t {
    kAdvUiQueryBusy = 1,        // 1 when busy
    kAdvUiQueryVisibility = 2,  // in: {non-zero = active}
    kAdvUiQueryDialog = 3,      // in: {a dialog of the process is open}; answered 0
    kAdvUiQueryMenuGet = 4,
    kAdvUiQueryMenuResult = 5,
    kAdvUiQueryBacklog = 6,  // out: {result, current entry, selected entry}
};

// The block handed to the backlog screen: message font (words 0 to 8), name font
// (words 9 to 17) and the voice-replay byte at byte 72.
constexpr uint32_t kAdvUiLayoutWords = 18;
struct AdvBacklogLayout {
    int32_t word[kAdvUiLayoutWords];
    uint8_t replayVoice;  // non-zero: the decide button replays the current line's voices
};
static_assert(offsetof(AdvBacklogLayout, replayVoice) == 72, "the replay byte is byte 72");

// The words of the layout block.
enum : uint32_t {
    kAdvLayoutMessageFont = 0,
    kAdvLayoutMessageHeight = 1,
    kAdvLayoutMessageSpacing = 5,  // two i16: glyph, then line
    kAdvLayoutNameFont = 9,
    kAdvLayoutNameHeight = 10,
    kAdvLayoutNameSpacing = 14,
};

// A spacing word of the layout block: glyph spacing in the low half, line spacing in
// the high half (the order they have in memory).
constexpr int32_t advLayoutSpacing(int16_t glyph, int16_t line) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(line)) << 16) |
                                static_cast<uint16_t>(glyph));
}

using AdvUiCloseCallback = void (*)(Task* ui, int32_t argument);
using AdvUiCreateCallback = Task* (*)(Task* container, uint32_t kind, AdvRequestBlock* request);
using AdvUiQueryCallback = int32_t (*)(Task* ui, uint32_t what, const int32_t* in, int32_t* out);

struct AdvInterfaceWork {
    Task* task;
    AdvBacklogLayout layout;
    AdvUiCloseCallback close;
    AdvUiCreateCallback create;
    AdvUiQueryCallback query;
};

// The container under the parent (the work root when null); null when it cannot be
// made. One exists at a time: the global handle points at the last one made.
Task* advInterfaceCreate(Task* parent, uint32_t id, int32_t priority);
// The container's work, or null.
AdvInterfaceWork* advInterfaceGetWork();

// The create callback with the container's task; the new UI task or null (also
// without a container or callback).
Task* advInterfaceOpenUi(AdvInterfaceWork* work, uint32_t kind, AdvRequestBlock* request);
Task* advInterfaceOpenMenu();
// Kind 2 with the layout block in the request's word 32.
Task* advInterfaceOpenBacklog();
// Kind 5 with the choice list in the request's word 32.
Task* advInterfaceOpenSelect(const void* list);
Task* advInterfaceOpenNameEntry(AdvInterfaceWork* work);
// Close the first child of kind 7, 2 or 5 through the close callback.
void advInterfaceClosePopUp();
void advInterfaceCloseBacklog();
void advInterfaceCloseSelect();
// The menu query on the first child of kind 1 (a null task when there is none).
int32_t advInterfaceMenuResult();

// Sets the layout words of the running language and installs the game's factory.
void advUiFactoryInstall();
