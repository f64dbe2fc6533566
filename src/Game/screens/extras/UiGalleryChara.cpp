/*
 * Shows numbered cards in pages, each page a row from right to left, and reports the number of the
 * card the player picks. The task's update steps the alpha curves and runs the build, the loads,
 * the layout and the leave, but takes no input. Input runs only inside UiGalleryCharaPoll, which
 * the owner has to keep calling while the screen is shown. Page and cursor together name the
 * selected card; the drawing, the pad and the pointer all work from them. The looks set by the
 * layout serve both the drawing and the hit test.
 */
#include "Game/screens/extras/UiGalleryChara.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kBackgroundPath = "/CHARA_SELECT/SELECT_CHARA_BG.tid";
constexpr const char* kGalleryCardFormat = "/EXTRA/GALLERY/GALLERY_SELECT_CHARA_%02u.tid";
constexpr const char* kSelectCardFormat = "/CHARA_SELECT/SELECT_CHARA_%02u.tid";
constexpr float kFadeTime = 0.25f;
constexpr float kPageFadeTime = 0.1f;
constexpr int32_t kLookHeight = 864;
// The first card's right edge stands at 832 + 825 = 1657 and the later ones follow to its left.
// Centred on 540 with a height of 864, the cards reach from y 108 to 972.
constexpr float kRowStartX = 832.0f, kCardRightOffset = 825.0f, kCardMiddleY = 540.0f;
constexpr int32_t kCardOverlap = 30;
constexpr uint32_t kPadLeft = 0x4, kPadRight = 0x8, kPadNextPage = 0x100, kPadPrevPage = 0x200;

// The order matters: UiGalleryCharaIsOpening counts every state up to kStateLoad as opening.
enum : uint32_t {
    kStateStart = 0,
    kStateBuild = 1,
    kStateLoad = 2,
    kStateShown = 3,
    kStateLeave = 4,
    kStateLeaveWait = 5,
};

GalleryCharaWork* WorkOf(Task* task) {
    return advTaskWork<GalleryCharaWork>(task);
}

// An index from 0 into the cards; the numbers handed to the owner and used in the file names are
// one higher.
uint32_t CurrentIndex(const GalleryCharaWork* work) {
    return work->page * kGalleryCardsPerPage + work->cursor;
}

bool OnPage(uint32_t index, uint32_t page) {
    return index / kGalleryCardsPerPage == page;
}

// The cards of the page go to the alpha at once or over the time.
void PageAlpha(GalleryCharaWork* work, uint32_t page, float alpha, float time) {
    for (uint32_t i = 0; i < work->count; ++i) {
        if (!OnPage(i, page)) continue;
        GalleryCard& card = work->cards[i];
        // A timed change leaves alphaValue to the curve step in Update. An immediate one writes it
        // here too, so a draw before the next step already uses it.
        if (time > 0.0f) {
            uiCurveMoveTo(&card.alpha, alpha, time);
        } else {
            uiCurveSet(&card.alpha, alpha);
            card.alphaValue = alpha;
        }
    }
}

bool Loading(const GalleryCharaWork* work) {
    if (uiExtraTextureLoading(work->background)) return true;
    for (uint32_t i = 0; i < work->count; ++i)
        if (uiExtraTextureLoading(work->cards[i].texture)) return true;
    return false;
}

// Asked both before the layout and before the screen ends, so neither cuts off a running card
// fade.
bool CardsSettled(const GalleryCharaWork* work) {
    for (uint32_t i = 0; i < work->count; ++i)
        if (!uiExtraCurveDone(&work->cards[i].alpha)) return false;
    return true;
}

// The textures go first, as the array holds the only list of them here. The cleared pointer and
// count make a second call harmless and let the loops over the cards run zero times.
void FreeCards(GalleryCharaWork* work) {
    if (work->cards == nullptr) return;
    for (uint32_t i = 0; i < work->count; ++i)
        uiExtraReleaseTexture(&work->cards[i].texture);
    MemoryAreas::FreeInterface(work->cards);
    work->cards = nullptr;
    work->count = 0;
}

void Release(GalleryCharaWork* work) {
    FreeCards(work);
    uiExtraReleaseTexture(&work->background);
}

void DrawCards(GalleryCharaWork* work) {
    // The screen's alpha scales the background, icons, cards and arrows together; it is set to 1
    // only once the layout is done. The black fade at the end is separate from it.
    const float a = work->screenAlphaValue;
    uiDrawFade(0.0f, 0.0f, 0.0f, a);
    if (gptIsTextureReady(work->background)) uiDrawTexture(0.0f, 0.0f, 0.0f, a, work->background);
    if (SlGetLanguage() != kLanguageEnglish) {
        uiDrawButtonIcon(1, 1808.0f, 888.0f, 0.0f, a);
        uiDrawButtonIcon(2, 1732.0f, 888.0f, 0.0f, a);
    } else {
        // Language 1's icons are 256 wide and lying: side by side at the places of the
        // standing ones they would run off the screen's right edge, the back icon over
        // the decide one. They stand in the column of the thumbnail page instead.
        uiDrawButtonIcon(2, 1568.0f, 968.0f, 0.0f, a);
        uiDrawButtonIcon(1, 1568.0f, 872.0f, 0.0f, a);
    }
    for (uint32_t i = 0; i < work->count; ++i) {
        GalleryCard& card = work->cards[i];
        const float alpha = card.alphaValue * a;
        // Cards of other pages rest at alpha 0 and drop out here. During a page change both pages
        // have some alpha, so the old row fades out while the new one fades in.
        if (alpha <= 0.0f || !card.laidOut || !gptIsTextureReady(card.texture)) continue;
        // The selected look goes by the current page, so a page that is fading out shows its cards
        // in the normal look.
        GalleryCardLook& look = card.looks[i == CurrentIndex(work) ? 0 : 1];
        for (PrimVertex& vertex : look.sprite.vertices)
            vertex.a = alpha;
        uiDrawSpriteQuad(&look.sprite, look.x, look.y, card.texture);
    }
    if (a > 0.0f) {
        // The arrows move with the cursor's pulse. At a cursor alpha of 0 the spread is 1460 and
        // they stand at x 14 and 1554; at 1 it is 1444 and they stand at 22 and 1546, each 8
        // pixels further in.
        const float d = work->arrowSpread - 8.0f - 16.0f * wndCursorAlpha();
        uiDrawArrowLeft(work->arrowX - d / 2.0f - 120.0f, 500.0f, 0.0f, a);
        uiDrawArrowRight(work->arrowX - d / 2.0f + d - 40.0f, 500.0f, 0.0f, a);
    }
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    // The user data is the screen's task here, not its work record, so the work is looked up at
    // each step.
    GalleryCharaWork* work = WorkOf(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    DrawCards(work);
    return 0;
}

void InputStep(GalleryCharaWork* work) {
    // Cleared at each step, so a pick is reported by one poll only.
    work->result = 0;
    const TouchEmulation* mouse = GetTouchEmulation();
    const bool click = mouse->MouseTriggered(kMouseLeft) != 0;
    if (mouse->MouseMoved() || click) galleryCharaPointer(work, mouse->x, mouse->y, click);
    if (work->touchHeld) return;
    const MkPadState* pad = MkPadGetState(0);
    if (pad == nullptr) return;
    bool changed = false;
    // The row runs from right to left, so left goes to the next card. Only a fresh press wraps; a
    // held key stops at the end of the row. The chain lets one pad action through per frame, a
    // move before a decide.
    if (pad->IsRepeated(kPadLeft)) {
        changed = galleryCharaMoveCursor(work, +1, pad->IsTriggered(kPadLeft) != 0);
    } else if (pad->IsRepeated(kPadRight)) {
        changed = galleryCharaMoveCursor(work, -1, pad->IsTriggered(kPadRight) != 0);
    } else if (pad->IsTriggered(kPadNextPage)) {
        changed = galleryCharaChangePage(work, +1, true);
    } else if (pad->IsTriggered(kPadPrevPage)) {
        changed = galleryCharaChangePage(work, -1, true);
    } else if (pad->IsTriggered(MkPadDecideMask) && work->count > 0) {
        work->result = static_cast<int32_t>(CurrentIndex(work) + 1);
        wndPlaySe(0);
    }
    if (changed) wndPlaySe(3);
}

// The update; false once the screen has left.
bool Update(GalleryCharaWork* work) {
    // The curves are stepped before the state runs, so the values drawn follow them in every
    // state, the leave included.
    for (uint32_t i = 0; i < work->count; ++i)
        work->cards[i].alphaValue = uiExtraStepCurve(&work->cards[i].alpha);
    work->screenAlphaValue = uiExtraStepCurve(&work->screenAlpha);
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kStateStart:
            uiCurveSet(&work->fade, 1.0f);
            work->fadeValue = 1.0f;
            work->state = kStateBuild;
            [[fallthrough]];
        case kStateBuild:
            galleryCharaBuild(work);
            work->state = kStateLoad;
            [[fallthrough]];
        case kStateLoad:
            // The layout needs the textures' widths, so it waits for the loads. It also sets every
            // card's alpha outright, hence the wait for the curves.
            if (Loading(work) || !uiExtraCurveDone(&work->fade) ||
                !uiExtraCurveDone(&work->screenAlpha) || !CardsSettled(work))
                return true;
            galleryCharaLayout(work);
            uiCurveSet(&work->screenAlpha, 1.0f);
            work->screenAlphaValue = 1.0f;
            uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
            work->state = kStateShown;
            return true;
        // Nothing to do here: UiGalleryCharaPoll takes the input and starts the leave.
        case kStateShown:
            return true;
        case kStateLeave:
        case kStateLeaveWait:
            // uiExtraLeave stands first so that it runs in each frame of the leave; the curves are
            // asked only once its fade is done.
            return !(uiExtraLeave(&work->fade, kFadeTime, &work->state, kStateLeaveWait) &&
                     uiExtraCurveDone(&work->screenAlpha) && CardsSettled(work));
        default:
            return false;
    }
}

// Its draw task goes by the screen's own name.
constexpr UiScreenTask<GalleryCharaWork> kScreen = {
    .name = "UiGalleryChara",
    .open =
        [](Task*, GalleryCharaWork* work) {
            // The point midway between the two arrows' centres, and the distance the spread sets
            // between them. With 160 pixel wide arrows the centres lie at 864 - 774 = 90 and 864 +
            // 774 = 1638.
            work->arrowX = 864.0f;
            work->arrowY = 562.0f;
            work->arrowSpread = 1468.0f;
            work->screenAlpha.type = kEaseLinear;
            work->fade.type = kEaseLinear;
            return true;
        },
    .update = [](Task*, GalleryCharaWork* work) { return Update(work); },
    .release = Release,
    .drawName = "UiGalleryChara",
    .drawProc = DrawProc,
};

uint32_t CharaProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

// Here x is the card's right edge: the anchor sits at the right side, half way down, so cards of
// different widths still line up by their right edges.
void SetLook(GalleryCardLook* look, uint16_t sourceX, uint16_t width, uint16_t x,
             const GptTexture* texture) {
    look->sourceX = sourceX;
    look->sourceY = 0;
    look->sourceW = width;
    look->sourceH = kLookHeight;
    advSpriteSetUv(&look->sprite, sourceX, 0, width, kLookHeight, texture);
    look->x = x;
    look->y = static_cast<uint16_t>(kCardMiddleY);
    look->width = width;
    look->height = kLookHeight;
    look->sprite.anchorX = width;
    look->sprite.anchorY = kLookHeight / 2.0f;
}

}  // namespace

// Can run again on a work that has cards, as it frees the old ones first. If there are none to
// show or the allocation fails, the count stays 0 and the screen opens with the background alone.
void galleryCharaBuild(GalleryCharaWork* work) {
    FreeCards(work);
    int32_t low = 0, high = 0;
    dbLibPictureCharaRange(&low, &high);
    // The cards run from 1 to high, whatever low is, which keeps a card's number at its index plus
    // one: a range of 3 to 12 gives 12 cards. An empty range, or a high of 0 or less, gives none.
    const uint32_t count = low <= high && high > 0 ? static_cast<uint32_t>(high) : 0;
    if (count > 0) {
        work->cards = static_cast<GalleryCard*>(MemoryAreas::AllocInterfaceLow(
            sizeof(GalleryCard) * count, "UI_GALLERY_CHARA_ITEM_LIST"));
        if (work->cards != nullptr) {
            // The zeroed texture slots count as empty, which the loads below rely on.
            std::memset(work->cards, 0, sizeof(GalleryCard) * count);
            work->count = count;
        }
    }
    for (uint32_t i = 0; i < work->count; ++i) {
        GalleryCard& card = work->cards[i];
        card.number = i + 1;
        card.alpha.type = kEaseLinear;
        for (GalleryCardLook& look : card.looks)
            advSpriteInit(&look.sprite);
    }
    uiExtraLoadInto(&work->background, kUiExtraGameArchive, kBackgroundPath);
    // The mode is read only here, so a change after the build no longer affects which card files
    // are loaded.
    const char* format = (work->mode & kGalleryCharaSelectMode) ? kSelectCardFormat
                                                                 : kGalleryCardFormat;
    for (uint32_t i = 0; i < work->count; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, format, work->cards[i].number);
        uiExtraLoadInto(&work->cards[i].texture, kUiExtraGameArchive, path);
    }
}

// Places each page's row on its own, starting again at the right. A card without a ready texture
// is skipped and takes up no room, so the next one moves into its place.
void galleryCharaLayout(GalleryCharaWork* work) {
    int16_t x = static_cast<int16_t>(kRowStartX);
    for (uint32_t i = 0; i < work->count; ++i) {
        if (i % kGalleryCardsPerPage == 0) x = static_cast<int16_t>(kRowStartX);
        GalleryCard& card = work->cards[i];
        card.laidOut = 0;
        if (!gptIsTextureReady(card.texture)) continue;
        // A card's texture holds its two looks side by side, the selected one in the left half and
        // the normal one in the right.
        const uint32_t w = gptGetTextureWidth(card.texture) / 2;
        if (w == 0) continue;
        const uint16_t width = static_cast<uint16_t>(w);
        const uint16_t right = static_cast<uint16_t>(x + static_cast<int32_t>(kCardRightOffset));
        SetLook(&card.looks[0], 0, width, right, card.texture);
        SetLook(&card.looks[1], width, width, right, card.texture);
        card.laidOut = 1;
        // The next card tucks 30 pixels under or over this one's left edge. With 300 wide looks
        // the first card spans 1357 to 1657, x becomes 832 - 300 + 30 = 562, and the second card's
        // right edge falls at 1387.
        x = static_cast<int16_t>(x - static_cast<int32_t>(w) + kCardOverlap);
    }
    // All cards go dark and then the current page is lit at once. A selection made before the
    // build had no cards to light, so it takes effect here.
    for (uint32_t i = 0; i < work->count; ++i) {
        uiCurveSet(&work->cards[i].alpha, 0.0f);
        work->cards[i].alphaValue = 0.0f;
    }
    PageAlpha(work, work->page, 1.0f, 0.0f);
}

// Steps over slots that have no card until it finds one. On a last page with two cards, going back
// from slot 0 with wrap enters at the row's last slot and walks down to slot 1. False means the
// cursor stayed: the end was reached without wrap, or no other card was found.
bool galleryCharaMoveCursor(GalleryCharaWork* work, int32_t d, bool wrap) {
    const int32_t start = static_cast<int32_t>(work->cursor);
    int32_t position = start;
    for (uint32_t step = 0; step < kGalleryCardsPerPage; ++step) {
        position += d;
        if (position < 0 || position >= static_cast<int32_t>(kGalleryCardsPerPage)) {
            if (!wrap) return false;
            position = position < 0 ? static_cast<int32_t>(kGalleryCardsPerPage) - 1 : 0;
        }
        if (position == start) return false;
        if (work->page * kGalleryCardsPerPage + static_cast<uint32_t>(position) < work->count) {
            work->cursor = static_cast<uint32_t>(position);
            return true;
        }
    }
    return false;
}

bool galleryCharaChangePage(GalleryCharaWork* work, int32_t d, bool wrap) {
    if (work->count == 0) return false;
    // The 6 rounds the division up for a page of seven cards: 8 cards give 14 / 7 = 2 pages, so
    // the last is page 1.
    const int32_t last = static_cast<int32_t>((work->count + 6) / kGalleryCardsPerPage) - 1;
    int32_t page = static_cast<int32_t>(work->page) + d;
    if (page < 0) page = wrap ? last : 0;
    if (page > last) page = wrap ? 0 : last;
    if (static_cast<uint32_t>(page) == work->page) return false;
    // The old page has to be faded before work->page changes, the new one after. Both fades take
    // the same time, and the cursor goes back to the row's first card, which exists on every page
    // up to the last.
    PageAlpha(work, work->page, 0.0f, kPageFadeTime);
    work->page = static_cast<uint32_t>(page);
    work->cursor = 0;
    PageAlpha(work, work->page, 1.0f, kPageFadeTime);
    return true;
}

// Gives the slot on the current page, not the card's index, or -1. Where two cards overlap the
// lower slot wins, being tested first.
int32_t galleryCharaCardAt(const GalleryCharaWork* work, float x, float y) {
    for (uint32_t slot = 0; slot < kGalleryCardsPerPage; ++slot) {
        const uint32_t i = work->page * kGalleryCardsPerPage + slot;
        if (i >= work->count) break;
        const GalleryCard& card = work->cards[i];
        if (!card.laidOut) continue;
        // Either look would do, as both are laid out with the same place and size.
        const GalleryCardLook& look = card.looks[0];
        const float left = look.x - look.sprite.anchorX, top = look.y - look.sprite.anchorY;
        if (x >= left && x <= left + look.width && y >= top && y <= top + look.height)
            return static_cast<int32_t>(slot);
    }
    return -1;
}

void galleryCharaPointer(GalleryCharaWork* work, float x, float y, bool click) {
    const float arrowTop = work->arrowY - 62.0f;
    // The boxes use the full spread and do not follow the pulse of the drawn arrows: they start at
    // x 10 and 1558 and are 160 wide, from y 500 to 624.
    const float leftX = work->arrowX - work->arrowSpread / 2.0f - 120.0f;
    const float rightX = work->arrowX + work->arrowSpread / 2.0f - 40.0f;
    auto inArrow = [&](float ax) {
        return x >= ax && x <= ax + 160.0f && y >= arrowTop && y <= arrowTop + 124.0f;
    };
    // Hover left from elsewhere is dropped when the pointer comes onto an arrow, so a later click
    // on a card needs a fresh hover first.
    auto arrow = [&](uint32_t bit, int32_t d) {
        if (work->hover != 0 && !(work->hover & bit)) {
            work->hover = 0;
            work->tap = 0;
        }
        work->hover |= bit;
        if (click && galleryCharaChangePage(work, d, true)) wndPlaySe(4);
    };
    if (inArrow(leftX)) {
        arrow(kGalleryHoverLeftArrow, +1);
        return;
    }
    if (inArrow(rightX)) {
        arrow(kGalleryHoverRightArrow, -1);
        return;
    }
    const int32_t slot = galleryCharaCardAt(work, x, y);
    if (slot < 0) {
        work->hover = 0;
        work->tap = 0;
        return;
    }
    // A click on a card that is not selected only selects it; picking takes another click.
    if (static_cast<uint32_t>(slot) != work->cursor) {
        work->cursor = static_cast<uint32_t>(slot);
        work->tap = 0;
        wndPlaySe(3);
        work->hover |= kGalleryHoverCard;
        return;
    }
    // The hover bit must come from an earlier call, so a click that is the pointer's first event
    // on the selected card sets the bit and picks nothing.
    if (click && (work->hover & kGalleryHoverCard)) {
        work->result = static_cast<int32_t>(CurrentIndex(work) + 1);
        wndPlaySe(0);
    }
    work->hover |= kGalleryHoverCard;
}

// Null when there is no work record. A selection of 0 means none and leaves page and cursor as
// they are.
Task* UiGalleryCharaCreate(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t selection) {
    Task* task = CreateTask(parent, 0, "UiGalleryChara", kind, 0, CharaProc, 0);
    GalleryCharaWork* work = WorkOf(task);
    if (work == nullptr) return nullptr;
    if (work->draw != nullptr) SetTaskPriority(&gTaskSystem.manager, work->draw, drawPriority);
    UiGalleryCharaSelect(task, selection);
    return task;
}

// Adds bits and clears none. The select mode has to be set before the first update, which builds
// the cards and chooses their files.
void UiGalleryCharaSetFlags(Task* task, uint32_t bits) {
    if (GalleryCharaWork* work = WorkOf(task)) work->mode |= bits;
}

// Numbers start at 1, so 1 is the first card of page 0; 0 is ignored. The page changes at once,
// without the short fade. The number also stands in result until the next input step clears it.
void UiGalleryCharaSelect(Task* task, uint32_t number) {
    GalleryCharaWork* work = WorkOf(task);
    if (work == nullptr || number == 0) return;
    PageAlpha(work, work->page, 0.0f, 0.0f);
    work->page = (number - 1) / kGalleryCardsPerPage;
    work->cursor = (number - 1) % kGalleryCardsPerPage;
    work->result = static_cast<int32_t>(number);
    PageAlpha(work, work->page, 1.0f, 0.0f);
}

bool UiGalleryCharaIsOpening(Task* task) {
    const GalleryCharaWork* work = WorkOf(task);
    return work != nullptr && work->state <= kStateLoad;
}

// Returns the picked card's number in the call that picks it, otherwise 0. A pick does not close
// the screen; only cancel starts the leave, and the task then ends by itself once the fade is
// done.
int32_t UiGalleryCharaPoll(Task* task) {
    GalleryCharaWork* work = WorkOf(task);
    if (work == nullptr || work->state != kStateShown) return 0;
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if ((pad != nullptr && pad->IsTriggered(MkPadCancelMask)) || mouse->MouseTriggered(kMouseRight)) {
        wndPlaySe(2);
        work->state = kStateLeave;
        return 0;
    }
    InputStep(work);
    return work->result > 0 ? work->result : 0;
}

GalleryCharaWork* UiGalleryCharaGetWork(Task* task) {
    return WorkOf(task);
}
