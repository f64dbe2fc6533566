/*
 * Runs a scrolling track list as one task: opening builds the list and asks for the files, then
 * input moves a cursor, plays the selected track or stops the music. The selection is kept as
 * scroll plus a cursor slot inside the visible window, and update, drawing and mouse tests all
 * derive the track from these two. The language is read once per build and switches the list
 * between text rows going down and picture strips going left. Picture files are read for the
 * tracks up front, while their textures are made on the draw side as the selection moves.
 */
#include "Game/screens/extras/UiExtraMusic.h"

#include <algorithm>
#include <cstdio>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvResource.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraRoom.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTexturePaths[kMusicTextures] = {
    "/EXTRA/MUSIC/MUSIC_BG.tid", "/EXTRA/MUSIC/MUSIC_PARTS.tid", "/EXTRA/MUSIC/MUSIC_LIST1.tid",
    "/EXTRA/MUSIC/MUSIC_LIST2.tid"};
constexpr const char* kPictureFormat = "/EXTRA/MUSIC/IMAGE/%02u.tid";
constexpr float kFadeTime = 0.25f;
constexpr uint32_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
constexpr uint32_t kStopButton = 0x4000;
constexpr int32_t kLockedTitle = 26;  // strGame entry for a track not yet open
// The number of tracks visible at once, for rows and for strips; it also sets the cursor range and
// how far the list can scroll.
constexpr uint32_t kSlotsEnglish = 10, kSlotsStrips = 8;
constexpr int32_t kStripW = 64, kStripH = 672;
// Steps in half pixels, doubled when drawn: strips lie 122 pixels apart on the screen and rows 80.
constexpr float kStripStep = 61.0f, kRowStep = 40.0f;

// After the states every room shares.
enum : uint32_t {
    kStateLeave = 5,
    kStateLeaveWait = 6,
};

ExtraMusicWork* WorkOf(Task* task) {
    return advTaskWork<ExtraMusicWork>(task);
}

// Asks for a track's picture file once.
void ReadPicture(MusicTrack* track) {
    // The mark is set before the read and is not taken back on failure, so a picture that could
    // not be asked for is not tried again until the list is rebuilt.
    if (track->pictureAsked || track->record == nullptr) return;
    track->pictureAsked = 1;
    char path[64];
    std::snprintf(path, sizeof path, kPictureFormat, dbLibMusicGetField2(track->record));
    // A failed request has to read as 0, because SelectedLoading takes any other value as still
    // loading and would hold up the room.
    if (!readAdvResourceEx(&track->request, &track->file, kUiExtraGameArchive, path, 2))
        track->request = 0;
}

// Drops only the texture. The file stays with the track, so selecting it again makes the texture
// without another read.
void ReleasePicture(MusicTrack* track) {
    uiExtraReleaseTexture(&track->picture);
}

// The texture goes before the file it was made from. Clearing title.object keeps a second call
// from destroying the text twice.
void FreeTrack(MusicTrack* track) {
    ReleasePicture(track);
    freeAdvResource(&track->request, &track->file);
    if (track->title.object != nullptr) TextDestroy(track->title.object);
    track->title.object = nullptr;
}

// The selected track's texture is made from its file once read; only it keeps one.
void KeepSelectedPicture(ExtraMusicWork* work) {
    // Works through the visible window and is called from the draw procedure set up in kScreen,
    // not from Update.
    const int32_t selected = extraMusicSelected(work);
    const uint32_t shown = extraMusicSlots(work);
    for (uint32_t i = work->scroll; i < work->count && i < work->scroll + shown; ++i) {
        MusicTrack& track = work->tracks[i];
        if (static_cast<int32_t>(i) != selected) {
            ReleasePicture(&track);
            continue;
        }
        // Nothing to do if the texture is there already, if the file has not arrived, or if it is
        // empty; in the last two cases the track stays without a picture for now.
        if (track.picture != nullptr || track.file.buffer == nullptr || track.file.size == 0) continue;
        // The block's own size: the file as it was read, whatever the archive says now.
        track.picture = gptCreateTextureDataTid("UI_EXTRA_MUSIC_IMAGE", track.file.buffer,
                                                static_cast<size_t>(track.file.size));
    }
}

// With no track selected there is nothing to wait for, so an empty list can still open. Both
// stages count: the file request and the texture made from it.
bool SelectedLoading(const ExtraMusicWork* work) {
    const int32_t selected = extraMusicSelected(work);
    if (selected < 0) return false;
    const MusicTrack& track = work->tracks[selected];
    return track.request != 0 || uiExtraTextureLoading(track.picture);
}

// Waits for the selected picture alone; those of the other tracks may arrive while the room is
// already in use.
bool Loading(const ExtraMusicWork* work) {
    return uiExtraRoomTexturesLoading(work->textures) || SelectedLoading(work);
}

bool SelectedOpen(const ExtraMusicWork* work) {
    const int32_t selected = extraMusicSelected(work);
    return selected >= 0 && (work->tracks[selected].flags & kMusicTrackOpen);
}

// The drawn size is width and height times the scale: 80 by 80 with scales 1 and 2 covers 80 by
// 160. The source rectangle is given separately, in texture pixels.
void DrawSprite(GptTexture* texture, float width, float height, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, float pivotX, float pivotY, float scaleX, float scaleY,
                float x, float y, float alpha) {
    GptSprite sprite;
    gptSpriteInit(&sprite, width, height);
    gptSpriteSetTexture(&sprite, texture, sx, sy, sw, sh);
    sprite.pivotX = pivotX;
    sprite.pivotY = pivotY;
    sprite.scaleX = scaleX;
    sprite.scaleY = scaleY;
    sprite.a = alpha;
    gptDrawSprite(&sprite, x, y, 0.0f);
}

void DrawIcons(const ExtraMusicWork* work, float alpha) {
    GptTexture* parts = work->textures[kMusicParts];
    if (!gptIsTextureReady(parts)) return;
    if (work->english) {
        uiDrawButtonIcon(2, 1656.0f, 984.0f, 0.0f, alpha);
        uiDrawSprite(1660.0f, 888.0f, 0.0f, 384.0f, 0.0f, 256.0f, 96.0f, alpha, parts);
        uiDrawSprite(1660.0f, 792.0f, 0.0f, 0.0f, 0.0f, 256.0f, 96.0f, alpha, parts);
    } else {
        // Shown only when decide would have a track to play. The row layout above draws its icons
        // without this test.
        if (SelectedOpen(work))
            uiDrawSprite(1824.0f, 872.0f, 0.0f, 160.0f, 0.0f, 96.0f, 192.0f, alpha, parts);
        uiDrawSprite(1748.0f, 872.0f, 0.0f, 160.0f, 192.0f, 96.0f, 192.0f, alpha, parts);
        uiDrawButtonIcon(2, 1672.0f, 872.0f, 0.0f, alpha);
    }
}

// The track's place on the screen (half pixels) with the scroll taken off.
void Shifted(const ExtraMusicWork* work, const MusicTrack& track, float* x, float* y) {
    *x = track.looks[0].x;
    *y = track.looks[0].y;
    // Rows move up with the scroll and strips move right, so the track at index scroll lands in
    // the first slot. With a scroll of 3, a strip shifts by 183 half pixels.
    if (work->english) *y -= kRowStep * static_cast<float>(work->scroll);
    else *x += kStripStep * static_cast<float>(work->scroll);
}

void DrawMark(const ExtraMusicWork* work, float alpha) {
    GptTexture* parts = work->textures[kMusicParts];
    const int32_t selected = extraMusicSelected(work);
    if (!gptIsTextureReady(parts) || selected < 0) return;
    const MusicTrack& track = work->tracks[selected];
    float x, y;
    Shifted(work, track, &x, &y);
    if (work->english) {
        // Stretches the bar to the title, which is measured in half pixels: a width of 80 gives
        // 160 / 320 = 0.5, and from 160 on the bar keeps its full length.
        const float f = std::min(1.0f, track.title.width * 2.0f / 320.0f);
        // Two pieces meet at the same point: the end piece has its pivot on its right edge and the
        // bar on its left, so stretching the bar does not open a gap. The strip layout does the
        // same from top to bottom.
        DrawSprite(parts, 80, 80, 0, 96, 160, 160, 80, 40, 1, 2, (x + 32) * 2, y * 2, alpha);
        DrawSprite(parts, 304, 80, 160, 96, 608, 160, 0, 40, 2 * f, 2, (x + 32) * 2, y * 2, alpha);
        uiDrawCursor(140.0f, (y - 48.0f) * 2.0f + 48.0f, alpha);
    } else {
        DrawSprite(parts, 80, 80, 0, 0, 160, 160, 40, 80, 2, 1, x * 2, (y + 56) * 2, alpha);
        DrawSprite(parts, 80, 304, 0, 160, 160, 608, 40, 0, 2, 2, x * 2, (y + 56) * 2, 1.0f);
        uiDrawCursor((x - 48.0f) * 2.0f + 48.0f, 148.0f, alpha);
    }
}

void DrawTracks(ExtraMusicWork* work, float alpha) {
    GptTexture* sheet1 = work->textures[kMusicList1];
    GptTexture* sheet2 = work->textures[kMusicList2];
    // Both sheets are required before anything is drawn, the selected picture and the text rows
    // included.
    if (!gptIsTextureReady(sheet1) || !gptIsTextureReady(sheet2)) return;
    const int32_t selected = extraMusicSelected(work);
    const uint32_t shown = extraMusicSlots(work);
    for (uint32_t i = work->scroll; i < work->count && i < work->scroll + shown; ++i) {
        MusicTrack& track = work->tracks[i];
        const bool isSelected = static_cast<int32_t>(i) == selected;
        // Comes before the placed test, so a track without a title picture still shows its image
        // when selected.
        if (isSelected) uiDrawSprite(1184.0f, 120.0f, 0.0f, 0.0f, 0.0f, 404.0f, 826.0f, alpha, track.picture);
        if (!track.placed) continue;
        float x, y;
        Shifted(work, track, &x, &y);
        if (work->english) {
            // Half the title's height is taken off to centre it on its row, whatever height the
            // text came out at.
            advTextDrawOutlined(track.title.object, x * 2.0f, (y - track.title.height / 2.0f + 8.0f) * 2.0f,
                                0.0f, 1.0f, 1.0f, 1.0f, alpha);
            continue;
        }
        MusicTrackLook& look = track.looks[isSelected ? 0 : 1];
        // An open track draws its own strip from the sheet noted in extraMusicLayout. A locked one
        // takes column 0 of the first sheet, which no track uses because tracks there start at
        // column 1.
        if (track.flags & kMusicTrackOpen) {
            uiExtraRoomDrawQuad(&look.sprite, x * 2.0f, y * 2.0f,
                                track.sheet == 1 ? sheet1 : sheet2, alpha);
        } else {
            uiDrawSprite((x - look.sprite.anchorX + 14.0f) * 2.0f, (y - look.sprite.anchorY) * 2.0f,
                         0.0f, 0.0f, look.sourceY, look.width, look.height, alpha, sheet1);
        }
    }
}

void Paint(ExtraMusicWork* work) {
    uiDrawTexture(0.0f, 0.0f, 0.0f, 1.0f, work->textures[kMusicBg]);
    DrawIcons(work, 1.0f);
    scrollBarDraw(&work->bar, 1.0f, uiCommonTexture());
    DrawMark(work, 1.0f);
    DrawTracks(work, 1.0f);
}

void StartLoads(ExtraMusicWork* work) {
    uiExtraRoomLoadTextures(work->textures, kTexturePaths);
    const int32_t selected = extraMusicSelected(work);
    // The selected picture is asked for first, as opening waits for it. The loop below meets it
    // again, and pictureAsked makes that second call do nothing.
    if (selected >= 0) ReadPicture(&work->tracks[selected]);
    for (uint32_t i = 0; i < work->count; ++i)
        ReadPicture(&work->tracks[i]);
}

// The scroll bar, the pad and the mouse; true when the bar was used or a click lit a
// track (no decide then). A click with a still mouse on a track that is not lit lights
// it as a move onto it would, rather than playing the track the keys lit; the next
// click there plays it.
bool Navigate(ExtraMusicWork* work, const MkPadState* pad, const TouchEmulation* mouse) {
    if (uiExtraRoomBarStep(&work->bar, &work->scroll, [work](int32_t change) {
            // The cursor must end on a real track: with 20 tracks, a scroll of 15 and 8 slots, the
            // last usable slot is min(4, 7) = 4.
            const int32_t last =
                std::min(static_cast<int32_t>(work->count) - 1 - static_cast<int32_t>(work->scroll),
                         extraMusicLastSlot(work));
            // The upper limit is kept at 0 or more, because std::clamp needs its low bound not to
            // exceed the high one and last is -1 for an empty list.
            work->cursor = static_cast<uint32_t>(
                std::clamp(static_cast<int32_t>(work->cursor) - change, 0, std::max(last, 0)));
        }))
        return true;
    // Touch: no touch panel on this platform.
    bool moved = false;
    if (pad != nullptr) {
        // Forward follows the layout: down for rows, left for strips, which run from right to
        // left.
        const uint32_t forward = work->english ? kPadDown : kPadLeft;
        const uint32_t back = work->english ? kPadUp : kPadRight;
        // A held button repeats the move but does not wrap; that takes a fresh press.
        if (pad->IsRepeated(forward)) moved = extraMusicMove(work, +1, pad->IsTriggered(forward) != 0);
        else if (pad->IsRepeated(back)) moved = extraMusicMove(work, -1, pad->IsTriggered(back) != 0);
    }
    const bool stillClick = !mouse->MouseMoved() && mouse->MouseTriggered(kMouseLeft);
    bool lit = false;
    if (mouse->MouseMoved() || stillClick) {
        const int32_t slot = extraMusicSlotAtMouse(work);
        // The slot is known to hold a track, so the cursor can be set without another test. The
        // slot already lit is left alone, and a click on it goes on to decide.
        if (slot >= 0 && static_cast<uint32_t>(slot) != work->cursor) {
            work->cursor = static_cast<uint32_t>(slot);
            moved = true;
            lit = stillClick;
        }
    }
    if (moved) wndPlaySe(3);
    return lit;
}

void InputStep(ExtraMusicWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (uiExtraBackAsked(pad, &work->state, kStateLeave)) return;
    // Stopping uses up the step, so a move or decide pressed at the same moment is ignored.
    if ((pad != nullptr && pad->IsTriggered(kStopButton)) || mouse->MouseTriggered(kMouseMiddle)) {
        advSoundStopBgm(0.0f, 0);
        return;
    }
    // Must run before the decide test: the click that lights a track returns here and does not
    // play it as well.
    if (Navigate(work, pad, mouse)) return;
    const bool decide = (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) ||
                        (mouse->MouseTriggered(kMouseLeft) && extraMusicSlotAtMouse(work) >= 0);
    // Covers the empty list too, as SelectedOpen is false for -1; the index below is therefore
    // valid.
    if (!decide || !SelectedOpen(work)) return;
    const uint16_t number = dbLibMusicGetId(work->tracks[extraMusicSelected(work)].record);
    // Number 0 is not played. The room stays in its input state, so other tracks can be picked
    // while the music runs.
    if (number > 0) advSoundPlayBgm(number, 0.0f, 0);
}

bool Update(ExtraMusicWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kExtraRoomFadeOut:
        case kExtraRoomBuild:
        case kExtraRoomWaitLoad:
            if (!uiExtraRoomOpening(
                    work, kFadeTime,
                    [](ExtraMusicWork* built) {
                        // Loading starts after the build because ReadPicture needs the records,
                        // and the first picture asked for depends on the selection the build
                        // leaves behind.
                        extraMusicBuild(built);
                        StartLoads(built);
                    },
                    Loading, extraMusicLayout))
                return true;
            [[fallthrough]];
        case kExtraRoomShow:
            // Holds back the fade-in and the input while the selected picture's file or texture is
            // still coming.
            if (SelectedLoading(work)) return true;
            uiExtraRoomShow(work, kFadeTime);
            // Runs after the show step, so that a leave request set by input stands.
            InputStep(work);
            return true;
        case kExtraRoomInput:
            InputStep(work);
            return true;
        case kStateLeave:
        case kStateLeaveWait:
            return uiExtraRoomLeaving(work, kFadeTime, kStateLeaveWait);
        default:
            return false;
    }
}

// The update entry drops the task, as Update here starts no child tasks. KeepSelectedPicture goes
// to the draw procedure beside Paint.
constexpr UiScreenTask<ExtraMusicWork> kScreen = {
    .name = "UiExtraMusic",
    .open = uiExtraRoomInit<ExtraMusicWork>,
    .update = [](Task*, ExtraMusicWork* work) { return Update(work); },
    .release = uiExtraRoomRelease<ExtraMusicWork, extraMusicFree>,
    .drawName = "UiExtraMusic-Draw",
    .drawProc = uiExtraRoomDrawProc<ExtraMusicWork, Paint, KeepSelectedPicture>,
};

uint32_t MusicProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

uint32_t extraMusicSlots(const ExtraMusicWork* work) {
    return work->english ? kSlotsEnglish : kSlotsStrips;
}

// The last slot the cursor may take: with 8 slots, 30 tracks give 7 and 5 tracks give 4. An empty
// list gives -1, which callers have to allow for.
int32_t extraMusicLastSlot(const ExtraMusicWork* work) {
    return static_cast<int32_t>(std::min(extraMusicSlots(work), work->count)) - 1;
}

// A scroll of 3 with the cursor in slot 2 means track 5. The result is -1 when no track is there,
// so it must be tested before use as an index.
int32_t extraMusicSelected(const ExtraMusicWork* work) {
    const uint32_t i = work->scroll + work->cursor;
    return i < work->count ? static_cast<int32_t>(i) : -1;
}

// Moves the cursor inside the window first and scrolls only when it would leave it. With 20 tracks
// and 8 slots, m is 7 and the scroll ends at 19 - 7 = 12.
bool extraMusicMove(ExtraMusicWork* work, int32_t d, bool wrap) {
    if (work->count == 0) return false;
    const int32_t last = static_cast<int32_t>(work->count) - 1;
    const int32_t m = extraMusicLastSlot(work);
    const int32_t cursor = static_cast<int32_t>(work->cursor) + d;
    const int32_t scroll = static_cast<int32_t>(work->scroll);
    if (cursor > m) {
        // At the edge the list moves under the cursor: slot 7 with scroll 4 becomes slot 7 with
        // scroll 5. A list shorter than the window has last equal to m, so it goes straight to
        // wrapping.
        if (scroll < last - m) ++work->scroll;
        else if (wrap) work->scroll = work->cursor = 0;
        else return false;
    } else if (cursor < 0) {
        if (scroll > 0) --work->scroll;
        else if (wrap) {
            // Wrapping backwards shows the final window with the cursor in its last slot, so the
            // selection is the last track.
            work->cursor = static_cast<uint32_t>(m);
            work->scroll = static_cast<uint32_t>(last - m);
        } else {
            return false;
        }
    } else {
        work->cursor = static_cast<uint32_t>(cursor);
    }
    // The bar follows the scroll, not the cursor; a failed move has returned before this and
    // leaves it alone.
    work->bar.position = static_cast<int32_t>(work->scroll);
    uiExtraRoomPlaceBar(&work->bar);
    return true;
}

// Tests fixed screen rectangles by slot, not by track. Row 3 is hit from y 430 to 490, strip 2
// from x 800 to 850; the gaps between slots give -1.
int32_t extraMusicSlotAtMouse(const ExtraMusicWork* work) {
    int32_t found = -1;
    const uint32_t shown = extraMusicSlots(work);
    for (uint32_t k = 0; k < shown; ++k) {
        const bool inside = work->english
                                ? MouseInRect(135, 190 + 80 * static_cast<int32_t>(k), 1045,
                                              250 + 80 * static_cast<int32_t>(k))
                                : MouseInRect(1040 - 120 * static_cast<int32_t>(k), 180,
                                              1090 - 120 * static_cast<int32_t>(k), 900);
        // A slot without a track is not a place for the cursor.
        if (inside && work->scroll + k < work->count) found = static_cast<int32_t>(k);
    }
    return found;
}

// Scroll and cursor are not reset here, so a rebuild can keep the selection.
void extraMusicFree(ExtraMusicWork* work) {
    uiExtraRoomFreeList(&work->bar, &work->tracks, &work->count, FreeTrack);
}

void extraMusicBuild(ExtraMusicWork* work) {
    extraMusicFree(work);
    // Fixed for the life of this list. Slots, layout, input and drawing read the stored value, so
    // they agree with each other even if the language setting changes before the next build.
    work->english = SlGetLanguage() == 1 ? 1 : 0;
    uiExtraRoomAllocList(dbLibMusicCount(), "UI_EXTRA_MUSIC_LIST", &work->tracks, &work->count);
    AdvTextParam style;
    advTextParamInit(&style);
    style.fontSize = 32;
    style.align = work->english ? 0 : 3;
    for (uint32_t i = 0; i < work->count; ++i) {
        MusicTrack& track = work->tracks[i];
        advTextItemInit(&track.title);
        track.title.x = 608.0f;
        track.title.y = 540.0f;
        for (MusicTrackLook& look : track.looks)
            advSpriteInit(&look.sprite);
        track.record = dbLibMusicGet(i);
        // Only adds the bit, so it relies on the list arriving zeroed.
        if (dbLibMusicIsOpen(track.record)) track.flags |= kMusicTrackOpen;
        advTextItemCreate(&track.title, &style, "UI_EXTRA_MUSIC_ITEM-NAME");
        // The replacement title is needed for rows only; strips show a locked picture instead, and
        // DrawTracks does not draw their text.
        const char* text = work->english && !(track.flags & kMusicTrackOpen)
                               ? strGameGet(kLockedTitle)
                               : dbGetString8(track.record);
        advTextItemSetText(&track.title, text != nullptr ? text : "", 1);
    }
    // Fewer tracks than before: the cursor stays on one.
    const int32_t selected = extraMusicSelected(work);
    if (selected < 0) work->scroll = work->cursor = 0;
}

// Gives each track its unscrolled place and its area on the sheet; Shifted takes the scroll off
// later, so moving the list needs no new layout. It must run after the sheets are loaded, as the
// source areas are set against them.
void extraMusicLayout(ExtraMusicWork* work) {
    uint32_t placed = 0, onSheet2 = 0;
    GptTexture* sheets[2] = {work->textures[kMusicList1], work->textures[kMusicList2]};
    for (uint32_t i = 0; i < work->count; ++i) {
        MusicTrack& track = work->tracks[i];
        uint32_t sheet = 0;
        uint16_t first = 0, second = 0;
        track.placed = 0;
        // A track without a title picture entry stays unplaced and DrawTracks leaves it out, in
        // the text layout too.
        if (!dbLibMusicTitlePicFind(i + 1, &sheet, &first, &second)) continue;
        track.sheet = sheet;
        // Counts placed tracks, not indices, so a skipped track leaves no gap here. The third
        // placed strip is at 530 - 122 = 408, which is x 816 on the screen.
        const float x = work->english ? 132.0f : 530.0f - kStripStep * static_cast<float>(placed);
        const float y = work->english ? 110.0f + kRowStep * static_cast<float>(placed) : 128.0f;
        // On sheet 1 the column follows the track number, so track 0 starts at 64 and column 0
        // stays free for the locked strip. On the other sheet, columns are handed out in order of
        // appearance: 0, 64, 128.
        const uint32_t column = sheet == 1 ? (i + 1) * kStripW : onSheet2 * kStripW;
        if (sheet != 1) ++onSheet2;
        for (uint32_t k = 0; k < 2; ++k) {
            MusicTrackLook& look = track.looks[k];
            look.x = x;
            look.y = y;
            if (work->english) {
                // Rows are drawn as text, so they need a place but no source area.
                look.width = look.height = 0;
                look.sprite.anchorX = 0.0f;
                look.sprite.anchorY = 0.0f;
                continue;
            }
            look.sourceX = static_cast<uint16_t>(column);
            // The two looks lie one below the other: with second at 0, selected starts at 0 and
            // normal at 672.
            look.sourceY = static_cast<uint16_t>(kStripH * k + second);
            look.width = kStripW;
            look.height = kStripH;
            advSpriteSetUv(&look.sprite, look.sourceX, look.sourceY, kStripW, kStripH,
                           sheets[sheet == 1 ? 0 : 1]);
            // Anchored at the middle of its width, so look.x is the strip's centre line.
            look.sprite.anchorX = kStripW / 2.0f;
            look.sprite.anchorY = 0.0f;
        }
        track.placed = 1;
        ++placed;
    }
    const uint32_t shown = extraMusicSlots(work);
    // The test also guards the unsigned count - shown below, which would wrap for a short list.
    if (work->count > shown) {
        if (work->english)
            scrollBarSetupV(&work->bar, 1088.0f, 200.0f, 800.0f, uiCommonTexture(), true);
        else
            scrollBarSetupH(&work->bar, 146.0f, 968.0f, 972.0f, uiCommonTexture(), true);
        // The furthest scroll, equal to last - m in extraMusicMove: 30 rows with 10 slots give 20
        // in both places.
        work->bar.count = static_cast<int32_t>(work->count - shown);
        work->bar.position = static_cast<int32_t>(std::min(work->scroll, work->count - shown));
    } else {
        work->bar.count = work->bar.position = 0;
    }
    uiExtraRoomPlaceBar(&work->bar);
}

bool UiExtraMusicCreate(Task* parent, uint32_t kind) {
    return WorkOf(CreateTask(parent, 0, "UiExtraMusic", kind, 0, MusicProc, 0)) != nullptr;
}

bool UiExtraMusicIsOpening(Task* task) {
    return uiExtraRoomIsOpening<ExtraMusicWork>(task);
}

ExtraMusicWork* UiExtraMusicGetWork(Task* task) {
    return WorkOf(task);
}
