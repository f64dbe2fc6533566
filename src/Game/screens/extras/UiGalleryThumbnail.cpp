/*
 * Shows one character's pictures as a scrolling grid of cells, three to a row and filled from the
 * right, and opens a cell in a viewer or replays the scene tied to it. Update steps the fade and
 * then runs the step of the current state: fade out, load, wait, show, input, and from input a
 * branch to the viewer, a replay, another character or the way out. The input steps change the
 * cursor and scroll row in the work record, galleryThumbLayout turns the scroll row into cell
 * positions, and the draw task reads the result. Cells rebuilt by galleryThumbOpenCells have no
 * pictures until the state passes kStateLoad again, and their sizes come from textures that are
 * ready.
 */
#include "Game/screens/extras/UiGalleryThumbnail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTexturePaths[kGalleryThumbTextures] = {
    "/EXTRA/GALLERY/GALLERY_THUMB_BG.tid", "/EXTRA/GALLERY/GALLERY_THUMB_PARTS.tid",
    "/EXTRA/GALLERY/GALLERY_THUMB_UNDER.tid", "/EXTRA/GALLERY/GALLERY_THUMB_CLOSED.tid"};
// The number is padded to two digits, so character 3 loads GALLERY_IMAGE_CHARA_03.tid.
constexpr const char* kCharaPictureFormat = "/EXTRA/GALLERY/GALLERY_IMAGE_CHARA_%02u.tid";
constexpr float kFadeTime = 0.25f;
constexpr uint32_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
constexpr uint32_t kPadNextChara = 0x100, kPadPrevChara = 0x200, kPadReplay = 0x8000;
// Set while the grid may be drawn. DrawProc still draws the fade and the viewers when it is clear.
constexpr uint32_t kFlagDrawn = 0x1;
// Task kinds of the screen's children. uiExtraChildOfKind finds the viewer and the replay process
// by them, so the two must differ.
constexpr uint32_t kViewerKind = 0, kReplayKind = 1;
// Holds 63 characters and the terminator; a longer replay label is cut by snprintf.
constexpr uint32_t kReplayLabelSize = 64;
// The byte after the eight player names in the game extra area: where a scene was
// started from (0 the gallery).
constexpr uint32_t kReplayOriginByte = 512;
// Cells are drawn offset by this from their laid-out place.
constexpr float kOffsetX = 755.0f, kOffsetY = 70.0f;
// The grids the mouse hovers and clicks, by column and by row.
constexpr int32_t kGridX[kGalleryThumbColumns] = {1185, 850, 515};
// The first row matches the layout: a cell's y of 70 plus kOffsetY of 70 gives 140.
constexpr int32_t kHoverY[kGalleryThumbRowsShown] = {140, 337, 534, 731};
constexpr int32_t kClickY[kGalleryThumbRowsShown] = {140, 340, 540, 740};
constexpr int32_t kGridW = 320, kGridH = 180;

// UiGalleryThumbnailIsOpening compares with kStateWaitLoad, so the states of the opening must keep
// the lowest numbers. Zero is the fade out that starts the sequence.
enum : uint32_t {
    kStateFadeOut = 0,
    kStateLoad = 1,
    kStateWaitLoad = 2,
    kStateShow = 3,
    kStateInput = 4,
    kStateOpenViewer = 5,
    kStateWaitViewer = 6,
    kStateViewer = 7,
    kStateViewerEnded = 8,
    kStateStartReplay = 9,
    kStateReplay = 10,
    kStateCharaChange = 11,
    kStateLeave = 12,
    kStateLeaveFade = 13,
    kStateLeaveEnd = 14,
};

GalleryThumbWork* WorkOf(Task* task) {
    return advTaskWork<GalleryThumbWork>(task);
}

// Takes an index past the last cell as well and answers false, so the cursor code can probe the
// gaps of a partly filled last row.
bool HasPicture(const GalleryThumbWork* work, uint32_t index) {
    return index < work->cellCount && work->cells[index].pictures > 0;
}

// Rows on screen, with a partly filled row counted as a whole one: 7 cells give (7 + 2) / 3 = 3
// rows, and 40 cells are first capped at 12 and give 14 / 3 = 4.
uint32_t ShownRows(const GalleryThumbWork* work) {
    return (std::min<uint32_t>(work->cellCount, kGalleryThumbColumns * kGalleryThumbRowsShown) +
            2) / kGalleryThumbColumns;
}

// Index of the last row of the whole grid: 14 cells give 16 / 3 - 1 = 4. It needs at least one
// cell, because with none the subtraction wraps to the largest uint32_t; galleryThumbMoveRow
// returns early on an empty grid for that reason.
uint32_t LastRow(const GalleryThumbWork* work) {
    return (work->cellCount + 2) / kGalleryThumbColumns - 1;
}

// A count of zero means that all rows fit and no bar was set up, so there is nothing to place.
void PlaceBar(GalleryThumbWork* work) {
    if (work->bar.count <= 0) return;
    if (work->bar.kind == kScrollBarHorizontal) scrollBarPlaceH(&work->bar);
    else scrollBarPlaceV(&work->bar);
}

// Starts the loads and returns without waiting; StepWaitLoad polls Loading for their end. A cell
// whose record yields no thumbnail path keeps the null texture from the cleared array.
void StartLoads(GalleryThumbWork* work) {
    for (uint32_t i = 0; i < kGalleryThumbTextures; ++i)
        uiExtraLoadInto(&work->textures[i], kUiExtraGameArchive, kTexturePaths[i]);
    char path[64];
    std::snprintf(path, sizeof path, kCharaPictureFormat, work->character);
    uiExtraLoadInto(&work->charaPicture, kUiExtraGameArchive, path);
    for (uint32_t i = 0; i < work->cellCount; ++i) {
        uint32_t archive = 0;
        char thumb[160];
        if (dbLibPictureThumbnailPath(work->cells[i].first, &archive, thumb, sizeof thumb))
            uiExtraLoadInto(&work->cells[i].thumbnail, static_cast<int32_t>(archive), thumb);
    }
}

// True while one or more of the screen's textures, the character picture or the thumbnails is
// still on its way. The layout must wait for false, since it takes a cell's size from whether its
// thumbnail is ready.
bool Loading(const GalleryThumbWork* work) {
    for (GptTexture* texture : work->textures)
        if (uiExtraTextureLoading(texture)) return true;
    if (uiExtraTextureLoading(work->charaPicture)) return true;
    for (uint32_t i = 0; i < work->cellCount; ++i)
        if (uiExtraTextureLoading(work->cells[i].thumbnail)) return true;
    return false;
}

void ReleaseScreenTextures(GalleryThumbWork* work) {
    uiExtraReleaseTextures(work->textures);
}

// ---- Drawing ----

void DrawDigit(int32_t set, uint32_t digit, float right, float bottom, float alpha) {
    uiDrawDigit(set, static_cast<int32_t>(digit), right, bottom, 0.0f, 1.0f, 1.0f, alpha);
}

// A cell's x is its right edge, so the width is subtracted to find the left one. The picture below
// is shifted 6 left and 6 down and shows past the face at those two sides.
void DrawCell(const GalleryThumbWork* work, const GalleryThumbCell& cell, float alpha) {
    // The width is zero when the thumbnail was not ready at the layout. This holds for a closed
    // cell too, although its own thumbnail is not what is shown.
    if (cell.width <= 0.0f || !gptIsTextureReady(cell.thumbnail)) return;
    const float left = cell.x + kOffsetX - cell.width, top = cell.y + kOffsetY;
    GptTexture* under = work->textures[kGalleryThumbUnder];
    if (gptIsTextureReady(under))
        uiDrawSprite(left - 6.0f, top + 6.0f, 0.0f, 0.0f, 0.0f, cell.width, cell.height, alpha,
                     under);
    // One seen picture is enough to open a cell; until then the shared closed picture stands in at
    // the same size.
    GptTexture* face = (cell.flags & kGalleryCellOpen) ? cell.thumbnail
                                                       : work->textures[kGalleryThumbClosed];
    uiDrawSprite(left, top, 0.0f, 0.0f, 0.0f, cell.width, cell.height, alpha, face);
    // A cell with a single picture gets no counter. For the others the seen number, glyph 11 and
    // the total are placed 40 apart from the left edge.
    if (cell.pictures <= 1) return;
    const float bottom = top + cell.height - 4.0f;
    DrawDigit(0, cell.seen % 10, left + 4.0f + 40.0f, bottom, alpha);
    DrawDigit(0, 11, left + 4.0f + 80.0f, bottom, alpha);
    DrawDigit(0, cell.pictures % 10, left + 4.0f + 120.0f, bottom, alpha);
}

// Language 1 places the icons elsewhere and takes a wide 340 by 96 piece of the parts texture for
// the replay hint, where the other languages use a tall 96 by 320 one. The hint appears when the
// current cell can be replayed, by the same test that TryReplay uses.
void DrawIcons(const GalleryThumbWork* work, float alpha) {
    GptTexture* parts = work->textures[kGalleryThumbParts];
    const bool replay = galleryThumbCanReplay(work);
    if (SlGetLanguage() != 1) {
        if (replay) uiDrawSprite(1822.0f, 774.0f, 0.0f, 0.0f, 0.0f, 96.0f, 320.0f, alpha, parts);
        uiDrawButtonIcon(1, 1726.0f, 770.0f, 0.0f, alpha);
        uiDrawButtonIcon(2, 1630.0f, 770.0f, 0.0f, alpha);
    } else {
        uiDrawButtonIcon(2, 1568.0f, 968.0f, 0.0f, alpha);
        uiDrawButtonIcon(1, 1568.0f, 872.0f, 0.0f, alpha);
        if (replay) uiDrawSprite(1580.0f, 784.0f, 0.0f, 0.0f, 344.0f, 340.0f, 96.0f, alpha, parts);
    }
}

void DrawScreen(GalleryThumbWork* work, float alpha) {
    GptTexture* parts = work->textures[kGalleryThumbParts];
    uiDrawTexture(0.0f, 0.0f, 0.0f, alpha, work->textures[kGalleryThumbBg]);
    DrawIcons(work, alpha);
    uiDrawSprite(752.0f, 952.0f, 0.0f, 96.0f, 0.0f, 416.0f, 128.0f, alpha, parts);
    // Only the last two digits of each count show, a leading zero included.
    DrawDigit(2, work->seenCount / 10 % 10, 1596.0f, 228.0f, alpha);
    DrawDigit(2, work->seenCount % 10, 1596.0f, 304.0f, alpha);
    uiDrawDigit(1, 11, 1556.0f, 324.0f, 0.0f, 0.5f, 0.5f, alpha);
    DrawDigit(1, work->capacity / 10 % 10, 1588.0f, 400.0f, alpha);
    DrawDigit(1, work->capacity % 10, 1588.0f, 448.0f, alpha);
    scrollBarDraw(&work->bar, alpha, uiCommonTexture());
    uiDrawTexture(48.0f, 0.0f, 0.0f, alpha, work->charaPicture);
    // Cells are stored row by row, so the first one shown is the scroll row times three: scroll
    // row 2 starts at cell 6 and ends at cell 17 at the latest.
    const uint32_t firstShown = work->scrollRow * kGalleryThumbColumns;
    for (uint32_t i = firstShown;
         i < work->cellCount && i < firstShown + kGalleryThumbColumns * kGalleryThumbRowsShown;
         ++i)
        DrawCell(work, work->cells[i], alpha);
    // The frame goes on after all the cells, so that no neighbour covers it. With the cursor on no
    // cell there is no frame.
    const int32_t current = galleryThumbCurrent(work);
    if (current >= 0) {
        const GalleryThumbCell& cell = work->cells[current];
        uiDrawSprite(cell.x + kOffsetX - cell.width, cell.y + kOffsetY, 0.0f, 112.0f, 132.0f,
                     kGalleryThumbW, kGalleryThumbH, alpha, parts);
    }
}

// Runs as a task of its own and reaches the screen through its user data, which holds the owner
// task. It must be killed before that owner's work goes away.
uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    Task* owner = reinterpret_cast<Task*>(GetTaskUserData(draw));
    GalleryThumbWork* work = WorkOf(owner);
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    if (work->flags & kFlagDrawn) DrawScreen(work, 1.0f);
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
    // The viewers come after the fade, so they stay visible while the fade is held at full black
    // to cover what lies behind them.
    for (uint32_t n = 0; Task* child = GetChildTask(owner, n); ++n)
        if (GetTaskKind(child) == kViewerKind) UiExtraGalleryViewDraw(child, 1.0f);
    return 0;
}

// ---- Input ----

void OpenViewer(Task* task, GalleryThumbWork* work) {
    Task* viewer = UiExtraGalleryViewCreate(task, kViewerKind);
    const int32_t current = galleryThumbCurrent(work);
    UiExtraGalleryViewSetPicture(viewer, current >= 0 ? work->cells[current].first : nullptr);
}

// A closed or missing cell is refused without a sound. Otherwise nothing opens yet: the fade to
// black starts here and StepOpenViewer creates the viewer once it has ended.
bool TryDecide(GalleryThumbWork* work) {
    const int32_t current = galleryThumbCurrent(work);
    if (current < 0 || !(work->cells[current].flags & kGalleryCellOpen)) return false;
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStateOpenViewer;
    wndPlaySe(0);
    return true;
}

// Works like TryDecide, with StepStartReplay waiting for the fade. The test also asks for a replay
// entry, so an open cell can be refused here and still open in the viewer.
bool TryReplay(GalleryThumbWork* work) {
    if (!galleryThumbCanReplay(work)) return false;
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStateStartReplay;
    wndPlaySe(0);
    return true;
}

// The next (d = +1) or previous character of the table's range, wrapping.
bool ChangeChara(GalleryThumbWork* work, int32_t d) {
    int32_t low = 0, high = 0;
    dbLibPictureCharaRange(&low, &high);
    // An empty range has no character to go to. With a range of 1 to 5, a step of +1 from 5 gives
    // 6, which wraps to 1; with a single character the step lands on itself and nothing happens.
    if (low > high) return false;
    int32_t next = static_cast<int32_t>(work->character) + d;
    if (next > high) next = low;
    if (next < low) next = high;
    if (static_cast<uint32_t>(next) == work->character) return false;
    // The number changes at once, but the cells stay those of the former character until
    // StepCharaChange runs behind the black screen.
    work->character = static_cast<uint32_t>(next);
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStateCharaChange;
    wndPlaySe(0);
    return true;
}

// Lights the cell under the pointer. It sets *moved on a change and leaves it alone otherwise, so
// a key step made earlier in the same frame still counts. The cursor row is relative to the
// screen, hence the scroll row in the picture test.
void HoverCells(GalleryThumbWork* work, bool* moved) {
    for (uint32_t row = 0; row < kGalleryThumbRowsShown; ++row)
        for (uint32_t column = 0; column < kGalleryThumbColumns; ++column) {
            if (!MouseInRect(kGridX[column], kHoverY[row], kGridX[column] + kGridW,
                             kHoverY[row] + kGridH))
                continue;
            if (!HasPicture(work, (work->scrollRow + row) * kGalleryThumbColumns + column)) continue;
            // Resting on the cell that is already lit is no move; without this test each small
            // mouse motion would play the cursor sound and end the input step.
            if (work->cursorColumn != column || work->cursorRow != row) *moved = true;
            work->cursorColumn = column;
            work->cursorRow = row;
        }
}

// A left click opens the current cell, a middle click replays it; true when a click
// landed on a cell slot.
bool ClickCells(GalleryThumbWork* work, const TouchEmulation* mouse) {
    // Acts on the current cell and not on the slot found below; the hover pass that InputStep
    // makes beforehand is what brings the cursor to the pointer. The left button wins when both
    // are pressed.
    const bool left = mouse->MouseTriggered(kMouseLeft) != 0;
    const bool middle = mouse->MouseTriggered(kMouseMiddle) != 0;
    if (!left && !middle) return false;
    for (uint32_t row = 0; row < kGalleryThumbRowsShown; ++row)
        for (uint32_t column = 0; column < kGalleryThumbColumns; ++column) {
            if (!MouseInRect(kGridX[column], kClickY[row], kGridX[column] + kGridW,
                             kClickY[row] + kGridH))
                continue;
            if ((work->scrollRow + row) * kGalleryThumbColumns + column >= work->capacity) continue;
            // The result of the attempt is dropped: a click on a closed cell also returns true, so
            // that InputStep does nothing more with that frame.
            if (left) TryDecide(work);
            else TryReplay(work);
            return true;
        }
    return false;
}

// Takes over a new position of the scroll bar. The cursor keeps its cell while that stays in view:
// with scroll row 2 and cursor row 3, a move to 4 gives cursor row 1, again row 5 of the grid. A
// move to 6 would give -1, which is held at 0.
void ScrollBarStep(GalleryThumbWork* work) {
    if (work->bar.count <= 0) return;
    const int32_t before = work->bar.position;
    if (!scrollBarUpdate(&work->bar) || work->bar.position == before || work->bar.position < 0)
        return;
    const int32_t change = work->bar.position - static_cast<int32_t>(work->scrollRow);
    work->scrollRow = static_cast<uint32_t>(work->bar.position);
    const int32_t last = static_cast<int32_t>(ShownRows(work)) - 1;
    work->cursorRow = static_cast<uint32_t>(
        std::clamp(static_cast<int32_t>(work->cursorRow) - change, 0, std::max(last, 0)));
    galleryThumbLayout(work);
}

// Handles at most one action a frame, in a fixed order of precedence: leaving, moving the cursor,
// changing the character, clicks on cells, replay, decide and last the scroll bar. Each one
// returns, so a later action cannot overwrite the state that an earlier one has set.
void InputStep(GalleryThumbWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    auto triggered = [pad](uint32_t mask) { return pad != nullptr && pad->IsTriggered(mask) != 0; };
    auto repeated = [pad](uint32_t mask) { return pad != nullptr && pad->IsRepeated(mask) != 0; };
    if (triggered(MkPadCancelMask)) {
        wndPlaySe(2);
        work->state = kStateLeave;
        return;
    }
    if (uiTouchFlickBack()) {
        work->state = kStateLeave;
        return;
    }
    bool moved = false;
    // Left is +1 because the columns run from right to left. The wrap flag is the fresh press, so
    // a key held down stops at the edge and a new press goes round.
    if (repeated(kPadLeft)) moved = galleryThumbMoveColumn(work, +1, triggered(kPadLeft));
    else if (repeated(kPadRight)) moved = galleryThumbMoveColumn(work, -1, triggered(kPadRight));
    else if (repeated(kPadUp)) moved = galleryThumbMoveRow(work, -1, triggered(kPadUp));
    else if (repeated(kPadDown)) moved = galleryThumbMoveRow(work, +1, triggered(kPadDown));
    // A click with a still mouse on a cell that is not lit lights it as a move onto it
    // would, and opens or replays nothing: a mouse that came to rest before the grid
    // took input would otherwise open the cell the keys lit. The next click there acts.
    if (mouse->MouseMoved() || mouse->MouseTriggered(kMouseLeft) ||
        mouse->MouseTriggered(kMouseMiddle))
        HoverCells(work, &moved);
    if (moved) {
        wndPlaySe(3);
        return;
    }
    const bool leftClick = mouse->MouseTriggered(kMouseLeft) != 0;
    if ((leftClick && MouseInRect(775, 980, 930, 1060)) || triggered(kPadNextChara)) {
        ChangeChara(work, +1);
        return;
    }
    if ((leftClick && MouseInRect(985, 980, 1150, 1060)) || triggered(kPadPrevChara)) {
        ChangeChara(work, -1);
        return;
    }
    if (ClickCells(work, mouse)) return;
    if (triggered(kPadReplay)) {
        TryReplay(work);
        return;
    }
    if (triggered(MkPadDecideMask)) {
        TryDecide(work);
        return;
    }
    ScrollBarStep(work);
}

// While the viewer is shown: its input, and the shoulders (or a mouse flick) paging
// through the open cells with a new viewer.
void SwitchViewer(Task* task, GalleryThumbWork* work, Task* viewer) {
    UiExtraGalleryViewInput(viewer);
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    // The latch lets one drag turn one page: it is set by a page step, even one that finds no
    // other open cell, and is cleared when the left button is let go.
    if (mouse->MouseUp(kMouseLeft)) work->flickLatch = 0;
    const int32_t flick = mouse->MouseFlick(kMouseLeft);
    bool found = false;
    if ((pad != nullptr && pad->IsTriggered(kPadNextChara)) ||
        (flick == kFlickLeft && !work->flickLatch)) {
        found = galleryThumbStepOpen(work, +1);
        work->flickLatch = 1;
    } else if ((pad != nullptr && pad->IsTriggered(kPadPrevChara)) ||
               (flick == kFlickRight && !work->flickLatch)) {
        found = galleryThumbStepOpen(work, -1);
        work->flickLatch = 1;
    }
    if (!found) return;
    // Read while the old viewer still exists, to carry the setting over to the new one.
    const bool guide = UiExtraGalleryViewGetGuide(viewer);
    Task* next = UiExtraGalleryViewCreate(task, kViewerKind);
    const int32_t current = galleryThumbCurrent(work);
    UiExtraGalleryViewSetPicture(next, current >= 0 ? work->cells[current].first : nullptr);
    KillTask(viewer);
    UiExtraGalleryViewSetGuide(next, guide);
    wndPlaySe(3);
}

// Starts the novel process at the current cell's replay script.
void StartReplay(Task* task, GalleryThumbWork* work) {
    const int32_t current = galleryThumbCurrent(work);
    const void* first = current >= 0 ? work->cells[current].first : nullptr;
    if (first == nullptr) return;
    // The fade is at full black here; it is cleared so that the screen's own cover does not hide
    // the scene.
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    const uint32_t id = dbLibPictureGetEntryId(first);
    char label[kReplayLabelSize] = {};
    if (const char* text = dbGetText24(first)) std::snprintf(label, sizeof label, "%s", text);
    const uint32_t character = work->character;
    galleryThumbFreeCells(work);
    work->character = character;
    ReleaseScreenTextures(work);
    if (work->draw != nullptr) KillTask(work->draw);
    work->draw = nullptr;
    if (id == 0) return;
    advSoundStopBgm(0.0f, 0);
    Task* process = AdvGameStart(task, id, label, false);
    if (process == nullptr) return;
    // Without this kind StepReplay would not find the process and would take the replay as ended.
    SetTaskKind(process, kReplayKind);
    advUpdateDefNameFlag();
    advSetScenePlay();
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    uint8_t* extra = advSaveGetGameExtra();
    // The byte at index 512 exists when the area is at least 513 bytes long; a shorter area is
    // left untouched.
    if (extra != nullptr && layout != nullptr && layout->extraSize > kReplayOriginByte)
        extra[kReplayOriginByte] = 0;
}

// The screen shown: the music, the fade-in from black and the first input step.
void Show(GalleryThumbWork* work) {
    advSoundPlayBgm(1, 0.0f, 0);
    work->flags |= kFlagDrawn;
    uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
    // Set before the input step, since a key pressed in this frame may already move the state on,
    // and a later assignment would undo that.
    work->state = kStateInput;
    InputStep(work);
}

// The states' steps, one a function in state order. A step that waits returns with the
// state unchanged; where nothing holds it, a step goes on into the next one in the same
// frame by calling it.

// 2: once the loads are in and the fade has ended, the grid is laid out and shown.
void StepWaitLoad(GalleryThumbWork* work) {
    if (Loading(work) || !uiExtraCurveDone(&work->fade)) return;
    // Has to follow the loads: a thumbnail that is not ready gets a size of zero, and DrawCell
    // leaves such a cell out.
    galleryThumbLayout(work);
    work->state = kStateShow;
    Show(work);
}

// 1: the draw task (once) and the loads of the character's cells.
void StepLoad(Task* task, GalleryThumbWork* work) {
    // UiGalleryThumbnailCreate normally registers the draw task already. It is null here after a
    // replay, because StartReplay kills it.
    if (work->draw == nullptr)
        work->draw = RegisterDrawScreenTask("UiGalleryThumb-Draw", 0, DrawProc,
                                            reinterpret_cast<uintptr_t>(task));
    StartLoads(work);
    work->state = kStateWaitLoad;
    StepWaitLoad(work);
}

// 0: fades to black before the loads.
void StepFadeOut(Task* task, GalleryThumbWork* work) {
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStateLoad;
    StepLoad(task, work);
}

// 6: once the viewer has opened, the grid hides behind it.
void StepWaitViewer(Task* task, GalleryThumbWork* work) {
    if (UiExtraGalleryViewIsOpening(uiExtraChildOfKind(task, kViewerKind))) return;
    // The black stays up under the viewer, which DrawProc draws on top of it, and the grid need
    // not be drawn until Show sets the flag again.
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    work->flags &= ~kFlagDrawn;
    work->state = kStateViewer;
}

// 5: once the cell's fade has ended, the viewer opens.
void StepOpenViewer(Task* task, GalleryThumbWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    OpenViewer(task, work);
    work->state = kStateWaitViewer;
    StepWaitViewer(task, work);
}

// 8: once the fade has ended, the grid comes back.
void StepViewerEnded(Task* task, GalleryThumbWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    if (Task* viewer = uiExtraChildOfKind(task, kViewerKind)) KillTask(viewer);
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    // Nothing holds the screen any more: it fades in and takes input in this
    // very frame, so a key pressed as the viewer goes is not lost.
    Show(work);
}

// 7: the viewer's input while it lives.
void StepViewer(Task* task, GalleryThumbWork* work) {
    // The missing child is the sign that the viewer has closed. SwitchViewer creates the next
    // viewer before it kills the old one, so paging does not look like a close.
    if (Task* viewer = uiExtraChildOfKind(task, kViewerKind)) {
        SwitchViewer(task, work, viewer);
        return;
    }
    work->state = kStateViewerEnded;
    StepViewerEnded(task, work);
}

// 9: once the fade has ended, the cell's scene replays.
void StepStartReplay(Task* task, GalleryThumbWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    StartReplay(task, work);
    work->state = kStateReplay;
}

// 10: once the replay has ended, the character's cells load again.
void StepReplay(Task* task, GalleryThumbWork* work) {
    Task* process = uiExtraChildOfKind(task, kReplayKind);
    // An exit code of zero means that the process is still running. A process that is gone, or was
    // never started, counts as ended.
    if (process != nullptr && advProcGetExitCode(process) == 0) return;
    if (process != nullptr) {
        // A script's own end leaves its scene standing (pages, characters and their
        // pictures): it goes with the process, as at the end of the story.
        AdvResetAll();
        KillTask(process);
    }
    // StartReplay left the fade clear and kFlagDrawn set, so the draw task that StepLoad registers
    // again would show a grid without its pictures. Full black covers it until Show fades in.
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    // The cursor and the scroll row are not reset, so the grid comes back at the cell that was
    // replayed.
    galleryThumbOpenCells(work, work->character);
    work->state = kStateLoad;
}

// 11: once the fade has ended, the new character's cells load from the top.
void StepCharaChange(GalleryThumbWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    // Must come before the cells are opened, as galleryThumbOpenCells takes the bar's position
    // from the scroll row.
    work->scrollRow = work->cursorColumn = work->cursorRow = 0;
    galleryThumbOpenCells(work, work->character);
    work->state = kStateLoad;
}

// 14: once the fade has ended the screen ends; false then.
bool StepLeaveEnd(GalleryThumbWork* work) {
    // True keeps the screen alive while the black fades away; the false below reaches the task
    // through Update and ends it.
    if (!uiExtraCurveDone(&work->fade)) return true;
    work->flags &= ~kFlagDrawn;
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    return false;
}

// 12, 13: fades to black, then hides the grid and fades back; false once ended.
bool StepLeave(GalleryThumbWork* work) {
    // Both leave states come here, and uiExtraLeave is given the state so that it can pass from
    // the first to the second. The grid is hidden while the screen is black, so the fade back
    // uncovers whatever lies behind it.
    if (!uiExtraLeave(&work->fade, kFadeTime, &work->state, kStateLeaveFade)) return true;
    work->flags &= ~kFlagDrawn;
    uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
    work->state = kStateLeaveEnd;
    return StepLeaveEnd(work);
}

// The update; false once the screen has ended.
bool Update(Task* task, GalleryThumbWork* work) {
    // The curve is stepped once a frame, before the state's step. A step that sets the curve
    // outright therefore writes fadeValue as well, or the draw would use the old value for one
    // frame.
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kStateFadeOut: StepFadeOut(task, work); return true;
        case kStateLoad: StepLoad(task, work); return true;
        case kStateWaitLoad: StepWaitLoad(work); return true;
        case kStateShow: Show(work); return true;
        case kStateInput: InputStep(work); return true;
        case kStateOpenViewer: StepOpenViewer(task, work); return true;
        case kStateWaitViewer: StepWaitViewer(task, work); return true;
        case kStateViewer: StepViewer(task, work); return true;
        case kStateViewerEnded: StepViewerEnded(task, work); return true;
        case kStateStartReplay: StepStartReplay(task, work); return true;
        case kStateReplay: StepReplay(task, work); return true;
        case kStateCharaChange: StepCharaChange(work); return true;
        case kStateLeave:
        case kStateLeaveFade: return StepLeave(work);
        case kStateLeaveEnd: return StepLeaveEnd(work);
        default: return false;
    }
}

// The draw task comes with the screen's first load (its creator may set its priority),
// and dies before the cells.
void Release(GalleryThumbWork* work) {
    if (work->draw != nullptr) KillTask(work->draw);
    galleryThumbFreeCells(work);
    ReleaseScreenTextures(work);
}

constexpr UiScreenTask<GalleryThumbWork> kScreen = {
    .name = "UiGalleryThumbnail",
    .open =
        [](Task*, GalleryThumbWork* work) {
            scrollBarInit(&work->bar);
            work->fade.type = kEaseLinear;
            return true;
        },
    .update = Update,
    .release = Release,
};

uint32_t ThumbProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

// ---- Cells ----

void galleryThumbFreeCells(GalleryThumbWork* work) {
    touchItemListFree(&work->bar.items);
    work->bar.count = 0;
    work->bar.position = 0;
    if (work->cells != nullptr) {
        for (uint32_t i = 0; i < work->cellCount; ++i)
            uiExtraReleaseTexture(&work->cells[i].thumbnail);
        MemoryAreas::FreeInterface(work->cells);
    }
    work->cells = nullptr;
    // With the count at zero, galleryThumbCurrent answers -1, and drawing and input find no cell
    // to touch.
    work->capacity = work->cellCount = work->seenCount = 0;
    uiExtraReleaseTexture(&work->charaPicture);
}

// Rebuilds the cells from the picture table without loading a texture; the state has to go through
// kStateLoad for that. A failed allocation leaves an empty grid with all counts at zero.
void galleryThumbOpenCells(GalleryThumbWork* work, uint32_t character) {
    galleryThumbFreeCells(work);
    work->character = character;
    // The table's key is one byte. A larger number is turned away here, since the cast would make
    // 256 into character 0.
    const uint32_t capacity = character <= 0xFF ? dbLibPictureCountChara(static_cast<uint8_t>(character)) : 0;
    if (capacity > 0) {
        work->cells = static_cast<GalleryThumbCell*>(MemoryAreas::AllocInterfaceLow(
            sizeof(GalleryThumbCell) * capacity, "UI_GALLERY_THUMB_ITEM_LIST"));
        if (work->cells != nullptr) {
            std::memset(work->cells, 0, sizeof(GalleryThumbCell) * capacity);
            work->capacity = capacity;
        }
    }
    // Records in table order: an index-0 record starts a cell, and every record of the
    // character joins the cell last started. One before the first index-0 record has no
    // cell to join.
    GalleryThumbCell* cell = nullptr;
    for (uint32_t n = 0; work->cells != nullptr; ++n) {
        const void* record = dbLibPictureGet(n);
        if (record == nullptr) break;
        uint8_t owner = 0, page = 0, index = 0;
        // Records of other characters may lie in between; they are passed over and do not end the
        // current cell.
        if (!dbLibPictureGetKey(record, &owner, &page, &index) || owner != character) continue;
        const bool seen = dbLibPictureIsSeen(record);
        // Index values 0, 1, 2, 0 give two cells, with three pictures and one. The capacity bounds
        // the array, so no cell is started beyond it.
        if (index == 0 && work->cellCount < work->capacity) {
            cell = &work->cells[work->cellCount++];
            cell->first = record;
        }
        if (cell == nullptr) continue;
        ++cell->pictures;
        if (seen) {
            cell->flags |= kGalleryCellOpen;
            ++cell->seen;
            // Counts seen pictures and not open cells; DrawScreen shows it next to the capacity.
            ++work->seenCount;
        }
    }
    const uint32_t rows = (work->cellCount + 2) / kGalleryThumbColumns;
    // The bar counts scroll positions and not rows: 13 cells make 15 / 3 = 5 rows, of which 4 fit,
    // so the count is 1 and the position runs from 0 to 1.
    if (rows > kGalleryThumbRowsShown) {
        scrollBarSetupV(&work->bar, 1544.0f, 516.0f, 448.0f, uiCommonTexture(), true);
        work->bar.count = static_cast<int32_t>(rows - kGalleryThumbRowsShown);
        work->bar.position = static_cast<int32_t>(std::min(work->scrollRow, rows - kGalleryThumbRowsShown));
    } else {
        work->bar.count = 0;
        work->bar.position = 0;
    }
    PlaceBar(work);
}

// The cursor row is relative to the first row shown: scroll row 2, cursor row 1 and column 2 give
// (2 + 1) * 3 + 2 = 11. The answer is -1 when no cell lies there, and callers must test it before
// they index the array.
int32_t galleryThumbCurrent(const GalleryThumbWork* work) {
    const uint32_t index =
        (work->scrollRow + work->cursorRow) * kGalleryThumbColumns + work->cursorColumn;
    return index < work->cellCount ? static_cast<int32_t>(index) : -1;
}

// Stays within the row. The test given to uiExtraGridColumn rules out slots without a cell, as in
// a last row that is not full.
bool galleryThumbMoveColumn(GalleryThumbWork* work, int32_t d, bool wrap) {
    if (work->cellCount == 0) return false;
    const uint32_t rowBase = (work->scrollRow + work->cursorRow) * kGalleryThumbColumns;
    const int32_t column =
        uiExtraGridColumn(work->cursorColumn, d, wrap, kGalleryThumbColumns,
                          [work, rowBase](uint32_t c) { return HasPicture(work, rowBase + c); });
    if (column < 0) return false;
    work->cursorColumn = static_cast<uint32_t>(column);
    return true;
}

// Searches for the next cell in the same column, first moving the cursor on the screen and then
// scrolling at its edge. Row and scroll are worked on as copies, so a search that fails leaves the
// cursor where it was.
bool galleryThumbMoveRow(GalleryThumbWork* work, int32_t d, bool wrap) {
    if (work->cellCount == 0) return false;
    const int32_t shownLast = static_cast<int32_t>(ShownRows(work)) - 1;
    // The furthest scroll row, at which the last row stands at the bottom: 14 cells have last row
    // 4 and shown row 3 at most, which gives 1.
    const int32_t scrollLast = static_cast<int32_t>(LastRow(work)) - shownLast;
    const int32_t startRow = static_cast<int32_t>(work->cursorRow);
    const int32_t startScroll = static_cast<int32_t>(work->scrollRow);
    int32_t row = startRow, scroll = startScroll;
    // Every place is visited at most once before the search comes back to the start.
    for (uint32_t step = 0; step <= LastRow(work) + 1; ++step) {
        row += d;
        if (row < 0) {
            if (scroll > 0) {
                --scroll;
                row = 0;
            } else if (wrap) {
                row = shownLast;
                scroll = scrollLast;
            } else {
                return false;
            }
        } else if (row > shownLast) {
            if (scroll < scrollLast) {
                ++scroll;
                row = shownLast;
            } else if (wrap) {
                row = scroll = 0;
            } else {
                return false;
            }
        }
        // Back at the start means that the column has no other cell, as with a wrap in a grid of
        // one row.
        if (row == startRow && scroll == startScroll) return false;
        const uint32_t index =
            static_cast<uint32_t>(scroll + row) * kGalleryThumbColumns + work->cursorColumn;
        // With 14 cells, column 2, scroll 0 and row 3, a step down scrolls to 1 and tries index
        // 14, which has no cell. The search goes on: with wrap it reaches index 2, without it the
        // next turn returns false.
        if (!HasPicture(work, index)) continue;
        work->cursorRow = static_cast<uint32_t>(row);
        work->scrollRow = static_cast<uint32_t>(scroll);
        work->bar.position = scroll;
        PlaceBar(work);
        galleryThumbLayout(work);
        return true;
    }
    return false;
}

// Goes to the next or previous open cell across rows, with wrapping and without regard to columns.
// It returns false when no other cell is open, and the cursor is then unchanged.
bool galleryThumbStepOpen(GalleryThumbWork* work, int32_t d) {
    if (work->cellCount == 0) return false;
    const int32_t current = galleryThumbCurrent(work);
    const int32_t count = static_cast<int32_t>(work->cellCount);
    const int32_t start = current >= 0 ? current : 0;
    int32_t i = start;
    for (int32_t step = 0; step < count; ++step) {
        // Adding the count keeps the left side of the remainder from going negative: from cell 0
        // of 10, a step of -1 gives 9 % 10 = 9.
        i = (i + d + count) % count;
        if (i == current) return false;
        if (!(work->cells[i].flags & kGalleryCellOpen)) continue;
        const int32_t row = i / static_cast<int32_t>(kGalleryThumbColumns);
        work->cursorColumn = static_cast<uint32_t>(i % static_cast<int32_t>(kGalleryThumbColumns));
        int32_t shown = row - static_cast<int32_t>(work->scrollRow);
        // Scrolls just far enough to bring the cell into view. With scroll row 0, cell 14 lies in
        // row 4, so the cursor goes to the last shown row 3 and the scroll row becomes 1.
        if (shown > static_cast<int32_t>(kGalleryThumbRowsShown) - 1) {
            shown = static_cast<int32_t>(kGalleryThumbRowsShown) - 1;
            work->scrollRow = static_cast<uint32_t>(row - shown);
        } else if (shown < 0) {
            shown = 0;
            work->scrollRow = static_cast<uint32_t>(row);
        }
        work->cursorRow = static_cast<uint32_t>(shown);
        galleryThumbLayout(work);
        return true;
    }
    return false;
}

// Must run again after each change of the scroll row or of the thumbnails' readiness, because the
// drawing uses the stored positions. Cells scrolled out of view get positions too; DrawScreen
// leaves them out.
void galleryThumbLayout(GalleryThumbWork* work) {
    for (uint32_t i = 0; i < work->cellCount; ++i) {
        GalleryThumbCell& cell = work->cells[i];
        const bool ready = gptIsTextureReady(cell.thumbnail);
        cell.width = ready ? kGalleryThumbW : 0.0f;
        cell.height = ready ? kGalleryThumbH : 0.0f;
    }
    if (work->cellCount == 0) return;
    // Starts above the screen by the height of the rows scrolled past, measured by the first cell.
    // With equal heights the row at the scroll row thus lands at 70.
    float y = 70.0f - (work->cells[0].height + 12.0f) * static_cast<float>(work->scrollRow);
    for (uint32_t row = 0; row * kGalleryThumbColumns < work->cellCount; ++row) {
        float x = 752.0f;
        const GalleryThumbCell* last = nullptr;
        for (uint32_t column = 0; column < kGalleryThumbColumns; ++column) {
            const uint32_t i = row * kGalleryThumbColumns + column;
            if (i >= work->cellCount) break;
            GalleryThumbCell& cell = work->cells[i];
            // The x is a right edge, so each next column lies to the left of the one before, with
            // a gap of 16.
            if (last != nullptr) x = last->x - last->width - 16.0f;
            cell.x = x;
            cell.y = y;
            last = &cell;
        }
        // The loop condition ensures that column 0 of the row exists, so last is not null here.
        y = last->y + last->height + 12.0f;
    }
}

// A cell needs a seen picture, and its first record needs a replay entry; an entry id of 0 means
// that there is none.
bool galleryThumbCanReplay(const GalleryThumbWork* work) {
    const int32_t current = galleryThumbCurrent(work);
    return current >= 0 && (work->cells[current].flags & kGalleryCellOpen) &&
           dbLibPictureGetEntryId(work->cells[current].first) != 0;
}

// ---- The screen ----

bool UiGalleryThumbnailCreate(Task* parent, uint32_t kind, int32_t drawPriority,
                              uint32_t character) {
    Task* task = CreateTask(parent, 0, "UiGalleryThumbnail", kind, 0, ThumbProc, 0);
    GalleryThumbWork* work = WorkOf(task);
    if (work == nullptr) return false;
    // Registered here already, although StepLoad could do it, so that the creator's draw priority
    // can be applied. StepLoad then finds the task and adds no second one.
    work->draw = RegisterDrawScreenTask("UiGalleryThumb-Draw", 0, DrawProc,
                                        reinterpret_cast<uintptr_t>(task));
    if (work->draw != nullptr) SetTaskPriority(&gTaskSystem.manager, work->draw, drawPriority);
    galleryThumbOpenCells(work, character);
    return true;
}

// Does nothing for the character already set. Otherwise it just rebuilds the cells: the state, the
// cursor and the scroll row stay as they are, and the new thumbnails are loaded when the state
// next passes kStateLoad.
void UiGalleryThumbnailSetChara(Task* task, uint32_t character) {
    GalleryThumbWork* work = WorkOf(task);
    if (work == nullptr || work->character == character) return;
    galleryThumbOpenCells(work, character);
}

// Gives the new number as soon as a change is accepted, while the former character's grid is still
// fading out. Without a work record the answer is 0.
uint32_t UiGalleryThumbnailGetChara(Task* task) {
    const GalleryThumbWork* work = WorkOf(task);
    return work != nullptr ? work->character : 0;
}

// Also true during the reload after a replay or a change of character, as both go back to
// kStateLoad.
bool UiGalleryThumbnailIsOpening(Task* task) {
    const GalleryThumbWork* work = WorkOf(task);
    return work != nullptr && work->state <= kStateWaitLoad;
}

GalleryThumbWork* UiGalleryThumbnailGetWork(Task* task) {
    return WorkOf(task);
}
