// The record screen's synopsis page: the chosen scene's heading, synopsis text and
// picture under the character's name band, with steps to the nearest open scene of
// the same character on either side before the player accepts.
#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordBand.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// The scene list uses the same two pad bits to switch the character.
constexpr uint32_t kKeyNext = 0x100, kKeyPrev = 0x200;

// Show sets these bits together with nextPos and prevPos, and the draw call shows one arrow per
// bit. Next stands at the left edge and previous at the right.
enum : uint8_t { kArrowNext = 0x1, kArrowPrev = 0x2 };
enum : uint32_t { kInit = 0, kInput = 1, kDone = 2 };

struct ArrowRecord {
    float centreX, centreY, halfSpan;
};

struct SynopsisWork {
    Task* draw;  // never filled
    // Positions count inside the character's group, not over the whole table. prevPos and nextPos
    // name the nearest open scene on each side and are -1 when that side has none.
    int32_t pos, prevPos, nextPos;
    // Owned by the page: replaced on every change of scene and released with the page.
    GptTexture* picture;
    AdvSpriteQuad spare;  // cleared, never drawn
    AdvSpriteQuad band;
    AdvTextItem heading;
    AdvTextItem synopsis;
    ArrowRecord arrows;
    uint8_t arrowFlags;
    uint8_t touch[4];
    // 0 while no scene is shown, in which case the band is not drawn.
    uint32_t sceneId;
    uint32_t sceneGroup;
    // 0 while running, 1 when the player accepts the scene, -1 when the page is cancelled.
    int32_t result;
    uint32_t state;
    uint32_t group;  // the character whose scenes are stepped through
};

SynopsisWork* WorkOf(Task* task) {
    return advTaskWork<SynopsisWork>(task);
}

// The heading takes the shared page style unchanged. The synopsis (explain) keeps its font, colour
// and alignment but replaces the size and both spacings: English closes the lines by 30, Chinese
// by 16, and the other languages leave them as they are.
void TextStyle(AdvTextParam* param, bool explain) {
    uiRecordPageTextStyle(param, 50);
    if (!explain) return;
    const int32_t language = SlGetLanguage();
    if (language == kLanguageEnglish) {
        param->fontSize = 42;
        param->spacing = 0;
        param->lineSpacing = -30;
    } else {
        param->fontSize = 45;
        param->spacing = 50;
        param->lineSpacing = language == kLanguageChinese ? -16 : 0;
    }
}

// Refills the page from one scene record: band, both texts, picture and the two neighbours. It
// runs at creation and again for each step, so whatever it replaces is released here. The scene
// must not be null, which both callers check, and the text items must already have been created.
void Show(SynopsisWork* work, const void* scene) {
    const uint32_t group = dbExRecordGetGroup(scene);
    const uint32_t sceneId = static_cast<uint32_t>(dbGetField0(scene));
    const int32_t pos = static_cast<int32_t>(dbExRecordPosInGroup(group, sceneId));
    const int32_t count = static_cast<int32_t>(dbExRecordCountInGroup(group));
    uiRecordBandCut(&work->band, static_cast<int32_t>(group), SlGetLanguage() == kLanguageEnglish,
                    uiRecordResTexture(kUiRecordTexParts));
    advTextItemSetText(&work->heading, dbGetString8(scene), 1);
    const char* synopsis = dbExRecordGetSynopsis(scene);
    advTextItemSetText(&work->synopsis, synopsis != nullptr ? synopsis : "", 1);
    // The old picture goes first and the pointer is cleared, because the branches below may leave
    // the new scene without a picture.
    if (work->picture != nullptr) gptReleaseTexture(work->picture);
    work->picture = nullptr;
    // There are three cases. A loaded block becomes a texture at once. When the resource task
    // holds no entry for the scene, the file is loaded directly, provided the record has a picture
    // number. When an entry exists but its block is pending, failed or was not requested, the page
    // stays without a picture until Show runs again.
    if (const AdvResourceRecord* data = uiRecordResPlotImage(sceneId)) {
        work->picture = uiRecordResMakeTexture(data);
    } else if (!uiRecordResHasPlotEntry(sceneId) && dbGetField12(scene) != 0) {
        char path[kUiRecordPathSize];
        FormatText(path, sizeof path, "/MARCHING/IMAGE/%02u.tid", dbGetField12(scene));
        work->picture = gptCreateTextureLoadTid(kUiRecordArchive, path, nullptr, 2, 0, 1);
    }
    work->sceneId = sceneId;
    work->sceneGroup = group;
    work->group = group;
    work->pos = pos;
    // Reset before the search, so a scene that is alone in its group, for which the loop does not
    // run, shows no arrows.
    work->prevPos = work->nextPos = -1;
    work->arrowFlags = 0;
    // Outwards from the scene, bounded by the group's scene count.
    for (int32_t d = 1; d < count; ++d) {
        // Each side keeps the first open scene it meets, which is the nearest. With 5 scenes and
        // pos 1, d = 1 tests 0 and 2, d = 2 tests only 3, and d = 3 only 4. If 2 and 3 are closed
        // and 4 is open, nextPos becomes 4.
        if (work->prevPos < 0 && pos - d >= 0 &&
            dbExRecordIsOpen(dbExRecordNthInGroup(group, static_cast<uint32_t>(pos - d)))) {
            work->prevPos = pos - d;
            work->arrowFlags |= kArrowPrev;
        }
        if (work->nextPos < 0 && pos + d < count &&
            dbExRecordIsOpen(dbExRecordNthInGroup(group, static_cast<uint32_t>(pos + d)))) {
            work->nextPos = pos + d;
            work->arrowFlags |= kArrowNext;
        }
    }
}

// Shows the open scene at the position when there is one; sound 3.
void StepTo(SynopsisWork* work, int32_t pos) {
    // prevPos and nextPos arrive here unchecked, so -1 means there is nothing to step to and the
    // press stays silent.
    if (pos < 0) return;
    const void* scene = dbExRecordNthInGroup(work->group, static_cast<uint32_t>(pos));
    if (scene == nullptr) return;
    Show(work, scene);
    wndPlaySe(3);
}

// Cancel comes first and ends the step. A left click outside both arrow areas accepts the scene
// just as the decide button does; a click inside an area steps to that neighbour.
void Input(SynopsisWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (pad == nullptr) return;
    if (uiRecordPageCancelled(pad, &work->result)) {
        work->state = kDone;
        return;
    }
    const bool press = mouse != nullptr && mouse->MouseTriggered(kMouseLeft);
    // These areas lie over the arrows that uiRecordSynopsisDraw places from x = 96 and x = 1664,
    // so areas and arrows have to move together.
    const bool inNext = MouseInRect(95, 495, 250, 585);
    const bool inPrev = MouseInRect(1675, 495, 1825, 585);
    if (pad->IsTriggered(MkPadDecideMask)) {
        wndPlaySe(0);
        work->result = 1;
        work->state = kDone;
    } else if (press && !inNext && !inPrev) {
        wndPlaySe(0);
        work->result = 1;
        // The page buttons count only in a step without a click and the arrow areas only in a step
        // with one, so a single step cannot move two scenes.
        work->state = kDone;
    } else if (!press) {
        if (pad->IsTriggered(kKeyNext)) StepTo(work, work->nextPos);
        else if (pad->IsTriggered(kKeyPrev)) StepTo(work, work->prevPos);
    }
    if (press && inNext) StepTo(work, work->nextPos);
    else if (press && inPrev) StepTo(work, work->prevPos);
}

// Frees what the page made itself. The parts sheet stays, because it belongs to the resource task.
void Release(SynopsisWork* work) {
    if (work->picture != nullptr) gptReleaseTexture(work->picture);
    if (work->heading.object != nullptr) TextDestroy(work->heading.object);
    if (work->synopsis.object != nullptr) TextDestroy(work->synopsis.object);
}

// Only initialises the text items; UiRecordSynopsisTable creates their objects once it has the
// work.
bool Open(Task*, SynopsisWork* work) {
    advTextItemInit(&work->heading);
    advTextItemInit(&work->synopsis);
    advSpriteInit(&work->spare);
    advSpriteInit(&work->band);
    work->arrows = ArrowRecord{960.0f, 540.0f, 744.0f};
    // 0 is a real position, the first scene of the group, so "no neighbour" has to be set
    // explicitly.
    work->prevPos = work->nextPos = -1;
    return true;
}

bool Update(Task*, SynopsisWork* work) {
    // After an accept or a cancel no more input is read, so a later press cannot overwrite the
    // result.
    if (work->state == kDone) return false;
    // The first step goes straight on to the input, so a press in that step still counts.
    if (work->state == kInit) {
        work->result = 0;
        work->state = kInput;
    }
    Input(work);
    return true;
}

constexpr UiScreenTask<SynopsisWork> kScreen = {
    .name = "UiRecordSynopsisTable",
    .open = Open,
    .update = Update,
    .release = Release,
};

uint32_t SynopsisProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

void DrawText(const AdvTextItem& item, float x, float y, float alpha) {
    if (item.object != nullptr) advTextDrawOutlined(item.object, x, y, 0.0f, 1.0f, 1.0f, 1.0f, alpha);
}

}  // namespace

// The order matters: the work exists only once the task does, and both text items must be created
// before Show fills them. Without a record for the id, Show is skipped and the page opens with no
// scene.
void UiRecordSynopsisTable(Task* parent, uint32_t kind, int32_t, uint32_t sceneId) {
    const void* scene = dbExRecordGet(dbExRecordIndexById(sceneId));
    Task* task = CreateTask(parent, 0, "UiRecordSynopsisTable", kind, 0, SynopsisProc, 0);
    SynopsisWork* work = WorkOf(task);
    if (work == nullptr) return;
    AdvTextParam style;
    TextStyle(&style, false);
    advTextItemCreate(&work->heading, &style, "UI_RECORD_SYNOPSIS-Name");
    TextStyle(&style, true);
    advTextItemCreate(&work->synopsis, &style, "UI_RECORD_SYNOPSIS-Explain");
    if (scene != nullptr) Show(work, scene);
}

// The scene and its character are written while the page still runs as well, so the caller can
// follow the player's steps. A missing page gives the same -1 as a cancel.
int32_t uiRecordSynopsisGetResult(Task* task, UiRecordChoice* choice) {
    SynopsisWork* work = WorkOf(task);
    if (work == nullptr) return -1;
    if (choice != nullptr) {
        choice->sceneId = work->sceneId;
        choice->character = work->sceneGroup;
    }
    return work->result;
}

void uiRecordSynopsisSetActive(Task* task, bool active) {
    SynopsisWork* work = WorkOf(task);
    uiRecordPageSetActive(task, work != nullptr ? &work->result : nullptr, active);
}

void uiRecordSynopsisDraw(Task* task, float alpha) {
    SynopsisWork* work = WorkOf(task);
    if (work == nullptr) return;
    const int32_t language = SlGetLanguage();
    const bool english = language == kLanguageEnglish;
    // The 392 by 772 picture fills an area of 392 by 773 pixels, so it is drawn practically
    // unscaled.
    if (work->picture != nullptr)
        uiDrawStretch(1366.0f, 1758.0f, 154.0f, 927.0f, 0.0f, 0.0f, 0.0f, 392.0f, 772.0f, alpha,
                      work->picture);
    GptTexture* parts = uiRecordResTexture(kUiRecordTexParts);
    if (work->sceneId != 0) {
        // The quad call takes no alpha of its own, so the page's fade is written into the vertices
        // before each draw.
        for (PrimVertex& v : work->band.vertices)
            v.a = alpha;
        uiDrawSpriteQuad(&work->band, english ? 190.0f : 1248.0f, english ? 160.0f : 180.0f, parts);
    }
    if (english) {
        DrawText(work->heading, 240.0f, 230.0f, alpha);
        DrawText(work->synopsis, 280.0f, 340.0f, alpha);
    } else {
        DrawText(work->heading, 1244.0f, 180.0f, alpha);
        DrawText(work->synopsis, language == kLanguageChinese ? 1142.0f : 1122.0f, 190.0f, alpha);
    }
    // Both arrows sway outwards with the cursor's pulse: at a = 0.5 the left one stands at 92 and
    // the right one at 1668.
    const float a = wndCursorAlpha();
    if (work->arrowFlags & kArrowNext) uiDrawArrowLeft(96.0f - 8.0f * a, 478.0f, 0.0f, alpha);
    if (work->arrowFlags & kArrowPrev) uiDrawArrowRight(1664.0f + 8.0f * a, 478.0f, 0.0f, alpha);
    if (english) {
        uiDrawButtonIcon(2, 1650.0f, 937.0f, 0.0f, alpha);
        uiDrawSprite(900.0f, 937.0f, 0.0f, 1000.0f, 484.0f, 680.0f, 86.0f, alpha, parts);
    } else {
        uiDrawButtonIcon(2, 1824.0f, 840.0f, 0.0f, alpha);
        uiDrawSprite(1824.0f, 232.0f, 0.0f, 256.0f, 384.0f, 96.0f, 608.0f, alpha, parts);
    }
}
