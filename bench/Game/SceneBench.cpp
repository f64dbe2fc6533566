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
// The page is measured three ways: while the first line types itself out, once it
// stands complete, and with the backlog open over it; then the in-game menu open over
// it, and the gallery's character cards reached through the title's extras. Each frame's whole pass (from
// the frame's start to the next frame's: the present, the input and file updates
// and what the other threads did meanwhile) is set against the floor: this binary
// run again as a child (--floor N), a bare SDL window with the game's context setup
// that draws one full-screen textured quad a frame at 1920x1080 and presents, paced
// at 60 frames a second as the game is; a page that changes can cost no less.
//
//   bench_scene [--frames N] [--shots FOLDER] [--samples CSV] [--no-draw2d]
//   bench_scene --floor N      (the floor alone: prints its figures)
//
// --frames is the frames of the complete page (the typing line and the backlog take
// fewer); --shots writes the first and the last frame of each phase as PNG files into
// the folder; --samples writes each frame's figures.
// Run it under xvfb-run with no game running (the game's single-instance lock). The
// game's clock moves 16 ms a frame, as in the demo checks, so the page reaches the
// same state in the same frames however busy the machine is.
#include <GL/glew.h>
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "platform/win32/Win32Window.h"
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
    int phase;  // the index of the measure it belongs to
    // The whole pass up to the next frame's start: main thread and process CPU
    // (-1 until that start).
    double passThread = -1, passProcess = -1;
};

// The frame being measured; the marks come from the frame loop, the end from the
// frame-end hook.
struct Meter {
    bool on = false;
    bool begun = false;
    bool passOpen = false;  // the last sample's pass ends at the next frame's start
    double begin = 0, recorded = 0, process = 0;
    uint64_t kept = 0;  // the render environment's count of kept pictures so far
    int phase = 0;
    size_t count = 0;  // samples of the phase so far
    std::vector<Sample> samples;
} gMeter;

void OnMark(AppFrameMark mark) {
    if (mark == AppFrameMark::kBegin && gMeter.passOpen && !gMeter.samples.empty()) {
        const double process = ProcessCpuUs(), thread = ThreadCpuUs();
        gMeter.samples.back().passThread = thread - gMeter.begin;
        gMeter.samples.back().passProcess = process - gMeter.process;
        gMeter.passOpen = false;
    }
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
                                  raster, ProcessCpuUs() - gMeter.process, kept != gMeter.kept,
                                  gMeter.phase});
        ++gMeter.count;
        gMeter.kept = kept;
        gMeter.begun = false;
        gMeter.passOpen = true;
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
// The figure over the phase's frames (all, or those drawn anew alone), those whose
// value is known.
std::vector<double> Values(const std::vector<Sample>& samples, int phase, double Sample::*field,
                           bool drawnOnly) {
    std::vector<double> values;
    for (const Sample& s : samples)
        if (s.phase == phase && (!drawnOnly || !s.kept) && s.*field >= 0)
            values.push_back(s.*field);
    return values;
}

void PrintRow(const char* what, const std::vector<Sample>& samples, int phase,
              double Sample::*field, bool drawnOnly = false) {
    const std::vector<double> values = Values(samples, phase, field, drawnOnly);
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

// --- The floor -----------------------------------------------------------------

// The floor's shaders: a full-screen quad in clip space, its texture sampled 1:1.
constexpr const char* kFloorVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
constexpr const char* kFloorFragment =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "uniform sampler2D picture;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(picture, uv); }\n";

GLuint FloorShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// The floor program: the game's window and context setup (a compatibility context,
// RGBA 8 bits, 24-bit depth, no stencil, double-buffered, swap interval 1, the
// entry points through GLEW) and one frame a pass: a 1920x1080 texture drawn over the
// whole window, blending off, and presented; paced at 60 passes a second by sleeping
// to the next tick as the game's loop does. Prints its medians and 99th percentiles
// as "name value" lines for the parent.
int RunFloor(int frames) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    Win32RequestGlPixelFormat();
    constexpr int kWidth = 1920, kHeight = 1080;
    SDL_Window* window =
        SDL_CreateWindow("bench_scene floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) return 1;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK || !GLEW_VERSION_3_3) return 1;
    SDL_GL_SetSwapInterval(1);

    const GLuint program = glCreateProgram();
    const GLuint vertex = FloorShader(GL_VERTEX_SHADER, kFloorVertex);
    const GLuint fragment = FloorShader(GL_FRAGMENT_SHADER, kFloorFragment);
    if (vertex == 0 || fragment == 0) return 1;
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return 1;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);

    // A picture with something in every pixel, so that nothing is a uniform fill.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] =
                0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) |
                static_cast<uint32_t>(((y * 5) & 0xFF) << 8) |
                static_cast<uint32_t>(((x + y) & 0xFF) << 16);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());

    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint array = 0, buffer = 0;
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kWidth, kHeight);

    // A few frames first, so that the driver's first-use work is not measured.
    constexpr int kWarmUp = 30;
    std::vector<double> submission, raster, passThread, passProcess;
    const double period = 1e6 / 60.0;
    double tick = WallUs();
    double thread0 = 0, process0 = 0;
    for (int frame = 0; frame < kWarmUp + frames + 1; ++frame) {
        const double thread = ThreadCpuUs(), process = ProcessCpuUs();
        if (frame > kWarmUp) {
            passThread.push_back(thread - thread0);
            passProcess.push_back(process - process0);
        }
        if (frame == kWarmUp + frames) break;
        thread0 = thread;
        process0 = process;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFlush();
        const double submitted = ThreadCpuUs();
        const double wall = WallUs();
        glFinish();
        if (frame >= kWarmUp) {
            submission.push_back(submitted - thread);
            raster.push_back(WallUs() - wall);
        }
        SDL_GL_SwapWindow(window);
        tick += period;
        const double left = tick - WallUs();
        if (left > 0)
            usleep(static_cast<useconds_t>(left));
        else
            tick = WallUs();
    }
    std::printf("submission %.1f %.1f\n", Percentile(submission, 50), Percentile(submission, 99));
    std::printf("raster %.1f %.1f\n", Percentile(raster, 50), Percentile(raster, 99));
    std::printf("pass_thread %.1f %.1f\n", Percentile(passThread, 50), Percentile(passThread, 99));
    std::printf("pass_process %.1f %.1f\n", Percentile(passProcess, 50),
                Percentile(passProcess, 99));
    std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Floor {
    bool ok = false;
    double submission[2], raster[2], passThread[2], passProcess[2];
    std::string renderer;
};

// The floor, run as a child of this binary in the same run.
Floor RunFloorChild(int frames) {
    Floor floor;
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    const std::string command = self + " --floor " + std::to_string(frames) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return floor;
    char line[512];
    int found = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char name[64] = {};
        double a = 0, b = 0;
        if (std::strncmp(line, "renderer ", 9) == 0) {
            floor.renderer.assign(line + 9, std::strcspn(line + 9, "\n"));
            continue;
        }
        if (std::sscanf(line, "%63s %lf %lf", name, &a, &b) != 3) continue;
        double* into = std::strcmp(name, "submission") == 0     ? floor.submission
                       : std::strcmp(name, "raster") == 0       ? floor.raster
                       : std::strcmp(name, "pass_thread") == 0  ? floor.passThread
                       : std::strcmp(name, "pass_process") == 0 ? floor.passProcess
                                                                : nullptr;
        if (into == nullptr) continue;
        into[0] = a;
        into[1] = b;
        ++found;
    }
    floor.ok = pclose(pipe) == 0 && found == 4;
    return floor;
}

struct Phase {
    const char* name;  // the measure's word in the script
    const char* what;  // how the report calls it
    int frames;
};

void PrintPhase(const Phase& phase, int index, const Floor& floor) {
    const std::vector<Sample>& samples = gMeter.samples;
    const auto count = static_cast<size_t>(std::count_if(
        samples.begin(), samples.end(), [&](const Sample& s) { return s.phase == index; }));
    const auto kept =
        static_cast<size_t>(std::count_if(samples.begin(), samples.end(), [&](const Sample& s) {
            return s.phase == index && s.kept;
        }));
    std::printf(
        "\n%s: %zu frames of the frame loop, %zu drawn anew, %zu presenting the last "
        "picture again (per frame)\n",
        phase.what, count, count - kept, kept);
    PrintRow("engine (task walk, recording)", samples, index, &Sample::engine);
    PrintRow("replay and submission", samples, index, &Sample::submission);
    PrintRow("rasterisation (glFinish, wall)", samples, index, &Sample::raster);
    PrintRow("process CPU to the frame end", samples, index, &Sample::process);
    PrintRow("main thread, whole pass", samples, index, &Sample::passThread);
    PrintRow("process CPU, whole pass", samples, index, &Sample::passProcess);
    if (count == kept) return;
    std::printf("  the frames drawn anew alone:\n");
    PrintRow("engine (task walk, recording)", samples, index, &Sample::engine, true);
    PrintRow("replay and submission", samples, index, &Sample::submission, true);
    PrintRow("rasterisation (glFinish, wall)", samples, index, &Sample::raster, true);
    PrintRow("main thread, whole pass", samples, index, &Sample::passThread, true);
    PrintRow("process CPU, whole pass", samples, index, &Sample::passProcess, true);
    if (!floor.ok) return;
    const double thread = Percentile(Values(samples, index, &Sample::passThread, true), 50);
    const double process = Percentile(Values(samples, index, &Sample::passProcess, true), 50);
    std::printf("  against the floor (medians of the whole pass, frames drawn anew):\n");
    std::printf("  %-32s %9.1f us / %9.1f us = %5.2fx\n", "main thread", thread,
                floor.passThread[0], thread / floor.passThread[0]);
    std::printf("  %-32s %9.1f us / %9.1f us = %5.2fx\n", "process CPU", process,
                floor.passProcess[0], process / floor.passProcess[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0)
        return RunFloor(std::max(1, std::atoi(argv[2])));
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
                         "usage: %s [--frames N] [--shots FOLDER] [--samples CSV] [--no-draw2d]\n"
                         "       %s --floor N\n",
                         argv[0], argv[0]);
            return 2;
        }
    }

    // The line types for more than 80 frames at the script's clock (the backlog check
    // completes it with a key after 80): the typing phase is measured within them.
    const Phase phases[] = {{"typing", "the dialogue page, the first line typing", 60},
                            {"complete", "the dialogue page, the line complete", frames},
                            {"backlog", "the backlog open over the page", std::max(1, frames / 2)},
                            {"menu", "the in-game menu open over the page", std::max(1, frames / 2)},
                            {"gallery", "the gallery's character cards", std::max(1, frames / 2)}};
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    velmora::test::DemoScript script("bench_scene");
    velmora::test::DefineTitleCommands(&script);
    script.Define(
        "measure", 1, [&](const std::vector<std::string>& words, int frame, std::string* message) {
            int index = 0;
            while (index < static_cast<int>(std::size(phases)) && words[0] != phases[index].name)
                ++index;
            if (index == static_cast<int>(std::size(phases))) {
                *message = "no phase " + words[0];
                return velmora::test::DemoStep::kFailed;
            }
            if (frame == 0) {
                gMeter.phase = index;
                gMeter.count = 0;
                gMeter.kept = RenderEnvGetFrameCounts().kept;
                gMeter.on = true;
            }
            if (gMeter.count < static_cast<size_t>(phases[index].frames))
                return velmora::test::DemoStep::kWaiting;
            gMeter.on = false;
            return velmora::test::DemoStep::kDone;
        });
    const auto measure = [&](const char* phase) {
        std::string text;
        if (!shots.empty()) text += std::string("shot bench-scene-") + phase + "-first\n";
        text += std::string("measure ") + phase + "\n";
        if (!shots.empty()) text += std::string("shot bench-scene-") + phase + "-last\n";
        return text;
    };
    std::string text =
        "clock 16\n"
        "boot\n"
        "tap-until-title-menu\n"
        "wait 10\n"
        "new-game\n"
        "until-window advTalkMsg 1500\n"
        "until-idle\n";
    text += measure("typing");
    text += "key Return\nwait 30\n";
    text += measure("complete");
    text += "wheel 1\nuntil-task AdvCstmUiLog 60\nwait 60\n";
    text += measure("backlog");
    text += "key BackSpace\nuntil-gone AdvCstmUiLog 120\nwait 30\nkey I\nuntil-task AdvUiMenu 120\nwait 90\n";
    text += measure("menu");
    // From the menu to the title (left five times reaches its title entry, and yes),
    // then the extras (two steps left on the title's row) and the gallery's cards.
    for (int i = 0; i < 5; ++i)
        text += "key Left\nwait 10\n";
    text += "key Return\nuntil-window uiConfWnd 120\nwait 40\nyes 300\nuntil-title-menu 3000\nwait 10\n"
            "key Left\nwait 5\nkey Left\nwait 5\ntitle-cursor 3\nkey Return\nuntil-task UiExtraTop 600\n"
            "wait 60\nkey Return\nuntil-task UiGalleryChara 600\nuntil-idle\nwait 90\n";
    text += measure("gallery");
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
    if (!script.Finished() || status != 0) {
        std::fprintf(stderr, "bench_scene: the game ended before the measure did (status %d%s%s)\n",
                     status, script.Failure().empty() ? "" : ", ", script.Failure().c_str());
        return 1;
    }

    const Floor floor = RunFloorChild(300);
    if (floor.ok) {
        std::printf(
            "the floor: one full-screen textured quad a frame at 1920x1080, presented, "
            "on \"%s\" (per frame, median / p99)\n",
            floor.renderer.c_str());
        std::printf("  %-32s median %9.1f us  p99 %9.1f us\n", "submission (draw, flush)",
                    floor.submission[0], floor.submission[1]);
        std::printf("  %-32s median %9.1f us  p99 %9.1f us\n", "rasterisation (glFinish, wall)",
                    floor.raster[0], floor.raster[1]);
        std::printf("  %-32s median %9.1f us  p99 %9.1f us\n", "main thread, whole pass",
                    floor.passThread[0], floor.passThread[1]);
        std::printf("  %-32s median %9.1f us  p99 %9.1f us\n", "process CPU, whole pass",
                    floor.passProcess[0], floor.passProcess[1]);
    } else {
        std::printf("the floor program did not run\n");
    }
    for (size_t i = 0; i < std::size(phases); ++i)
        PrintPhase(phases[i], static_cast<int>(i), floor);
    if (!samplesPath.empty()) {
        if (FILE* out = std::fopen(samplesPath.c_str(), "w")) {
            std::fprintf(out,
                         "phase,engine_us,submission_us,raster_us,process_us,pass_thread_us,"
                         "pass_process_us,kept\n");
            for (const Sample& s : gMeter.samples)
                std::fprintf(out, "%s,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%d\n", phases[s.phase].name,
                             s.engine, s.submission, s.raster, s.process, s.passThread,
                             s.passProcess, s.kept ? 1 : 0);
            std::fclose(out);
        }
    }
    for (const std::string& written : script.Shots())
        std::printf("  shot %s\n", written.c_str());
    if (draw2d) RunDraw2d();
    return 0;
}
