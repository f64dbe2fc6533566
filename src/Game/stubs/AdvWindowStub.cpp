/*
 * Creates a window manager whose children are named by their decimal index, and finds a record
 * again by that number. gWindowManage links the two, so records exist only after creation. The
 * other calls are recorded or return an adjustable answer without changing a record.
 */
#include "Game/stubs/AdvWindowStub.h"

#include <cstdio>
#include "Game/stubs/AdvPresentationStub.h"
#include "SystemLayer/highend/zel/AdvShared.h"

namespace {
Task* gWindowManage = nullptr;
}  // namespace

void advWindowCaptureState(AdvStateSnapshot*) {
    AdvStubCall("advWindowCaptureState");
}

void advWindowClearScreen() {
    AdvStubCall("advWindowClearScreen");
}

AdvWindowRecord* advWindowGetRecord(uint32_t i) {
    AdvStubCall("advWindowGetRecord");
    Task* record = gWindowManage ? advTaskFindChildNamed(AdvStubWorkOf<void>(gWindowManage),
                                                         static_cast<int32_t>(i))
                                 : nullptr;
    // A larger count can create children past the sixth, but an index of 6 or more still gets null
    // here.
    return record && i < kAdvWindowRecordCount ? AdvStubWorkOf<AdvWindowRecord>(record) : nullptr;
}

Task* advWindowManageCreate(Task* parent, uint32_t id, uint32_t count) {
    AdvStubCall("advWindowManageCreate");
    Task* manager =
        AdvStubCreateManager(parent, id, "AdvDataWindowManage", sizeof(Task*), &gWindowManage);
    for (uint32_t i = 0; manager && i < count; ++i) {
        // Twelve bytes are enough for the longest index, 4294967295, which takes ten digits and a
        // terminator.
        char name[12];
        std::snprintf(name, sizeof name, "%u", i);
        // Each child is created with id 0, so the name and windowId are what tell the windows
        // apart.
        if (Task* task = AdvStubCreateManager(manager, 0, name, sizeof(AdvWindowRecord)))
            AdvStubWorkOf<AdvWindowRecord>(task)->windowId = static_cast<int32_t>(i);
    }
    return manager;
}

void advWindowResetAll() {
    AdvStubCall("advWindowResetAll");
}

void advWindowRestoreState(AdvStateSnapshot*) {
    AdvStubCall("advWindowRestoreState");
}

bool advDataBatchProcWindow(Batch_item*) {
    return AdvStubAnswer("advDataBatchProcWindow", 1) != 0;
}

bool advDataBatchProcMessage(Batch_item*) {
    return AdvStubAnswer("advDataBatchProcMessage", 1) != 0;
}
