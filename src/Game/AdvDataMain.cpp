/*
 * Creates the engine's single global block on the first request and hands out its address; until a
 * creation succeeds the getter answers null, which callers test for.
 */
#include "Game/AdvDataMain.h"

#include <new>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

AdvEngine_GlobalData* gAdvData = nullptr;

constexpr uint32_t kEngineTint[3] = {239, 199, 144};

}  // namespace

bool advDataMainCreateData(const AdvEngineWork* pools) {
    if (gAdvData) return true;
    void* block =
        MemoryAreas::AllocResourceLow(sizeof(AdvEngine_GlobalData), "AdvEngine_GlobalData");
    if (!block) {
        DebugPrint("advDataMainCreateData : Memory Alloc Error !\n");
        return false;
    }
    // The whole block is value-initialised first, so the tint and batch chain must be set after
    // it.
    gAdvData = new (block) AdvEngine_GlobalData{};
    for (int i = 0; i < 3; ++i)
        gAdvData->tint[i] = kEngineTint[i];
    advDataBatchResetChain();
    if (pools) advDataCharaCreatePools(pools);
    return true;
}

AdvEngine_GlobalData* advDataMainGetData() {
    return gAdvData;
}
