/*
 * Runs the title screen as one task with a step machine: black wait, opening movie, loading,
 * prompt, menu, dialogs, and a fade out that hands over to the chosen part. Each frame the task
 * advances the curves, runs the current step and counts the idle time down. Two separate draw
 * tasks paint the background and the front from the same work, which they reach through the global
 * task pointer. An idle prompt or menu fades to black and goes round through the opening again.
 * The work is freed only after the draw tasks have been killed.
 */
#include "Game/screens/parts/PartTitle.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "DeviceLayer/XactCore.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvHost.h"
#include "Game/AppServices.h"
#include "Game/scene/AdvSound.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/parts/PartDlcScript.h"
#include "Game/screens/parts/PartStory.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr char kTaskName[] = "PartTitle";
constexpr char kBackName[] = "PartTitle-DrawBack";
constexpr char kFrontName[] = "PartTitle-DrawFront";
constexpr int32_t kArchive = 2;  // every title file lies in the game archive
constexpr int32_t kTexturePriority = 2;

// ---- Textures ----

enum : uint32_t {
    kPartsMain = 0,    // "/TITLE/TITLE_PARTS.tid"
    kPartsEnglish = 1,
    kPartsJapanese = 2,
    kPartsDlc = 6,     // loaded and waited for, not drawn
    kPartsSlots = 7,
};
// Slots 3 to 5 have no path, so RequestParts passes over them and they stay null for the life of
// the work.
constexpr const char* kPartsPaths[kPartsSlots] = {
    "/TITLE/TITLE_PARTS.tid", "/_Localize/en/TITLE/TITLE_PARTS.tid",
    "/_Localize/jp/TITLE/TITLE_PARTS.tid", nullptr, nullptr, nullptr, "/TITLE/dlc.tid"};
// Entry 0 is the picture up to the prompt, entry 1 the one for menu mode; CurrentBackground gives
// the index.
constexpr const char* kBackgroundPaths[2] = {"/TITLE/TITLE_BG_01.tid", "/TITLE/TITLE_BG_02.tid"};
constexpr char kEffectPath[] = "/TITLE/TITLE_EFFECT.CL3";
constexpr char kOpeningMovie[] = "op";
constexpr int32_t kTitleMusic = 1;

// ---- Layouts ----

enum Layout : int32_t { kLayoutJ = 0, kLayoutE = 1 };
// KeysE walks these values as a ring with modulo 3 arithmetic, so renumbering them or adding one
// changes where left and right lead in layout E.
enum : int32_t { kZoneList = 0, kZoneDlc = 1, kZoneQuit = 2 };
// Either bit keeps a list entry from being chosen by keys or mouse; the greyed bit also halves its
// brightness in DrawMenu.
enum : uint32_t { kElementGreyed = 0x1, kElementHidden = 0x2 };
// Both bits describe the current frame. Used means the mouse moved or was pressed, which makes
// MenuInput ignore the pad; near means the pointer is close enough to its last moved position for
// a press to count as a click.
enum : uint32_t { kMouseUsed = 0x1, kMouseNear = 0x2 };
// Set when the prompt is pressed, when the menu shows or by the start argument, and not cleared
// while the work lives. It selects the second background and makes StepWaitLoads return straight
// to the menu after an opening.
enum : uint32_t { kModeMenu = 0x1 };
constexpr float kMouseNearPixels = 16.0f;
constexpr int32_t kListEntries = 6;
// One less than the six list entries, so a search looks at each of the others once and stops
// before it comes back to where it began.
constexpr int32_t kMoveTries = 5;

struct Rect16 {
    int16_t u, v, w, h;
};

// The rectangles are cut from the parts textures in pixels; the positions are screen pixels, on a
// screen whose centre SetUpLogo takes as 960, 540.
struct LayoutTable {
    Rect16 logo;
    float logoMenuX;
    Rect16 prompt;
    float promptLeft, promptTop;
    Rect16 marker;
    // Offset from an entry's centre to the marker's top left corner. In layout E the first entry
    // at 1560, 112 puts the marker's corner at 1380, 22.
    float markerDx, markerDy;
    int16_t entryHitW, entryHitH;
    Rect16 dlcNormal, dlcHigh;
    // The button positions are centres, whereas the marker positions for the buttons are top left
    // corners and are drawn without conversion.
    float dlcX, dlcY;
    Rect16 buttonMarker;
    float dlcMarkerX, dlcMarkerY;
    Rect16 quitNormal, quitHigh;
    float quitX, quitY;
    float quitMarkerX, quitMarkerY;
};

constexpr LayoutTable kLayouts[2] = {
    // Layout J: a row of vertical labels.
    {{192, 704, 384, 864}, 1586.0f, {0, 704, 192, 608}, 576.0f, 340.0f,
     {1728, 0, 288, 352}, -124.0f, -208.0f, 80, 352,
     {452, 1908, 286, 88}, {52, 1908, 286, 88}, 613.0f, 956.0f,
     {1600, 800, 352, 274}, 413.0f, 823.0f,
     {1262, 1916, 280, 92}, {862, 1920, 280, 92}, 262.0f, 964.0f, 59.0f, 823.0f},
    // Layout E: a vertical list.
    {{0, 0, 1280, 768}, 720.0f, {1280, 768, 768, 64}, 576.0f, 860.0f,
     {800, 768, 400, 180}, -180.0f, -90.0f, 400, 160,
     {452, 1908, 286, 88}, {52, 1908, 286, 88}, 617.0f, 964.0f,
     {800, 768, 400, 180}, 445.0f, 885.0f,
     {862, 1897, 280, 92}, {1262, 1893, 280, 92}, 262.0f, 964.0f, 91.0f, 885.0f},
};

// ---- Records ----

struct Curve {
    // The value beside it is a copy refreshed when the curve is stepped, set or snapped. Drawing
    // and hit tests read the copy, so changing the ease alone shows nothing until the next
    // Advance.
    EaseCurve ease;
    float value;
};

struct Element {
    Rect16 normal;
    int16_t x, y;  // centre
    int16_t hitW, hitH;
    Rect16 high;
    uint32_t flags;
    // Of the delay only its running state matters: while it runs, AdvanceCurves holds the other
    // three curves at their start.
    Curve delay, x_, y_, alpha;
};

struct Menu {
    Element elements[kTitleEntries];
    uint32_t noContent;  // bit 0: no downloadable content
    // The cursor indexes the elements and must agree with the work's zone; code that sets one of
    // them sets the other, or leaves it to ShowMenu to derive the zone.
    int32_t cursor, previousCursor;
    Curve alpha;
    uint8_t active;
};

struct MouseRecord {
    float moveX, moveY;
    float x, y;
    uint32_t flags;
    uint8_t moveKnown;  // moveX/moveY hold a position the pointer was seen at
};

struct PartTitleWork {
    Task* task;
    Task* back;
    Task* front;
    // The pad's stick mode from before the title, put back by ReleaseAll only if restoreStick says
    // a pad was there to read it from.
    int32_t savedStickMode;
    uint8_t restoreStick;
    // These stay loaded through the opening movie, unlike the backgrounds and the effect, which
    // StartOpening releases.
    GptTexture* parts[kPartsSlots];
    GptTexture* backgrounds[2];
    uint8_t effectRunning;
    LrlWork* effect;
    LrlTransformBlock effectTransform;
    Curve logoX, logoY;
    uint8_t logoVisible;
    uint8_t promptVisible;
    Menu menu;
    int32_t zone;
    MouseRecord mouse;
    Curve fade;
    // Seconds left before the prompt or the menu gives way to the opening. Step counts it down,
    // and it may end slightly below zero, so the tests are for zero or less.
    float idle;
    uint32_t mode;
    uint32_t step;
    // Handed to partTitleDispatch when the part ends; it must be set before the fade out begins.
    int32_t choice;
};

// Global state of the title, outside the work.
int32_t gLanguage = 0;
// Read by BackProc. It goes to 0 before the backgrounds are released for the opening and again
// once the closing fade is black.
uint8_t gBackgroundVisible = 0;
// Frames counted by StepWaitBlack once its loads and fade are finished.
uint32_t gFrameCounter = 0;
// The running title. The draw tasks and partTitleView find the work through it, so it is cleared
// whenever that work is released.
Task* gTask = nullptr;

// ---- Calls outside the title ----

bool DefaultHasContent() { return fsoIsEntryArchive(kTitleDlcVolume) != 0; }
// A flag missing from the database counts as not open, just like a value below 1, and leaves the
// record entry greyed.
bool DefaultRecordOpen() {
    const void* flag = dbReferFlagGetById(kDbReferFlagTitle);
    return flag != nullptr && advDataFlagGetByName(dbGetString4(flag)) >= 1;
}
Task* DefaultOpenLoad(Task* title) { return SlGameDataLoad(title, kTitleLoadKind); }
int32_t DefaultLoadResult(Task* load) { return SlGameDataGetResult(load); }
Task* DefaultOpenOptions(Task* title) { return UiOptionCreate(title, kTitleOptionsKind); }

constexpr PartTitleHooks kDefaultHooks = {DefaultHasContent, DefaultRecordOpen, DefaultOpenLoad,
                                          DefaultLoadResult, DefaultOpenOptions, SlSystemDataWrite,
                                          libWinRequestQuit, wndPlaySe};
PartTitleHooks gHooks = kDefaultHooks;

PartTitleWork* Work(Task* task) {
    return advTaskWork<PartTitleWork>(task);
}

// Only language 1 uses the vertical list; every other value gets the row of vertical labels.
Layout CurrentLayout() { return gLanguage == 1 ? kLayoutE : kLayoutJ; }

// A rate that is not positive gives 0, so curves and idle time stand still for that frame instead
// of dividing by zero. At 60 frames a second the result is about 0.0167.
float FrameSeconds() {
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// ---- Curves ----

bool Running(const Curve& curve) { return curve.ease.time < curve.ease.duration; }
void Advance(Curve* curve, float dt) { curve->value = EaseCurveStepBy(&curve->ease, dt); }
void Set(Curve* curve, float value) {
    uiCurveSet(&curve->ease, value);
    curve->value = value;
}
// Starts from where the curve stands and leaves the cached value alone. The type is written after
// the move is set up, so the caller's choice is the one that holds.
void MoveTo(Curve* curve, float value, float seconds, uint32_t type = kEaseLinear) {
    uiCurveMoveTo(&curve->ease, value, seconds);
    curve->ease.type = type;
}
// The start value is visible at once through Set. A waiting menu entry therefore already has alpha
// 0 and is not seen before its delay ends.
void From(Curve* curve, float from, float to, float seconds, uint32_t type) {
    Set(curve, from);
    MoveTo(curve, to, seconds, type);
}
// Ends the curve at its target in the same frame and refreshes the cached value with it.
void Snap(Curve* curve) { curve->value = EaseCurveFinish(&curve->ease); }

// ---- Loads ----

bool Usable(const GptTexture* texture) {
    return texture != nullptr && !gptIsTextureFailed(texture);
}

// Fills only empty slots, so it can be called again after the opening without loading a held
// texture twice. A texture whose load failed still occupies its slot and is not requested again.
void RequestParts(PartTitleWork* work) {
    for (uint32_t slot = 0; slot < kPartsSlots; ++slot)
        if (kPartsPaths[slot] != nullptr && work->parts[slot] == nullptr)
            work->parts[slot] = gptCreateTextureLoadTid(kArchive, kPartsPaths[slot], nullptr,
                                                        kTexturePriority, 0, 1);
}
bool PartsLoading(const PartTitleWork* work) {
    for (const GptTexture* texture : work->parts)
        if (gptIsTextureLoading(texture)) return true;
    return false;
}
uint32_t CurrentBackground(const PartTitleWork* work) { return (work->mode & kModeMenu) ? 1 : 0; }
// The background needed now is requested before the other one, since StepWaitLoads waits for the
// current one alone. In menu mode the order is 1, then 0.
void RequestBackgrounds(PartTitleWork* work) {
    const uint32_t first = CurrentBackground(work);
    for (uint32_t n : {first, 1 - first})
        if (work->backgrounds[n] == nullptr)
            work->backgrounds[n] = gptCreateTextureLoadTid(kArchive, kBackgroundPaths[n], nullptr,
                                                           kTexturePriority, 0, 1);
}
// The slots are nulled so that RequestBackgrounds can load them again and a later release finds
// nothing to free twice.
void ReleaseBackgrounds(PartTitleWork* work) {
    for (GptTexture*& texture : work->backgrounds) {
        if (texture != nullptr) gptReleaseTexture(texture);
        texture = nullptr;
    }
}
bool EffectLoading(const PartTitleWork* work) {
    return work->effect != nullptr && !lrlIsLoadEnd(work->effect);
}
// Starts an instance only if none has live joints, so the second call in one frame, from
// StepWaitLoads and then ShowMenu, does not stack another effect on the first.
void EffectOn(PartTitleWork* work) {
    work->effectRunning = 1;
    if (work->effect != nullptr && !lrlHasLiveJoints(&work->effectTransform.owner))
        lrlStartFirst(work->effect, &work->effectTransform.owner, nullptr);
}
// The instance is stopped before the data it plays from is released, and the null pointer lets
// AfterOpening load the effect afresh.
void ReleaseEffect(PartTitleWork* work) {
    work->effectRunning = 0;
    if (work->effect == nullptr) return;
    lrlStopInstance(&work->effectTransform.owner, true);
    lrlRelease(work->effect);
    work->effect = nullptr;
}

// The parts texture of the layout; a slot that could not be made falls back to the
// main one.
GptTexture* LayoutParts(const PartTitleWork* work) {
    // Layout E takes the English sheet, language 0 the Japanese one, and the remaining languages
    // the main sheet.
    uint32_t slot = CurrentLayout() == kLayoutE ? kPartsEnglish : gLanguage == 0 ? kPartsJapanese : kPartsMain;
    return Usable(work->parts[slot]) ? work->parts[slot] : work->parts[kPartsMain];
}

// ---- Logo, prompt and menu ----

void SetUpLogo(PartTitleWork* work) {
    Set(&work->logoX, 960.0f);
    Set(&work->logoY, 540.0f);
    work->logoVisible = 1;
}

// Quit can be chosen whatever its flags say; the others need both bits clear. The range test comes
// before the element is read, so an index outside the menu answers false.
bool Selectable(const Menu& menu, int32_t entry) {
    if (entry == kTitleQuit) return true;
    return entry >= 0 && entry < kTitleQuit &&
           (menu.elements[entry].flags & (kElementGreyed | kElementHidden)) == 0;
}

// Rebuilds the elements from the layout table and starts their entrance curves. The content and
// record hooks are asked anew each time, so a menu shown again after the opening reflects their
// current answers.
void BuildMenu(PartTitleWork* work) {
    Menu& menu = work->menu;
    const Layout layout = CurrentLayout();
    const LayoutTable& table = kLayouts[layout];
    const bool chinese = gLanguage == 4 && layout == kLayoutJ;
    menu.noContent = gHooks.hasContent() ? 0 : 1;
    // Start of the list in layout E: the six entries run from 112 to 812 with downloadable content
    // and from 200 to 900 without it.
    const float y0 = menu.noContent ? 200.0f : 112.0f;
    for (int32_t i = 0; i < kListEntries; ++i) {
        Element& e = menu.elements[i];
        // The flags outlive the reset of the element, as the layout and curves are rebuilt but a
        // greyed state is not theirs to clear.
        const uint32_t keep = e.flags;
        e = Element{};
        e.flags = keep;
        if (layout == kLayoutJ) {
            // The labels lie right to left in the sheet as on the screen: entry 0 is cut at 1440
            // and placed at x 1280, entry 5 is cut at 0 and placed at 220. Language 4 shifts the
            // cut, so its entry 4 is read at 278, 348 instead of 288, 352.
            const int16_t u = static_cast<int16_t>(1440 - 288 * i - (chinese ? 10 : 0));
            const int16_t dv = chinese ? (i == 4 ? -4 : -6) : 0;
            e.normal = {u, static_cast<int16_t>(352 + dv), 288, 352};
            e.high = {u, 0, 288, 352};
            e.x = static_cast<int16_t>(1280 - 212 * i);
            e.y = 612;
        } else {
            e.normal = {0, static_cast<int16_t>(768 + 180 * i), 400, 180};
            e.high = {400, static_cast<int16_t>(768 + 180 * i), 400, 180};
            e.x = 1560;
            e.y = static_cast<int16_t>(y0 + 140.0f * static_cast<float>(i));
        }
        e.hitW = table.entryHitW;
        e.hitH = table.entryHitH;
        // The entries come in one after another, the first after 0.5 seconds and the sixth after
        // 1.5, and each then takes half a second to slide and fade in.
        const float delay = 0.5f + 0.2f * static_cast<float>(i);
        From(&e.delay, 0.0f, 1.0f, delay, kEaseLinear);
        if (layout == kLayoutJ) {
            Set(&e.x_, e.x);
            // In layout J an entry drops 180 pixels into place; in layout E it slides 100 pixels
            // from the right. The other axis is fixed at once.
            From(&e.y_, e.y - 180.0f, e.y, 0.5f, kEaseSineOut);
        } else {
            From(&e.x_, e.x + 100.0f, e.x, 0.5f, kEaseSineOut);
            Set(&e.y_, e.y);
        }
        From(&e.alpha, 0.0f, 1.0f, 0.5f, kEaseLinear);
    }
    Element& dlc = menu.elements[kTitleDlc];
    Element& quit = menu.elements[kTitleQuit];
    // Unlike the other entries, this one takes its flags from the content answer alone and keeps
    // nothing from before.
    const uint32_t dlcFlags = menu.noContent ? (kElementGreyed | kElementHidden) : 0;
    dlc = Element{};
    dlc.normal = table.dlcNormal;
    dlc.high = table.dlcHigh;
    dlc.x = static_cast<int16_t>(table.dlcX);
    dlc.y = static_cast<int16_t>(table.dlcY);
    dlc.flags = dlcFlags;
    const uint32_t quitFlags = quit.flags;
    quit = Element{};
    quit.normal = table.quitNormal;
    quit.high = table.quitHigh;
    if (chinese) {
        // Language 4 has its quit label slightly off the table's place: 1262, 1916 with height 92
        // becomes 1256, 1906 with height 96.
        quit.normal = {static_cast<int16_t>(quit.normal.u - 6), static_cast<int16_t>(quit.normal.v - 10),
                       quit.normal.w, 96};
        quit.high = {static_cast<int16_t>(quit.high.u - 6), static_cast<int16_t>(quit.high.v - 10),
                     quit.high.w, quit.high.h};
    }
    quit.x = static_cast<int16_t>(table.quitX);
    quit.y = static_cast<int16_t>(table.quitY);
    quit.flags = quitFlags;
    for (Element* button : {&dlc, &quit}) {
        // The buttons are hit on the size of their normal label, while list entries use the
        // layout's own hit size.
        button->hitW = button->normal.w;
        button->hitH = button->normal.h;
        // The buttons follow the list. Quit starts at 2.3 seconds and fades for 0.5, so the whole
        // entrance lasts about 2.8 seconds.
        From(&button->delay, 0.0f, 1.0f, button == &dlc ? 2.1f : 2.3f, kEaseLinear);
        Set(&button->x_, button->x);
        Set(&button->y_, button->y);
        From(&button->alpha, 0.0f, 1.0f, 0.5f, kEaseLinear);
    }
    // The record entry waits for its flag.
    uint32_t& record = menu.elements[kTitleRecord].flags;
    record = gHooks.recordOpen() ? (record & ~kElementGreyed) : (record | kElementGreyed);
}

// Puts the logo back in the centre before sliding it aside, to x 1586 in layout J or 720 in layout
// E, so that the slide looks the same whether the prompt came before or not.
void ShowMenu(PartTitleWork* work) {
    EffectOn(work);
    SetUpLogo(work);
    MoveTo(&work->logoX, kLayouts[CurrentLayout()].logoMenuX, 0.75f, kEaseSineOut);
    work->promptVisible = 0;
    BuildMenu(work);
    work->menu.active = 1;
    work->mode |= kModeMenu;
    // The cursor may have been placed by the start argument or kept from an earlier showing, so
    // the zone is derived from it here. Without this the keys would act on the list while a button
    // is marked.
    work->zone = work->menu.cursor == kTitleDlc ? kZoneDlc : work->menu.cursor == kTitleQuit ? kZoneQuit : kZoneList;
}

// Leaves the fade alone: on a direct return to the menu the logo and entries stand in place while
// the black still lifts.
void SnapAll(PartTitleWork* work) {
    Snap(&work->logoX);
    Snap(&work->logoY);
    for (Element& e : work->menu.elements)
        for (Curve* c : {&e.delay, &e.x_, &e.y_, &e.alpha}) Snap(c);
}

bool EntranceRunning(const PartTitleWork* work) {
    for (const Element& e : work->menu.elements)
        if (Running(e.delay) || Running(e.x_) || Running(e.y_) || Running(e.alpha)) return true;
    return false;
}

// Runs before the step function, so a curve started in a step makes its first move on the next
// frame.
void AdvanceCurves(PartTitleWork* work, float dt) {
    Advance(&work->logoX, dt);
    Advance(&work->logoY, dt);
    for (Element& e : work->menu.elements) {
        Advance(&e.delay, dt);
        // The same frame that ends the delay already moves the other curves; until then they keep
        // their start values.
        if (Running(e.delay)) continue;
        Advance(&e.x_, dt);
        Advance(&e.y_, dt);
        Advance(&e.alpha, dt);
    }
    Advance(&work->menu.alpha, dt);
    Advance(&work->fade, dt);
}

// ---- Menu input ----

void MoveCursor(PartTitleWork* work, int32_t step) {
    const Menu& menu = work->menu;
    int32_t entry = menu.cursor;
    for (int32_t tries = 0; tries < kMoveTries; ++tries) {
        entry = (entry + step + kListEntries) % kListEntries;
        if (Selectable(menu, entry)) {
            work->menu.cursor = entry;
            return;
        }
    }
}

// Entering a zone puts the cursor on its button, or on the new game entry for the list; the former
// place in the list is not remembered.
void SetZone(PartTitleWork* work, int32_t zone) {
    work->zone = zone;
    work->menu.cursor = zone == kZoneDlc ? kTitleDlc : zone == kZoneQuit ? kTitleQuit : kTitleNewGame;
}

void KeysJ(PartTitleWork* work, const MkPadState& pad) {
    const bool content = work->menu.noContent == 0;
    if (work->zone == kZoneList) {
        // Left raises the index because layout J runs from right to left on the screen.
        if (pad.IsRepeated(kMkPadLeft)) MoveCursor(work, 1);
        else if (pad.IsRepeated(kMkPadRight)) MoveCursor(work, -1);
        else if (pad.IsTriggered(kMkPadUp | kMkPadDown)) SetZone(work, content ? kZoneDlc : kZoneQuit);
        // Ends here so that the up or down press that left the list is not read again below, where
        // it would lead straight back.
        return;
    }
    if (pad.IsTriggered(kMkPadLeft | kMkPadRight)) {
        // Without downloadable content quit is the only button, so left and right have nowhere to
        // go.
        if (content) SetZone(work, work->zone == kZoneDlc ? kZoneQuit : kZoneDlc);
    } else if (pad.IsTriggered(kMkPadUp | kMkPadDown)) {
        SetZone(work, kZoneList);
    }
}

void KeysE(PartTitleWork* work, const MkPadState& pad) {
    const bool content = work->menu.noContent == 0;
    if (work->zone == kZoneList) {
        if (pad.IsRepeated(kMkPadUp)) MoveCursor(work, -1);
        else if (pad.IsRepeated(kMkPadDown)) MoveCursor(work, 1);
    }
    int32_t step = 0;
    // Zones follow the screen from right to left: list, downloadable content, quit. Left from the
    // list gives 1, right gives (0 - 1 + 3) % 3 = 2.
    if (pad.IsRepeated(kMkPadLeft)) step = 1;
    else if (pad.IsRepeated(kMkPadRight)) step = -1;
    if (step == 0) return;
    int32_t zone = (work->zone + step + 3) % 3;
    // The absent button is stepped over in the same direction: left from the list goes 1, then 2,
    // and right from quit goes 1, then 0.
    if (zone == kZoneDlc && !content) zone = (zone + step + 3) % 3;
    SetZone(work, zone);
}

// The element under the mouse, or -1.
int32_t HitTest(const PartTitleWork* work, float x, float y) {
    const Menu& menu = work->menu;
    for (int32_t i = 0; i < kTitleEntries; ++i) {
        const Element& e = menu.elements[i];
        if (i < kListEntries && (e.flags & (kElementGreyed | kElementHidden)) != 0) continue;
        if (i == kTitleDlc && menu.noContent) continue;
        const float halfW = e.hitW / 2.0f, halfH = e.hitH / 2.0f;
        // Measured from the current curve values, so the area follows what is drawn. The edges
        // count as inside, and where areas overlap the lower index wins.
        if (std::fabs(x - e.x_.value) <= halfW && std::fabs(y - e.y_.value) <= halfH) return i;
    }
    return -1;
}

// Mouse: true when it gave an activation.
bool MouseInput(PartTitleWork* work) {
    MouseRecord& mouse = work->mouse;
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    const bool moved = touch != nullptr && touch->MouseMoved() && touch->x >= 0.0f && touch->y >= 0.0f;
    const bool pressed = touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0 && touch->x >= 0.0f;
    // Only a movement updates the reference position; a press in the same frame then has distance
    // 0 and is near.
    if (moved) {
        mouse.moveX = mouse.x = touch->x;
        mouse.moveY = mouse.y = touch->y;
        mouse.flags = kMouseUsed | kMouseNear;
        mouse.moveKnown = 1;
    }
    if (pressed) {
        // A pointer that has not moved since the title was made rests where it is
        // pressed: measured from the zeroed record instead, no click would choose
        // anything until the mouse moved.
        if (!mouse.moveKnown) {
            mouse.moveX = touch->x;
            mouse.moveY = touch->y;
            mouse.moveKnown = 1;
        }
        mouse.x = touch->x;
        mouse.y = touch->y;
        mouse.flags = kMouseUsed | kMouseNear;
        // A press 16 pixels or more from the last moved position does not activate. From 100, 100
        // a press at 110, 110 is about 14 away and counts; one at 112, 112 is about 17 away and
        // does not.
        if (std::hypot(mouse.x - mouse.moveX, mouse.y - mouse.moveY) >= kMouseNearPixels)
            mouse.flags &= ~kMouseNear;
    }
    // A mouse at rest gives the frame to the pad.
    if (!moved && !pressed) mouse.flags = 0;
    if ((mouse.flags & kMouseUsed) == 0) return false;
    const int32_t hit = HitTest(work, mouse.x, mouse.y);
    if (hit < 0) return false;
    // Pointing at another element only moves the cursor there, even when the button is pressed.
    // Activation needs a press on the element that is already marked.
    if (hit != work->menu.cursor) {
        work->menu.cursor = hit;
        work->zone = hit == kTitleDlc ? kZoneDlc : hit == kTitleQuit ? kZoneQuit : kZoneList;
        mouse.flags &= ~kMouseNear;
        return false;
    }
    return pressed && (mouse.flags & kMouseNear) != 0;
}

// The idle time restarts even if the entry cannot be chosen. Each accepted entry sets the next
// step and a fade; those that lead to another part also set the choice.
void Activate(PartTitleWork* work) {
    work->idle = kTitleIdleSeconds;
    const int32_t entry = work->menu.cursor;
    if (!Selectable(work->menu, entry)) return;
    gHooks.playSe(0);
    switch (entry) {
        case kTitleNewGame:
            work->choice = kTitleChoiceNameEntry;
            MoveTo(&work->fade, 1.0f, 0.5f);
            work->step = kTitleStepFadeOut;
            break;
        case kTitleLoad:
            // The dialogs only dim the title to 0.75 and run as children of its task; their steps
            // lift the fade again once no child is left.
            MoveTo(&work->fade, 0.75f, 0.1f);
            gHooks.openLoad(work->task);
            work->step = kTitleStepLoadDialog;
            break;
        case kTitleOptions:
            MoveTo(&work->fade, 0.75f, 0.1f);
            gHooks.openOptions(work->task);
            work->step = kTitleStepOptions;
            break;
        case kTitleQuit:
            MoveTo(&work->fade, 1.0f, 0.5f);
            advSoundStopBgm(0.0f, 0);
            work->step = kTitleStepFadeOut;
            // The write runs on the utility's worker; shutdown joins it, so the quit
            // may follow in the same frame.
            gHooks.writeSystem();
            gHooks.requestQuit();
            break;
        default:
            work->choice = entry == kTitleRecord ? kTitleChoiceRecord
                           : entry == kTitleExtras ? kTitleChoiceExtras
                           : entry == kTitleDictionary ? kTitleChoiceDictionary
                                                       : kTitleChoiceDlc;
            MoveTo(&work->fade, 1.0f, 0.25f);
            work->step = kTitleStepFadeOut;
            break;
    }
}

void MenuInput(PartTitleWork* work) {
    // Input waits until the entrance has settled, since hit tests use the moving positions, and
    // while a child task is open.
    if (EntranceRunning(work) || work->task->firstChild != nullptr) return;
    // Back in the menu: voices and lip-sync are the story's again.
    DlcScenarioFlag = 0;
    const int32_t before = work->menu.cursor;
    bool activate = MouseInput(work);
    const MkPadState* pad = MkPadGetState(0);
    if ((work->mouse.flags & kMouseUsed) == 0 && pad != nullptr) {
        if (CurrentLayout() == kLayoutJ) KeysJ(work, *pad);
        else KeysE(work, *pad);
        // Read after the keys, so a direction and a decision in one frame activate the entry just
        // reached. It replaces the mouse's answer, which is false when the mouse was not used.
        activate = pad->IsTriggered(MkPadDecideMask) != 0;
    }
    // Moves by keys and by mouse are both caught by comparing with the earlier cursor, so the
    // sound and the idle restart stand in one place.
    if (work->menu.cursor != before) {
        work->menu.previousCursor = before;
        gHooks.playSe(3);
        work->idle = kTitleIdleSeconds;
    } else if ((work->mouse.flags & kMouseUsed) != 0) {
        work->idle = kTitleIdleSeconds;
    }
    if (activate) {
        Activate(work);
        return;
    }
    // The menu mode stays set, so after the opening StepWaitLoads comes back to this menu and not
    // to the prompt.
    if (work->idle <= 0.0f) {
        MoveTo(&work->fade, 1.0f, 0.25f);
        work->step = kTitleStepWaitBlack;
    }
}

// ---- Steps ----

bool PromptPressed() {
    const MkPadState* pad = MkPadGetState(0);
    if (pad != nullptr && pad->IsTriggered(MkPadDecideMask | kTitleSkipButton) != 0) return true;
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    return touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0;
}

void StartOpening(PartTitleWork* work) {
    advSoundStopBgm(0.0f, 0);
    work->effectRunning = 0;
    ReleaseBackgrounds(work);
    ReleaseEffect(work);
    work->logoVisible = work->promptVisible = 0;
    work->menu.active = 0;
    // Clears the black left by the fade, which FrontProc would otherwise draw over the movie.
    work->fade = Curve{};
    work->fade.ease.type = kEaseLinear;
    const char* file = dbGetString4(dbEntryMovieFind(kOpeningMovie));
    // The movie is marked as seen only if it has a file name and actually started.
    if (file[0] != '\0' && UtilMovieStart(file)) dbLibMovieMarkSeen(kOpeningMovie);
}

void AfterOpening(PartTitleWork* work) {
    gBackgroundVisible = 1;
    // Keeps the screen black until StepWaitLoads finds the pictures ready and starts lifting the
    // fade.
    Set(&work->fade, 1.0f);
    RequestParts(work);
    if (work->effect == nullptr) work->effect = lrlLoad(kArchive, kEffectPath, 2, false, true);
    // The block is initialised first and its alpha set afterwards, so the initialisation cannot
    // undo it.
    lrlInitTransformBlock(&work->effectTransform);
    work->effectTransform.owner.alpha = 1.0f;
    RequestBackgrounds(work);
}

bool StepWaitLoads(PartTitleWork* work) {
    // The background not in use may still be loading here; BackProc draws none until it is ready.
    if (PartsLoading(work) || gptIsTextureLoading(work->backgrounds[CurrentBackground(work)]) ||
        EffectLoading(work))
        return false;
    advSoundPlayBgm(kTitleMusic, 0.0f, 0);
    dbLibMusicMarkHeard(kTitleMusic);
    EffectOn(work);
    SetUpLogo(work);
    // A return to the menu skips the entrance by snapping the curves. StepEntrance then has only
    // the fade of 0.25 seconds to wait for.
    if (work->mode & kModeMenu) {
        ShowMenu(work);
        SnapAll(work);
        work->step = kTitleStepEntrance;
    } else {
        work->step = kTitleStepPrompt;
    }
    MoveTo(&work->fade, 0.0f, 0.25f);
    return true;
}

void StepLoadDialog(PartTitleWork* work) {
    Task* child = work->task->firstChild;
    if (child == nullptr) {
        MoveTo(&work->fade, 0.0f, 0.1f);
        work->idle = kTitleIdleSeconds;
        work->step = kTitleStepMenu;
        return;
    }
    while (child != nullptr) {
        // Read before the child may be killed, as the loop goes on from it.
        Task* next = child->next;
        if (child->kind == kTitleLoadKind) {
            const int32_t result = gHooks.loadResult(child);
            // 0 means the dialog is still at work. With 3 the story is resumed; any other result
            // only closes the dialog, and the menu returns once the task has no children.
            if (result != 0) {
                KillTask(child);
                if (result == 3) {
                    work->choice = kTitleChoiceResume;
                    MoveTo(&work->fade, 1.0f, 0.25f);
                    advSoundStopBgm(0.0f, 0);
                    work->step = kTitleStepFadeOut;
                }
            }
        } else if (child->kind != kTitleOptionsKind && child->kind != 4) {
            // Children other than the load dialog are removed here, except options tasks and those
            // of kind 4.
            KillTask(child);
        }
        child = next;
    }
}

// 0: the parts are requested under a black fade.
void StepRequest(PartTitleWork* work) {
    gBackgroundVisible = 1;
    RequestParts(work);
    Set(&work->fade, 1.0f);
    work->step = kTitleStepWaitBlack;
}

// 1: once nothing loads and the fade has ended, five more frames, then the opening.
void StepWaitBlack(PartTitleWork* work) {
    if (PartsLoading(work) || gptIsTextureLoading(work->backgrounds[0]) ||
        gptIsTextureLoading(work->backgrounds[1]) || EffectLoading(work) || Running(work->fade))
        return;
    // Reached only in frames where all waits are over: four such frames return here and the fifth
    // goes on, with the counter set back for the next round.
    if (++gFrameCounter < 5) return;
    gFrameCounter = 0;
    gBackgroundVisible = 0;
    work->step = kTitleStepOpening;
}

// 2: the title's pictures go and the opening movie starts.
void StepOpening(PartTitleWork* work) {
    StartOpening(work);
    work->step = kTitleStepMovie;
}

// 3: waits while the movie plays; then the title's pictures load again.
void StepMovie(PartTitleWork* work) {
    if (UtilMovieUpdate(MkPadDecideMask | kTitleSkipButton)) return;
    AfterOpening(work);
    work->step = kTitleStepWaitLoads;
}

// 5: the prompt shows once the parts are in.
void StepPrompt(PartTitleWork* work) {
    if (PartsLoading(work)) return;
    work->promptVisible = 1;
    work->idle = kTitleIdleSeconds;
    work->step = kTitleStepPressStart;
}

// 6: a press brings the menu; an idle prompt goes back to the opening.
void StepPressStart(PartTitleWork* work) {
    if (PromptPressed()) {
        // Set here already, so the background changes on the press and not only when ShowMenu
        // runs.
        work->mode |= kModeMenu;
        gHooks.playSe(0);
        work->step = kTitleStepShowMenu;
    } else if (work->idle <= 0.0f) {
        MoveTo(&work->fade, 1.0f, 0.5f);
        work->step = kTitleStepWaitBlack;
    }
}

// 7: the menu shows once the parts are in.
void StepShowMenu(PartTitleWork* work) {
    if (PartsLoading(work)) return;
    ShowMenu(work);
    work->step = kTitleStepEntrance;
}

// 8: waits for the logo, the entries and the fade to settle.
void StepEntrance(PartTitleWork* work) {
    // The menu step must not begin earlier, because it starts the idle time and reads the mouse
    // against settled positions.
    if (Running(work->logoX) || EntranceRunning(work) || Running(work->fade)) return;
    work->idle = kTitleIdleSeconds;
    work->step = kTitleStepMenu;
}

// 9: the menu's input.
void StepMenu(PartTitleWork* work) {
    MenuInput(work);
    gBackgroundVisible = 1;
}

// 11: once the options have closed, the menu comes back.
void StepOptions(PartTitleWork* work) {
    if (work->task->firstChild != nullptr) return;
    MoveTo(&work->fade, 0.0f, 0.1f);
    work->idle = kTitleIdleSeconds;
    work->step = kTitleStepMenu;
}

// 12: once the fade has ended, the background goes.
void StepFadeOut(PartTitleWork* work) {
    // The step is changed only when the black is complete, so the background does not vanish in
    // view.
    if (Running(work->fade)) return;
    gBackgroundVisible = 0;
    work->step = kTitleStepLastFrame;
}

// One frame; true once the part has ended.
bool Step(PartTitleWork* work) {
    const float dt = FrameSeconds();
    AdvanceCurves(work, dt);
    switch (work->step) {
        case kTitleStepRequest: StepRequest(work); break;
        case kTitleStepWaitBlack: StepWaitBlack(work); break;
        case kTitleStepOpening: StepOpening(work); break;
        case kTitleStepMovie: StepMovie(work); break;
        case kTitleStepWaitLoads: StepWaitLoads(work); break;
        case kTitleStepPrompt: StepPrompt(work); break;
        case kTitleStepPressStart: StepPressStart(work); break;
        case kTitleStepShowMenu: StepShowMenu(work); break;
        case kTitleStepEntrance: StepEntrance(work); break;
        case kTitleStepMenu: StepMenu(work); break;
        case kTitleStepLoadDialog: StepLoadDialog(work); break;
        case kTitleStepOptions: StepOptions(work); break;
        case kTitleStepFadeOut: StepFadeOut(work); break;
        case kTitleStepLastFrame: work->step = kTitleStepEnd; break;  // one more frame
        // An unknown step ends the part instead of leaving the title stuck.
        default: return true;
    }
    // Counted after the step, so a step that restarts the idle time loses one frame of it at once.
    if (work->idle > 0.0f) work->idle -= dt;
    return work->step == kTitleStepEnd;
}

// ---- Drawing ----

void DrawRect(const Rect16& r, float left, float top, float colour, float alpha, GptTexture* texture) {
    uiDrawSpriteColor(left, top, 0.0f, r.u, r.v, r.w, r.h, colour, colour, colour, alpha, texture);
}

uint32_t BackProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep || !gBackgroundVisible) return 0;
    // The task passed in is the draw task, which does not hold the title's work, so the work is
    // taken from gTask.
    const PartTitleWork* work = Work(gTask);
    if (work == nullptr) return 0;
    GptTexture* background = work->backgrounds[CurrentBackground(work)];
    if (!gptIsTextureReady(background)) return 0;
    gptBeginScreenDraw();
    uiDrawTexture(0.0f, 0.0f, 1.0f, 1.0f, background);
    return 0;
}

// The marker is drawn before the labels and lies under them. It and the highlighted label appear
// only after the entrance.
void DrawMenu(const PartTitleWork* work) {
    const Menu& menu = work->menu;
    const LayoutTable& table = kLayouts[CurrentLayout()];
    GptTexture* parts = LayoutParts(work);
    GptTexture* main = work->parts[kPartsMain];
    const float menuAlpha = menu.alpha.value;
    const bool entrance = EntranceRunning(work);
    if (!entrance) {
        const int32_t c = menu.cursor;
        if (c >= 0 && c < kListEntries) {
            const Element& e = menu.elements[c];
            DrawRect(table.marker, e.x_.value + table.markerDx, e.y_.value + table.markerDy, 1.0f, menuAlpha, parts);
        } else if (c == kTitleDlc && !menu.noContent) {
            DrawRect(table.buttonMarker, table.dlcMarkerX, table.dlcMarkerY, 1.0f, menuAlpha, parts);
        } else if (c == kTitleQuit) {
            DrawRect(table.buttonMarker, table.quitMarkerX, table.quitMarkerY, 1.0f, menuAlpha, parts);
        }
    }
    for (int32_t i = 0; i < kTitleEntries; ++i) {
        if (i == kTitleDlc && menu.noContent) continue;
        const Element& e = menu.elements[i];
        const bool high = i == menu.cursor && !entrance;
        // The corner is computed from the chosen cut, so a highlighted label of another size stays
        // centred on the same point.
        const Rect16& r = high ? e.high : e.normal;
        const float colour = (e.flags & kElementGreyed) ? 0.5f : 1.0f;
        DrawRect(r, e.x_.value - r.w / 2.0f, e.y_.value - r.h / 2.0f, colour, e.alpha.value * menuAlpha,
                 i < kListEntries ? parts : main);
    }
}

uint32_t FrontProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep) return 0;
    const PartTitleWork* work = Work(gTask);
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    const LayoutTable& table = kLayouts[CurrentLayout()];
    GptTexture* parts = LayoutParts(work);
    if (work->logoVisible)
        DrawRect(table.logo, work->logoX.value - table.logo.w / 2.0f, work->logoY.value - table.logo.h / 2.0f,
                 1.0f, 1.0f, parts);
    if (work->promptVisible) DrawRect(table.prompt, table.promptLeft, table.promptTop, 1.0f, 1.0f, parts);
    if (work->menu.active) DrawMenu(work);
    // Order matters here: the movie covers the logo, prompt and menu, and the fade covers the
    // movie.
    UtilMovieDraw();
    if (work->fade.value > 0.0f) {
        gptBeginScreenDraw();
        uiDrawFade(0.0f, 0.0f, 0.0f, work->fade.value);
    }
    return 0;
}

// ---- Life ----

void ReleaseAll(Task* task) {
    PartTitleWork* work = Work(task);
    if (work == nullptr) return;
    ReleaseEffect(work);
    ReleaseBackgrounds(work);
    for (GptTexture*& texture : work->parts) {
        if (texture != nullptr) gptReleaseTexture(texture);
        texture = nullptr;
    }
    // The draw tasks read this work, so they have to go before it is freed.
    if (work->back != nullptr) KillTask(work->back);
    if (work->front != nullptr) KillTask(work->front);
    if (work->restoreStick)
        if (MkPadState* pad = MkPadGetState(0)) pad->SetStickDirectionMode(work->savedStickMode);
    MemoryAreas::FreeInterface(work);
    SetTaskUserData(task, 0);
}

uint32_t PartTitleProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            // The language is read once per title; layout, sheets and label shifts rely on it
            // staying the same while the title runs.
            gLanguage = SlGetLanguage();
            auto* work = static_cast<PartTitleWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(PartTitleWork), kTaskName));
            if (work == nullptr) return 1;
            // The zeroes are relied on: they give empty texture slots, an unknown mouse position
            // and step 0, the request step.
            std::memset(work, 0, sizeof *work);
            work->task = task;
            Set(&work->menu.alpha, 1.0f);
            work->fade.ease.type = kEaseLinear;
            if (MkPadState* pad = MkPadGetState(0)) {
                work->savedStickMode = pad->GetStickDirectionMode();
                work->restoreStick = 1;
                pad->SetStickDirectionMode(kMkPadDirectionsStick1);
            }
            work->back = RegisterDrawSolidBGTask(kBackName, 1, BackProc, 0);
            work->front = RegisterDrawScreenTask(kFrontName, -1, FrontProc, 0);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            gTask = task;
            return 0;
        }
        case kTaskMsgKill:
            ReleaseAll(task);
            if (gTask == task) gTask = nullptr;
            return 0;
        case kTaskMsgStep: {
            PartTitleWork* work = Work(task);
            if (work == nullptr) return kTaskStepKill;
            if (!Step(work)) return kTaskStepWalkChildren;
            // Copied out because ReleaseAll frees the work. The next part starts last, when the
            // title's memory, textures and stick mode have been given back.
            const int32_t choice = work->choice;
            ReleaseAll(task);
            if (gTask == task) gTask = nullptr;
            partTitleDispatch(choice);
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

}  // namespace

bool partTitleStart(uint32_t argument) {
    Task* task = CreateTask(gTaskSystem.workRoot, 0, kTaskName, 0, 0, PartTitleProc, 0);
    // Reads the work straight after the creation, so the create message must have run by then. No
    // work means that the title could not be set up.
    PartTitleWork* work = Work(task);
    if (work == nullptr) return false;
    if (argument & kTitleArgMenu) {
        // Enters behind the opening without starting it: once UtilMovieUpdate answers false, the
        // pictures load and the menu appears directly.
        work->step = kTitleStepMovie;
        work->mode |= kModeMenu;
    }
    // The highest cursor bit wins.
    constexpr struct {
        uint32_t bit;
        int32_t cursor;
    } kCursorBits[] = {{kTitleArgRecord, kTitleRecord}, {kTitleArgExtras, kTitleExtras},
                       {kTitleArgDictionary, kTitleDictionary}, {kTitleArgDlc, kTitleDlc}};
    // Later rows overwrite earlier ones, so the record and downloadable content bits together
    // leave the cursor on the latter. The cursor also holds without the menu bit and is used when
    // the menu first shows.
    for (const auto& bit : kCursorBits)
        if (argument & bit.bit) {
            work->menu.previousCursor = work->menu.cursor;
            work->menu.cursor = bit.cursor;
        }
    return true;
}

// Called after the title's work is gone, so it depends on the choice alone. An unlisted value
// starts nothing.
void partTitleDispatch(int32_t choice) {
    switch (choice) {
        case kTitleChoiceNameEntry:
            partNameEntryStart();
            break;
        case kTitleChoiceResume:
            partStoryResume();
            advHostLoadSeenWords();
            break;
        case kTitleChoiceRecord:
            partRecordStart();
            break;
        case kTitleChoiceExtras:
            partExtraStart();
            break;
        case kTitleChoiceDictionary:
            partDictionaryStart();
            break;
        case kTitleChoiceDlc:
            // The downloadable scenarios speak with their own voices and lip-sync.
            DlcScenarioFlag = 1;
            partDlcScriptStart();
            break;
        default:
            break;
    }
}

// Begins from the defaults each time, so replacements from an earlier call do not linger; a null
// member keeps its default and a null table restores them all.
void partTitleSetHooksForTest(const PartTitleHooks* hooks) {
    gHooks = kDefaultHooks;
    if (hooks == nullptr) return;
    if (hooks->hasContent) gHooks.hasContent = hooks->hasContent;
    if (hooks->recordOpen) gHooks.recordOpen = hooks->recordOpen;
    if (hooks->openLoad) gHooks.openLoad = hooks->openLoad;
    if (hooks->loadResult) gHooks.loadResult = hooks->loadResult;
    if (hooks->openOptions) gHooks.openOptions = hooks->openOptions;
    if (hooks->writeSystem) gHooks.writeSystem = hooks->writeSystem;
    if (hooks->requestQuit) gHooks.requestQuit = hooks->requestQuit;
    if (hooks->playSe) gHooks.playSe = hooks->playSe;
}

// Copies the state out, so the caller holds no pointer into the work. Without a running title it
// answers false and leaves the view untouched.
bool partTitleView(PartTitleView* view) {
    const PartTitleWork* work = Work(gTask);
    if (work == nullptr || view == nullptr) return false;
    *view = PartTitleView{};
    view->step = static_cast<int32_t>(work->step);
    view->cursor = work->menu.cursor;
    view->zone = work->zone;
    view->choice = work->choice;
    view->menuActive = work->menu.active != 0;
    view->menuMode = (work->mode & kModeMenu) != 0;
    view->entranceRunning = EntranceRunning(work);
    view->idle = work->idle;
    view->fade = work->fade.value;
    for (int32_t i = 0; i < kTitleEntries; ++i) {
        view->entryX[i] = work->menu.elements[i].x_.value;
        view->entryY[i] = work->menu.elements[i].y_.value;
        view->entryFlags[i] = work->menu.elements[i].flags;
    }
    return true;
}
