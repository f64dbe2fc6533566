// Page flow, scene flow, system requests, variables and texts: the commands that close
// pages, wait, end a page with a jump, talk to the host, keep script variables, fill
// the save slot's texts and trim texts.
#include <algorithm>
#include <cstring>

#include "Game/AdvDataFlag.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "Game/AdvStartup.h"
#include "Game/command/AdvCommand.h"
#include "Game/command/AdvCommandHandlers.h"
#include "Game/command/AdvCommandItem.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "platform/base/DebugPrint.h"

using namespace advcmd;

namespace {

// System operations of batch code 4 (item word 0).
enum : int32_t {
    kSysSaveName = 1,
    kSysSaveIcon = 2,
    kSysSetFlag = 3,
    kSysAddFlag = 4,
    kSysRestrict = 5,
    kSysScreenFade = 6,
    kSysAchievement = 7,
    kSysSeenRegisters = 8,
    kSysDictionary = 9,
};

// Page end results of batch code 3 (item word 0).
enum : int32_t {
    kEndGame = 5,
    kEndJump = 6,
    kEndScript = 7,
};

// Opcode 502's sub-operations.
enum : int32_t {
    kHostStartupScript = 101,
    kHostGameQuery = 201,
    kHostEvent = 301,
    kHostDictionary = 401,
};

// Opcode 520's sub-operations.
enum : int32_t {
    kFlagRead = 0,
    kFlagSet = 1,
    kFlagAdd = 2,
    kFlagCompare = 3,
};

// The host's game-state query and system event that opcode 502 sends.
constexpr uint32_t kGameQueryScript = 1;
constexpr uint32_t kHostEventScript = 14;

// Flag comparison: up to twelve variables, named from parameter 3 on.
constexpr uint32_t kCompareCount = 12;
constexpr uint32_t kCompareFirstParam = 3;

// Text trimming: a source and its cut together stay within this many bytes, and the
// result must be shorter than its buffer.
constexpr int64_t kTrimLimit = 40;
constexpr size_t kTrimResultSize = 32;

// The commands that append one item as their row gives it.
constexpr CommandRow kFlowCommands[] = {
    {501, Item(kBatchWait, {Ms(0)}).Tag("proc_wait()")},
    {510, Item(kBatchEndResult, {K(kEndGame)}).Tag("game_end()")},
    {511, Item(kBatchEndResult, {K(kEndJump), P(0)}).Texts({1}).Tag("next_script()")},
    {513, Item(kBatchEndResult, {K(kEndScript)}).Tag("end_script()")},
    {523, Item(kBatchSystem, {K(kSysRestrict), P(0), P(1)}).Tag("restrict()")},
};

constexpr SubOpRow kSaveInfo[] = {
    {101, Item(kBatchSystem, {K(kSysSaveName)}).Texts({1}).Tag("save_name()")},
    {111, Item(kBatchSystem, {K(kSysSaveIcon), P(1)}).Tag("save_icon()")},
};

constexpr SubOpRow kUnlock[] = {
    {101, Item(kBatchSystem, {K(kSysAchievement), P(1)})},
    {201, Item(kBatchSystem, {K(kSysSeenRegisters), P(1), P(2), P(3), P(4)}).Texts({5, 6})},
};

// The executor reads the last two as milliseconds.
constexpr SubOpRow kScreenMode[] = {
    {0, Item(kBatchSystem, {K(kSysScreenFade), P(1), P(2), P(3), P(4)}).Tag("screen_mode()")},
};

constexpr ItemSpec kDictionary =
    Item(kBatchSystem, {K(kSysDictionary), P(1), P(3)}).Texts({2}).Tag("SetDictionary");
constexpr ItemSpec kNextThread =
    Item(kBatchEndResult, {K(kEndJump)}).Texts({0}).Tag("next_thread()");
constexpr ItemSpec kSetFlag = Item(kBatchSystem, {K(kSysSetFlag)}).Tag("set_flag()");
constexpr ItemSpec kAddFlag = Item(kBatchSystem, {K(kSysAddFlag)}).Tag("add_flag()");

// ---- Host requests ----

// Game-state query 1 about v; true with the answer's first word.
bool AskGameState(int32_t v, int32_t* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->gameQuery) return false;
    AdvRequestBlock request{};
    request.words[0] = v;
    AdvRequestBlock reply{};
    if (host->gameQuery(kGameQueryScript, &request, &reply) == 0) return false;
    *answer = reply.words[0];
    return true;
}

void StartStartupScript(Stcm2Vm* vm) {
    uint32_t archive = 0;
    char path[256] = {};
    if (advGetResourcePath(Param(vm, 1), kAdvPathScript, &archive, path, sizeof path))
        advStartupCreate(archive, path, Text(vm, 2));
}

// p2 = the host's answer, when p2 takes a write.
void QueryGameState(Stcm2Vm* vm) {
    int32_t answer = 0;
    if (GetCommandParamOutput(vm, 2) && AskGameState(Param(vm, 1), &answer))
        SetCommandParamInt(vm, 2, answer);
}

// p2, p3 and p4 = answer words 0, 1 and 2 of host event 14, each where it takes a write.
void SendHostEvent(Stcm2Vm* vm) {
    AdvRequestBlock request{};
    request.words[0] = Param(vm, 1);
    AdvRequestBlock answer{};
    if (advHostSendEvent(kHostEventScript, &request, &answer) == 0) return;
    for (uint32_t i = 0; i < 3; ++i)
        SetCommandParamInt(vm, 2 + i, answer.words[i]);
}

// ---- Variables ----

// {4; op, kind, index, v}, and the working set changed at once.
void ChangeFlag(Stcm2Vm* vm, const ItemSpec& spec, bool add) {
    uint32_t kind = 0;
    uint32_t index = 0;
    if (!STCM2_proc_flag(Text(vm, 1), &kind, &index)) return;
    const int32_t v = Param(vm, 2);
    if (Batch_item* item = AppendItem(vm, spec)) {
        advDataBatchSetItemParam(item, 1, static_cast<int32_t>(kind));
        advDataBatchSetItemParam(item, 2, static_cast<int32_t>(index));
        advDataBatchSetItemParam(item, 3, v);
    }
    if (add)
        advDataFlagWorkAdd(kind, index, v);
    else
        advDataFlagWorkSet(kind, index, v);
}

// Ranks the named variables by their working value, larger first; p1 = the position
// (0..11) of the variable at rank p2, or -1 (a rank that holds no variable).
void CompareFlags(Stcm2Vm* vm) {
    struct Entry {
        int32_t value;
        int32_t position;
    };
    Entry entries[kCompareCount];
    std::fill(std::begin(entries), std::end(entries), Entry{0, -1});
    uint32_t found = 0;
    for (uint32_t i = 0; i < kCompareCount; ++i) {
        const char* name = Text(vm, kCompareFirstParam + i);
        uint32_t kind = 0;
        uint32_t index = 0;
        if (!name || name[0] == '\0' || !STCM2_proc_flag(name, &kind, &index)) continue;
        entries[found] = {advDataFlagWorkGet(kind, index), static_cast<int32_t>(i)};
        DebugPrint("flag_cmp[%s][%d][%d]\n", name, entries[found].value, entries[found].position);
        ++found;
    }
    // Unfilled entries keep the value 0, so they rank above negative values.
    for (uint32_t a = 0; a + 1 < kCompareCount; ++a)
        for (uint32_t b = a; b < kCompareCount; ++b)
            if (entries[a].value < entries[b].value) std::swap(entries[a], entries[b]);
    const int32_t selector = Param(vm, 2);
    const int32_t result = selector >= 0 && static_cast<uint32_t>(selector) < kCompareCount
                               ? entries[selector].position
                               : -1;
    SetCommandParamInt(vm, 1, result);
    DebugPrint("flag_cmp[%d]\n", result);
}

// ---- Texts ----

// The trimmed source into p0 when it fits: n within the source, the result shorter
// than its buffer and within the destination's writable bytes.
void TrimText(Stcm2Vm* vm) {
    const char* source = Text(vm, 1);
    if (!source || source[0] == '\0') {
        DebugPrint("strfdel : text is NULL !!\n");
        return;
    }
    const int64_t length = static_cast<int64_t>(std::strlen(source));
    const int64_t n = Param(vm, 3);
    const int64_t kept = length - n;
    const size_t extent = GetCommandParamExtent(vm, 0);
    if (length + n > kTrimLimit || n < 0 || kept < 0 ||
        static_cast<size_t>(kept) >= kTrimResultSize || static_cast<size_t>(kept) + 1 > extent) {
        DebugPrint("strfdel : text over !!\n");
        return;
    }
    // Through a buffer of its own: the destination may be the source.
    char result[kTrimResultSize] = {};
    const char* from = Param(vm, 2) == 0 ? source : source + n;
    std::memcpy(result, from, static_cast<size_t>(kept));
    std::memcpy(GetCommandParam(vm, 0), result, static_cast<size_t>(kept) + 1);
}

}  // namespace

bool STCM2_proc_flag(const char* name, uint32_t* kind, uint32_t* index) {
    if (!name || name[0] == '\0') return false;
    if (advDataFlagResolveName(name, kind, index)) return true;
    DebugPrint("STCM2_proc_flag[%s]\n", name);
    return false;
}

void advDataBatchFlushPage() {
    advDataBatchClose();
}

uint32_t stcmFuncBatch(Stcm2Vm*) {
    advDataBatchFlushPage();
    return kScriptResultAdvance;
}

uint32_t stcmFuncProcWait(Stcm2Vm* vm) {
    return RowCommand<kFlowCommands, 501>(vm);
}

uint32_t stcmFuncSystem(Stcm2Vm* vm) {
    switch (Param(vm, 0)) {
        case kHostStartupScript:
            StartStartupScript(vm);
            break;
        case kHostGameQuery:
            QueryGameState(vm);
            break;
        case kHostEvent:
            SendHostEvent(vm);
            break;
        case kHostDictionary:
            AppendItem(vm, kDictionary);
            break;
        default:
            break;
    }
    return kScriptResultAdvance;
}

// clang-format off
uint32_t stcmFuncGameEnd(Stcm2Vm* vm) { return RowCommand<kFlowCommands, 510>(vm); }
uint32_t stcmFuncNextScript(Stcm2Vm* vm) { return RowCommand<kFlowCommands, 511>(vm); }
// clang-format on

// The jump stays in the script of the next-script position.
uint32_t stcmFuncNextThread(Stcm2Vm* vm) {
    const AdvScriptPosition* next = advDataScriptGetNextPos();
    if (!next) return kScriptResultAdvance;
    advDataBatchSetItemParam(AppendItem(vm, kNextThread), 1, static_cast<int32_t>(next->scriptId));
    return kScriptResultAdvance;
}

uint32_t stcmFuncEndScript(Stcm2Vm* vm) {
    return RowCommand<kFlowCommands, 513>(vm);
}

uint32_t stcmFuncFlag(Stcm2Vm* vm) {
    switch (Param(vm, 0)) {
        case kFlagRead:
            if (GetCommandParamOutput(vm, 2))
                SetCommandParamInt(vm, 2, advDataFlagWorkGetByName(Text(vm, 1)));
            break;
        case kFlagSet:
            ChangeFlag(vm, kSetFlag, false);
            break;
        case kFlagAdd:
            ChangeFlag(vm, kAddFlag, true);
            break;
        case kFlagCompare:
            CompareFlags(vm);
            break;
        default:
            break;
    }
    return kScriptResultAdvance;
}

uint32_t stcmFuncSaveInfo(Stcm2Vm* vm) {
    AppendSubOp(vm, kSaveInfo);
    return kScriptResultAdvance;
}

uint32_t stcmFuncUnlock(Stcm2Vm* vm) {
    AppendItemFirst(vm, "proc_unlock", kUnlock);
    return kScriptResultAdvance;
}

uint32_t stcmFuncRestrict(Stcm2Vm* vm) {
    return RowCommand<kFlowCommands, 523>(vm);
}

uint32_t stcmFuncScreenMode(Stcm2Vm* vm) {
    AppendSubOp(vm, kScreenMode);
    return kScriptResultAdvance;
}

uint32_t stcmFuncTextTrim(Stcm2Vm* vm) {
    TrimText(vm);
    return kScriptResultAdvance;
}

// Reads parameters 0 to 4 and 7 and uses none of them.
uint32_t stcmFuncNop(Stcm2Vm*) {
    return kScriptResultAdvance;
}

// Chapter c (p0 - 1 clamped to 0..5) reached; c goes back into p0.
uint32_t stcmFuncChapter(Stcm2Vm* vm) {
    uint8_t* extra = advSaveGetSystemExtra();
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    if (!extra || !layout || layout->extraSize < kAdvChapterMarksOffset + kAdvChapterMarkCount)
        return kScriptResultAdvance;
    const int64_t chapter =
        std::clamp<int64_t>(int64_t{Param(vm, 0)} - 1, 0, kAdvChapterMarkCount - 1);
    SetCommandParamInt(vm, 0, static_cast<int32_t>(chapter));
    extra[kAdvChapterMarksOffset + chapter] = 1;
    return kScriptResultAdvance;
}
