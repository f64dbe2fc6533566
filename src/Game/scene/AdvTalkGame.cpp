#include "Game/scene/AdvTalkGame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "DeviceLayer/SaveLanguage.h"
#include "DeviceLayer/VectorMath.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr char kMessageName[] = "advTalkMsg";
constexpr char kNameName[] = "advTalkName";
constexpr char kMessageWorkName[] = "ADV_TALK_MSG";
constexpr char kNameWorkName[] = "ADV_TALK_NAME";
constexpr char kMessageTextName[] = "advTalkMsgText";
constexpr uint32_t kMessageStyle = 129;
constexpr uint32_t kNameStyle = 0;
constexpr uint32_t kWindowType = 0;
constexpr int32_t kGlyphHeight = 40;
constexpr int16_t kGlyphSpacing = -7, kLineSpacing = -2;
constexpr int16_t kTextX = 128, kTextY = 28;
constexpr int16_t kNameX = 108, kNameY = 76;
constexpr int32_t kSpeedMax = 10;
// UI requests of the batch under which the page icon waits: name entry, choices and dialogs.
constexpr uint32_t kIconHidingRequests = 0x1 | 0x2;

constexpr AdvTalkPanel kMessagePanels[] = {
    {0.0f, 1092.0f, 1858.0f, 288.0f, 0.0f, 792.0f},
    {0.0f, 1380.0f, 1858.0f, 288.0f, 0.0f, 792.0f},
    {0.0f, 1664.0f, 1920.0f, 384.0f, 0.0f, 696.0f},
};
constexpr AdvTalkPanel kNamePanels[] = {
    {0.0f, 768.0f, 608.0f, 160.0f, 0.0f, 0.0f},
    {0.0f, 928.0f, 608.0f, 160.0f, 0.0f, 0.0f},
};

// The message window's work, owned by the window: it outlives the talk task for the
// closing fade and is freed with the window.
struct TalkMessage {
    int32_t kind;
    AdvTextItem text;
    AdvSpriteQuad pageIcon;
    EaseCurve fade;
    AdvTalkLayout layout;
};

struct TalkName {
    int32_t kind;
    AdvTextItem name;
    AdvTalkLayout layout;
    EaseCurve fade;
};

struct TalkGameWork {
    Task* task;
    WindowRecord* message;
    WindowRecord* name;
    AdvTextParam param;
    EaseCurve visibility;
    EaseCurve autoWait;
    EaseCurve skipWait;
    EaseCurve nameFade;
};
ADV_WORK_OPENS_WITH_TASK(TalkGameWork);

TalkGameWork* WorkOf(Task* task) {
    return advTaskWork<TalkGameWork>(task);
}
TalkMessage* MessageOf(const WindowRecord* w) {
    return w ? static_cast<TalkMessage*>(wndGetWork(w)) : nullptr;
}
TalkName* NameOf(const WindowRecord* w) {
    return w ? static_cast<TalkName*>(wndGetWork(w)) : nullptr;
}

void Constant(EaseCurve* curve, float value) {
    *curve = EaseCurve{};
    curve->type = kEaseLinear;
    curve->from = curve->to = curve->value = value;
}

bool Short(const EaseCurve& curve) {
    return curve.time < curve.duration;
}

float PanelAlpha(float alpha) {
    return alpha * static_cast<float>(advConfigGetWindowAlpha()) * 0.1f;
}

void DrawPanel(const AdvTalkPanel* panel, float x, float y, float alpha) {
    if (!panel) return;
    uiDrawSprite(x, y, 0.0f, panel->u, panel->v, panel->width, panel->height, PanelAlpha(alpha),
                 advResourceGetTexture(kAdvTextureTalk));
}

// The outline in black at the four diagonal neighbours, then the text in white. Only
// the last draw moves the typewriter on, so the reveal keeps its pace of one glyph per
// delay, however many passes draw it.
void DrawOutlined(const AdvTextItem& item, float x, float y, float alpha) {
    if (!item.object) return;
    static constexpr float kOutline[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& step : kOutline)
        TextDrawEx(kTextDrawExtraPass, item.object, 0.0f, 0.0f, 0.0f, alpha, 0,
                   BuildTransformMatrix(x + step[0], y + step[1], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                        1.0f, 1.0f));
    TextDraw(item.object, 1.0f, 1.0f, 1.0f, alpha, 0,
             BuildTransformMatrix(x, y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
}

bool TextComplete(const TalkMessage* message) {
    return !message || !message->text.object || TextRevealRemaining(message->text.object) == 0;
}

// The page icon's texture coordinates, set once the talk texture is ready.
void PlacePageIcon(TalkMessage* message) {
    AdvSpriteQuad& icon = message->pageIcon;
    if (icon.width > 0) return;
    advSpriteSetUv(
        &icon, static_cast<int32_t>(kAdvTalkPageIconU), static_cast<int32_t>(kAdvTalkPageIconV),
        static_cast<int32_t>(kAdvTalkPageIconSize), static_cast<int32_t>(kAdvTalkPageIconSize),
        advResourceGetTexture(kAdvTextureTalk));
    advSpriteSetRect(&icon, kAdvTalkPageIconRight - kAdvTalkPageIconSize,
                     kAdvTalkPageIconBottom - kAdvTalkPageIconSize, 0.0f);
}

bool PageIconAllowed() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    const Batch* batch = data ? data->currentBatch : nullptr;
    return !batch || (batch->uiRequestFlags & kIconHidingRequests) == 0;
}

void DrawMessage(WindowRecord* w, bool panelOnly) {
    TalkMessage* message = MessageOf(w);
    if (!message) return;
    const float a = wndGetAlpha(w) * message->fade.value;
    if (a <= 0.0f) return;
    const AdvTalkPanel* panel = advTalkMessagePanel(message->kind);
    float x = 0.0f, y = 0.0f;
    if (panel) {
        DrawPanel(panel, panel->x, panel->y, a);
        x = message->layout.x;
        y = message->layout.y + kAdvTalkTextTop;
    } else {
        wndGetPos(w, &x, &y);
        x *= 2.0f;
        y *= 2.0f;
    }
    if (panelOnly) return;
    DrawOutlined(message->text, x, y, a);
    if (!panel || !TextComplete(message) || !PageIconAllowed()) return;
    PlacePageIcon(message);
    const float blink = a * wndCursorAlpha();
    for (PrimVertex& vertex : message->pageIcon.vertices)
        vertex.a = blink;
    advSpriteDraw(&message->pageIcon, advResourceGetTexture(kAdvTextureTalk));
}

void FreeMessage(TalkMessage* message) {
    if (!message) return;
    if (message->text.object) TextDestroy(message->text.object);
    MemoryAreas::FreeInterface(message);
}

uint32_t MessageProc(WindowRecord* w, uint32_t msg, uint32_t, uintptr_t) {
    TalkMessage* message = MessageOf(w);
    switch (msg) {
        case kWndMsgDraw:
            DrawMessage(w, false);
            return 0;
        case kWndMsgFreed:
            FreeMessage(message);
            return 0;
        case kWndMsgClosed:
            if (message) EaseCurveRetarget(&message->fade, 0.0f, kAdvTalkFadeSeconds);
            return 0;
        case kWndMsgTick:
            if (!message) return 0;
            if (advProcIsSkipping()) EaseCurveFinish(&message->fade);
            EaseCurveStep(&message->fade);
            return 0;
        default:
            return 0;
    }
}

uint32_t MessageAnim(WindowRecord* w, uint32_t mode) {
    const TalkMessage* message = MessageOf(w);
    switch (mode) {
        case kWndAnimOpened:
        case kWndAnimClosed:
            return !message || !Short(message->fade) ? 1 : 0;
        case kWndAnimDrawOpening:
        case kWndAnimDrawClosing:
            DrawMessage(w, true);
            return 0;
        default:
            return 0;
    }
}

void DrawName(WindowRecord* w) {
    const TalkName* name = NameOf(w);
    if (!name) return;
    const float a = wndGetAlpha(w) * name->fade.value;
    if (a <= 0.0f) return;
    const float x = wndClientX(w), y = wndClientY(w);
    DrawPanel(advTalkNamePanel(name->kind), x, y, a);
    DrawOutlined(name->name, x + name->layout.x, y + name->layout.y, a);
}

// The plate's own fade stands at 1.0 and a close takes it away at once: the plate
// fades with the message window through its alpha instead.
uint32_t NameProc(WindowRecord* w, uint32_t msg, uint32_t, uintptr_t) {
    TalkName* name = NameOf(w);
    switch (msg) {
        case kWndMsgDraw:
            DrawName(w);
            return 0;
        case kWndMsgFreed:
            if (name) {
                if (name->name.object) TextDestroy(name->name.object);
                MemoryAreas::FreeInterface(name);
            }
            return 0;
        case kWndMsgTick:
            if (!name) return 0;
            if (advProcIsSkipping()) EaseCurveFinish(&name->fade);
            EaseCurveStep(&name->fade);
            return 0;
        default:
            return 0;
    }
}

uint32_t NameAnim(WindowRecord* w, uint32_t mode) {
    const TalkName* name = NameOf(w);
    if (mode == kWndAnimOpened || mode == kWndAnimClosed)
        return !name || !Short(name->fade) ? 1 : 0;
    return 0;
}

// The message window at the layout's place, fading in over 0.2 s.
WindowRecord* OpenMessage(const AdvTalkLayout& layout, int32_t kind) {
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkMessage), kMessageWorkName);
    if (!block) return nullptr;
    auto* message = new (block) TalkMessage{};
    advTextItemInit(&message->text);
    advSpriteInit(&message->pageIcon);
    message->layout = layout;
    message->kind = kind;
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = kMessageName;
    d.style = kMessageStyle;
    d.type = kWindowType;
    d.x = layout.x;
    d.y = layout.y;
    d.proc = MessageProc;
    d.animProc = MessageAnim;
    WindowRecord* w = wndCreate(&d);
    if (!w) {
        MemoryAreas::FreeInterface(message);
        return nullptr;
    }
    wndSetWork(w, message);
    PlacePageIcon(message);
    EaseCurveStart(&message->fade, 0.0f, 1.0f, kAdvTalkFadeSeconds);
    return w;
}

WindowRecord* OpenName() {
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkName), kNameWorkName);
    if (!block) return nullptr;
    auto* name = new (block) TalkName{};
    advTextItemInit(&name->name);
    Constant(&name->fade, 1.0f);
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = kNameName;
    d.style = kNameStyle;
    d.type = kWindowType;
    d.x = kAdvTalkNamePlateX;
    d.y = kAdvTalkNamePlateY;
    d.width = kAdvTalkNamePlateWidth;
    d.height = kAdvTalkNamePlateHeight;
    d.proc = NameProc;
    d.animProc = NameAnim;
    WindowRecord* w = wndCreate(&d);
    if (!w) {
        MemoryAreas::FreeInterface(name);
        return nullptr;
    }
    wndSetWork(w, name);
    wndSetAlpha(w, 0.0f);
    return w;
}

void StartWaits(TalkGameWork* work, const TalkMessage* message) {
    const int32_t glyphs =
        message && message->text.object ? TextGlyphCount(message->text.object) : 0;
    const float autoWait =
        advTalkAutoWaitSeconds(static_cast<int32_t>(advConfigGetAutoSpeed()),
                               static_cast<int32_t>(advConfigGetTextSpeed()), glyphs);
    const float skipWait = advTalkSkipWaitSeconds(static_cast<int32_t>(advConfigGetSkipSpeed()));
    EaseCurveStart(&work->autoWait, 1.0f, 0.0f, autoWait);
    EaseCurveStart(&work->skipWait, 1.0f, 0.0f, skipWait);
}

// Event 5: a fresh text object with the layout's font, the record's text marked and
// expanded, typed out unless skipping; both waits restart.
void SetText(TalkGameWork* work, const AdvWindowRecord* record, const AdvTalkLayout* layout) {
    if (!record || !layout) return;
    AdvTextParam param = work->param;
    param.fontType = layout->fontSlot;
    param.spacing = layout->glyphSpacing;
    param.lineSpacing = layout->lineSpacing;
    param.revealDelay = 1.0f;
    param.fontSize = layout->glyphHeight;
    if (!work->message) work->message = OpenMessage(*layout, record->kind);
    TalkMessage* message = MessageOf(work->message);
    if (!message) return;
    message->layout = *layout;
    wndSendToBack(work->message);
    if (message->text.object) TextDestroy(message->text.object);
    message->text.object = nullptr;
    advTextItemCreate(&message->text, &param, kMessageTextName);
    if (message->text.object) TextSetSpeed(message->text.object, advTalkRevealDelay());
    auto marked = std::make_unique<char[]>(kAdvDictMarkBufferSize);
    advDictMarkWords(record->text, kAdvDictTalkNormalColor, kAdvDictTalkWordColor, marked.get(),
                     kAdvDictMarkBufferSize);
    advTalkExpandNames(marked.get(), kAdvTalkLineCapacity);
    const bool skipping = advProcIsSkipping();
    advTextItemSetText(&message->text, marked.get(), skipping ? 1 : 0);
    message->kind = record->kind;
    if (record->kind < 0 && record->x >= 0 && record->y >= 0)
        wndSetPos(work->message, static_cast<float>(record->x), static_cast<float>(record->y),
                  false);
    if (skipping) TextRevealAll(message->text.object);
    StartWaits(work, message);
}

// Event 13: the plate made once, its text object made once and kept for later names.
void SetName(TalkGameWork* work, const AdvWindowRecord* record, const AdvTalkLayout* layout) {
    if (!record || !layout) return;
    if (!work->name) work->name = OpenName();
    TalkName* name = NameOf(work->name);
    if (!name) return;
    char text[kAdvTalkNameCapacity];
    const size_t keep = advTextFitBytes(record->name, sizeof text - 1);
    std::memcpy(text, record->name, keep);
    text[keep] = '\0';
    advTalkExpandNames(text, sizeof text);
    if (!name->name.object) {
        AdvTextParam param{};
        advTextParamInit(&param);
        param.fontType = layout->fontSlot;
        param.spacing = layout->glyphSpacing;
        param.lineSpacing = layout->lineSpacing;
        param.align = 0;
        param.fontSize = layout->glyphHeight;
        advTextItemCreate(&name->name, &param, text);
    }
    advTextItemSetText(&name->name, text, 1);
    name->kind = record->kind;
    name->layout = *layout;
}

// The message window follows the visibility; the plate follows the message's fades.
void ApplyAlpha(TalkGameWork* work) {
    const float alpha = work->visibility.value;
    wndSetAlpha(work->message, alpha);
    const TalkMessage* message = MessageOf(work->message);
    wndSetAlpha(work->name, alpha * (message ? message->fade.value : 1.0f));
}

void CloseName(TalkGameWork* work) {
    if (work->name) work->name = wndClose(work->name);
}

uint32_t TalkProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(TalkGameWork), GetTaskName(task));
            if (!block) return 1;
            auto* work = new (block) TalkGameWork{};
            work->task = task;
            advTextParamInit(&work->param);
            Constant(&work->visibility, 1.0f);
            work->autoWait.type = work->skipWait.type = work->nameFade.type = kEaseLinear;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        }
        case kTaskMsgKill: {
            TalkGameWork* work = WorkOf(task);
            SetTaskUserData(task, 0);
            if (!work) return 0;
            CloseName(work);
            if (work->message) work->message = wndClose(work->message);
            MemoryAreas::FreeInterface(work);
            return 0;
        }
        case kTaskMsgStep:
            if (TalkGameWork* work = WorkOf(task)) {
                EaseCurveStep(&work->visibility);
                ApplyAlpha(work);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

const AdvTalkPanel* advTalkMessagePanel(int32_t kind) {
    return kind >= 0 && kind < 3 ? &kMessagePanels[kind] : nullptr;
}

const AdvTalkPanel* advTalkNamePanel(int32_t kind) {
    return kind >= 0 && kind < 2 ? &kNamePanels[kind] : nullptr;
}

float advTalkAutoWaitSeconds(int32_t autoSpeed, int32_t textSpeed, int32_t glyphs) {
    float seconds = static_cast<float>(kSpeedMax - autoSpeed) * 0.2f + 0.5f;
    if (textSpeed >= kSpeedMax) seconds += 0.1f * static_cast<float>(glyphs);
    return seconds;
}

float advTalkSkipWaitSeconds(int32_t skipSpeed) {
    return static_cast<float>(kSpeedMax - skipSpeed) * 0.02f + 0.05f;
}

void advTalkInstallCallbacks() {
    AdvTalkManageWork* manage = advTalkManageGetWork();
    if (!manage) return;
    const int32_t slot = advTextFontSlotForLanguage(SlGetLanguage());
    manage->textLayout = {slot, kGlyphHeight, kGlyphSpacing, kLineSpacing, kTextX, kTextY};
    manage->nameLayout = {slot, kGlyphHeight, kGlyphSpacing, kLineSpacing, kNameX, kNameY};
    manage->create = advTalkCreateGame;
    manage->destroy = advTalkDestroyDefault;
    manage->event = advTalkEventGame;
}

Task* advTalkCreateGame(Task* manager, AdvRequestBlock* params) {
    const AdvWindowRecord* record = advTalkParamRecord(params);
    const AdvTalkLayout* layout = advTalkParamLayout(params);
    if (!manager || !record || record->windowId < 0) return nullptr;
    char name[kTaskNameSize];
    std::snprintf(name, sizeof name, "%d", record->windowId);
    Task* task =
        CreateTask(manager, 0, name, static_cast<uint32_t>(record->windowId), 0, TalkProc, 0);
    TalkGameWork* work = WorkOf(task);
    if (work && layout) work->message = OpenMessage(*layout, record->kind);
    return task;
}

int32_t advTalkEventGame(Task* window, uint32_t event, AdvRequestBlock* params, uintptr_t) {
    TalkGameWork* work = WorkOf(window);
    if (!work) return event == kAdvTalkTextComplete ? 1 : 0;
    TalkMessage* message = MessageOf(work->message);
    // A positive time for the name fade is only kept: nothing advances the plate's fade.
    const AdvTalkWindowParts parts{
        message ? &message->text.object : nullptr, &work->autoWait, &work->skipWait,
        &work->nameFade, [](void* w) { CloseName(static_cast<TalkGameWork*>(w)); }, work};
    int32_t answer = 0;
    if (advTalkAnswerShared(parts, event, params, &answer)) return answer;
    switch (event) {
        case kAdvTalkShowHide: {
            const bool show = params && params->words[0] != 0;
            Constant(&work->visibility, show ? 1.0f : 0.0f);
            ApplyAlpha(work);
            if (!show) TextRevealAll(message ? message->text.object : nullptr);
            return 0;
        }
        case kAdvTalkSetText:
            SetText(work, advTalkParamRecord(params), advTalkParamLayout(params));
            return 0;
        case kAdvTalkNamePlate:
            SetName(work, advTalkParamRecord(params), advTalkParamLayout(params));
            return 0;
        case kAdvTalkClearName:
            if (TalkName* name = NameOf(work->name); name && name->name.object) {
                TextDestroy(name->name.object);
                name->name.object = nullptr;
            }
            return 0;
        default:
            return 0;
    }
}

bool advTalkGameGetView(Task* window, AdvTalkGameView* view) {
    const TalkGameWork* work = WorkOf(window);
    if (!work || !view) return false;
    *view = AdvTalkGameView{};
    view->message = work->message;
    view->name = work->name;
    if (const TalkMessage* message = MessageOf(work->message)) {
        view->kind = message->kind;
        if (message->text.object) view->text = message->text.text;
    }
    if (const TalkName* name = NameOf(work->name)) view->nameText = name->name.text;
    view->visibility = work->visibility.value;
    view->autoWait = work->autoWait.duration;
    view->skipWait = work->skipWait.duration;
    return true;
}
