#include "support/ScriptVmHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Runner.h"

namespace {

Stcm2Thread gEnded;

void KeepEnded(const Stcm2Thread* thread, uint32_t) { gEnded = *thread; }

}  // namespace

ScriptVmHarness::ScriptVmHarness() {
    EXPECT_TRUE(stcm2::StartScriptRuntime());
    vm_ = GetScriptVm();
    vm_->endHook = KeepEnded;
    gEnded = Stcm2Thread{};
}

ScriptVmHarness::~ScriptVmHarness() { stcm2::StopScriptRuntime(); }

Stcm2Image ScriptVmHarness::Load(const std::string& source) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(stcm2::Assemble(source, &image, &error)) << error << "\n" << source;
    return Keep(std::move(image));
}

Stcm2Image ScriptVmHarness::Keep(std::vector<uint8_t> bytes) {
    images_.push_back(std::move(bytes));
    return {images_.back().data(), images_.back().size()};
}

int32_t ScriptVmHarness::Spawn(const Stcm2Image& image, const char* label, int32_t group, int32_t priority) {
    return SpawnScriptThread(vm_, image, label, group, priority);
}

int32_t ScriptVmHarness::Pass() { return stcm2::RunScriptPass(vm_); }

const Stcm2Thread& ScriptVmHarness::Ended() const { return gEnded; }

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
            char label[kStcm2LabelSize + 1] = {};
            std::memcpy(label, image.bytes + header.exportOffset + uint64_t{n} * kStcm2ExportSize + kStcm2LabelOffset,
                        kStcm2LabelSize);
            SpawnScriptThread(vm, image, label, 1 + static_cast<int32_t>(n % 4), 0);
        }
        for (int pass = 0; pass < 16 && stcm2::RunScriptPass(vm) > 0; ++pass) {
        }
    }
    KillAllScriptThreads(vm);
    for (int32_t i = 0; i < GetJointCount(); ++i) DestroyJoint(i);  // joints the commands made
    return 0;
}

int FuzzStcm2Vm(const uint8_t* data, size_t size) { return FuzzStcm2VmWith(data, size, nullptr); }
