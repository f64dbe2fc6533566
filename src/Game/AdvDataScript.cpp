/*
 * Takes a scene script from its file path to a running VM thread, and keeps the choice list and
 * snapshot copies that go with it. Three load flags gate the script steps: the load sets the
 * first, and each later step refuses to run until the flag of the step before it is set. The
 * unload clears all of them, which is what lets the next script load. Choice commands arrive as
 * batch items and fill a fixed list, while snapshots are copied into owned heap blocks. All of it
 * works on the engine's global block, fetched anew on each call.
 */
#include "Game/AdvDataScript.h"

#include <cstring>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

// Language codes with a folder of their own; every other code reads the English one.

// What sclLoadScript is given for a scene script.
constexpr int32_t kScriptLoadPriority = 2;
constexpr uint32_t kScriptLoadFlags = 2;

// The load-path buffer of the module.
char gLoadPath[kAdvScriptPathSize];

// Null before the global block exists; the operations below turn that into their own failure
// answer.
AdvScriptData* Script() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->script : nullptr;
}

// The script data when the load flag is set, else null.
AdvScriptData* ScriptWithFlag(uint32_t flag) {
    // This enforces the order load, check, play, check play: each step passes the flag that the
    // step before it sets, so a call made too early gets null here and answers -1.
    AdvScriptData* script = Script();
    return script && (script->loadFlags & flag) ? script : nullptr;
}

// Copies a text cut to size - 1 characters, the empty text for null.
void CopyCut(char* out, size_t size, const char* text) {
    // The text goes through "%s" and not in as the format, so a percent sign in a label or choice
    // is copied as it stands.
    FormatText(out, size, "%s", text ? text : "");
}

// Appends one character; false when no room is left for it and the terminator.
bool Put(char* out, size_t size, size_t* at, char c) {
    // One byte stays reserved for the terminator: with size 4, characters go in at 0, 1 and 2, and
    // a fourth is refused.
    if (*at + 1 >= size) return false;
    out[(*at)++] = c;
    return true;
}

const char* LanguageFolder(int32_t language) {
    if (language == kLanguageJapanese) return "jp";
    if (language == kLanguageChinese) return "cn";
    return "en";
}

}  // namespace

// ---- Script data ----

bool advDataScriptMakeLoadPath(const char* resolved, uint32_t archive, int32_t language,
                               char* out, size_t size) {
    // On false the text in out is cut and has no terminator, so a caller must not use it.
    if (size == 0) return false;
    if (!resolved) resolved = "";
    size_t at = 0;
    uint32_t slashes = 0;
    for (const char* c = resolved; *c != '\0'; ++c) {
        if (!Put(out, size, &at, *c)) return false;
        // Slashes are counted only outside downloadable content, and the folder goes in at the
        // second one alone: "a/b/c.bin" in Japanese becomes "a/b/jp/c.bin". A path with fewer than
        // two slashes comes out unchanged.
        if (*c != '/' || archive == kAdvArchiveDlc || ++slashes != 2) continue;
        for (const char* f = LanguageFolder(language); *f != '\0'; ++f)
            if (!Put(out, size, &at, *f)) return false;
        if (!Put(out, size, &at, '/')) return false;
    }
    out[at] = '\0';
    return true;
}

int32_t advDataScriptLoad() {
    AdvScriptData* script = Script();
    if (!script) return -1;
    // Any flag still set, even from a script that has finished, blocks a new load until
    // advDataScriptUnload clears it.
    if (script->loadFlags != 0) return 0;

    const AdvProcParams* params = advProcGetParams();
    const uint8_t textBlock = params ? static_cast<uint8_t>(params->textBlock) : 0;
    // The script and label come from the next position but the text block from the process
    // parameters, cut to a byte; second key and page start at 0. This happens before the path is
    // asked for, so the current position has changed even when the load then fails.
    advDataScriptSetPos(&script->current, script->next.scriptId, script->next.label, textBlock, 0, 0);

    uint32_t archive = 0;
    script->resolvedPath[0] = '\0';
    // Both failure exits leave loadFlags at 0, so a later call tries again from the start. Nothing
    // is handed to the script loader until the path has been resolved and fits gLoadPath.
    if (!advGetResourcePath(static_cast<int32_t>(script->current.scriptId), kAdvPathScript, &archive,
                            script->resolvedPath, sizeof script->resolvedPath) ||
        !advDataScriptMakeLoadPath(script->resolvedPath, archive, SlGetLanguage(), gLoadPath,
                                   sizeof gLoadPath)) {
        DebugPrint("advDataScriptLoad : can not get file path ! (ID:%d %s %d %d)\n",
                   static_cast<int32_t>(script->current.scriptId), script->current.label,
                   script->current.textBlock, script->current.page);
        return -1;
    }

    script->scriptHandle = sclLoadScript(static_cast<int32_t>(archive), gLoadPath,
                                         kScriptLoadPriority, kScriptLoadFlags);
    if (!script->scriptHandle) {
        DebugPrint("advDataScriptLoad : load Error ! (ID:%d %s)\n",
                   static_cast<int32_t>(script->current.scriptId), gLoadPath);
        return -1;
    }
    script->loadFlags |= kAdvScriptLoadRequested;
    return 1;
}

int32_t advDataScriptCheckLoad() {
    AdvScriptData* script = ScriptWithFlag(kAdvScriptLoadRequested);
    if (!script) {
        DebugPrint("advDataScriptCheckLoad : Error !\n");
        return -1;
    }
    // Polled repeatedly: 0 leaves the flags as they are, and the loaded flag set below is what
    // opens advDataScriptPlay.
    if (!sclCheckLoad(script->scriptHandle)) return 0;
    script->loadFlags |= kAdvScriptLoaded;
    return 1;
}

int32_t advDataScriptPlay() {
    AdvScriptData* script = ScriptWithFlag(kAdvScriptLoaded);
    if (!script) {
        DebugPrint("advDataScriptPlay : Error !\n");
        return -1;
    }
    char label[kAdvPosLabelSize];
    // The start label is read from the next position at this moment, while the loaded file was
    // chosen from the copy made in advDataScriptLoad; a next position changed in between alters
    // the label but not the script.
    CopyCut(label, sizeof label, script->next.label);
    script->vmThread = sclPlayScript(script->scriptHandle, label, 0);
    // A failed start leaves the started flag clear, so advDataScriptCheckPlay answers -1 and not a
    // false end.
    if (script->vmThread < 0) return -1;
    // Read straight after the start, so that thread number and generation belong together.
    script->threadGeneration = GetJointGeneration(script->vmThread);
    script->loadFlags |= kAdvScriptStarted;
    return 1;
}

int32_t advDataScriptCheckPlay() {
    AdvScriptData* script = ScriptWithFlag(kAdvScriptStarted);
    if (!script) {
        DebugPrint("advDataScriptCheckPlay : Error !\n");
        return -1;
    }
    return sclCheckPlayEnd(script->scriptHandle) ? 1 : 0;
}

void advDataScriptUnload() {
    AdvScriptData* script = Script();
    if (!script) return;
    // Runs whatever flags are set, so a load that is still pending or a failed start is cleaned up
    // the same way. Both positions stay, and the next load reads the next one.
    sclUnloadScript(script->scriptHandle, 0);
    script->scriptHandle = nullptr;
    script->loadFlags = 0;
    script->loadStep = 0;
}

void advDataScriptSetPos(AdvScriptPosition* record, uint32_t scriptId, const char* label,
                         uint8_t textBlock, uint8_t secondKey, uint16_t page) {
    if (!record) return;
    record->scriptId = scriptId;
    CopyCut(record->label, sizeof record->label, label);
    record->textBlock = textBlock;
    record->secondKey = secondKey;
    record->page = page;
}

AdvEngine_GlobalData* advDataScriptGetWork() {
    return advDataMainGetData();
}

AdvScriptPosition* advDataScriptGetCurrentPos() {
    AdvScriptData* script = Script();
    return script ? &script->current : nullptr;
}

AdvScriptPosition* advDataScriptGetNextPos() {
    AdvScriptData* script = Script();
    return script ? &script->next : nullptr;
}

// ---- Choice list ----

namespace {

uint32_t TargetScript(int32_t scriptId) {
    // Resolved when the choice is added: a later change of the next position does not move choices
    // already in the list. Without a global block the answer is 0.
    if (scriptId >= 0) return static_cast<uint32_t>(scriptId);
    const AdvScriptPosition* next = advDataScriptGetNextPos();
    return next ? next->scriptId : 0;
}

void FillItem(AdvSelectItem* item, const char* text, int32_t value, int32_t scriptId,
              const char* label) {
    CopyCut(item->text, sizeof item->text, text);
    item->value = value;
    item->targetScriptId = TargetScript(scriptId);
    CopyCut(item->targetScriptName, sizeof item->targetScriptName, label);
}

}  // namespace

// The item's words and texts are all fetched before the operation is known, and each case uses
// those it needs. An unknown operation is ignored but still answers true.
bool advDataSelectProc(Batch_item* item) {
    const int32_t value = advDataBatchGetItemParam(item, 1);
    const int32_t scriptId = advDataBatchGetItemParam(item, 2);
    const char* text = advDataBatchGetItemText(item, 0);
    const char* label = advDataBatchGetItemText(item, 1);
    switch (advDataBatchGetItemParam(item, 0)) {
    case kAdvSelectOpAdd:
        advDataSelectAddItem(text, value, scriptId, label);
        break;
    case kAdvSelectOpFlagName:
        advDataSelectSetFlagName(text);
        break;
    case kAdvSelectOpTimeout:
        advDataSelectSetTimeout(static_cast<uint32_t>(advDataBatchGetItemParam(item, 3)), value,
                                scriptId, label);
        break;
    default:
        break;
    }
    return true;
}

AdvSelectList* advDataSelectGetList() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->select : nullptr;
}

AdvSelectItem* advDataSelectGetItem(uint32_t i) {
    AdvSelectList* list = advDataSelectGetList();
    // The bound is the capacity and not the current count, so an index past the last added choice
    // gives a cleared or stale slot; callers check count themselves.
    return list && i < kAdvSelectItemCount ? &list->items[i] : nullptr;
}

void advDataSelectClear(AdvSelectList* list) {
    // Resets the variable name, the timeout entry and its limit along with the choices.
    if (list) *list = AdvSelectList{};
}

void advDataSelectSetFlagName(const char* text) {
    if (AdvSelectList* list = advDataSelectGetList())
        CopyCut(list->variableName, sizeof list->variableName, text);
}

void advDataSelectAddItem(const char* text, int32_t value, int32_t scriptId, const char* label) {
    AdvSelectList* list = advDataSelectGetList();
    // The count doubles as the next free index, so it must be tested before the post-increment
    // below uses it.
    if (!list || list->count >= kAdvSelectItemCount) return;
    FillItem(&list->items[list->count++], text, value, scriptId, label);
}

void advDataSelectSetTimeout(uint32_t limit, int32_t value, int32_t scriptId, const char* label) {
    AdvSelectList* list = advDataSelectGetList();
    if (!list) return;
    // The timeout is stored as a choice without text, beside the list and not counted in it.
    // Setting it also restarts the counter.
    FillItem(&list->timeoutItem, "", value, scriptId, label);
    list->counter = 0;
    list->timeLimitMs = limit;
}

// ---- Snapshot buffers ----

namespace {

AdvLoadBlock* LoadBlock() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->loadBlock : nullptr;
}

void FreeCopy(uint8_t** copy) {
    // The pointer is nulled after the free, so freeing twice does nothing the second time.
    if (*copy) MemoryAreas::FreeResource(*copy);
    *copy = nullptr;
}

// Replaces *copy with a fresh copy of the snapshot; false (and no copy) when it cannot.
bool StoreCopy(uint8_t** copy, const void* snapshot, const char* name) {
    // The old block goes before the new one is filled, so snapshot must not point into the copy
    // being replaced.
    FreeCopy(copy);
    const uint32_t size = advDataGetSnapshotSize();
    if (!snapshot || size == 0) return false;
    auto* block = static_cast<uint8_t*>(MemoryAreas::AllocResourceLow(size, name));
    if (!block) return false;
    std::memset(block, 0, size);
    std::memcpy(block, snapshot, size);
    *copy = block;
    return true;
}

}  // namespace

bool advDataBatchSetQuickSave(const void* snapshot) {
    AdvLoadBlock* load = LoadBlock();
    return load && StoreCopy(&load->quickSave, snapshot, "BatchData_QuickSave");
}

bool advDataBatchSetLoad(const void* snapshot) {
    AdvLoadBlock* load = LoadBlock();
    // The cueing counters restart only with a fresh copy; on failure they keep their values,
    // though the old copy is gone.
    if (!load || !StoreCopy(&load->load, snapshot, "BatchData_Load")) return false;
    load->cueingStep = 0;
    load->cueingSubStep = 0;
    return true;
}

void advDataBatchFreeLoad() {
    if (AdvLoadBlock* load = LoadBlock()) FreeCopy(&load->load);
}

uint8_t* advDataBatchGetQuickSave() {
    AdvLoadBlock* load = LoadBlock();
    return load ? load->quickSave : nullptr;
}

uint8_t* advDataBatchGetLoad() {
    AdvLoadBlock* load = LoadBlock();
    return load ? load->load : nullptr;
}

void advDataBatchSetLoadKind(uint32_t kind) {
    AdvLoadBlock* load = LoadBlock();
    // A kind above kAdvLoadBacklogJump leaves the previous kind in place.
    if (load && kind <= kAdvLoadBacklogJump) load->kind = kind;
}

uint32_t advDataBatchGetLoadKind() {
    AdvLoadBlock* load = LoadBlock();
    return load ? load->kind : 0;
}

uint32_t advDataBatchGetCueingStep() {
    AdvLoadBlock* load = LoadBlock();
    return load ? load->cueingStep : 0;
}

uint32_t advDataBatchGetCueingSubStep() {
    AdvLoadBlock* load = LoadBlock();
    return load ? load->cueingSubStep : 0;
}

void advDataBatchNextCueingStep() {
    if (AdvLoadBlock* load = LoadBlock()) {
        ++load->cueingStep;
        // Sub-steps count within one step, so they begin again at 0 with each new step.
        load->cueingSubStep = 0;
    }
}

void advDataBatchNextCueingSubStep() {
    if (AdvLoadBlock* load = LoadBlock()) ++load->cueingSubStep;
}

// ---- Save-image layout ----

uint32_t advDataGetSnapshotSize() {
    return advSaveGetGameStateSize();
}

const uint8_t* advDataGameVarDescriptor(const uint8_t* gameImage) {
    // kAdvGameSwitchCount is added to a byte pointer, so here it serves as a byte offset into the
    // image header; the system variant below works the same way.
    return gameImage ? gameImage + kAdvGameSwitchCount : nullptr;
}

const uint8_t* advDataSystemVarDescriptor(const uint8_t* systemImage) {
    return systemImage ? systemImage + kAdvSystemSwitchCount : nullptr;
}

uint32_t advDataGameVarBlockSize() {
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    // The layout may not exist yet; 0 then tells the caller that there is nothing to copy.
    return layout ? layout->gameBlockSize : 0;
}

uint32_t advDataSystemVarCopySize() {
    const AdvGameSaveLayout* layout = advSaveGetGameLayout();
    return layout ? layout->systemBlockSize : 0;
}
