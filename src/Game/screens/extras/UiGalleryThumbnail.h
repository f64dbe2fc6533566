// The gallery's thumbnail pages of one character: its pictures grouped into cells (a
// picture and its variations), three cells a row and four rows a page, a cell showing
// its thumbnail once any of its pictures has been seen and a closed plate until then.
// An open cell opens the picture viewer; while it is shown the shoulder buttons page
// through the open cells. A cell whose first picture has a replay script replays its
// scene in the novel process under the screen. The shoulder buttons (or the plate's
// two buttons) switch to the next or previous character without leaving. Music 1
// plays while the screen is shown. A child of the gallery controller; main thread
// only, a task with its draw task "UiGalleryThumb-Draw".
#pragma once

#include <cstdint>

#include "Game/screens/ui/TouchItemList.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kGalleryThumbColumns = 3;
constexpr uint32_t kGalleryThumbRowsShown = 4;
constexpr float kGalleryThumbW = 322.0f, kGalleryThumbH = 184.0f;

enum : uint32_t {
    kGalleryCellOpen = 0x1,  // at least one of its pictures has been seen
};

struct GalleryThumbCell {
    const void* first;  // the dbLibPicture record of index 0
    uint32_t seen;
    uint32_t pictures;
    GptTexture* thumbnail;
    float x, y;          // before the screen offset; right edge and top
    float width, height;  // 0 while the thumbnail is not ready
    uint32_t flags;
};

// The screen's textures, in load order.
enum : uint32_t {
    kGalleryThumbBg = 0,
    kGalleryThumbParts = 1,
    kGalleryThumbUnder = 2,
    kGalleryThumbClosed = 3,
    kGalleryThumbTextures = 4,
};

struct GalleryThumbWork {
    Task* draw;
    GptTexture* textures[kGalleryThumbTextures];
    uint32_t character;
    GptTexture* charaPicture;
    GalleryThumbCell* cells;  // "UI_GALLERY_THUMB_ITEM_LIST"
    uint32_t capacity;
    uint32_t seenCount;
    uint32_t cellCount;
    uint32_t scrollRow;
    uint32_t cursorColumn;
    uint32_t cursorRow;
    TouchScrollBar bar;
    uint32_t flags;  // bit 0: the screen is drawn
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t state;
    uint8_t flickLatch;
};

bool UiGalleryThumbnailCreate(Task* parent, uint32_t kind, int32_t drawPriority,
                              uint32_t character);
void UiGalleryThumbnailSetChara(Task* task, uint32_t character);
uint32_t UiGalleryThumbnailGetChara(Task* task);
bool UiGalleryThumbnailIsOpening(Task* task);
GalleryThumbWork* UiGalleryThumbnailGetWork(Task* task);

// The cell logic, on a work record (tests drive it without a task).
// Frees the old cells and builds the character's from the picture table and the seen
// list.
void galleryThumbOpenCells(GalleryThumbWork* work, uint32_t character);
// Releases the cells, their thumbnails and the character picture.
void galleryThumbFreeCells(GalleryThumbWork* work);
// The current cell's index, or -1 when no cell stands there.
int32_t galleryThumbCurrent(const GalleryThumbWork* work);
// Cursor moves (d = +1 / -1); true when the cursor moved.
bool galleryThumbMoveColumn(GalleryThumbWork* work, int32_t d, bool wrap);
bool galleryThumbMoveRow(GalleryThumbWork* work, int32_t d, bool wrap);
// The next (d = +1) or previous open cell made current; true when one other than the
// current was found.
bool galleryThumbStepOpen(GalleryThumbWork* work, int32_t d);
// Places the cells for the scroll row.
void galleryThumbLayout(GalleryThumbWork* work);
// The current cell is open and its first picture has a replay script.
bool galleryThumbCanReplay(const GalleryThumbWork* work);
