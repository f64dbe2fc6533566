#include "Game/stubs/PartStub.h"

#include <cstdint>
#include <string_view>

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/screens/parts/PartTitle.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/ByteReader.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

constexpr uint32_t kStartRecordEntry = 4;  // u32: the script entry id
constexpr uint32_t kStartRecordLabel = 8;  // text: the start label

// The story part: it lives as long as its novel process. An exit code of 1 to 3
// resets the scene and ends the process; once it is gone, the title's menu comes back.
uint32_t PartStoryProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    if (Task* process = task->firstChild) {
        const int32_t code = advProcGetExitCode(process);
        if (code >= 1 && code <= 3) {
            AdvResetAll();
            KillTask(process);
        }
        return kTaskStepWalkChildren;
    }
    partTitleStart(kTitleArgMenu);
    return kTaskStepKill;
}

// The table number of dbStartScript.
uint32_t StartScriptTable() {
    for (uint32_t table = 0; const char* name = dbTableName(table); ++table)
        if (std::string_view(name) == "dbStartScript") return table;
    return UINT32_MAX;
}

// A part that goes straight back to the title with its argument.
bool BackToTitle(const char* name, uint32_t argument) {
    StubCall(name);
    return partTitleStart(argument);
}

}  // namespace

bool partStoryStartScript(int32_t scriptEntry, const char* label) {
    StubCall("partStoryStartScript");
    Task* task = CreateTask(gTaskSystem.workRoot, 0, "PartStory", 0, 0, PartStoryProc, 0);
    if (!task) return false;
    const bool started = scriptEntry < 0
                             ? AdvGameResume(task)
                             : AdvGameStart(task, static_cast<uint32_t>(scriptEntry), label, true) !=
                                   nullptr;
    if (!started) DebugPrint("PartStory: the novel process could not start\n");
    return true;
}

bool partStoryResume() {
    StubCall("partStoryResume");
    return partStoryStartScript(-1, nullptr);
}

// New game: the first start record's script and label.
bool partNameEntryStart() {
    StubCall("partNameEntryStart");
    const uint32_t table = StartScriptTable();
    const uint32_t size = dbTableRecordSize(table);
    ByteReader record(dbTable(table), dbTableCount(table) > 0 ? size : 0);
    const uint32_t entry = record.u32At(kStartRecordEntry);
    const char* label = dbTableText(table, 0, kStartRecordLabel);
    if (record.failed() || !label) {
        DebugPrint("PartNameEntry: no start record, back to the title\n");
        return partTitleStart(kTitleArgMenu);
    }
    return partStoryStartScript(static_cast<int32_t>(entry), label);
}

bool partRecordStart() {
    return BackToTitle("partRecordStart", kTitleArgMenu | kTitleArgRecord);
}
bool partExtraStart() {
    return BackToTitle("partExtraStart", kTitleArgMenu | kTitleArgExtras);
}
bool partDictionaryStart() {
    return BackToTitle("partDictionaryStart", kTitleArgMenu | kTitleArgDictionary);
}
