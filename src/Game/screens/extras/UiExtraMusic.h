// The music room of the extras: the music table's tracks as a list, the selected one
// showing its picture; decide plays an open track, the extra button stops the music.
// With the language code 1 the titles are text in ten rows; otherwise vertical strips
// cut from two title sheets, eight side by side from right to left, a locked strip
// standing in for a track not yet open. The room leaves the music as it is on entry
// and exit. Positions of the list are in half pixels and doubled when drawn. Main
// thread only; a task "UiExtraMusic" with its draw task "UiExtraMusic-Draw".
#pragma once

#include <cstdint>

#include "Game/AdvUtility.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/TouchItemList.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

enum : uint32_t {
    kMusicTrackOpen = 0x1,
};

// The room's textures, in load order.
enum : uint32_t {
    kMusicBg = 0,
    kMusicParts = 1,
    kMusicList1 = 2,
    kMusicList2 = 3,
    kMusicTextures = 4,
};

struct MusicTrackLook {
    uint16_t sourceX, sourceY, width, height;
    float x, y;  // half pixels
    AdvSpriteQuad sprite;
};

struct MusicTrack {
    const void* record;
    AdvTextItem title;
    MusicTrackLook looks[2];  // 0 selected, 1 normal
    uint8_t placed;           // it has a title picture and a place in the list
    uint32_t sheet;           // 1 or 2
    uintptr_t request;        // the picture file's load while it runs
    AdvResourceRecord file;
    GptTexture* picture;
    uint8_t pictureAsked;
    uint32_t flags;
};

struct ExtraMusicWork {
    Task* draw;
    GptTexture* textures[kMusicTextures];
    MusicTrack* tracks;  // "UI_EXTRA_MUSIC_LIST"
    uint32_t count;
    TouchScrollBar bar;
    uint32_t scroll;
    uint32_t cursor;
    uint8_t touchHeld;
    uint8_t tapArmed;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t flags;  // bit 0: the room is drawn
    uint32_t state;
    uint8_t english;  // the list form of the language code 1, fixed when built
};

bool UiExtraMusicCreate(Task* parent, uint32_t kind);
bool UiExtraMusicIsOpening(Task* task);
ExtraMusicWork* UiExtraMusicGetWork(Task* task);

// The list logic on a work record (tests drive it without a task).
void extraMusicBuild(ExtraMusicWork* work);
void extraMusicFree(ExtraMusicWork* work);
void extraMusicLayout(ExtraMusicWork* work);
// Slots shown: 10 with the language code 1, 8 otherwise.
uint32_t extraMusicSlots(const ExtraMusicWork* work);
// The cursor's last slot: one less than the slots shown or the tracks, the fewer.
int32_t extraMusicLastSlot(const ExtraMusicWork* work);
// The selected track's index, or -1.
int32_t extraMusicSelected(const ExtraMusicWork* work);
bool extraMusicMove(ExtraMusicWork* work, int32_t d, bool wrap);
// The slot under the mouse cursor (edges included), or -1; slots without a track
// count as none.
int32_t extraMusicSlotAtMouse(const ExtraMusicWork* work);
