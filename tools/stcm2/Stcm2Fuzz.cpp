/*
 * Drives the image reader and the script VM over arbitrary bytes, using what they return only to
 * decide how far to go. FuzzStcm2Image just reads: it walks actions from the start of the code and
 * from each export it can look up, with a fixed limit on every loop. FuzzStcm2VmWith spawns
 * threads on the shared VM, runs a bounded number of passes, then kills the threads and destroys
 * the joints so that the next input starts without them.
 */
#include "stcm2/Stcm2Fuzz.h"

#include <cstring>
#include <memory>
#include <string>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "stcm2/Stcm2Runner.h"

namespace {

// Reads actions one after another from offset, at most limit of them.
void WalkActions(const Stcm2Image& image, const Stcm2Header& header, uint64_t offset, int limit) {
    // The walk ends at the first fault; the limit cuts it short in a long input.
    for (; limit > 0; --limit) {
        Stcm2Action action;
        if (ReadStcm2Action(image, header, offset, &action) != Stcm2Fault::None) return;
        offset += action.length;
    }
}

}  // namespace

int FuzzStcm2Image(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const Stcm2Image image{copy.get(), size};
    IsStcm2Image(image.bytes, image.size);
    Stcm2Header header;
    if (ReadStcm2Header(image, &header) != Stcm2Fault::None) return 0;
    WalkActions(image, header, kStcm2HeaderSize, 4096);
    const uint32_t exports = header.exportCount < 256 ? header.exportCount : 256;
    for (uint32_t n = 0; n < exports; ++n) {
        const uint8_t* params = GetScriptExportParams(image, static_cast<int32_t>(n));
        GetScriptWordBefore(image, params);
        const uint64_t entry = header.exportOffset + uint64_t{n} * kStcm2ExportSize;
        // The label field may lack a terminator, so its full width is copied; c_str() then ends
        // the name at the first zero byte.
        std::string label(reinterpret_cast<const char*>(image.bytes + entry + kStcm2LabelOffset), kStcm2LabelSize);
        const uint8_t* code = FindScriptExport(image, label.c_str());
        if (code != nullptr) WalkActions(image, header, static_cast<uint64_t>(code - image.bytes), 4096);
    }
    for (uint32_t n = 0; n < header.linkCount && n < 256; ++n) GetScriptCollectionLink(image, n);
    // One past the last link, an index the accessor has to cope with.
    GetScriptCollectionLink(image, header.linkCount);
    return 0;
}

int FuzzStcm2VmWith(const uint8_t* data, size_t size, void (*registerCommands)(Stcm2Vm* vm)) {
    // A harness of the calling test lends its VM; a fuzz run makes one for good.
    static bool started = GetScriptVm() != nullptr || stcm2::StartScriptRuntime();
    Stcm2Vm* vm = GetScriptVm();
    if (!started || vm == nullptr) return 0;
    if (registerCommands != nullptr) registerCommands(vm);
    vm->sliceBudget = 4096;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const Stcm2Image image{copy.get(), size};
    Stcm2Header header;
    if (ReadStcm2Header(image, &header) == Stcm2Fault::None) {
        for (uint32_t n = 0; n < header.exportCount && n < 64; ++n) {
            // One byte more than the field and zeroed, so a label that fills the field is still
            // terminated.
            char label[kStcm2LabelSize + 1] = {};
            std::memcpy(label, image.bytes + header.exportOffset + uint64_t{n} * kStcm2ExportSize + kStcm2LabelOffset,
                        kStcm2LabelSize);
            // The fourth argument cycles through 1 to 4: export 5 gets 2.
            SpawnScriptThread(vm, image, label, 1 + static_cast<int32_t>(n % 4), 0);
        }
        for (int pass = 0; pass < 16 && stcm2::RunScriptPass(vm) > 0; ++pass) {
        }
    }
    // Has to happen before the return frees copy, because the threads were spawned on its bytes.
    KillAllScriptThreads(vm);
    for (int32_t i = 0; i < GetJointCount(); ++i) DestroyJoint(i);  // joints the commands made
    return 0;
}

int FuzzStcm2Vm(const uint8_t* data, size_t size) { return FuzzStcm2VmWith(data, size, nullptr); }
