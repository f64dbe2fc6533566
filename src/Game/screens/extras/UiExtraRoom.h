// What the extras' music room and movie room share: the states they open through and
// the leave, the task's open and release, the draw task's frame, their list's
// allocation, its scroll bar and the quads of its items. A room's work record names
// its fields alike (textures, bar, fade, fadeValue, fadeColor, flags, state), which is
// all these templates ask of it; each room keeps its own list, its drawing and its
// input. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Game/scene/AdvTextItem.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/TouchItemList.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// The states every room passes through up to the player's input; a room numbers its
// own states after kExtraRoomInput.
enum : uint32_t {
    kExtraRoomFadeOut = 0,   // the fade towards black starts
    kExtraRoomBuild = 1,     // the list is built and the loads start
    kExtraRoomWaitLoad = 2,  // until the loads and the fade are done; then the layout
    kExtraRoomShow = 3,      // the room is drawn and fades in
    kExtraRoomInput = 4,     // the player's input
};

constexpr uint32_t kExtraRoomDrawn = 0x1;  // the work's flag: the room is drawn

// The task's open: the scroll bar empty, the fade linear.
template <class Work>
bool uiExtraRoomInit(Task*, Work* work) {
    scrollBarInit(&work->bar);
    work->fade.type = kEaseLinear;
    return true;
}

// The task's release: the list through Free(work), then the room's textures.
template <class Work, void (*Free)(Work*)>
void uiExtraRoomRelease(Work* work) {
    Free(work);
    uiExtraReleaseTextures(work->textures);
}

// True while the room is in its opening states, before kExtraRoomShow (false without
// a room).
template <class Work>
bool uiExtraRoomIsOpening(Task* task) {
    const Work* work = advTaskWork<Work>(task);
    return work != nullptr && work->state <= kExtraRoomWaitLoad;
}

// Steps the opening states as far as this frame allows: the fade towards black, then
// build(work), then the wait until loading(work) is over and the fade is done, then
// layout(work). False while the room waits; true once it stands in kExtraRoomShow (at
// once for a room past its opening).
template <class Work, class Build, class Loading, class Layout>
bool uiExtraRoomOpening(Work* work, float fadeTime, Build build, Loading loading, Layout layout) {
    switch (work->state) {
        case kExtraRoomFadeOut:
            uiCurveMoveTo(&work->fade, 1.0f, fadeTime);
            work->state = kExtraRoomBuild;
            [[fallthrough]];
        case kExtraRoomBuild:
            build(work);
            work->state = kExtraRoomWaitLoad;
            [[fallthrough]];
        case kExtraRoomWaitLoad:
            if (loading(work) || !uiExtraCurveDone(&work->fade)) return false;
            layout(work);
            work->state = kExtraRoomShow;
            return true;
        default:
            return true;
    }
}

// The room drawn and fading in; the player's input from now on.
template <class Work>
void uiExtraRoomShow(Work* work, float fadeTime) {
    work->flags |= kExtraRoomDrawn;
    uiCurveMoveTo(&work->fade, 0.0f, fadeTime);
    work->state = kExtraRoomInput;
}

// The leave over the room's two leave states (see uiExtraLeave); false once the fade
// is done and the room is no longer drawn, which ends the room.
template <class Work>
bool uiExtraRoomLeaving(Work* work, float fadeTime, uint32_t waiting) {
    if (!uiExtraLeave(&work->fade, fadeTime, &work->state, waiting)) return true;
    work->flags &= ~kExtraRoomDrawn;
    return false;
}

// The draw task's procedure of a room: each step begins the screen draw, runs
// Prepare(work) when there is one, paints the room with Paint(work) while it is drawn,
// and lays the fade over it.
template <class Work, void (*Paint)(Work*), void (*Prepare)(Work*) = nullptr>
uint32_t uiExtraRoomDrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    Work* work = advTaskWork<Work>(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    if constexpr (Prepare != nullptr) Prepare(work);
    if (work->flags & kExtraRoomDrawn) Paint(work);
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
    return 0;
}

// Starts the load of each texture path into its slot, where the slot is empty.
template <size_t N>
void uiExtraRoomLoadTextures(GptTexture* (&slots)[N], const char* const (&paths)[N]) {
    for (size_t i = 0; i < N; ++i)
        uiExtraLoadInto(&slots[i], kUiExtraGameArchive, paths[i]);
}

// True while any of the textures is loading.
template <size_t N>
bool uiExtraRoomTexturesLoading(GptTexture* const (&slots)[N]) {
    for (GptTexture* texture : slots)
        if (uiExtraTextureLoading(texture)) return true;
    return false;
}

// The room's list: count items from the interface heap under the name, zeroed, into
// the empty *items with *held their number; left empty for no items or a failed
// allocation.
template <class Item>
void uiExtraRoomAllocList(uint32_t count, const char* name, Item** items, uint32_t* held) {
    if (count == 0) return;
    *items = static_cast<Item*>(MemoryAreas::AllocInterfaceLow(sizeof(Item) * count, name));
    if (*items == nullptr) return;
    std::memset(*items, 0, sizeof(Item) * count);
    *held = count;
}

// Frees the list, each item first through freeItem, and takes the scroll bar's
// positions and touch items with it.
template <class Item, class FreeItem>
void uiExtraRoomFreeList(TouchScrollBar* bar, Item** items, uint32_t* count, FreeItem freeItem) {
    touchItemListFree(&bar->items);
    bar->count = bar->position = 0;
    if (*items != nullptr) {
        for (uint32_t i = 0; i < *count; ++i)
            freeItem(&(*items)[i]);
        MemoryAreas::FreeInterface(*items);
    }
    *items = nullptr;
    *count = 0;
}

// The knob on the bar's position, while the bar has positions.
inline void uiExtraRoomPlaceBar(TouchScrollBar* bar) {
    if (bar->count <= 0) return;
    if (bar->kind == kScrollBarHorizontal)
        scrollBarPlaceH(bar);
    else
        scrollBarPlaceV(bar);
}

// The scroll bar in the frame's input; true while the bar holds the input (the room
// takes no other then). When the bar moved to a new position, *first (the first page
// or item shown) takes it and moved(change) hears how far the list went.
template <class Moved>
bool uiExtraRoomBarStep(TouchScrollBar* bar, uint32_t* first, Moved moved) {
    if (bar->count <= 0) return false;
    const int32_t before = bar->position;
    if (!scrollBarUpdate(bar)) return false;
    if (bar->position != before && bar->position >= 0) {
        const int32_t change = bar->position - static_cast<int32_t>(*first);
        *first = static_cast<uint32_t>(bar->position);
        moved(change);
    }
    return true;
}

// A tile's or a track's quad at the alpha.
inline void uiExtraRoomDrawQuad(AdvSpriteQuad* sprite, float x, float y, GptTexture* texture,
                                float alpha) {
    for (PrimVertex& vertex : sprite->vertices)
        vertex.a = alpha;
    uiDrawSpriteQuad(sprite, x, y, texture);
}
