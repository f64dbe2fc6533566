/*
 * Runs a paged picture grid as one task with a state machine: open, take input, fade, play the
 * chosen movie, then show the grid again. Update and drawing meet only in the work record: input
 * moves page, row and column, and drawing works out the current tile from them on the spot.
 * Building has to come before layout, because layout reads the list and the textures that building
 * asked for. The movie runs as a child task, and the room comes back once no child is left.
 */
#include "Game/screens/extras/UiExtraMovie.h"

#include <algorithm>
#include <cstdio>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraRoom.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTexturePaths[kMovieTextures] = {
    "/EXTRA/MOVIE/MOVIE_BG.tid", "/EXTRA/MOVIE/MOVIE_PARTS.tid", "/EXTRA/MOVIE/MOVIE_NONE_01.tid",
    "/EXTRA/MOVIE/MOVIE_NONE_02.tid"};
constexpr float kFadeTime = 0.25f;
constexpr uint32_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
// The tile is larger than the step between tiles, so neighbours overlap by 6 pixels across (352
// against 346) and 20 down (448 against 428).
constexpr float kTileW = 352.0f, kTileH = 448.0f;
constexpr float kFirstX = 1520.0f, kFirstY = 140.0f, kStepX = 346.0f, kStepY = 428.0f;
// The mouse grid: columns 0..3 and rows 0..1.
constexpr int32_t kGridX[kMovieColumns] = {1175, 825, 475, 125};
// The mouse rectangles follow the drawn tiles by hand: column 1 has its right edge at 1520 - 346 =
// 1174 and is hit from 825 to 1170. Moving the tiles means changing these numbers too.
constexpr int32_t kGridY[kMovieRows] = {160, 580};
constexpr int32_t kGridW = 345, kGridH = 420;

// After the states every room shares.
enum : uint32_t {
    // The fade towards 1 is running; the movie starts when it is done.
    kStatePlay = 5,
    // Lasts as long as the task has a child.
    kStateMovie = 6,
    // Entered on a back request; uiExtraRoomLeaving serves this state and the next one.
    kStateLeave = 7,
    kStateLeaveWait = 8,
};

ExtraMovieWork* WorkOf(Task* task) {
    return advTaskWork<ExtraMovieWork>(task);
}

// The list must not be empty: the unsigned 0 - 1 would wrap to the largest value, which is why
// extraMovieMoveRow returns first on a count of 0. Eight tiles give 15 / 8 - 1 = 0, nine give 16 /
// 8 - 1 = 1.
uint32_t LastPage(const ExtraMovieWork* work) {
    return (work->count + kMoviePerPage - 1) / kMoviePerPage - 1;
}

// Column 3 of row 1 on page 1 is index (1 + 2) * 4 + 3 = 15, so it exists from 16 tiles on.
bool Exists(const ExtraMovieWork* work, uint32_t column, uint32_t row, uint32_t page) {
    return (row + page * kMovieRows) * kMovieColumns + column < work->count;
}

// Waits for the pictures of the whole list, not just those of the current page, so turning a page
// later needs no loading state.
bool Loading(const ExtraMovieWork* work) {
    if (uiExtraRoomTexturesLoading(work->textures)) return true;
    for (uint32_t i = 0; i < work->count; ++i)
        if (uiExtraTextureLoading(work->tiles[i].texture)) return true;
    return false;
}

// Decides whether the current place can be played. The check for -1 has to come first, as the
// index is used right after it.
bool CurrentSeen(const ExtraMovieWork* work) {
    const int32_t current = extraMovieCurrent(work);
    return current >= 0 && (work->tiles[current].flags & kMovieTileSeen);
}

void DrawCount(const ExtraMovieWork* work, float alpha) {
    int32_t glyphs[2];
    extraMovieCountGlyphs(work->seenCount, glyphs);
    // The two glyphs stand one above the other, 68 pixels apart.
    uiDrawDigit(2, glyphs[0], 1604.0f, 216.0f, 0.0f, 1.0f, 1.0f, alpha);
    uiDrawDigit(2, glyphs[1], 1604.0f, 284.0f, 0.0f, 1.0f, 1.0f, alpha);
}

void DrawIcons(const ExtraMovieWork* work, float alpha) {
    GptTexture* parts = work->textures[kMovieParts];
    if (!gptIsTextureReady(parts)) return;
    const bool seen = CurrentSeen(work);
    // Language 1 stacks the icons from the bottom up, the others set them side by side. In both
    // layouts the icon of button 1 appears only where decide would start a movie.
    if (SlGetLanguage() != 1) {
        if (seen) uiDrawButtonIcon(1, 1824.0f, 872.0f, 0.0f, alpha);
        uiDrawSprite(1738.0f, 868.0f, 0.0f, 0.0f, 0.0f, 96.0f, 192.0f, alpha, parts);
        uiDrawButtonIcon(2, 1652.0f, 872.0f, 0.0f, alpha);
    } else {
        uiDrawButtonIcon(2, 1656.0f, 976.0f, 0.0f, alpha);
        uiDrawSprite(1662.0f, 900.0f, 0.0f, 0.0f, 0.0f, 192.0f, 76.0f, alpha, parts);
        if (seen) uiDrawButtonIcon(1, 1656.0f, 804.0f, 0.0f, alpha);
    }
}

void DrawTiles(ExtraMovieWork* work, float alpha) {
    const int32_t current = extraMovieCurrent(work);
    for (uint32_t row = 0; row < kMovieRows; ++row) {
        GptTexture* locked = work->textures[row == 0 ? kMovieLocked1 : kMovieLocked2];
        // Without the row's locked picture the whole row is skipped, seen tiles included.
        if (!gptIsTextureReady(locked)) continue;
        for (uint32_t column = 0; column < kMovieColumns; ++column) {
            const uint32_t i = (row + work->page * kMovieRows) * kMovieColumns + column;
            if (i >= work->count || !work->tiles[i].laidOut) continue;
            MovieTile& tile = work->tiles[i];
            // The comparison is signed because current may be -1; then no tile matches and they
            // all take the normal look.
            MovieTileLook& look = tile.looks[static_cast<int32_t>(i) == current ? 0 : 1];
            if (tile.flags & kMovieTileSeen) {
                uiExtraRoomDrawQuad(&look.sprite, look.x, look.y, tile.texture, alpha);
            } else {
                // Takes the width off because look.x is a right edge: 1520 - 352 = 1168. Seen
                // tiles need no such step, since extraMovieLayout puts their anchor at the tile
                // width.
                uiDrawSprite(look.x - look.width, look.y, 0.0f, look.sourceX, look.sourceY,
                             look.width, look.height, alpha, locked);
            }
        }
    }
}

void Paint(ExtraMovieWork* work) {
    uiDrawTexture(0.0f, 0.0f, 0.0f, 1.0f, work->textures[kMovieBg]);
    DrawCount(work, 1.0f);
    DrawIcons(work, 1.0f);
    scrollBarDraw(&work->bar, 1.0f, uiCommonTexture());
    DrawTiles(work, 1.0f);
}

// The scroll bar, the pad and the mouse; true when the bar was used or a click lit a
// card (no decide then). A click with a still mouse on a card that is not lit lights it
// as a move onto it would: a mouse that came to rest before the room took input would
// otherwise decide the card the keys lit. The next click there decides it.
bool Navigate(ExtraMovieWork* work, const MkPadState* pad, const TouchEmulation* mouse) {
    if (uiExtraRoomBarStep(&work->bar, &work->page, [work](int32_t change) {
            // Keeps the row inside the page after a bar move: row 1 with a change of 1 becomes 0,
            // row 0 with the same change stays 0.
            work->row =
                static_cast<uint32_t>(std::clamp(static_cast<int32_t>(work->row) - change, 0, 1));
        }))
        return true;
    // Touch: no touch panel on this platform.
    bool moved = false;
    if (pad != nullptr && pad->IsRepeated(0xF)) {
        // Wrapping is allowed only on a fresh press, so a held button stops at the end of the grid
        // instead of running round it.
        auto fresh = [pad](uint32_t mask) { return pad->IsTriggered(mask) != 0; };
        // Columns count from right to left, so left is +1. The else chain takes one direction a
        // call, with left tested first.
        if (pad->IsRepeated(kPadLeft)) moved = extraMovieMoveColumn(work, +1, fresh(kPadLeft));
        else if (pad->IsRepeated(kPadRight)) moved = extraMovieMoveColumn(work, -1, fresh(kPadRight));
        else if (pad->IsRepeated(kPadUp)) moved = extraMovieMoveRow(work, -1, fresh(kPadUp));
        else if (pad->IsRepeated(kPadDown)) moved = extraMovieMoveRow(work, +1, fresh(kPadDown));
    }
    // The mouse counts only when it moves or clicks. A resting pointer would otherwise pull the
    // cursor back after each pad move.
    const bool stillClick = !mouse->MouseMoved() && mouse->MouseTriggered(kMouseLeft);
    bool lit = false;
    if (mouse->MouseMoved() || stillClick)
        for (uint32_t row = 0; row < kMovieRows; ++row)
            for (uint32_t column = 0; column < kMovieColumns; ++column) {
                if (!MouseInRect(kGridX[column], kGridY[row], kGridX[column] + kGridW,
                                 kGridY[row] + kGridH))
                    continue;
                // A tile that is already lit leaves moved and lit unset, so a click on it goes on
                // to the decide test in InputStep.
                if (column == work->column && row == work->row) continue;
                // The place is taken without asking for a tile there. On an empty one
                // extraMovieCurrent gives -1, and decide then does nothing.
                work->column = column;
                work->row = row;
                moved = true;
                lit = stillClick;
            }
    if (moved) wndPlaySe(3);
    return lit;
}

// Uses the same rectangles as Navigate, so a click decides only where it could also light a tile.
bool MouseOnGrid() {
    for (uint32_t row = 0; row < kMovieRows; ++row)
        for (uint32_t column = 0; column < kMovieColumns; ++column)
            if (MouseInRect(kGridX[column], kGridY[row], kGridX[column] + kGridW,
                            kGridY[row] + kGridH))
                return true;
    return false;
}

void InputStep(ExtraMovieWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    // Back comes first and ends the step, so a decide pressed together with it cannot replace
    // kStateLeave.
    if (uiExtraBackAsked(pad, &work->state, kStateLeave)) return;
    if (Navigate(work, pad, mouse)) return;
    const bool decide = (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) ||
                        (mouse->MouseTriggered(kMouseLeft) && MouseOnGrid());
    // Decide on a locked tile or an empty place ends here, without a sound or a state change.
    if (!decide || !CurrentSeen(work)) return;
    // Only starts the fade; kStatePlay waits for its end before the movie task is made.
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStatePlay;
    wndPlaySe(0);
}

// Takes the room off the screen and starts the movie of the current tile. It may return without
// having made a child task, and Update has to check for that.
void Play(Task* task, ExtraMovieWork* work) {
    work->flags &= ~kExtraRoomDrawn;
    // The fade is dropped together with the drawn bit; ShowAgain puts it back to 1 so that the
    // room returns from the covered end.
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    if (!CurrentSeen(work)) return;
    // Comes after the seen test, so the music keeps running when no movie is started.
    advSoundStopBgm(0.0f, 0);
    const UtilMovieOptions options = {MkPadCancelMask | MkPadDecideMask | kUtilMovieExtraButton, 0};
    // The index cannot be -1 here, because CurrentSeen has just passed. Making the movie a child
    // of this task is what lets kStateMovie notice its end.
    UtilMovieCreateByName(task, 0, dbLibMovieGetName(work->tiles[extraMovieCurrent(work)].record),
                          &options);
}

// Going back through kExtraRoomShow, not straight to input, also restarts the music and the
// fade-in. The curve and the cached value are set together, since fadeValue is otherwise refreshed
// only at the top of Update.
void ShowAgain(ExtraMovieWork* work) {
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    work->state = kExtraRoomShow;
}

bool Update(Task* task, ExtraMovieWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kExtraRoomFadeOut:
        case kExtraRoomBuild:
        case kExtraRoomWaitLoad:
            // Build, load test and layout are handed over as callbacks; layout needs the finished
            // textures, so it belongs after Loading has cleared.
            if (!uiExtraRoomOpening(work, kFadeTime, extraMovieBuild, Loading, extraMovieLayout))
                return true;
            // The call that finishes opening also shows the room and takes input.
            [[fallthrough]];
        case kExtraRoomShow:
            advSoundPlayBgm(1, 0.0f, 0);
            uiExtraRoomShow(work, kFadeTime);
            // Input comes last, so a state it sets, such as kStatePlay, is not overwritten by the
            // show step.
            InputStep(work);
            return true;
        case kExtraRoomInput:
            InputStep(work);
            return true;
        case kStatePlay:
            if (!uiExtraCurveDone(&work->fade)) return true;
            Play(task, work);
            // Set before the child check, so that the state from ShowAgain stands when no movie
            // came up.
            work->state = kStateMovie;
            if (CountChildTasks(task) == 0) ShowAgain(work);
            return true;
        case kStateMovie:
            // Any child counts here, so another child task hung on the room would hold it in this
            // state.
            if (CountChildTasks(task) > 0) return true;
            ShowAgain(work);
            return true;
        case kStateLeave:
        case kStateLeaveWait:
            // Both leave states share one call, which is told the number of this room's wait state
            // because the numbers differ from room to room.
            return uiExtraRoomLeaving(work, kFadeTime, kStateLeaveWait);
        default:
            return false;
    }
}

// Ties the state machine, the painting and the clean-up to the shared screen task. Update, Paint
// and extraMovieFree are reached from the task through this table.
constexpr UiScreenTask<ExtraMovieWork> kScreen = {
    .name = "UiExtraMovie",
    .open = uiExtraRoomInit<ExtraMovieWork>,
    .update = Update,
    .release = uiExtraRoomRelease<ExtraMovieWork, extraMovieFree>,
    .drawName = "UiExtraMovie-Draw",
    .drawProc = uiExtraRoomDrawProc<ExtraMovieWork, Paint>,
};

uint32_t MovieProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

void extraMovieTilePath(uint32_t number, int32_t language, char* buffer, size_t size) {
    // Both numbers are tested before the assignment, so 10 becomes 11 and is not turned back. Only
    // the picture name changes; the tile keeps its number and record.
    if (language == 0 && (number == 10 || number == 11)) number = number == 10 ? 11 : 10;
    std::snprintf(buffer, size, "/EXTRA/MOVIE/MOVIE_SELECT_%02u.tid", number);
}

void extraMovieCountGlyphs(uint32_t count, int32_t glyphs[2]) {
    // From 11 on, glyph 10 goes on top and the ones below it: 12 gives 10 and 2. A count of 7
    // gives 0 and 7.
    if (count >= 11) {
        glyphs[0] = 10;
        glyphs[1] = static_cast<int32_t>(count % 10);
    } else {
        glyphs[0] = 0;
        glyphs[1] = static_cast<int32_t>(count);  // 10 is glyph 10
    }
}

// Gives back the list and the tile pictures. The room's own textures, and page, row and column,
// are not touched here.
void extraMovieFree(ExtraMovieWork* work) {
    uiExtraRoomFreeList(&work->bar, &work->tiles, &work->count,
                        [](MovieTile* tile) { uiExtraReleaseTexture(&tile->texture); });
    // Has to go back to 0, as extraMovieBuild counts upwards from the value it finds.
    work->seenCount = 0;
}

// Frees the old list first, so it can be called again on the same work record. The loops go by
// work->count as set by the allocation, not by the table size.
void extraMovieBuild(ExtraMovieWork* work) {
    extraMovieFree(work);
    uiExtraRoomAllocList(dbLibMovieCount(), "UI_EXTRA_MOVIE_LIST", &work->tiles, &work->count);
    for (uint32_t i = 0; i < work->count; ++i) {
        MovieTile& tile = work->tiles[i];
        tile.number = i + 1;
        tile.record = dbLibMovieGet(i);
        for (MovieTileLook& look : tile.looks)
            advSpriteInit(&look.sprite);
        if (dbLibMovieIsSeen(tile.record)) {
            // Only adds the bit, so it relies on the list arriving zeroed.
            tile.flags |= kMovieTileSeen;
            ++work->seenCount;
        }
    }
    // The room's textures are asked for before the tile pictures.
    uiExtraRoomLoadTextures(work->textures, kTexturePaths);
    for (uint32_t i = 0; i < work->count; ++i) {
        // A tile without a record gets no picture. Unseen movies do get theirs loaded, although
        // DrawTiles shows the locked one for them.
        if (work->tiles[i].record == nullptr) continue;
        char path[64];
        // The buffer has room to spare: even a ten-digit number makes a path of 40 characters.
        extraMovieTilePath(work->tiles[i].number, SlGetLanguage(), path, sizeof path);
        uiExtraLoadInto(&work->tiles[i].texture, kUiExtraGameArchive, path);
    }
}

// Tiles get their places only if the locked picture is ready, and DrawTiles skips those without
// laidOut. The scroll bar is set up in either case.
void extraMovieLayout(ExtraMovieWork* work) {
    const GptTexture* locked = work->textures[kMovieLocked1];
    if (gptIsTextureReady(locked)) {
        for (uint32_t i = 0; i < work->count; ++i) {
            MovieTile& tile = work->tiles[i];
            const uint32_t slot = i % kMoviePerPage;
            for (uint32_t k = 0; k < 2; ++k) {
                MovieTileLook& look = tile.looks[k];
                // The picture holds both looks side by side: selected from x 0, normal from x 352.
                look.sourceX = static_cast<uint16_t>(kTileW * k);
                look.sourceY = 0;
                look.width = static_cast<uint16_t>(kTileW);
                look.height = static_cast<uint16_t>(kTileH);
                // The source area is set against the locked picture but later drawn with the
                // tile's own one, so both must share the same arrangement.
                advSpriteSetUv(&look.sprite, look.sourceX, 0, look.width, look.height, locked);
                look.sprite.anchorX = kTileW;
                look.sprite.anchorY = 0.0f;
                // Tile 13 has slot 5, that is column 1 and row 1: x = 1520 - 346 = 1174 and y =
                // 140 + 428 = 568.
                look.x = kFirstX - kStepX * static_cast<float>(slot % kMovieColumns);
                look.y = kFirstY + kStepY * static_cast<float>(slot / kMovieColumns);
            }
            tile.laidOut = 1;
        }
    }
    // Rounds up, so 17 tiles make 24 / 8 = 3 pages. An empty list makes 0, which the test below
    // keeps away from the unsigned pages - 1.
    const uint32_t pages = (work->count + kMoviePerPage - 1) / kMoviePerPage;
    if (pages > 1) {
        scrollBarSetupV(&work->bar, 1544.0f, 496.0f, 488.0f, uiCommonTexture(), true);
        work->bar.count = static_cast<int32_t>(pages - 1);
        work->bar.position = static_cast<int32_t>(std::min(work->page, pages - 1));
    } else {
        work->bar.count = work->bar.position = 0;
    }
    uiExtraRoomPlaceBar(&work->bar);
}

// Column 2, row 1, page 1 gives 2 + (1 + 2) * 4 = 14. The result is -1 for an empty list and for a
// free place on a short last page, so callers test it before indexing.
int32_t extraMovieCurrent(const ExtraMovieWork* work) {
    const uint32_t i = work->column + (work->row + work->page * kMovieRows) * kMovieColumns;
    return i < work->count ? static_cast<int32_t>(i) : -1;
}

bool extraMovieMoveColumn(ExtraMovieWork* work, int32_t d, bool wrap) {
    if (work->count == 0) return false;
    // The search stays in the current row and page and accepts only columns that hold a tile; a
    // negative result means there is nowhere to go.
    const int32_t column =
        uiExtraGridColumn(work->column, d, wrap, kMovieColumns,
                          [work](uint32_t c) { return Exists(work, c, work->row, work->page); });
    if (column < 0) return false;
    work->column = static_cast<uint32_t>(column);
    return true;
}

// Steps row by row across page borders, keeping the column, until it meets a tile. The direction
// must be +1 or -1, as crossing a border restarts at the page's first or last row. The work record
// changes only on success.
bool extraMovieMoveRow(ExtraMovieWork* work, int32_t d, bool wrap) {
    if (work->count == 0) return false;
    const int32_t last = static_cast<int32_t>(LastPage(work));
    const int32_t startRow = static_cast<int32_t>(work->row);
    const int32_t startPage = static_cast<int32_t>(work->page);
    int32_t row = startRow, page = startPage;
    // With 10 tiles, going down from column 3, row 1, page 0 tries indices 11 and 15, which do not
    // exist, and passes the last page. With wrap it lands on index 3, without it the move fails.
    for (int32_t step = 0; step <= (last + 1) * static_cast<int32_t>(kMovieRows); ++step) {
        row += d;
        if (row >= static_cast<int32_t>(kMovieRows)) {
            row = 0;
            if (++page > last) {
                if (!wrap) return false;
                page = 0;
            }
        } else if (row < 0) {
            row = static_cast<int32_t>(kMovieRows) - 1;
            if (--page < 0) {
                if (!wrap) return false;
                page = last;
            }
        }
        // Back at the start means no other row has a tile in this column, so nothing moves and no
        // sound follows.
        if (row == startRow && page == startPage) return false;
        if (!Exists(work, work->column, static_cast<uint32_t>(row), static_cast<uint32_t>(page)))
            continue;
        work->row = static_cast<uint32_t>(row);
        work->page = static_cast<uint32_t>(page);
        // The bar shows the page, so it has to follow when the cursor crosses to another one.
        work->bar.position = page;
        uiExtraRoomPlaceBar(&work->bar);
        return true;
    }
    return false;
}

bool UiExtraMovieCreate(Task* parent, uint32_t kind) {
    return WorkOf(CreateTask(parent, 0, "UiExtraMovie", kind, 0, MovieProc, 0)) != nullptr;
}

bool UiExtraMovieIsOpening(Task* task) {
    return uiExtraRoomIsOpening<ExtraMovieWork>(task);
}

ExtraMovieWork* UiExtraMovieGetWork(Task* task) {
    return WorkOf(task);
}
