/*
 * Keeps the text blocks of a novel-style page as child tasks of one manager task, and draws them
 * over a full-screen background. The manager's work holds the page layout, the visibility flags
 * and three replaceable functions that create, destroy and handle events for blocks. Outside calls
 * reach a block either directly through its task or as an event passed through Send to the current
 * handler. Creating a block prepares and measures its text and starts its waits, which then
 * advance only on timer events. Drawing needs both the active and the visible flag, and places the
 * page-end marker after the last child. Capture and restore move the block texts, their geometry
 * and the layout through the snapshot.
 */
#include "Game/scene/AdvNovel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "DeviceLayer/SaveLanguage.h"
#include "DeviceLayer/VectorMath.h"
#include "Game/AdvConfig.h"
#include "Game/AdvProc.h"
#include "Game/AdvUtility.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvTextItem.h"
#include "Game/scene/AdvWindow.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr char kManageName[] = "AdvNovelManage";
constexpr char kDrawName[] = "AdvNovel-Draw";
constexpr char kTextName[] = "ADV_NOVEL_TEXT";
constexpr int32_t kDrawPriority = -3030;
constexpr float kScreenWidth = 1920.0f, kScreenHeight = 1080.0f;
constexpr int32_t kSpeedMax = 10;
constexpr int32_t kAlignVertical = 3;
constexpr float kMarkerSize = 32.0f;
// The game's page-end marker in the talk texture, drawn 88 pixels above its point.
constexpr float kGameMarkerU = 512.0f, kGameMarkerV = 0.0f;
constexpr float kGameMarkerWidth = 98.0f, kGameMarkerHeight = 94.0f;
constexpr float kGameMarkerLift = 88.0f;

// The snapshot's block entries: text, then x, y, width and height.
constexpr size_t kEntryText = 0;
constexpr size_t kEntryX = 256, kEntryY = 260, kEntryWidth = 264, kEntryHeight = 268;
// These checks tie the offsets above to the snapshot table: the height at 268 takes four bytes and
// ends the record at 272. A change on one side alone stops the build.
static_assert(AdvSnapRecordSize(AdvSnapField::NovelBlocks) == 272);
static_assert(AdvSnapRowOf(AdvSnapField::NovelBlocks).records == kAdvNovelCaptureBlocks);
// The layout writer puts its last value at offset 52, so it fills 56 bytes of this record.
static_assert(AdvSnapRecordSize(AdvSnapField::NovelPage) == sizeof(AdvNovelLayout));

ADV_WORK_OPENS_WITH_TASK(AdvNovelState);
ADV_WORK_OPENS_WITH_TASK(AdvNovelBlock);

// Set by the task procedure on creation and cleared when that same task dies, so the functions
// below treat null as "no page".
Task* gManage = nullptr;

// Null without a manager. During the manager's teardown the handle is cleared first, so code
// called from there gets null too.
AdvNovelState* State() {
    return gManage ? reinterpret_cast<AdvNovelState*>(GetTaskUserData(gManage)) : nullptr;
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvNovelState>(
        message, task, kManageName, &gManage,
        [](AdvNovelState* state) {
            // The rest of the work stays zero, so both visibility flags are off and nothing is
            // drawn until something sets them.
            state->layout = advNovelDefaultLayout();
            state->destroy = advNovelDestroyDefault;
            state->create = advNovelCreateBlock;
            state->event = advNovelEventDefault;
        },
        [](AdvNovelState* state) {
            // The draw task is registered apart from the manager's children, so it has to be ended
            // here by hand.
            if (state->drawHook) KillTask(state->drawHook);
        });
}

// Asks the manager's current handler about one block. The answer is -1 without a manager, handler
// or block, so callers test for a positive answer and not just for non-zero. Null parameters are
// replaced by a zeroed request, which lets a handler read the fields and find zeros and null
// pointers.
int32_t Send(Task* block, uint32_t event, AdvRequestBlock* params) {
    const AdvNovelState* state = State();
    if (!state || !state->event || !block) return -1;
    AdvRequestBlock cleared{};
    return state->event(block, event, params ? params : &cleared, 0);
}

void SendAll(uint32_t event) {
    if (!gManage) return;
    for (Task* child = gManage->firstChild; child;) {
        // Read before the event goes out, because a handler may end the child and its link with
        // it.
        Task* next = child->next;
        Send(child, event, nullptr);
        child = next;
    }
}

// True as soon as one block answers the event with non-zero.
bool AnyBlockAnswers(uint32_t event) {
    // The -1 that Send gives for a missing handler does not count as a yes.
    if (!gManage) return false;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (Send(child, event, nullptr) > 0) return true;
    return false;
}

// True while the curve still has time to run; a curve of zero length has ended from the start.
bool Short(const EaseCurve& curve) {
    return curve.time < curve.duration;
}

// A block without work or text counts as complete, so a text that could not be made does not hold
// up the page.
bool Complete(const AdvNovelBlock* block) {
    return !block || !block->object || TextRevealRemaining(block->object) == 0;
}

// Owns a block's work and its text object. It does nothing on step messages: the waits advance by
// the timer event and the text by being drawn.
uint32_t BlockProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvNovelBlock), GetTaskName(task));
            // A non-zero answer refuses the task, as in the manager's procedure.
            if (!block) return 1;
            // Value-initialised in place, so the text pointer starts null. The memory is later
            // released without a destructor call, so members must not rely on one.
            auto* work = new (block) AdvNovelBlock{};
            work->task = task;
            work->alpha = 1.0f;
            work->autoWait.type = work->skipWait.type = kEaseLinear;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        }
        case kTaskMsgKill: {
            auto* work = reinterpret_cast<AdvNovelBlock*>(GetTaskUserData(task));
            // Cleared before the text goes, so advNovelGetBlock no longer hands out work that is
            // about to be freed.
            SetTaskUserData(task, 0);
            if (!work) return 0;
            if (work->object) TextDestroy(work->object);
            MemoryAreas::FreeInterface(work);
            return 0;
        }
        default:
            return 0;
    }
}

// Needs the text already set, since the automatic wait may depend on the glyph count. The later
// checks look only at a curve's time against its duration, not at its value falling from 1 to 0.
void StartWaits(AdvNovelBlock* block) {
    const int32_t glyphs = block->object ? TextGlyphCount(block->object) : 0;
    EaseCurveStart(&block->autoWait, 1.0f, 0.0f,
                   advNovelAutoWaitSeconds(static_cast<int32_t>(advConfigGetAutoSpeed()),
                                           static_cast<int32_t>(advConfigGetTextSpeed()), glyphs));
    // Skip speed 10 waits 0.05 s, speed 0 waits 10 * 0.02 + 0.05 = 0.25 s.
    EaseCurveStart(
        &block->skipWait, 1.0f, 0.0f,
        static_cast<float>(kSpeedMax - static_cast<int32_t>(advConfigGetSkipSpeed())) * 0.02f +
            0.05f);
}

void DrawPass(TextObject* object, float x, float y, float red, float green, float blue, float alpha,
              bool last) {
    const Matrix44* at = BuildTransformMatrix(x, y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    if (last)
        TextDraw(object, red, green, blue, alpha, 0, at);
    else
        TextDrawEx(kTextDrawExtraPass, object, red, green, blue, alpha, 0, at);
}

// The drop shadow (when set), the outline, then the text in white; only the last pass
// moves the typewriter on.
void DrawBlock(const AdvNovelBlock* block) {
    // A hidden block returns before the last pass, so its typewriter stands still while it is
    // hidden.
    if (!block->object || block->alpha <= 0.0f) return;
    const float x = block->x, y = block->y, a = block->alpha;
    if (block->shadow) DrawPass(block->object, x + 2.0f, y + 2.0f, 0.0f, 0.0f, 0.0f, a, false);
    // The text is drawn in black one pixel away on the four diagonals, which together form the
    // outline around the white pass.
    static constexpr float kOutline[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& step : kOutline)
        DrawPass(block->object, x + step[0], y + step[1], 0.0f, 0.0f, 0.0f, a, false);
    DrawPass(block->object, x, y, 1.0f, 1.0f, 1.0f, a, true);
}

// Where the page-end marker goes after the block: the end of the last line, or the
// foot of the last column.
void PageEndPoint(const AdvNovelBlock* block, const AdvNovelLayout* layout, float* x, float* y) {
    // The bounds hold the left and top edges in entries 0 and 1, the right and bottom edges in 2
    // and 3.
    const float w = block->bounds[2] - block->bounds[0];
    const float h = block->bounds[3] - block->bounds[1];
    *x = block->x;
    *y = block->y;
    // Only the low byte of the orientation counts. Without a layout the value 0xFF picks the
    // default case, which leaves the point at the block's origin.
    switch (layout ? layout->orientation & 0xFFu : 0xFFu) {
        case kAdvNovelHorizontal:
            *x = block->x + w;
            *y = block->y + h;
            break;
        // Columns run to the left, so the width is subtracted. The foot comes from the full column
        // and not from the measured text: with 16 glyphs of height 53 and y = 62 it lies at 62 +
        // 848 = 910.
        case kAdvNovelVertical:
            *x = block->x - w;
            *y = block->y + static_cast<float>(layout->charsPerColumn * layout->glyphHeight);
            break;
        default:
            break;
    }
}

// The layout travels in pointer 1 of the request, where advNovelDraw puts it; an event sent
// without parameters yields null here.
const AdvNovelLayout* LayoutOf(const AdvRequestBlock* params) {
    return params ? static_cast<const AdvNovelLayout*>(params->pointers[1]) : nullptr;
}

uint32_t DrawHook(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) advNovelDraw();
    return 0;
}

// Reads the stored bits as a float. Infinity and NaN become 0, so a damaged snapshot cannot put
// them into positions or sizes.
float Float(const AdvImage& image, size_t offset) {
    const uint32_t bits = image.U32(offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0.0f;
}

// Writes the bits unchanged; the filter for non-finite values sits on the reading side only.
void PutFloat(AdvImage& image, size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    image.PutU32(offset, bits);
}

}  // namespace

// Black at alpha 127 of 255 gives a background of about half opacity. Fields not set here stay
// zero.
AdvNovelLayout advNovelDefaultLayout() {
    AdvNovelLayout layout{};
    layout.background[3] = 127;
    layout.columnWidth = layout.lineHeight = layout.columnGap = layout.paragraphGap = 30.0f;
    return layout;
}

// Writes field by field at fixed offsets. The order here, including that of the float list, must
// match advNovelLayoutRead, or saved pages come back with their values swapped.
void advNovelLayoutWrite(AdvImage& image, size_t at, const AdvNovelLayout& l) {
    image.PutU32(at + 0, l.orientation);
    image.PutS32(at + 4, l.fontSlot);
    image.PutS32(at + 8, l.glyphHeight);
    image.PutS32(at + 12, l.charsPerColumn);
    image.PutS32(at + 16, l.glyphSpacing);
    image.PutS32(at + 20, l.lineSpacing);
    for (size_t i = 0; i < 4; ++i)
        image.PutU8(at + 24 + i, l.background[i]);
    const float floats[] = {l.originX,    l.originY,   l.columnWidth,
                            l.lineHeight, l.columnGap, l.paragraphGap};
    // Six floats from offset 28 end at 52, exactly where the flags begin.
    for (size_t i = 0; i < 6; ++i)
        PutFloat(image, at + 28 + 4 * i, floats[i]);
    image.PutU32(at + 52, l.flags);
}

AdvNovelLayout advNovelLayoutRead(const AdvImage& image, size_t at) {
    AdvNovelLayout l{};
    l.orientation = image.U32(at + 0);
    l.fontSlot = image.S32(at + 4);
    l.glyphHeight = image.S32(at + 8);
    l.charsPerColumn = image.S32(at + 12);
    l.glyphSpacing = image.S32(at + 16);
    l.lineSpacing = image.S32(at + 20);
    for (size_t i = 0; i < 4; ++i)
        l.background[i] = image.U8(at + 24 + i);
    float* floats[] = {&l.originX,    &l.originY,   &l.columnWidth,
                       &l.lineHeight, &l.columnGap, &l.paragraphGap};
    for (size_t i = 0; i < 6; ++i)
        *floats[i] = Float(image, at + 28 + 4 * i);
    l.flags = image.U32(at + 52);
    return l;
}

// Without a parent the task goes under the work root. The global handle is stored by ManageProc on
// the create message, not here.
Task* advNovelManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvNovelState* advNovelManageGetWork() {
    return State();
}

uint32_t advNovelGetBlockCount() {
    return gManage ? CountChildTasks(gManage) : 0;
}

Task* advNovelFindBlock(int32_t number) {
    return advTaskFindChildNamed(State(), number);
}

AdvNovelBlock* advNovelGetBlock(Task* block) {
    return block ? reinterpret_cast<AdvNovelBlock*>(GetTaskUserData(block)) : nullptr;
}

// Auto speed 5 waits 5 * 0.2 + 2 = 3 s. At the highest text speed 0.1 s per glyph is added, so 40
// glyphs make it 7 s; below that speed the length does not matter.
float advNovelAutoWaitSeconds(int32_t autoSpeed, int32_t textSpeed, int32_t glyphs) {
    float seconds = static_cast<float>(kSpeedMax - autoSpeed) * 0.2f + 2.0f;
    if (textSpeed >= kSpeedMax) seconds += 0.1f * static_cast<float>(glyphs);
    return seconds;
}

// The default create function. The request carries the block's number in word 0 and its text in
// pointer 0; position and font come from the layout.
Task* advNovelCreateBlock(Task* manager, AdvRequestBlock* params, const AdvNovelLayout* layout) {
    if (!manager || !params || !layout) return nullptr;
    const char* text = static_cast<const char*>(params->pointers[0]);
    char name[kTaskNameSize];
    // The number in decimal becomes the task's name, by which later calls find the block.
    std::snprintf(name, sizeof name, "%d", params->words[0]);
    Task* task = CreateTask(manager, 0, name, 0, 0, BlockProc, 0);
    AdvNovelBlock* block = advNovelGetBlock(task);
    // Without work there is nothing to fill, and the caller gets the result of CreateTask as it
    // is, which may be null.
    if (!block) return task;
    AdvTextParam param{};
    advTextParamInit(&param);
    param.align = (layout->orientation & 0xFFu) == kAdvNovelVertical ? kAlignVertical : 0;
    param.fontType = layout->fontSlot;
    param.fontSize = layout->glyphHeight;
    param.spacing = layout->glyphSpacing;
    param.lineSpacing = layout->lineSpacing;
    param.revealDelay = 1.0f;
    if (!block->object) block->object = advTextObjectCreate(&param, kTextName);
    if (block->object) TextSetSpeed(block->object, advTalkRevealDelay());
    // Dictionary words are marked first, then names are expanded in place in the block's own
    // buffer. This finished text is what the object shows and what a snapshot stores. A null text
    // becomes an empty one.
    advDictMarkWords(text ? text : "", static_cast<int32_t>(advHostGetTextColorId(1)),
                     static_cast<int32_t>(advHostGetTextColorId(2)), block->text,
                     sizeof block->text);
    advTalkExpandNames(block->text, sizeof block->text);
    if (block->object) {
        SetText(block->object, block->text);
        // Measured only once the text is set; the marker position and advNovelGetBlockSize rely on
        // these bounds.
        TextGetBounds(block->object, &block->bounds[0], &block->bounds[2]);
    }
    block->x = layout->originX;
    block->y = layout->originY;
    block->shadow = (layout->flags & kAdvNovelShadow) ? 1 : 0;
    // Comes after SetText so that the glyph count belongs to this block's text.
    StartWaits(block);
    // While a resume is pending or cueing is on, the text appears whole instead of being typed
    // out.
    if (block->object && (advProcIsResumePending() || advProcIsCueing()))
        TextRevealAll(block->object);
    return task;
}

// Ending the task is enough, since BlockProc frees the text and the work on the kill message.
void advNovelDestroyDefault(Task* block, uintptr_t) {
    if (block) KillTask(block);
}

// Queries answer 1 or 0 and commands answer 0. A task without work still reports its text as
// complete, so nothing waits for it.
int32_t advNovelEventDefault(Task* task, uint32_t event, AdvRequestBlock* params, uintptr_t) {
    AdvNovelBlock* block = advNovelGetBlock(task);
    if (!block) return event == kAdvNovelTextComplete ? 1 : 0;
    switch (event) {
        case kAdvNovelDrawBlock:
            DrawBlock(block);
            return 0;
        case kAdvNovelDrawPageEnd: {
            // No marker while the typewriter is still running.
            if (!Complete(block)) return 0;
            float x = 0.0f, y = 0.0f;
            PageEndPoint(block, LayoutOf(params), &x, &y);
            GptSprite marker{};
            gptSpriteInit(&marker, kMarkerSize, kMarkerSize);
            marker.pivotX = marker.pivotY = 0.0f;
            marker.a = wndCursorAlpha();
            // The y is raised by the marker's own 32 pixels above the page-end point.
            gptDrawSprite(&marker, x, y - kMarkerSize, 0.0f);
            return 0;
        }
        case kAdvNovelShowHide:
            if (params && params->words[0] != 0) {
                block->alpha = 1.0f;
            } else {
                // The text is revealed along with hiding: an invisible block is not drawn, so its
                // typewriter would never finish and advNovelIsTextComplete would stay false.
                block->alpha = 0.0f;
                TextRevealAll(block->object);
            }
            return 0;
        case kAdvNovelDestroyText:
            if (block->object) TextDestroy(block->object);
            // Must become null here, or the kill message would destroy the same object a second
            // time. From now on the block draws nothing and counts as complete.
            block->object = nullptr;
            return 0;
        case kAdvNovelTextComplete:
            return Complete(block) ? 1 : 0;
        case kAdvNovelShowAll:
            TextRevealAll(block->object);
            return 0;
        // The one place where the waits move on; without this event a block stays in its waiting
        // state.
        case kAdvNovelTickTimers:
            EaseCurveStep(&block->autoWait);
            EaseCurveStep(&block->skipWait);
            return 0;
        case kAdvNovelAutoWaiting:
            return Short(block->autoWait) ? 1 : 0;
        case kAdvNovelSkipWaiting:
            return Short(block->skipWait) ? 1 : 0;
        default:
            return 0;
    }
}

// Replaces only the page-end marker and leaves the other events to the default handler.
int32_t advNovelEventGame(Task* task, uint32_t event, AdvRequestBlock* params, uintptr_t reserved) {
    if (event != kAdvNovelDrawPageEnd) return advNovelEventDefault(task, event, params, reserved);
    const AdvNovelBlock* block = advNovelGetBlock(task);
    if (!block || !Complete(block)) return 0;
    // At zero cursor alpha the marker would be invisible, so the drawing is skipped.
    const float alpha = wndCursorAlpha();
    if (alpha <= 0.0f) return 0;
    float x = 0.0f, y = 0.0f;
    PageEndPoint(block, LayoutOf(params), &x, &y);
    uiDrawSprite(x, y - kGameMarkerLift, 0.0f, kGameMarkerU, kGameMarkerV, kGameMarkerWidth,
                 kGameMarkerHeight, alpha, advResourceGetTexture(kAdvTextureTalk));
    return 0;
}

// A negative number removes every child; otherwise the decimal names must match in full, so 1 does
// not also remove 10.
void advNovelDeleteBlock(int32_t number) {
    AdvNovelState* state = State();
    if (!state || !state->destroy) return;
    for (Task* child = gManage->firstChild; child;) {
        // The destroy function may end the child at once, so its successor is read first.
        Task* next = child->next;
        char name[kTaskNameSize];
        std::snprintf(name, sizeof name, "%d", number);
        if (number < 0 || std::strcmp(GetTaskName(child), name) == 0) state->destroy(child, 0);
        child = next;
    }
}

void advNovelSetBlockPos(Task* task, float x, float y) {
    if (AdvNovelBlock* block = advNovelGetBlock(task)) {
        block->x = x;
        block->y = y;
    }
}

// Stores a size that is kept for the snapshot; it changes neither the drawing nor the measured
// bounds.
void advNovelSetBlockSize(Task* task, float width, float height) {
    if (AdvNovelBlock* block = advNovelGetBlock(task)) {
        block->width = width;
        block->height = height;
    }
}

// Either output may be null; a task without a block gives zeros.
void advNovelGetBlockPos(Task* task, float* x, float* y) {
    const AdvNovelBlock* block = advNovelGetBlock(task);
    if (x) *x = block ? block->x : 0.0f;
    if (y) *y = block ? block->y : 0.0f;
}

// Returns the measured extent of the text, not the size stored by advNovelSetBlockSize.
void advNovelGetBlockSize(Task* task, float* width, float* height) {
    const AdvNovelBlock* block = advNovelGetBlock(task);
    if (width) *width = block ? block->bounds[2] - block->bounds[0] : 0.0f;
    if (height) *height = block ? block->bounds[3] - block->bounds[1] : 0.0f;
}

void advNovelSetVisible(bool show) {
    AdvNovelState* state = State();
    if (!state) return;
    // The number -1 addresses all current blocks. The flag below additionally gates the whole
    // page, which also covers blocks created later with full alpha.
    advNovelSendEvent3(-1, show ? 1 : 0);
    if (show)
        state->flags |= kAdvNovelVisible;
    else
        state->flags &= ~kAdvNovelVisible;
}

// Shows a block for a non-zero value and hides it for zero. A negative number selects all blocks.
void advNovelSendEvent3(int32_t number, int32_t value) {
    if (!gManage) return;
    char name[kTaskNameSize];
    std::snprintf(name, sizeof name, "%d", number);
    for (Task* child = gManage->firstChild; child;) {
        Task* next = child->next;
        if (number < 0 || std::strcmp(GetTaskName(child), name) == 0) {
            // Made anew for each block, so changes by a handler do not reach the next one.
            AdvRequestBlock params{};
            params.words[0] = value;
            Send(child, kAdvNovelShowHide, &params);
        }
        child = next;
    }
}

void advNovelTickTimers() {
    SendAll(kAdvNovelTickTimers);
}

void advNovelShowAllText() {
    SendAll(kAdvNovelShowAll);
}

// True without a manager or blocks. Unlike the waiting queries, a missing handler counts as a no
// here, because its -1 is not positive.
bool advNovelIsTextComplete() {
    if (!gManage) return true;
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (Send(child, kAdvNovelTextComplete, nullptr) <= 0) return false;
    return true;
}

bool advNovelIsAutoWaiting() {
    return AnyBlockAnswers(kAdvNovelAutoWaiting);
}

bool advNovelIsSkipWaiting() {
    return AnyBlockAnswers(kAdvNovelSkipWaiting);
}

void advNovelDraw() {
    AdvNovelState* state = State();
    // Both bits must be set; one of them alone draws nothing.
    if (!state || (state->flags & (kAdvNovelActive | kAdvNovelVisible)) !=
                      (kAdvNovelActive | kAdvNovelVisible))
        return;
    gptBeginScreenDraw();
    const uint8_t* bg = state->layout.background;
    // The background lies under the text and is skipped at alpha 0, the value advNovelHookDraw
    // sets.
    if (bg[3] > 0) {
        GptSprite page{};
        gptSpriteInit(&page, kScreenWidth, kScreenHeight);
        page.r = bg[0] / 255.0f;
        page.g = bg[1] / 255.0f;
        page.b = bg[2] / 255.0f;
        page.a = bg[3] / 255.0f;
        gptDrawSprite(&page, kScreenWidth * 0.5f, kScreenHeight * 0.5f, 0.0f);
    }
    // Blocks are drawn in child order, and the last one carries the single page-end marker.
    Task* last = nullptr;
    for (Task* child = gManage->firstChild; child; child = child->next) {
        Send(child, kAdvNovelDrawBlock, nullptr);
        last = child;
    }
    if (last) {
        AdvRequestBlock params{};
        // The marker handler needs the layout to tell horizontal from vertical text.
        params.pointers[1] = &state->layout;
        Send(last, kAdvNovelDrawPageEnd, &params);
    }
    gptFlush();
}

// Switches the page to the game's own layout and marker. Blocks that already exist keep their font
// and position, since those were taken from the layout at creation.
void advNovelHookDraw() {
    AdvNovelState* state = State();
    if (!state) return;
    AdvNovelLayout& l = state->layout;
    const int32_t language = SlGetLanguage();
    // Other languages keep the font slot that the layout already has.
    switch (language) {
        case 0:
            l.fontSlot = 9;
            break;
        case 1:
            l.fontSlot = 1;
            break;
        case 4:
            l.fontSlot = 6;
            break;
        default:
            break;
    }
    l.glyphHeight = 53;
    l.charsPerColumn = 16;
    l.glyphSpacing = -4;
    l.lineSpacing = -10;
    // This also zeroes the alpha, so advNovelDraw leaves out its background rectangle.
    std::memset(l.background, 0, sizeof l.background);
    l.originX = 82.0f;
    l.originY = 62.0f;
    l.columnWidth = l.lineHeight = l.columnGap = 53.0f;
    l.paragraphGap = language == 1 ? 113.0f : 163.0f;
    // The check keeps a repeated call from registering a second draw task, which would draw the
    // page twice a frame.
    if (!state->drawHook)
        state->drawHook = RegisterDrawScreenTask(kDrawName, kDrawPriority, DrawHook, 0);
    // The handler is looked up on each send, so existing blocks use the new marker as well.
    state->event = advNovelEventGame;
}

void advNovelCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const AdvSnapRow& blocks = AdvSnapRowOf(AdvSnapField::NovelBlocks);
    const AdvSnapRow& page = AdvSnapRowOf(AdvSnapField::NovelPage);
    // Cleared before the manager is looked up, so a capture without one leaves empty records and
    // not the texts of an earlier save.
    image.Clear(blocks.offset, blocks.size);
    image.Clear(page.offset, page.size);
    const AdvNovelState* state = State();
    if (!state) return;
    uint32_t entry = 0;
    // Blocks beyond the table's capacity are not saved.
    for (Task* child = gManage->firstChild; child && entry < kAdvNovelCaptureBlocks;
         child = child->next) {
        const AdvNovelBlock* block = advNovelGetBlock(child);
        if (!block) continue;
        // The entry advances only for a block that has work, so the records stay without gaps. The
        // third one starts 2 * 272 = 544 bytes into the row.
        const size_t at = blocks.offset + entry++ * AdvSnapRecordSize(AdvSnapField::NovelBlocks);
        image.PutText(at + kEntryText, kAdvNovelTextSize, block->text);
        PutFloat(image, at + kEntryX, block->x);
        PutFloat(image, at + kEntryY, block->y);
        PutFloat(image, at + kEntryWidth, block->width);
        PutFloat(image, at + kEntryHeight, block->height);
    }
    advNovelLayoutWrite(image, page.offset, state->layout);
}

// Rebuilds the saved blocks through the manager's create function. Nothing is removed first, so
// they are added to any blocks still there.
void advNovelRestoreState(AdvStateSnapshot* snapshot) {
    AdvNovelState* state = State();
    if (!snapshot || !state) return;
    const AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const AdvSnapRow& blocks = AdvSnapRowOf(AdvSnapField::NovelBlocks);
    state->cursorX = state->cursorY = 0.0f;
    // Has to precede the loop, because the create function takes font and origin from this layout.
    state->layout = advNovelLayoutRead(image, AdvSnapOffset(AdvSnapField::NovelPage));
    state->flags |= kAdvNovelActive | kAdvNovelVisible;
    for (uint32_t i = 0; i < kAdvNovelCaptureBlocks; ++i) {
        const size_t at = blocks.offset + i * AdvSnapRecordSize(AdvSnapField::NovelBlocks);
        char text[kAdvNovelTextSize];
        // An empty text marks an unused record.
        if (image.GetText(at + kEntryText, kAdvNovelTextSize, text, sizeof text) == 0) continue;
        if (!state->create) continue;
        AdvRequestBlock params{};
        // Original numbers are not saved. A restored block takes the current block count as its
        // number, so on an empty page they run 0, 1, 2.
        params.words[0] = static_cast<int32_t>(advNovelGetBlockCount());
        // The buffer lives for this pass only, so a create function has to copy the text, as
        // advNovelCreateBlock does into its block.
        params.pointers[0] = text;
        Task* block = state->create(state->task, &params, &state->layout);
        if (!block) continue;
        if (AdvNovelBlock* work = advNovelGetBlock(block)) TextRevealAll(work->object);
        const float width = Float(image, at + kEntryWidth);
        const float height = Float(image, at + kEntryHeight);
        // Must follow creation, which puts the block at the layout's origin.
        advNovelSetBlockPos(block, Float(image, at + kEntryX), Float(image, at + kEntryY));
        advNovelSetBlockSize(block, width, height);
        // The cursor ends at the sum of the restored widths and heights: sizes of 100 by 50 and
        // 200 by 50 leave it at 300, 100.
        state->cursorX += width;
        state->cursorY += height;
    }
}
