// A VM with the joint pool of the actor module, for the tests of the VM and of every
// command set: scripts assembled from source, threads started at exports and run
// pass by pass by the runner that stands in for the scheduler.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/Stcm2Vm.h"

class ScriptVmHarness {
public:
    ScriptVmHarness();
    ~ScriptVmHarness();
    ScriptVmHarness(const ScriptVmHarness&) = delete;
    ScriptVmHarness& operator=(const ScriptVmHarness&) = delete;

    Stcm2Vm* vm() const { return vm_; }
    // The image of assembled source (a failed assembly fails the test), kept alive
    // with the harness.
    Stcm2Image Load(const std::string& source);
    Stcm2Image Keep(std::vector<uint8_t> bytes);
    int32_t Spawn(const Stcm2Image& image, const char* label, int32_t group = 1, int32_t priority = 0);
    // One pass of the runner; answers how many threads still run.
    int32_t Pass();
    Stcm2Thread& Thread(int32_t index) { return vm_->threads[index]; }
    // The state of the last thread that ended in its slice, before the VM cleared it.
    const Stcm2Thread& Ended() const;

private:
    Stcm2Vm* vm_ = nullptr;
    std::deque<std::vector<uint8_t>> images_;
};
