// VM actions per second: (a) an operator-heavy loop over registers and locals with a
// compare and a conditional jump, (b) a loop of a registered command that answers 1;
// each beside a plain C++ loop doing the same work on the same values, so that the
// ratio of the two is the figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Runner.h"

namespace {

constexpr int32_t kIterations = 100000;
constexpr uint32_t kPark = 1000, kAnswerOne = 1001;

uint32_t Park(Stcm2Vm*) { return kScriptResultEndSlice; }
uint32_t AnswerOne(Stcm2Vm*) { return kScriptResultAdvance; }

// Six actions an iteration: four operators over registers and locals, a counter and
// the compare-and-branch.
const char* kOperatorLoop =
    "export main\n"
    "loop:\n"
    "  add r1, r1, local0[0]\n"
    "  mul r2, r1, 3\n"
    "  set_add local0[1], r2\n"
    "  sub r3, r2, r1\n"
    "  add r0, r0, 1\n"
    "  branch r0, 2, 100000, @loop\n"
    "  1000\n";

// Ten actions an iteration: eight commands, a counter and the compare-and-branch.
const char* kCommandLoop =
    "export main\n"
    "loop:\n"
    "  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n"
    "  add r0, r0, 1\n"
    "  branch r0, 2, 100000, @loop\n"
    "  1000\n";

class Runtime {
public:
    explicit Runtime(const char* source) {
        stcm2::StartScriptRuntime();
        vm_ = GetScriptVm();
        RegisterScriptCommand(vm_, kPark, Park);
        RegisterScriptCommand(vm_, kAnswerOne, AnswerOne);
        std::string error;
        if (!stcm2::Assemble(source, &bytes_, &error)) std::fprintf(stderr, "%s\n", error.c_str());
        image_ = {bytes_.data(), bytes_.size()};
        index_ = SpawnScriptThread(vm_, image_, "main", 1, 0);
    }
    ~Runtime() { stcm2::StopScriptRuntime(); }

    // One slice from the start: the whole loop, then the parking command.
    void RunLoop() {
        Stcm2Thread* t = &vm_->threads[index_];
        SetScriptThreadAtLabel(t, image_, "main");
        t->locals[0] = Stcm2LocalDescriptor(0, 2, 254);  // local0: two integer words
        t->locals[254] = 3;
        t->locals[255] = 0;
        t->localCount = 1;
        t->freeWords = 254;
        RunScriptThread(vm_, t, static_cast<uint32_t>(index_));
    }
    uint32_t Register(int n) const { return vm_->threads[index_].registers[n]; }

private:
    Stcm2Vm* vm_ = nullptr;
    std::vector<uint8_t> bytes_;
    Stcm2Image image_;
    int32_t index_ = -1;
};

void BM_VmOperatorLoop(benchmark::State& state) {
    Runtime runtime(kOperatorLoop);
    for (auto _ : state) {
        runtime.RunLoop();
        benchmark::DoNotOptimize(runtime.Register(3));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t{kIterations} * 6 + 1));
    state.SetLabel("VM actions");
}

void BM_PlainOperatorLoop(benchmark::State& state) {
    for (auto _ : state) {
        int32_t r0 = 0, r1 = 0, r2 = 0, r3 = 0, local0 = 3, local1 = 0;
        do {
            benchmark::DoNotOptimize(local0);
            r1 += local0;
            r2 = r1 * 3;
            local1 += r2;
            r3 = r2 - r1;
            r0 += 1;
            benchmark::DoNotOptimize(r3);
        } while (r0 < kIterations);
        benchmark::DoNotOptimize(local1);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t{kIterations} * 6 + 1));
    state.SetLabel("the same steps in C++");
}

void BM_VmCommandLoop(benchmark::State& state) {
    Runtime runtime(kCommandLoop);
    for (auto _ : state) {
        runtime.RunLoop();
        benchmark::DoNotOptimize(runtime.Register(0));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t{kIterations} * 10 + 1));
    state.SetLabel("VM actions");
}

void BM_PlainCommandLoop(benchmark::State& state) {
    ScriptCommandFn command = AnswerOne;
    for (auto _ : state) {
        int32_t r0 = 0;
        uint32_t results = 0;
        do {
            benchmark::DoNotOptimize(command);
            for (int i = 0; i < 8; ++i) results += command(nullptr);
            r0 += 1;
        } while (r0 < kIterations);
        benchmark::DoNotOptimize(results);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t{kIterations} * 10 + 1));
    state.SetLabel("the same calls in C++");
}

}  // namespace

BENCHMARK(BM_VmOperatorLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOperatorLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmCommandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCommandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
