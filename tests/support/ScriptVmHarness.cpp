/*
 * Starts the script runtime for the harness's lifetime and keeps the bytes of its images; an end
 * hook copies each finished thread so tests can still read its state.
 */
#include "support/ScriptVmHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Runner.h"

namespace {

// Shared by all harnesses, because the hook is a plain function without access to one; each
// constructor resets it.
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
    // A deque's push_back does not move existing elements, so the pointers in images returned
    // earlier stay valid as more are added.
    images_.push_back(std::move(bytes));
    return {images_.back().data(), images_.back().size()};
}

int32_t ScriptVmHarness::Spawn(const Stcm2Image& image, const char* label, int32_t group, int32_t priority) {
    return SpawnScriptThread(vm_, image, label, group, priority);
}

int32_t ScriptVmHarness::Pass() { return stcm2::RunScriptPass(vm_); }

const Stcm2Thread& ScriptVmHarness::Ended() const { return gEnded; }
