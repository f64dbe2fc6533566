// The frame in which a long scene compiles: a generated scene of 500 pages of 10
// commands each (page flow, variables and sound), started on the VM and run by one
// pass of the actor scheduler, every item and text allocated from the interface heap.
// The frame must stay well inside the 16.7 ms of a 60-per-second frame; the counters
// print the frame's time beside that period. Every variable command asks the database
// for the variable's definition by name, so the frame grows with the definitions in
// front of the scene's: the second run puts a real game's few hundred there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "advscene/AdvSceneRuntime.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Runner.h"

namespace {

constexpr int kPages = 500;
constexpr double kFramePeriodMs = 1000.0 / 60.0;

bool MakeEngine() {
    static const bool made = [] {
        if (!advscene::StartSceneEngine() || !stcm2::StartScriptRuntime()) return false;
        advscene::InstallDatabaseHost();
        RegisterGameCommands(GetScriptVm());
        return true;
    }();
    return made;
}

// The scene's two variables, behind `before` other definitions (the database finds a
// name by walking its definitions in order).
void DefineVariables(int before) {
    for (int i = 0; i < before; ++i)
        advDbDefineFlag(kAdvFlagGameParam, ("v" + std::to_string(i)).c_str(), 0);
    advDbDefineFlag(kAdvFlagGameParam, ("love" + std::to_string(before)).c_str(), 0);
    advDbDefineFlag(kAdvFlagGameSwitch, ("rain" + std::to_string(before)).c_str(), 0);
}

// Ten commands a page, the last closing it.
std::string SceneSource(int before) {
    const std::string love = "\"love" + std::to_string(before) + "\"";
    const std::string rain = "\"rain" + std::to_string(before) + "\"";
    std::string source = "export scene\n";
    for (int page = 0; page < kPages; ++page) {
        source += "    bgm_play " + std::to_string(page % 40) + ", 2000, 1\n";
        source += "    set_flag " + love + ", 1\n    add_flag " + love + ", 2\n    get_flag " +
                  love + ", r0\n    set_flag " + rain +
                  ", r0\n    se_play 40, 0, 0\n    loop_se_play 41, 1, 1500, 1\n"
                  "    save_name \"A page of the scene\"\n    proc_wait 1500\n    batch\n";
    }
    return source + "    return\n";
}

void BM_CompileSceneFrame(benchmark::State& state) {
    std::vector<uint8_t> image;
    std::string error;
    const int before = static_cast<int>(state.range(0));
    if (!MakeEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    DefineVariables(before);
    if (!stcm2::Assemble(SceneSource(before), &image, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Stcm2Vm* vm = GetScriptVm();
    const Stcm2Image scene{image.data(), image.size()};
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        advDataBatchCreateData();
        SpawnScriptThread(vm, scene, "scene", 1, 0);
        stcm2::RunScriptPass(vm);
        advDataBatchFlushPage();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.PauseTiming();
        if (advDataBatchGetCurrent()->number != kPages)
            state.SkipWithError("the scene did not compile");
        advDataBatchFreeAll();
        state.ResumeTiming();
    }
    state.counters["frame_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["period_ms"] = kFramePeriodMs;
    state.counters["items"] = static_cast<double>(kPages * 10);
}
// The argument: variable definitions in front of the scene's own.
BENCHMARK(BM_CompileSceneFrame)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
