// Engine CPU of one frame of the novel process with the presentation stubbed: the
// frame of play that "AdvProcMain" runs, the input decisions and the batch runner. Two pages: a
// dialogue page still playing (a wait counting down, so every frame ticks it and runs one item),
// and a page of text waiting for a click (the text wait's tests every frame).
#include <benchmark/benchmark.h>

#include <cstring>

#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "advscene/AdvSceneRuntime.h"

namespace {

Task* gProcess = nullptr;

bool MakeProcess() {
    static const bool made = [] {
        if (!advscene::StartSceneEngine() || !advDataBackLogCreate() ||
            CreateTaskManager(&gTaskSystem) < 0)
            return false;
        gProcess = advProcCreate(nullptr, nullptr, false);
        return gProcess != nullptr;
    }();
    return made;
}

void Item(Batch* batch, uint32_t code, int32_t p0, const char* text = nullptr) {
    Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
    advDataBatchSetItemCode(item, code);
    advDataBatchSetItemParam(item, 0, p0);
    if (text) advDataBatchSetItemText(item, 0, text, 0);
}

// A dialogue page: window, name and line, a long wait, more lines, the flush.
void DialoguePage(int32_t wait) {
    advDataBatchFreeAll();
    Batch* batch = advDataBatchCreateData();
    batch->pageFlags = kBatchPageMessage;
    Item(batch, kBatchWindow, 1);
    Item(batch, kBatchMessage, 2, "Aoi");
    Item(batch, kBatchMessage, 1, "Good morning. Did you sleep at all?");
    if (wait > 0) Item(batch, kBatchWait, wait);
    for (int i = 0; i < 8; ++i)
        Item(batch, kBatchMessage, 1, "...");
    Item(batch, kBatchFlush, 0);
    advDataBatchFirst();
    AdvProcState* state = advProcGetState();
    state->phase = kAdvPhasePlay;
    if (AdvWindowRecord* record = advWindowGetRecord(0)) std::strcpy(record->text, "Hello.");
}

void Frame() {
    AdvProcUpdate(advProcGetState());
}

void BM_PlayingPage(benchmark::State& bench) {
    if (!MakeProcess()) return bench.SkipWithError("no engine");
    DialoguePage(1 << 30);
    for (auto _ : bench)
        Frame();
}
BENCHMARK(BM_PlayingPage);

void BM_WaitingForClick(benchmark::State& bench) {
    if (!MakeProcess()) return bench.SkipWithError("no engine");
    DialoguePage(0);
    for (int i = 0; i < 3; ++i)
        Frame();
    for (auto _ : bench)
        Frame();
    bench.counters["result"] = advProcGetState()->lastResult;
}
BENCHMARK(BM_WaitingForClick);

}  // namespace

BENCHMARK_MAIN();
