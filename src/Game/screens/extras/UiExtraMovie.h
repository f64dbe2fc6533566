// The movie room of the extras: every movie of the movie table as a tile, eight a page
// in two rows of four from right to left. A watched movie shows its own picture and
// plays full screen on decide; one not yet watched shows the locked picture of its row
// and cannot be played. Music 1 plays while the room is shown, stops for a movie and
// comes back after it. Main thread only; a task "UiExtraMovie" with its draw task
// "UiExtraMovie-Draw".
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/TouchItemList.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kMovieColumns = 4, kMovieRows = 2;
constexpr uint32_t kMoviePerPage = kMovieColumns * kMovieRows;

enum : uint32_t {
    kMovieTileSeen = 0x1,
};

// The room's textures, in load order.
enum : uint32_t {
    kMovieBg = 0,
    kMovieParts = 1,
    kMovieLocked1 = 2,  // the locked picture of row 0
    kMovieLocked2 = 3,  // of row 1
    kMovieTextures = 4,
};

struct MovieTileLook {
    uint16_t sourceX, sourceY, width, height;
    float x, y;  // top-right corner
    AdvSpriteQuad sprite;
};

struct MovieTile {
    uint32_t number;  // record index + 1
    const void* record;
    GptTexture* texture;
    MovieTileLook looks[2];  // 0 selected, 1 normal
    uint8_t laidOut;
    uint32_t flags;
};

struct ExtraMovieWork {
    Task* draw;
    GptTexture* textures[kMovieTextures];
    MovieTile* tiles;  // "UI_EXTRA_MOVIE_LIST"
    uint32_t count;
    uint32_t seenCount;
    uint32_t page;
    uint32_t column;
    uint32_t row;
    TouchScrollBar bar;
    uint8_t touchHeld;
    uint8_t tapArmed;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t flags;  // bit 0: the room is drawn
    uint32_t state;
};

bool UiExtraMovieCreate(Task* parent, uint32_t kind);
bool UiExtraMovieIsOpening(Task* task);
ExtraMovieWork* UiExtraMovieGetWork(Task* task);

// The tile logic on a work record (tests drive it without a task).
void extraMovieBuild(ExtraMovieWork* work);
void extraMovieFree(ExtraMovieWork* work);
void extraMovieLayout(ExtraMovieWork* work);
// The current tile's index, or -1 when no tile stands there.
int32_t extraMovieCurrent(const ExtraMovieWork* work);
bool extraMovieMoveColumn(ExtraMovieWork* work, int32_t d, bool wrap);
bool extraMovieMoveRow(ExtraMovieWork* work, int32_t d, bool wrap);
// The picture path of tile n for the language code (n 10 and 11 exchanged for code 0).
void extraMovieTilePath(uint32_t number, int32_t language, char* buffer, size_t size);
// The two glyphs of digit set 2 that show the seen count, top one first.
void extraMovieCountGlyphs(uint32_t count, int32_t glyphs[2]);
