// stcm2run: runs an export of a compiled script on the VM, pass by pass with the joint
// pool and the actor scheduler, until every thread it started has ended. It prints the
// passes at which each thread moved on or ended, where the first thread's joint stands
// whenever a pass moved it, then the registers and locals (also as text) of the first
// thread and how it ended.
//   stcm2run [--passes N] <image> <export>
// The commands the VM registers itself (operators, calls, the built-in and the thread
// commands) and the actor commands are there; any other command ends the thread with its
// diagnostic.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "common/ToolFiles.h"
#include "stcm2/Stcm2Runner.h"

namespace {

int Usage() {
    std::fputs("usage: stcm2run [--passes N] <image> <export>\n", stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "stcm2run: %s\n", message.c_str());
    return 1;
}

float AsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The registers and the declared locals, newest first (as local0, local1...).
void PrintThread(const Stcm2Thread& t) {
    for (uint32_t r = 0; r < 4; ++r)
        std::printf("r%u = %d\n", r, static_cast<int32_t>(t.registers[r]));
    for (uint32_t r = 4; r < kScriptRegisterCount; ++r) std::printf("r%u = %g\n", r, AsFloat(t.registers[r]));
    for (int32_t k = 0; k < t.localCount; ++k) {
        const uint32_t descriptor = t.locals[t.localCount - 1 - k];
        const uint32_t offset = descriptor & 0x7FFF, size = descriptor >> 15 & 0x7FFF;
        const bool real = descriptor >> 30 != 0;
        std::printf("local%d =", k);
        for (uint32_t e = 0; e < size && offset + e < kScriptLocalWords; ++e) {
            const uint32_t word = t.locals[offset + e];
            if (real)
                std::printf(" %g", AsFloat(word));
            else
                std::printf(" %d", static_cast<int32_t>(word));
        }
        std::printf("\n");
        // A local that holds a terminated text is shown as one too.
        const uint32_t words = offset < kScriptLocalWords ? std::min(size, kScriptLocalWords - offset) : 0;
        const auto* bytes = reinterpret_cast<const char*>(&t.locals[offset]);
        const void* end = std::memchr(bytes, 0, words * 4u);
        if (words > 0 && bytes[0] != '\0' && end != nullptr)
            std::printf("local%d text = \"%s\"\n", k, bytes);
    }
}

Stcm2Thread gEnded;
int32_t gRunIndex = -1;
long gPass = 0;

// Notes each thread that ended; the first thread's registers and locals are kept
// before the VM clears them.
void KeepEndedThread(const Stcm2Thread* thread, uint32_t index) {
    std::printf("pass %ld: thread %u ended\n", gPass, index);
    if (static_cast<int32_t>(index) == gRunIndex) gEnded = *thread;
}

// Where every thread stands, to see which moved on in a pass.
std::vector<const uint8_t*> Positions(const Stcm2Vm* vm) {
    std::vector<const uint8_t*> positions(static_cast<size_t>(vm->threadCount));
    for (int32_t i = 0; i < vm->threadCount; ++i) positions[static_cast<size_t>(i)] = vm->threads[i].position;
    return positions;
}

// One line for each thread still running whose position changed in the pass.
void PrintAdvanced(Stcm2Vm* vm, const std::vector<const uint8_t*>& before) {
    for (int32_t i = 0; i < vm->threadCount; ++i) {
        const Stcm2Thread& t = vm->threads[i];
        if (t.position == nullptr || !IsScriptJointLive(vm, i)) continue;
        if (before[static_cast<size_t>(i)] == nullptr)
            std::printf("pass %ld: thread %d started\n", gPass, i);
        else if (before[static_cast<size_t>(i)] != t.position)
            std::printf("pass %ld: thread %d advanced to +0x%zx\n", gPass, i,
                        static_cast<size_t>(t.position - t.image.bytes));
    }
}

// The position of layer 0 of the joint, printed when the pass changed it.
void PrintJointMove(int32_t index, float* last) {
    const JointLayer* layer = GetJointLayer(index, 0);
    if (layer == nullptr || !IsJointLive(index) || std::memcmp(last, layer->position, 3 * sizeof(float)) == 0)
        return;
    std::memcpy(last, layer->position, 3 * sizeof(float));
    std::printf("pass %ld: joint %d at %g, %g, %g\n", gPass, index, last[0], last[1], last[2]);
}

}  // namespace

int main(int argc, char** argv) {
    long passes = 10000;
    int at = 1;
    if (at + 1 < argc && std::strcmp(argv[at], "--passes") == 0) {
        passes = std::strtol(argv[at + 1], nullptr, 0);
        if (passes < 1) return Usage();
        at += 2;
    }
    if (argc - at != 2) return Usage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(argv[at], &bytes)) return Fail(std::string("cannot read ") + argv[at]);
    if (!stcm2::StartScriptRuntime()) return Fail("cannot make the joint pool and the VM");
    Stcm2Vm* vm = GetScriptVm();
    const Stcm2Image image{bytes.data(), bytes.size()};
    const int32_t index = SpawnScriptThread(vm, image, argv[at + 1], 1, 0);
    if (index < 0) {
        Stcm2Header header;
        const Stcm2Fault fault = ReadStcm2Header(image, &header);
        stcm2::StopScriptRuntime();
        return Fail(std::string("cannot start a thread at ") + argv[at + 1] + ": " +
                    (fault != Stcm2Fault::None      ? Stcm2FaultText(fault)
                     : header.format != 'L'        ? "the format letter is not L"
                                                   : "no such export"));
    }
    gRunIndex = index;
    vm->endHook = KeepEndedThread;
    long endedAt = 0;
    bool running = true;
    float position[3] = {0.0f, 0.0f, 0.0f};
    while (gPass < passes && running) {
        ++gPass;
        const std::vector<const uint8_t*> before = Positions(vm);
        running = stcm2::RunScriptPass(vm) > 0;
        PrintAdvanced(vm, before);
        PrintJointMove(index, position);
        if (endedAt == 0 && !IsScriptJointLive(vm, index)) endedAt = gPass;
    }
    const bool ended = endedAt != 0;
    PrintThread(ended ? gEnded : vm->threads[index]);
    if (ended)
        std::printf("ended after %ld passes\n", endedAt);
    else
        std::printf("still running after %ld passes\n", gPass);
    stcm2::StopScriptRuntime();
    return 0;
}
