// The message-window records: one record per message window of the scene (six), the
// children "0".."5" of "AdvDataWindowManage", holding the text and the speaker's name
// that the script put into the window. Batch codes 5 (window control) and 6 (message
// text, names and voices) fill them and hand each line to the backlog; the talk windows
// and the novel page are the views that the page flush brings up to date from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

constexpr uint32_t kAdvWindowTextSize = 384;  // 383 characters and a terminator
constexpr uint32_t kAdvWindowNameSize = 64;
constexpr uint32_t kAdvWindowRecordCount = 6;
constexpr uint32_t kAdvWindowSnapshotBytes = 500;  // a record without its line count
constexpr uint32_t kAdvWindowRecordBytes = 504;

// Record flags.
enum : uint32_t {
    kAdvWindowWritten = 1,    // open: the flush shows this record
    kAdvWindowTextAdded = 2,  // text was added since the last flush
    kAdvWindowNameShown = 4,  // a name was set since the last flush
};

// A record as it lies in the window's work and, without its line count, in snapshots.
struct AdvWindowRecord {
    int32_t windowId;  // 0..5, also its task's name
    int32_t kind;      // panel style of the talk window; negative: placed at x, y
    int32_t x, y;
    int32_t width, height;
    int32_t extra;  // set by the script, read by no view
    char text[kAdvWindowTextSize];  // with its mark-up, lines joined by "#n"
    char name[kAdvWindowNameSize];
    int32_t nameWord;
    uint32_t flags;
    uint8_t reserved[16];
    int32_t lineCount;  // lines of the message (the page's count for the window)
};
static_assert(sizeof(AdvWindowRecord) == kAdvWindowRecordBytes);
static_assert(offsetof(AdvWindowRecord, text) == 28 && offsetof(AdvWindowRecord, name) == 412 &&
              offsetof(AdvWindowRecord, flags) == 480 &&
              offsetof(AdvWindowRecord, lineCount) == kAdvWindowSnapshotBytes);

// "AdvDataWindowManage" under the parent (the root group for null) with `count` child
// records "0".."count-1", each zeroed with its id.
Task* advWindowManageCreate(Task* parent, uint32_t id, uint32_t count);
// The record of the child named by the id, or null.
AdvWindowRecord* advWindowGetRecord(int32_t id);
// Every record's width, height, text, line count, name, name word and flags cleared
// (id, kind, position and extra stay).
void advWindowResetAll();
// Appends a line: the text alone into an empty record, else "%s#n%s"; at most 383
// characters, never cutting a character. A non-empty text sets flag 2.
void advWindowAppendText(AdvWindowRecord* record, const char* text);
// Code 5's clear of one window (every window for a negative id).
void advWindowClear(int32_t id);
// Every window cleared (the host's system event 25).
void advWindowClearScreen();

// The snapshot's message-window region: six 500-byte records from byte 4860.
void advWindowCaptureState(AdvStateSnapshot* snapshot);
void advWindowRestoreState(AdvStateSnapshot* snapshot);

// Batch code 5 (p0 the sub-op 0..9) and code 6 (p0 the sub-op 0..4, the text in slot
// 0). Both are always done.
bool advDataBatchProcWindow(Batch_item* item);
bool advDataBatchProcMessage(Batch_item* item);

// The longest prefix of at most `room` bytes that ends on a character boundary (UTF-8:
// never before a continuation byte).
size_t advTextFitBytes(const char* text, size_t room);
