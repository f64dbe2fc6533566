// stcm2run: runs an export of a compiled script on the VM, pass by pass with the joint
// pool, and prints the registers and locals of its thread and how it ended.
//   stcm2run [--passes N] <image> <export>
// Only the commands the VM registers itself are there (operators, calls and the
// control-flow built-ins); any other command ends the thread with its diagnostic.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    }
}

Stcm2Thread gEnded;
int32_t gRunIndex = -1;

// The ended thread's registers and locals, kept before the VM clears them.
void KeepEndedThread(const Stcm2Thread* thread, uint32_t index) {
    if (static_cast<int32_t>(index) == gRunIndex) gEnded = *thread;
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
    std::ifstream in(argv[at], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[at]);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    long pass = 0;
    bool ended = false;
    while (pass < passes && !ended) {
        ++pass;
        stcm2::RunScriptPass(vm);
        ended = !IsScriptJointLive(vm, index);
    }
    PrintThread(ended ? gEnded : vm->threads[index]);
    if (ended)
        std::printf("ended after %ld passes\n", pass);
    else
        std::printf("still running after %ld passes\n", pass);
    stcm2::StopScriptRuntime();
    return 0;
}
