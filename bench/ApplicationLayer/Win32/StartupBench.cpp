// Start-up of the game on the demo, run after run: from the exec to its window being
// mapped (against a bare SDL OpenGL window started the same way in the same run),
// from the exec to the start part's start-up scripts having run (the "AdvGameInit"
// line of the diagnostic print; the start part meanwhile shows its loading animation
// for its 3.0 s and fades it out over 0.2 s), from the exec to the
// first picture (the "PartStart: loading animation" line, printed as the start part
// starts its loading animation), from the exec to the first boot message (the "boot:
// message" line), and the peak resident size once the demo page stands (after a few
// seconds past that message). Each run starts the game with a fresh settings and
// save folder in a temporary sandbox, on the X display of the environment (run it
// under xvfb-run); with --later, with a copy of a cloud folder that a first start
// of the first game made once before the runs (its settings and system data), as a
// player's later starts find it. Several games may be given (--game PATH --demo
// FOLDER, repeated): their runs alternate, so that old and new builds share the
// machine's load alike.
//
//   bench_startup [--runs N] [--page-seconds S] [--later] [--game PATH --demo FOLDER]...
//
// Without --game it runs the game and demo folder of this build.
#include <SDL.h>
#include <SDL_opengl.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The bare window: SDL's OpenGL window of the game's size, one cleared frame, then
// it stands until it is ended.
int BareWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        SDL_Delay(10);
    }
}

struct Game {
    std::string path;
    std::string demo;
    std::vector<double> mapped, bareMapped, firstPicture, startPart, firstMessage, peakMb, anonMb;
};

// Watches the display for the next top-level window that is mapped.
class MapWatch {
public:
    MapWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }
    ~MapWatch() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    // Drops the events so far.
    void Reset() { XSync(display_, True); }
    // The time of the next MapNotify, or -1 after the timeout.
    double WaitMapped(double timeoutMs) {
        const double end = NowMs() + timeoutMs;
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect) return NowMs();
            }
            const double left = end - NowMs();
            if (left <= 0) return -1;
            pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::min(left, 50.0)) + 1);
        }
    }

private:
    Display* display_;
};

// The sandbox of one run: settings that ask for a 1920x1080 window, empty save and
// lock folders; or, given a cloud folder, a copy of it.
std::string MakeSandbox(const std::string& cloud = {}) {
    char pattern[] = "/tmp/velmora-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return {};
    const std::string root = made;
    if (!cloud.empty()) {
        std::filesystem::copy(cloud, root + "/cloud", std::filesystem::copy_options::recursive);
        return root;
    }
    std::filesystem::create_directories(root + "/cloud");
    std::ofstream(root + "/cloud/VelmoraMiro.ini")
        << "[GRAPHICS]\nFullScreen=0\nWidth=1920\nHeight=1080\n";
    return root;
}

pid_t Launch(const std::vector<std::string>& argv, const std::string& folder,
             const std::string& sandbox, int stderrPipe) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    setenv("XDG_RUNTIME_DIR", sandbox.c_str(), 1);
    setenv("XDG_DATA_HOME", sandbox.c_str(), 1);
    setenv("VELMORA_CLOUD_DIR", (sandbox + "/cloud").c_str(), 1);
    setenv("VELMORA_DEBUG", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (stderrPipe >= 0) dup2(stderrPipe, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// Reads the child's standard error until a line has started with each of the texts,
// in whatever order they come; the time each first came, or -1 when the stream ended
// or the timeout ran out before it. What was read past the last line found stays in
// pending for the next wait.
std::vector<double> WaitForLines(int fd, const std::vector<const char*>& texts, double timeoutMs,
                                 std::string& pending) {
    std::vector<double> times(texts.size(), -1.0);
    size_t found = 0;
    const double end = NowMs() + timeoutMs;
    for (;;) {
        for (size_t at; found < texts.size() && (at = pending.find('\n')) != std::string::npos;) {
            for (size_t i = 0; i < texts.size(); ++i) {
                if (times[i] < 0 && pending.compare(0, std::strlen(texts[i]), texts[i]) == 0) {
                    times[i] = NowMs();
                    ++found;
                }
            }
            pending.erase(0, at + 1);
        }
        if (found == texts.size()) return times;
        const double left = end - NowMs();
        if (left <= 0) return times;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return times;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

// Peak and anonymous resident sizes of a live process, in MiB.
void ReadResident(pid_t pid, double* peak, double* anon) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kb = 0;
    *peak = *anon = -1;
    while (status >> key) {
        if (key == "VmHWM:" && status >> kb) *peak = kb / 1024;
        if (key == "RssAnon:" && status >> kb) *anon = kb / 1024;
    }
}

void Drain(int fd) {
    char buffer[4096];
    fcntl(fd, F_SETFL, O_NONBLOCK);
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void RunOnce(Game& game, MapWatch& watch, const std::string& self, double pageSeconds,
             const std::string& cloud) {
    // The bare window first.
    {
        const std::string sandbox = MakeSandbox();
        watch.Reset();
        const double start = NowMs();
        const pid_t pid = Launch({self, "--bare-window"}, "", sandbox, -1);
        const double mapped = watch.WaitMapped(20000);
        game.bareMapped.push_back(mapped < 0 ? -1 : mapped - start);
        Stop(pid);
        std::filesystem::remove_all(sandbox);
    }
    const std::string sandbox = MakeSandbox(cloud);
    int pipes[2];
    if (pipe(pipes) != 0) return;
    watch.Reset();
    const double start = NowMs();
    const pid_t pid = Launch({game.path}, game.demo, sandbox, pipes[1]);
    close(pipes[1]);
    const double mapped = watch.WaitMapped(20000);
    game.mapped.push_back(mapped < 0 ? -1 : mapped - start);
    std::string pending;
    const std::vector<double> times = WaitForLines(
        pipes[0], {"PartStart: loading animation", "AdvGameInit", "boot: message"}, 30000, pending);
    game.firstPicture.push_back(times[0] < 0 ? -1 : times[0] - start);
    game.startPart.push_back(times[1] < 0 ? -1 : times[1] - start);
    game.firstMessage.push_back(times[2] < 0 ? -1 : times[2] - start);
    // The page stands a while after the boot messages; meanwhile the pipe is read so
    // that the game never blocks on it.
    const double until = NowMs() + pageSeconds * 1000;
    while (NowMs() < until) {
        pollfd p = {pipes[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            if (read(pipes[0], buffer, sizeof buffer) <= 0) break;
        }
    }
    double peak = 0, anon = 0;
    ReadResident(pid, &peak, &anon);
    game.peakMb.push_back(peak);
    game.anonMb.push_back(anon);
    Stop(pid);
    Drain(pipes[0]);
    close(pipes[0]);
    std::filesystem::remove_all(sandbox);
}

// A first start of the game in a sandbox, stopped once it has written its system
// data; its cloud folder (settings and system data) is copied to `into`. False when
// no system data came within the timeout.
bool PrepareLaterStart(const Game& game, const std::string& into) {
    const std::string sandbox = MakeSandbox();
    int pipes[2];
    if (pipe(pipes) != 0) return false;
    const pid_t pid = Launch({game.path}, game.demo, sandbox, pipes[1]);
    close(pipes[1]);
    bool written = false;
    const double end = NowMs() + 60000;
    while (!written && NowMs() < end) {
        pollfd p = {pipes[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            if (read(pipes[0], buffer, sizeof buffer) <= 0) break;
        }
        std::error_code error;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(sandbox + "/cloud", error)) {
            const std::string name = entry.path().filename();
            if (name.rfind("systemData_", 0) == 0 && name.find(".savslot") != std::string::npos)
                written = true;
        }
    }
    // The slot file is written after the data; a moment more lets both be whole.
    usleep(500000);
    Stop(pid);
    Drain(pipes[0]);
    close(pipes[0]);
    if (written) {
        std::filesystem::remove_all(into);
        std::filesystem::copy(sandbox + "/cloud", into, std::filesystem::copy_options::recursive);
    }
    std::filesystem::remove_all(sandbox);
    return written;
}

double Median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) {
    double best = -1;
    for (double v : values)
        if (v >= 0 && (best < 0 || v < best)) best = v;
    return best;
}

void Print(const char* what, const std::vector<double>& values) {
    std::printf("  %-28s median %8.1f  min %8.1f  runs:", what, Median(values), Min(values));
    for (double v : values)
        std::printf(" %.0f", v);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow();
    int runs = 10;
    double pageSeconds = 4.0;
    bool later = false;
    std::vector<Game> games;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--page-seconds" && i + 1 < argc) {
            pageSeconds = std::atof(argv[++i]);
        } else if (arg == "--later") {
            later = true;
        } else if (arg == "--game" && i + 1 < argc) {
            games.push_back({argv[++i], {}, {}, {}, {}, {}, {}, {}, {}});
        } else if (arg == "--demo" && i + 1 < argc && !games.empty()) {
            games.back().demo = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--page-seconds S] [--later] [--game PATH --demo "
                         "FOLDER]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (games.empty())
        games.push_back({VELMORA_GAME, VELMORA_DEMO_FOLDER, {}, {}, {}, {}, {}, {}, {}});
    MapWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "bench_startup: no X display (run it under xvfb-run)\n");
        return 1;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe");
    std::string cloud;
    if (later) {
        cloud = "/tmp/velmora-startup-later-" + std::to_string(getpid());
        if (!PrepareLaterStart(games.front(), cloud)) {
            std::fprintf(stderr, "bench_startup: the first start wrote no system data\n");
            return 1;
        }
    }
    for (int run = 0; run < runs; ++run)
        for (Game& game : games)
            RunOnce(game, watch, self, pageSeconds, cloud);
    if (!cloud.empty()) std::filesystem::remove_all(cloud);
    for (const Game& game : games) {
        std::printf("%s on %s, %d %s runs (milliseconds from the exec; MiB)\n", game.path.c_str(),
                    game.demo.c_str(), runs, later ? "later-start" : "first-start");
        Print("window mapped", game.mapped);
        Print("bare SDL window mapped", game.bareMapped);
        std::vector<double> ratio;
        for (size_t i = 0; i < game.mapped.size() && i < game.bareMapped.size(); ++i)
            ratio.push_back(game.mapped[i] > 0 && game.bareMapped[i] > 0
                                ? game.mapped[i] / game.bareMapped[i]
                                : -1);
        std::printf("  %-28s median %8.2f\n", "window / bare window", Median(ratio));
        Print("first picture (loading anim.)", game.firstPicture);
        Print("start-up scripts ran", game.startPart);
        Print("first boot message", game.firstMessage);
        Print("peak resident (VmHWM)", game.peakMb);
        Print("anonymous resident", game.anonMb);
    }
    return 0;
}
