/*
 * Turns table rows into batch items: a row is picked by p0 or passed in, an item is created in the
 * current batch, and the row's slots are resolved against the running action's parameters and
 * copied in. The flags go to the batch that is current when the item is filled, so creation and
 * filling belong together.
 */
#include "Game/command/AdvCommandItem.h"

#include "Game/AdvUtility.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace advcmd {
namespace {

int32_t SlotValue(Stcm2Vm* vm, const Slot& slot) {
    switch (slot.from) {
        case From::Param:
            return Param(vm, static_cast<uint32_t>(slot.n));
        case From::Frames:
            return MsToFrames(Param(vm, static_cast<uint32_t>(slot.n)));
        case From::Value:
            break;
    }
    return slot.n;
}

// The row's page flags apply when its parameter conditions hold.
bool PageFlagsApply(Stcm2Vm* vm, const ItemSpec& spec) {
    // Both conditions must hold; an entry of -1 is skipped, so a row without conditions passes.
    for (const int8_t p : spec.nonZero)
        if (p >= 0 && Param(vm, static_cast<uint32_t>(p)) == 0) return false;
    return spec.positive < 0 || Param(vm, static_cast<uint32_t>(spec.positive)) >= 1;
}

}  // namespace

int32_t Param(Stcm2Vm* vm, uint32_t n) {
    return GetCommandParamRaw(vm, n);
}

const char* Text(Stcm2Vm* vm, uint32_t n) {
    return GetCommandParamText(vm, n);
}

Batch_item* NewItem(const char* tag) {
    return advDataBatchCreateItemData(advDataBatchGetCurrent(), tag);
}

void FillItem(Batch_item* item, Stcm2Vm* vm, const ItemSpec& spec) {
    if (!item) return;
    advDataBatchSetItemCode(item, spec.code);
    // Integer slots past intCount are not written, so values from an earlier fill stay.
    for (uint32_t i = 0; i < spec.intCount; ++i)
        advDataBatchSetItemParam(item, i, SlotValue(vm, spec.ints[i]));
    // Skipping kNoText lets an item be filled twice: the camera command sets text 0 first, and the
    // operation's row then leaves it alone.
    for (uint32_t i = 0; i < kBatchTextCount; ++i)
        if (spec.texts[i] != kNoText)
            advDataBatchSetItemText(item, i, Text(vm, static_cast<uint32_t>(spec.texts[i])), 0);
    Batch* batch = advDataBatchGetCurrent();
    if (!batch) return;
    // The flags are ORed in because the batch gathers them from several items.
    if (spec.pageFlags != 0 && PageFlagsApply(vm, spec)) batch->pageFlags |= spec.pageFlags;
    batch->uiRequestFlags |= spec.uiFlags;
}

Batch_item* AppendItem(Stcm2Vm* vm, const ItemSpec& spec) {
    Batch_item* item = NewItem(spec.tag);
    // A null item passes through, as FillItem returns before touching the batch's flags.
    FillItem(item, vm, spec);
    return item;
}

const ItemSpec* FindSubOp(Stcm2Vm* vm, std::span<const SubOpRow> rows) {
    const int32_t subOp = Param(vm, 0);
    for (const SubOpRow& row : rows)
        if (row.subOp == subOp) return &row.item;
    return nullptr;
}

Batch_item* AppendSubOp(Stcm2Vm* vm, std::span<const SubOpRow> rows) {
    const ItemSpec* spec = FindSubOp(vm, rows);
    return spec ? AppendItem(vm, *spec) : nullptr;
}

Batch_item* AppendItemFirst(Stcm2Vm* vm, const char* tag, std::span<const SubOpRow> rows) {
    Batch_item* item = NewItem(tag);
    if (const ItemSpec* spec = FindSubOp(vm, rows)) FillItem(item, vm, *spec);
    return item;
}

}  // namespace advcmd
