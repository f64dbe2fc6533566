// Stand-in for the message-window records until their manager lands: the six records
// of a novel process (the children "0".."5" of AdvDataWindowManage), capture and
// restore, and the executors of batch codes 5 and 6.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvWindowTextSize = 384;
constexpr uint32_t kAdvWindowNameSize = 64;
constexpr uint32_t kAdvWindowRecordCount = 6;
constexpr uint32_t kAdvWindowSnapshotBytes = 500;  // the stored part of a record

// Record flags.
enum : uint32_t {
    kAdvWindowWritten = 1,   // written on this page
    kAdvWindowHideName = 2,  // name to be hidden
    kAdvWindowNameShown = 4,
};

struct AdvWindowRecord {
    int32_t windowId;
    uint32_t attribute;
    char text[kAdvWindowTextSize];
    char name[kAdvWindowNameSize];
    uint32_t nameWord;
    uint32_t flags;
    uint32_t lineCount;
};

// Up to 6 records (500 bytes each).
void advWindowCaptureState(AdvStateSnapshot* snapshot);
// Clears the message text of the screen.
void advWindowClearScreen();
// The i-th record, or null.
AdvWindowRecord* advWindowGetRecord(uint32_t i);
// AdvDataWindowManage with its window sub-tasks "0".."count-1".
Task* advWindowManageCreate(Task* parent, uint32_t id, uint32_t count);
void advWindowResetAll();
void advWindowRestoreState(AdvStateSnapshot* snapshot);
// Executor of batch code 5.
bool advDataBatchProcWindow(Batch_item* item);
// Executor of batch code 6.
bool advDataBatchProcMessage(Batch_item* item);
