// The scene's cost per frame on the demo's dialogue page: the game as a player starts
// it (decide through the title, new game, the first card), on into the room's page
// with its two characters over the background and the game's talk window typing the
// first line; once every load is done, 600 frames of the real frame loop are measured,
// each split three ways:
//   engine      the main thread's CPU for the task walk with its updates and draw
//               recording, the system callbacks and the orders' update;
//   submission  the main thread's CPU for the replay of the recording through the
//               render orders and the frame end, up to its glFlush;
//   raster      the wall time of a glFinish after that, the rasteriser finishing the
//               frame.
// Each is given as median and 99th percentile beside the 16.7 ms budget of a frame,
// over all frames and over the frames drawn anew alone (a frame that records what the
// last one did presents its picture again and draws nothing);
// then bench_draw2d's dialogue screen runs in a child process of the same run, for its
// recording and submission beside the game's.
//
//   bench_scene [--frames N] [--shots FOLDER] [--samples CSV] [--no-draw2d]
//
// --shots writes the first and the last frame measured as PNG files into the folder;
// --samples writes each frame's figures.
// Run it under xvfb-run with no game running (the game's single-instance lock). The
// game's clock moves 16 ms a frame, as in the demo checks, so the page reaches the
// same state in the same frames however busy the machine is.
#include <GL/glew.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_DRAW2D_BENCH)
#error \
    "VELMORA_DEMO_FOLDER and VELMORA_DRAW2D_BENCH name the demo's working folder and bench_draw2d"
#endif

#ifdef VELMORA_CHILD_LEAK_CHECK
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

namespace {

double ThreadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double ProcessCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double WallUs() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Sample {
    double engine, submission, raster, process;
    bool kept;  // the frame presented the last picture again, drawing nothing
};

// The frame being measured; the marks come from the frame loop, the end from the
// frame-end hook.
struct Meter {
    bool on = false;
    bool begun = false;
    double begin = 0, recorded = 0, process = 0;
    uint64_t kept = 0;  // the render environment's count of kept pictures so far
    std::vector<Sample> samples;
} gMeter;

void OnMark(AppFrameMark mark) {
    if (!gMeter.on) return;
    if (mark == AppFrameMark::kBegin) {
        gMeter.begun = true;
        gMeter.process = ProcessCpuUs();
        gMeter.begin = ThreadCpuUs();
    } else if (gMeter.begun) {
        gMeter.recorded = ThreadCpuUs();
    }
}

void OnFrameEnd() {
    if (gMeter.on && gMeter.begun) {
        const double submitted = ThreadCpuUs();
        const double wall = WallUs();
        glFinish();
        const double raster = WallUs() - wall;
        const uint64_t kept = RenderEnvGetFrameCounts().kept;
        gMeter.samples.push_back({gMeter.recorded - gMeter.begin, submitted - gMeter.recorded,
                                  raster, ProcessCpuUs() - gMeter.process, kept != gMeter.kept});
        gMeter.kept = kept;
        gMeter.begun = false;
    }
    velmora::test::DemoScriptFrameEnd();
}

// The nearest-rank percentile (0 < p <= 100) of the values.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// The row of one figure over the frames, or over the frames drawn anew only.
void PrintRow(const char* what, const std::vector<Sample>& samples, double Sample::*field,
              bool drawnOnly = false) {
    std::vector<double> values;
    for (const Sample& s : samples)
        if (!drawnOnly || !s.kept) values.push_back(s.*field);
    if (values.empty()) return;
    const double median = Percentile(values, 50), p99 = Percentile(values, 99);
    std::printf("  %-32s median %9.1f us  p99 %9.1f us  (%5.1f%% / %5.1f%% of 16.7 ms)\n", what,
                median, p99, median / 166.67, p99 / 166.67);
}

// A counter of bench_draw2d's JSON output for the benchmark named (its name before
// the options' suffixes), or -1.
double JsonCounter(const std::string& json, const std::string& benchmark,
                   const std::string& counter) {
    const size_t at = json.find("\"name\": \"" + benchmark + "/");
    if (at == std::string::npos) return -1;
    const size_t end = json.find('}', at);
    const size_t key = json.find("\"" + counter + "\":", at);
    if (key == std::string::npos || key > end) return -1;
    return std::atof(json.c_str() + key + counter.size() + 3);
}

void RunDraw2d() {
    const std::string command = std::string(VELMORA_DRAW2D_BENCH) +
                                " --benchmark_filter='^BM_(BareClearAndBlit|DialogueScreen)/'"
                                " --benchmark_format=json 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::printf("bench_draw2d did not start\n");
        return;
    }
    std::string json;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        json.append(buffer, n);
    pclose(pipe);
    const double record = JsonCounter(json, "BM_DialogueScreen", "record_cpu_us");
    const double cpu = JsonCounter(json, "BM_DialogueScreen", "cpu_us");
    const double process = JsonCounter(json, "BM_DialogueScreen", "process_cpu_us");
    const double bare = JsonCounter(json, "BM_BareClearAndBlit", "process_cpu_us");
    if (record < 0 || cpu < 0) {
        std::printf("bench_draw2d gave no dialogue screen figures\n");
        return;
    }
    std::printf("bench_draw2d's dialogue screen, same run (means per frame):\n");
    std::printf("  %-32s %9.1f us\n", "recording", record);
    std::printf("  %-32s %9.1f us\n", "replay and submission", cpu - record);
    std::printf("  %-32s %9.1f us  (bare clear and blit: %.1f us)\n", "process CPU", process, bare);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::string shots, samplesPath;
    bool draw2d = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else if (arg == "--samples" && i + 1 < argc) {
            samplesPath = argv[++i];
        } else if (arg == "--no-draw2d") {
            draw2d = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--shots FOLDER] [--samples CSV] [--no-draw2d]\n",
                         argv[0]);
            return 2;
        }
    }

    setenv("SDL_AUDIODRIVER", "dummy", 0);
    velmora::test::DemoScript script("bench_scene");
    velmora::test::DefineTitleCommands(&script);
    script.Define("measure", 0, [&](const std::vector<std::string>&, int frame, std::string*) {
        if (frame == 0) {
            gMeter.samples.clear();
            gMeter.samples.reserve(static_cast<size_t>(frames));
            gMeter.kept = RenderEnvGetFrameCounts().kept;
            gMeter.on = true;
        }
        if (gMeter.samples.size() < static_cast<size_t>(frames))
            return velmora::test::DemoStep::kWaiting;
        gMeter.on = false;
        return velmora::test::DemoStep::kDone;
    });
    std::string text =
        "clock 16\n"
        "boot\n"
        "tap-until-title-menu\n"
        "wait 10\n"
        "new-game\n"
        "until-window advTalkMsg 1500\n"
        "until-idle\n";
    if (!shots.empty()) text += "shot bench-scene-first\n";
    text += "measure\n";
    if (!shots.empty()) text += "shot bench-scene-last\n";
    text += "quit\n";
    std::string error;
    if (!script.Parse(text, &error)) {
        std::fprintf(stderr, "bench_scene: %s\n", error.c_str());
        return 2;
    }
    if (!shots.empty()) script.SetShotFolder(shots);

    int status = 0;
    {
        testpack::TempFolder sandbox;
        velmora::test::DemoScriptInstall(&script);
        AppSetFrameMarkHook(OnMark);
        status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox, OnFrameEnd);
        AppSetFrameMarkHook(nullptr);
        velmora::test::DemoScriptInstall(nullptr);
    }
    if (status == -1) {
        std::fprintf(stderr, "bench_scene: no demo folder at %s (build the demo target)\n",
                     VELMORA_DEMO_FOLDER);
        return 2;
    }
    if (!script.Finished() || status != 0 || gMeter.samples.size() < static_cast<size_t>(frames)) {
        std::fprintf(stderr, "bench_scene: the game ended before the measure did (status %d%s%s)\n",
                     status, script.Failure().empty() ? "" : ", ", script.Failure().c_str());
        return 1;
    }

    std::printf("bench_scene: the demo's dialogue page, %d frames of the frame loop (per frame)\n",
                frames);
    PrintRow("engine (task walk, recording)", gMeter.samples, &Sample::engine);
    PrintRow("replay and submission", gMeter.samples, &Sample::submission);
    PrintRow("rasterisation (glFinish, wall)", gMeter.samples, &Sample::raster);
    PrintRow("process CPU, all threads", gMeter.samples, &Sample::process);
    const auto kept = static_cast<size_t>(std::count_if(
        gMeter.samples.begin(), gMeter.samples.end(), [](const Sample& s) { return s.kept; }));
    std::printf(
        "of which %zu frames drew the page anew and %zu presented the last picture again;\n"
        "the frames drawn anew alone:\n",
        gMeter.samples.size() - kept, kept);
    PrintRow("engine (task walk, recording)", gMeter.samples, &Sample::engine, true);
    PrintRow("replay and submission", gMeter.samples, &Sample::submission, true);
    PrintRow("rasterisation (glFinish, wall)", gMeter.samples, &Sample::raster, true);
    PrintRow("process CPU, all threads", gMeter.samples, &Sample::process, true);
    if (!samplesPath.empty()) {
        if (FILE* out = std::fopen(samplesPath.c_str(), "w")) {
            std::fprintf(out, "engine_us,submission_us,raster_us,process_us,kept\n");
            for (const Sample& s : gMeter.samples)
                std::fprintf(out, "%.1f,%.1f,%.1f,%.1f,%d\n", s.engine, s.submission, s.raster,
                             s.process, s.kept ? 1 : 0);
            std::fclose(out);
        }
    }
    for (const std::string& written : script.Shots())
        std::printf("  shot %s\n", written.c_str());
    if (draw2d) RunDraw2d();
    return 0;
}
