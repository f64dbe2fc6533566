// VM actions per second: (a) an operator-heavy loop over registers and locals with a
// compare and a conditional jump, (b) a loop that calls a script function, (c) a loop
// of a registered command that answers 1. Each runs beside the same loop in Lua 5.4
// (Stcm2VmLoops.lua, run by a lua5.4 process that the benchmark starts) and beside a
// plain C++ loop doing the same work. A Lua loop's operations are counted as the VM's
// actions of the same loop, so that the ratio of the two rates is the ratio of the
// loops' times; the summary at the end prints it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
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
constexpr int64_t kOperatorActions = 6;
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

// Five actions an iteration: the call, the callee's addition through its caller's
// reference and its return, a counter and the compare-and-branch.
constexpr int64_t kCallActions = 5;
const char* kCallLoop =
    "export main\n"
    "loop:\n"
    "  call add, r1, r0\n"
    "  add r0, r0, 1\n"
    "  branch r0, 2, 100000, @loop\n"
    "  1000\n"
    "add:\n"
    "  set_add arg0, arg1\n"
    "  return\n";

// Ten actions an iteration: eight commands, a counter and the compare-and-branch.
constexpr int64_t kCommandActions = 10;
const char* kCommandLoop =
    "export main\n"
    "loop:\n"
    "  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n  1001 r0\n"
    "  add r0, r0, 1\n"
    "  branch r0, 2, 100000, @loop\n"
    "  1000\n";

// Actions of one run: the loop, then the parking command.
int64_t ActionsPerRun(int64_t perIteration) { return int64_t{kIterations} * perIteration + 1; }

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

void RunVmLoop(benchmark::State& state, const char* source, int64_t perIteration, int reg) {
    Runtime runtime(source);
    for (auto _ : state) {
        runtime.RunLoop();
        benchmark::DoNotOptimize(runtime.Register(reg));
    }
    state.SetItemsProcessed(state.iterations() * ActionsPerRun(perIteration));
    state.SetLabel("VM actions");
}

void BM_VmOperatorLoop(benchmark::State& state) { RunVmLoop(state, kOperatorLoop, kOperatorActions, 3); }
void BM_VmCallLoop(benchmark::State& state) { RunVmLoop(state, kCallLoop, kCallActions, 1); }
void BM_VmCommandLoop(benchmark::State& state) { RunVmLoop(state, kCommandLoop, kCommandActions, 0); }

// ---- The same loops in Lua 5.4 ----

// A lua5.4 process running Stcm2VmLoops.lua: each request runs one loop and answers
// its processor time.
class LuaLoops {
public:
    LuaLoops() {
        int toLua[2], fromLua[2];
        if (VELMORA_LUA[0] == '\0' || pipe(toLua) != 0 || pipe(fromLua) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toLua[0], 0);
            dup2(fromLua[1], 1);
            close(toLua[1]);
            close(fromLua[0]);
            execl(VELMORA_LUA, VELMORA_LUA, VELMORA_LUA_LOOPS, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toLua[0]);
        close(fromLua[1]);
        requests_ = fdopen(toLua[1], "w");
        answers_ = fdopen(fromLua[0], "r");
    }
    ~LuaLoops() {
        if (requests_ != nullptr) std::fclose(requests_);  // the script ends at the end of its input
        if (answers_ != nullptr) std::fclose(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Seconds of one run of the loop, or a negative value when Lua cannot be asked.
    double Run(const char* loop) {
        if (requests_ == nullptr || answers_ == nullptr) return -1.0;
        std::fprintf(requests_, "%s\n", loop);
        std::fflush(requests_);
        double seconds = -1.0;
        return std::fscanf(answers_, "%lf", &seconds) == 1 ? seconds : -1.0;
    }

private:
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* answers_ = nullptr;
};

LuaLoops& Lua() {
    static LuaLoops lua;
    return lua;
}

void RunLuaLoop(benchmark::State& state, const char* loop, int64_t perIteration) {
    if (Lua().Run(loop) < 0.0) {
        state.SkipWithError("lua5.4 could not be started (the Debian package lua5.4)");
        return;
    }
    for (auto _ : state) state.SetIterationTime(Lua().Run(loop));
    state.SetItemsProcessed(state.iterations() * ActionsPerRun(perIteration));
    state.SetLabel("the same loop in Lua 5.4");
}

void BM_LuaOperatorLoop(benchmark::State& state) { RunLuaLoop(state, "operator", kOperatorActions); }
void BM_LuaCallLoop(benchmark::State& state) { RunLuaLoop(state, "call", kCallActions); }
void BM_LuaCommandLoop(benchmark::State& state) { RunLuaLoop(state, "command", kCommandActions); }

// ---- The same steps in plain C++ ----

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
    state.SetItemsProcessed(state.iterations() * ActionsPerRun(kOperatorActions));
    state.SetLabel("the same steps in C++");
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
    state.SetItemsProcessed(state.iterations() * ActionsPerRun(kCommandActions));
    state.SetLabel("the same calls in C++");
}

// The console report, keeping each benchmark's rate for the summary: the median of
// its repetitions when it has several (--benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true gives the steadiest figures on a busy
// machine).
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            rates[run.run_name.function_name] = rate->second.value;  // the median comes last
        }
    }
    std::map<std::string, double> rates;
};

void PrintRatio(const RateReporter& reporter, const char* what, const std::string& vm, const std::string& lua) {
    const auto a = reporter.rates.find(vm), b = reporter.rates.find(lua);
    if (a == reporter.rates.end() || b == reporter.rates.end() || b->second <= 0.0) return;
    std::printf("%-14s VM %7.1f M actions/s, Lua 5.4 %7.1f M/s: %.2fx\n", what, a->second / 1e6, b->second / 1e6,
                a->second / b->second);
}

}  // namespace

BENCHMARK(BM_VmOperatorLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaOperatorLoop)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VmCallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCallLoop)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VmCommandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCommandLoop)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlainOperatorLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCommandLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nThe same loops, VM beside Lua 5.4 (processor time, operations counted as the VM's actions):\n");
    PrintRatio(reporter, "operator loop", "BM_VmOperatorLoop", "BM_LuaOperatorLoop");
    PrintRatio(reporter, "call loop", "BM_VmCallLoop", "BM_LuaCallLoop");
    PrintRatio(reporter, "command loop", "BM_VmCommandLoop", "BM_LuaCommandLoop");
    return 0;
}
