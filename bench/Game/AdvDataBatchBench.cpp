// Building and freeing the batch chain of a long scene, as a scene reload does: 500
// pages of 10 items with two texts each, then the free sweep over the whole chain.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDataMain.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr int kPages = 500;
constexpr int kItemsPerPage = 10;

bool MakeEngine() {
    // Runs once and remembers the outcome, so both benchmarks share one set-up and a failure is
    // not retried. The memory areas come first; if they fail, the pools are not created.
    static const bool made =
        MemoryAreas::Initialize() >= 0 && advDataMainCreateData(&kAdvGameInitParams.pools);
    return made;
}

// Leaves its pages in the global chain, so the caller must free them before building again.
void BuildChain() {
    for (int page = 0; page < kPages; ++page) {
        Batch* batch = advDataBatchCreateData();
        for (int i = 0; i < kItemsPerPage; ++i) {
            Batch_item* item = advDataBatchCreateItemData(batch, "message");
            advDataBatchSetItemCode(item, kBatchMessage);
            advDataBatchSetItemParam(item, 0, i);
            advDataBatchSetItemText(item, 0, "A line of the scene as the script gives it.", 0);
            advDataBatchSetItemText(item, 1, "Speaker", 0);
        }
        advDataBatchClose();
    }
}

void BM_BuildChain(benchmark::State& state) {
    if (!MakeEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        BuildChain();
        // Freed off the clock: otherwise each iteration would add another 5000 items to the chain.
        state.PauseTiming();
        advDataBatchFreeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildChain)->Unit(benchmark::kMillisecond);

void BM_FreeChain(benchmark::State& state) {
    if (!MakeEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        // The reverse split: building is off the clock and only the sweep is timed. Each iteration
        // ends with the chain freed, ready for the next build.
        state.PauseTiming();
        BuildChain();
        state.ResumeTiming();
        advDataBatchFreeAll();
    }
}
BENCHMARK(BM_FreeChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
