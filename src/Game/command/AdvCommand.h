// The game's script commands. A scene script draws nothing itself: while the VM runs
// it (normally to its end within one frame), every game command appends items to the
// current batch or answers a question at once, and "batch()" closes the page, so the
// scene becomes a chain of pages that the batch runner plays later. This is the
// registration of those commands into the VM and the helpers they share with the
// novel process.
//
// Every handler reads its parameters through the VM's checked access (integers as
// stored: the game commands never convert floats), copies the texts it keeps into its
// items, writes outputs only where the VM allows a write, and answers 1, so the thread
// always advances and the slice goes on. Without a current batch, or when an item
// cannot be allocated, a command appends nothing.
#pragma once

#include <cstdint>

struct Stcm2Vm;

// The number of the first game command; RegisterAdvCommands places its handlers
// relative to it.
constexpr uint32_t kAdvCommandBase = 500;

// Commands registered beside the base set.
enum : uint32_t {
    kAdvCommandNop = 810,      // reads a few parameters and does nothing
    kAdvCommandChapter = 900,  // chapter mark
};

// The chapter-reached marks in the system save image's extra area: one byte for each
// of the six chapters.
constexpr uint32_t kAdvChapterMarksOffset = 70928;
constexpr uint32_t kAdvChapterMarkCount = 6;

// RegisterAdvCommands (vm, 500), then 810, 820 (the database definitions) and 900.
// Called once by the novel engine's start-up.
void RegisterGameCommands(Stcm2Vm* vm);
// The 58 handlers of the base set at base + their offsets, then the text-object tag
// "test["; nothing for a null VM. A slot that already has a handler keeps it.
void RegisterAdvCommands(Stcm2Vm* vm, uint32_t base);

// The "batch()" command without parameters: unless the current batch already ends
// with its flush (or holds nothing yet), a flush item closes it and the next batch
// opens. The novel process calls it once the scene's thread has ended.
void advDataBatchFlushPage();

// The kind and index of the script variable of that name, asked of the host's
// database (the variable definitions); false for a null or empty name and, after a
// debug line, for a name that no variable has.
bool STCM2_proc_flag(const char* name, uint32_t* kind, uint32_t* index);
