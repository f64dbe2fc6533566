/*
 * Shows one glossary word as a page with its name, explanation and picture, and runs either as a
 * task or as a window. Both forms keep their data in one DictDetailWork and call the same Step and
 * Draw, so they differ in who sends the messages and who frees the block. Step walks a state
 * machine: the panel graphics load first, then the texts appear, then the picture is applied, and
 * after that the page waits for cancel. Setting another word sends the machine back to the queue
 * state. Pictures come from a list of files read ahead, or are loaded on the spot when the list
 * has no entry.
 */
#include "Game/screens/dictionary/AdvUiDictionaryDetail.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/scene/AdvResource.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTaskName = "AdvUiDictionaryDetail";
constexpr const char* kPartsPath = "/DICTIONARY/DICTIONARY_LIST_PARTS.tid";
constexpr const char* kPictureFormat = "/DICTIONARY/IMAGE/%03u.tid";
constexpr int32_t kPictureArchive = 2;
constexpr int32_t kPicturePriority = 2;
constexpr float kDimTime = 0.15f;
constexpr float kPanelTime = 0.1f;

// The order matters: the busy queries compare the state with kDictDetailShown, so the states that
// still load must stay below the shown one and the leaving ones above it.
enum : uint32_t {
    kStateStart = 0,
    kStateQueue = 1,
    kStateTexts = 2,
    kStatePicture = 3,
    kStateSettle = 4,
    kStateShown = 5,
    kStateLeave = 6,
    kStateEnded = 7,
};

DictDetailWork* TaskWork(Task* task) {
    return advTaskWork<DictDetailWork>(task);
}

DictDetailWork* WindowWork(WindowRecord* window) {
    return window ? static_cast<DictDetailWork*>(wndGetWork(window)) : nullptr;
}

// Id 0 stands for "no word" throughout the view. An id the database does not know becomes 0 here,
// so the page comes up empty instead of keeping a dead id.
uint16_t IdOf(uint32_t wordId) {
    return dbDictionaryFindById(wordId) != nullptr ? static_cast<uint16_t>(wordId) : 0;
}

// The name and the explanation share one style, by the language read once per view.
void TextParam(AdvTextParam* param) {
    advTextParamInit(param);
    param->color = 7;
    param->scaleX = param->scaleY = 1.0f;
    // A language without a case of its own takes the Japanese style, which is vertical. Init
    // places the texts by the same split, English against the rest, so a new horizontal language
    // needs a change in both places.
    switch (SlGetLanguage()) {
        case 1:  // English
            param->fontType = 1;
            param->align = 0;
            param->spacing = -3;
            param->lineSpacing = -35;
            param->fontSize = 47;
            param->slant = 0.15f;
            break;
        case 4:  // Chinese
            param->fontType = 7;
            param->align = 3;
            param->spacing = 50;
            param->lineSpacing = -14;
            param->fontSize = 44;
            param->slant = 0.0f;
            break;
        default:  // Japanese
            param->fontType = 10;
            param->align = 3;
            param->spacing = 80;
            param->lineSpacing = 0;
            param->fontSize = 45;
            param->slant = 0.0f;
            break;
    }
}

void Init(DictDetailWork* work) {
    // The zeroes carry meaning: state kStateStart, no word, no picture shown, an empty picture
    // list, no draw task and a view that is not visible yet. Whatever needs another start value
    // has to be set after this.
    std::memset(work, 0, sizeof *work);
    work->dim.type = work->panel.type = kEaseLinear;
    advTextItemInit(&work->name);
    advTextItemInit(&work->explain);
    AdvTextParam param;
    TextParam(&param);
    advTextItemCreate(&work->name, &param, "ADV_UI_DICTIONARY_DETAIL-Name");
    advTextItemCreate(&work->explain, &param, "ADV_UI_DICTIONARY_DETAIL-Explain");
    // The vertical styles write the name down the column at x 1340 and the explanation
    // in the columns from x 1148 leftwards. Language 1 writes across: from those points
    // both would start on one line, the explanation over the name and both over the
    // picture (x 1356..1868) and past the right edge, so there the name stands at the
    // panel's left and the explanation on the line below it.
    const bool across = SlGetLanguage() == kLanguageEnglish;
    work->name.x = across ? 240.0f : 1340.0f;
    work->name.y = 184.0f;
    work->explain.x = across ? 240.0f : 1148.0f;
    work->explain.y = across ? 290.0f : 184.0f;
}

DictPictureNode* FindNode(DictDetailWork* work, uint16_t number) {
    for (AdvListNode* n = work->cache.head; n; n = n->next) {
        // The cast holds only while link is the first member of DictPictureNode.
        auto* node = reinterpret_cast<DictPictureNode*>(n);
        if (node->number == number) return node;
    }
    return nullptr;
}

// The node is unlinked and its request and file are given back before its own memory goes, since
// both steps still use fields inside it.
void FreeNode(DictPictureNode* node) {
    LinkedListRemove(&node->link);
    freeAdvResource(&node->request, &node->file);
    MemoryAreas::FreeInterface(node);
}

// FreeNode takes the head out of the list, so each pass meets a new head until none is left.
void EmptyCache(DictDetailWork* work) {
    while (work->cache.head) FreeNode(reinterpret_cast<DictPictureNode*>(work->cache.head));
    work->cache = AdvList{};
}

void AddPicture(DictDetailWork* work, const void* record) {
    const uint16_t number = dbDictionaryGetImageNo(record);
    // Number 0 means the word has no picture. A number already in the list is not read twice, so
    // words that share a picture share one node.
    if (!work || number == 0 || FindNode(work, number)) return;
    auto* node = static_cast<DictPictureNode*>(
        MemoryAreas::AllocInterfaceLow(sizeof(DictPictureNode), "ADV_UI_DICTIONARY_DETAIL_IMAGE"));
    if (!node) return;
    std::memset(node, 0, sizeof *node);
    node->number = number;
    // The node joins the list before its file is asked for and stays there if the read is refused.
    // FindNode then still finds it, and the same file is not tried again while the list lives.
    LinkedListAppend(&work->cache, &node->link);
    if (node->request != 0 || node->file.buffer) return;
    char path[64];
    advUiDictDetailPicturePath(path, sizeof path, number);
    // A file that is absent or refused leaves the node without data and not pending.
    if (!readAdvResourceEx(&node->request, &node->file, kPictureArchive, path, kPicturePriority))
        node->request = 0;
}

void CachePictures(DictDetailWork* work, const void* record) {
    if (!work || !record) return;
    const uint8_t category = dbDictionaryGetCategory(record);
    // The list holds one category at a time. A step to another word of the same category keeps
    // what is already read, and a new category drops the whole list first.
    if (category == work->cacheCategory) return;
    EmptyCache(work);
    // The opened word's picture is asked for ahead of the rest of its category. The loop below
    // meets the same record again and AddPicture passes over it as a duplicate.
    AddPicture(work, record);
    const uint32_t count = dbDictionaryCount();
    for (uint32_t i = 0; i < count; ++i) {
        const void* other = dbDictionaryGet(i);
        if (dbDictionaryGetCategory(other) == category) AddPicture(work, other);
    }
    work->cacheCategory = category;
}

void SetTexts(DictDetailWork* work, const void* record) {
    advTextItemSetText(&work->name, record ? dbGetString8(record) : "", 1);
    advTextItemSetText(&work->explain, record ? dbGetString16(record) : "", 1);
}

// Callers clear their own pointer to the work before calling this, so a later message finds null
// and cannot free it twice. The window form has no draw task, which is why draw may be null here.
void Destroy(DictDetailWork* work) {
    for (AdvTextItem* item : {&work->name, &work->explain}) {
        if (item->object) TextDestroy(item->object);
        item->object = nullptr;
    }
    uiExtraReleaseTexture(&work->picture);
    uiExtraReleaseTexture(&work->parts);
    EmptyCache(work);
    if (work->draw) KillTask(work->draw);
    work->draw = nullptr;
    MemoryAreas::FreeInterface(work);
}

bool PartsLoading(const DictDetailWork* work) {
    return uiExtraTextureLoading(work->parts);
}

// Waits for the panel graphics and for the current word's node in the list. A word without a node
// does not count as busy: ApplyPicture loads its picture directly, and Draw leaves that picture
// out until its texture is ready.
bool BusyLoading(DictDetailWork* work) {
    if (PartsLoading(work)) return true;
    const void* record = dbDictionaryFindById(work->wordId);
    if (!record) return false;
    const DictPictureNode* node = FindNode(work, dbDictionaryGetImageNo(record));
    return node && node->request != 0;
}

// Brings the picture in line with the current word. pictureShown remembers the number last
// applied, so going from one word with picture 12 to another with 12 keeps the texture, while
// going to a word with number 0 releases it and sets pictureShown to 0.
void ApplyPicture(DictDetailWork* work) {
    const void* record = work->wordId ? dbDictionaryFindById(work->wordId) : nullptr;
    if (!record) {
        uiExtraReleaseTexture(&work->picture);
        work->pictureShown = 0;
    } else {
        const uint16_t number = dbDictionaryGetImageNo(record);
        DictPictureNode* node = number ? FindNode(work, number) : nullptr;
        if (node) {
            if (number != work->pictureShown) {
                uiExtraReleaseTexture(&work->picture);
                // The loaded block's own size: never a size asked of the files again.
                if (node->file.buffer && node->file.size > 0)
                    work->picture = gptCreateTextureDataTid(kTaskName, node->file.buffer,
                                                            static_cast<size_t>(node->file.size));
                // Set even when the node has no data, so a missing file leaves the page without a
                // picture and is not tried again for this number.
                work->pictureShown = number;
            }
        } else if (number == 0) {
            uiExtraReleaseTexture(&work->picture);
            // This last case is a picture that was never put in the list, so it is loaded by path
            // under the same number check.
            work->pictureShown = 0;
        } else if (number != work->pictureShown) {
            uiExtraReleaseTexture(&work->picture);
            char path[64];
            advUiDictDetailPicturePath(path, sizeof path, number);
            work->picture = uiExtraLoadTexture(kPictureArchive, path);
            work->pictureShown = number;
        }
    }
    SetTexts(work, record);
}

// One frame of the view; false once it has ended.
bool Step(DictDetailWork* work) {
    if (!work) return false;
    // The curves advance before the state is looked at, so the fades keep running while a state
    // waits for a load.
    work->dimValue = uiExtraStepCurve(&work->dim);
    work->panelValue = uiExtraStepCurve(&work->panel);
    switch (work->state) {
        // With nothing left to load, the first four calls pass through queue, texts, picture and
        // settle, and the fifth is the first to read the pad. Cancel then sets kStateLeave, and
        // the call after that returns false.
        case kStateStart:
            work->state = kStateQueue;
            [[fallthrough]];
        case kStateQueue:
            uiExtraLoadInto(&work->parts, kPictureArchive, kPartsPath);
            work->state = kStateTexts;
            return true;
        case kStateTexts:
            if (PartsLoading(work)) return true;
            SetTexts(work, work->wordId ? dbDictionaryFindById(work->wordId) : nullptr);
            // The panel starts to fade in only now that its graphics are loaded. The picture may
            // still be on its way and joins later.
            EaseCurveRetarget(&work->panel, 1.0f, kPanelTime);
            work->flags |= kDictDetailVisible;
            work->state = kStatePicture;
            return true;
        case kStatePicture:
            if (BusyLoading(work)) return true;
            ApplyPicture(work);
            work->state = kStateSettle;
            return true;
        case kStateSettle:
            if (BusyLoading(work)) return true;
            work->state = kStateShown;
            return true;
        case kStateShown: {
            const MkPadState* pad = MkPadGetState(0);
            if (pad && pad->IsTriggered(MkPadCancelMask)) {
                wndPlaySe(2);
                work->state = kStateLeave;
            }
            return true;
        }
        case kStateLeave:
            work->state = kStateEnded;
            return false;
        default:
            return false;
    }
}

void Draw(DictDetailWork* work, float alpha) {
    if (!work || !(work->flags & kDictDetailVisible)) return;
    // Only the window form ever starts the dim: the glossary screen has its own.
    if (work->dimValue > 0.0f) uiDrawFade(0.0f, 0.0f, 0.0f, 0.5f * work->dimValue);
    // Window alpha and panel fade multiply: at 0.5 each, the panel, picture and texts are drawn at
    // 0.25. The dim above follows its own curve alone.
    const float a2 = alpha * work->panelValue;
    uiDrawSprite(160.0f, 140.0f, 0.0f, 416.0f, 0.0f, 1600.0f, 800.0f, a2, work->parts);
    if (gptIsTextureReady(work->picture))
        uiDrawTextureFit(1356.0f, 1868.0f, 152.0f, 1176.0f, 0.0f, a2, work->picture);
    for (const AdvTextItem* item : {&work->name, &work->explain})
        if (item->object)
            advTextDrawOutlined(item->object, item->x, item->y, 0.0f, 1.0f, 1.0f, 1.0f, a2);
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    // The draw task holds its owner task, not the work, and looks the work up each time. Once the
    // owner has cleared its user data, nothing is drawn.
    DictDetailWork* work = TaskWork(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (!work) return 0;
    gptBeginScreenDraw();
    Draw(work, 1.0f);
    return 0;
}

struct TaskArgs {
    int32_t drawPriority;
    uint32_t wordId;
};
// Carries the arguments from AdvUiDictionaryDetail to the create message, where DetailProc reads
// them. There is one slot, so each call overwrites the values of the one before.
TaskArgs gArgs{};

uint32_t DetailProc(TaskManager*, uint32_t message, Task* task) {
    DictDetailWork* work = TaskWork(task);
    switch (message) {
        case kTaskMsgCreate: {
            if (work) return 0;
            work = static_cast<DictDetailWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(DictDetailWork), kTaskName));
            if (!work) return 0;  // the first step ends the view
            Init(work);
            work->wordId = IdOf(gArgs.wordId);
            uiExtraLoadInto(&work->parts, kPictureArchive, kPartsPath);
            // Stored before the draw task is registered, because DrawProc reaches the work through
            // this task's user data.
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            work->draw = RegisterDrawScreenTask("AdvUiDictionaryDetail-Draw", gArgs.drawPriority,
                                                DrawProc, reinterpret_cast<uintptr_t>(task));
            return 0;
        }
        case kTaskMsgKill:
            SetTaskUserData(task, 0);
            if (work) Destroy(work);
            return 0;
        case kTaskMsgStep:
            if (!Step(work)) {
                // Cleared before the work is freed, so a kill message that follows finds null and
                // does nothing more.
                SetTaskUserData(task, 0);
                if (work) Destroy(work);
                return kTaskStepKill;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

void advUiDictDetailPicturePath(char* out, size_t size, uint32_t number) {
    if (!out || size == 0) return;
    // The number is padded to three digits: 7 gives "/DICTIONARY/IMAGE/007.tid". A path longer
    // than the buffer is cut but still ends in a null.
    std::snprintf(out, size, kPictureFormat, number);
}

Task* AdvUiDictionaryDetail(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t wordId) {
    if (!parent) parent = gTaskSystem.workRoot;
    gArgs = {drawPriority, wordId};
    return CreateTask(parent, 0, kTaskName, kind, 0, DetailProc, 0);
}

bool advUiDictDetailIsBusy(Task* task) {
    const DictDetailWork* work = TaskWork(task);
    // False also when the task has no work and once the page is leaving, so "not busy" does not
    // prove that a page is on screen.
    return work && work->state < kDictDetailShown;
}

void advUiDictDetailSetWord(Task* task, uint32_t wordId) {
    if (DictDetailWork* work = TaskWork(task)) {
        work->wordId = IdOf(wordId);
        // Restarts the loading walk without hiding the view: the panel stays, and the old picture
        // remains until kStatePicture replaces it. A view that had just begun to leave is called
        // back by this.
        work->state = kStateQueue;
    }
}

// Useful before the view reaches kStatePicture, since the picture is then taken from the list.
// Without this call the page still works and loads its one picture itself.
void advUiDictDetailCachePictures(Task* task, const void* record) {
    CachePictures(TaskWork(task), record);
}

DictDetailWork* advUiDictDetailGetWork(Task* task) {
    return TaskWork(task);
}

uint32_t advUiDictDetailWndProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    DictDetailWork* work = WindowWork(window);
    switch (message) {
        case kWndMsgDraw:
            Draw(work, wndGetAlpha(window));
            return 0;
        case kWndMsgInput:
            // Once Step has returned false the window is finished, and no further input steps the
            // work or finishes the window again.
            if (wndIsFinished(window)) return 0;
            if (!Step(work)) wndFinish(window);
            return 0;
        case kWndMsgCreated:
            if (work) return 0;
            work = static_cast<DictDetailWork*>(
                MemoryAreas::AllocInterfaceLow(sizeof(DictDetailWork), kTaskName));
            // With no work, the next input message makes Step return false, and that finishes the
            // window.
            if (!work) return 0;
            Init(work);
            uiCurveMoveTo(&work->dim, 1.0f, kDimTime);
            wndSetWork(window, work);
            return 0;
        case kWndMsgFreed:
            wndSetWork(window, nullptr);
            if (work) Destroy(work);
            return 0;
        case kWndMsgClosed:
            if (work) uiCurveMoveTo(&work->dim, 0.0f, kDimTime);
            return 0;
        default:
            return 0;
    }
}

WindowRecord* advUiDictDetailWindowOpen(const void* record) {
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = kTaskName;
    descriptor.type = 0;
    descriptor.x = wndScreenX(0.5f);
    descriptor.y = wndScreenY(0.5f);
    // The window has no area of its own: Draw uses fixed screen positions, and the window serves
    // to deliver messages and an alpha.
    descriptor.width = descriptor.height = 0.0f;
    descriptor.proc = advUiDictDetailWndProc;
    WindowRecord* window = wndCreate(&descriptor);
    // The work exists here only if the created message was handled inside wndCreate. If its
    // allocation failed, the window is returned all the same, without a word set.
    if (DictDetailWork* work = WindowWork(window)) {
        work->wordId = record ? IdOf(dbGetId16(record)) : 0;
        work->state = kStateQueue;
    }
    return window;
}

void advUiDictDetailWindowAddPicture(WindowRecord* window, const void* record) {
    // The record is checked here because AddPicture reads it before it looks at the work. The
    // picture is added to the current list without changing which category that list is marked
    // with.
    if (record) AddPicture(WindowWork(window), record);
}

void advUiDictDetailWindowSetWord(WindowRecord* window, const void* record) {
    if (DictDetailWork* work = WindowWork(window)) {
        work->wordId = record ? IdOf(dbGetId16(record)) : 0;
        work->state = kStateQueue;
    }
}

// kStateTexts sets the same flag, so a view hidden before that state, or given a new word
// afterwards, becomes visible again when it passes through.
void advUiDictDetailWindowSetActive(WindowRecord* window, bool on) {
    if (DictDetailWork* work = WindowWork(window)) {
        if (on) work->flags |= kDictDetailVisible;
        else work->flags &= ~kDictDetailVisible;
    }
}

bool advUiDictDetailWindowIsBusy(WindowRecord* window) {
    const DictDetailWork* work = WindowWork(window);
    return work && work->state < kDictDetailShown;
}
