#include "ApplicationLayer/Win32/AppMain.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/SteamStartup.h"
#include "DeviceLayer/SystemCallback.h"
#include "DeviceLayer/ThreadFactory.h"
#include "DeviceLayer/TimeFPS.h"
#include "Game/AppFramework.h"
#include "Game/AppServices.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MessageManager.h"
#include "SystemLayer/highend/zel/RenderEnv.h"
#include "SystemLayer/highend/zel/SceneGraph.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/LargeBlocks.h"
#include "platform/steam/SteamApi.h"
#include "platform/win32/Win32Dialog.h"
#include "platform/win32/Win32Time.h"

HANDLE gAppInstanceMutex = nullptr;

namespace {

size_t gFrameworkSize = 0;
AppFrameworkMaker gFrameworkMaker = nullptr;
std::atomic<int> gExitCode{0};
AppFrameEndHook gFrameEndHook = nullptr;
AppFrameMarkHook gFrameMarkHook = nullptr;

// The game's request to end the run (AppRequestExit).
void RequestExit(int code) {
    gExitCode.store(code);
    libWinRequestQuit();
}

constexpr uint32_t kIconResourceId = 101;
constexpr size_t kTitleCapacity = 256;

char16_t gWindowTitle[kTitleCapacity];

// Stored once at start-up; nothing reads them afterwards.
struct LogSwitches {
    int32_t allDisable;
    int32_t debugViewDisable;
    int32_t fileWriteDisable;
    int32_t dosWindowDisable;
    int32_t consoleLogDisable;
    int32_t detail;
};
LogSwitches gLogSwitches;
bool gLogInitialized = false;

// Set by SIGINT and SIGTERM; the loop turns it into the window layer's quit request.
std::atomic<bool> gQuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Until the loop runs there is no pass to take the request (the guard's message box
// may be waiting for a player), so a quit signal ends the process at once (status 0:
// the player asked for it).
std::atomic<bool> gLoopEntered{false};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};

alignas(16) char gCrashStack[64 * 1024];

void OnQuitSignal(int) {
    // No pass takes the request while a box waits for the player: end now, with
    // the status the game would have after the box.
    int boxStatus = 0;
    if (MessageBoxIsUp(&boxStatus)) _exit(boxStatus);
    if (!gLoopEntered.load()) _exit(0);
    gQuitSignalled.store(true);
}

void OnCrashSignal(int signal, siginfo_t* info, void*) {
    CrashDumpTranslator(static_cast<uint32_t>(signal), info);
    _exit(255);
}

// The signal handlers of WinMain, put back as they were when it returns.
class SignalHandlers {
public:
    explicit SignalHandlers(bool crash) : crash_(crash) {
        struct sigaction quit {};
        quit.sa_handler = OnQuitSignal;
        sigemptyset(&quit.sa_mask);
        for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
            sigaction(kQuitSignals[i], &quit, &savedQuit_[i]);
        }
        if (!crash_) return;
        // A stack of its own, so that a fault from running out of stack still reports.
        stack_t alternate{};
        alternate.ss_sp = gCrashStack;
        alternate.ss_size = sizeof(gCrashStack);
        sigaltstack(&alternate, &savedStack_);
        struct sigaction fault {};
        fault.sa_sigaction = OnCrashSignal;
        fault.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&fault.sa_mask);
        for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
            sigaction(kCrashSignals[i], &fault, &savedCrash_[i]);
        }
    }

    ~SignalHandlers() {
        for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
            sigaction(kQuitSignals[i], &savedQuit_[i], nullptr);
        }
        if (!crash_) return;
        for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
            sigaction(kCrashSignals[i], &savedCrash_[i], nullptr);
        }
        sigaltstack(&savedStack_, nullptr);
    }

    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    bool crash_;
    struct sigaction savedQuit_[std::size(kQuitSignals)]{};
    struct sigaction savedCrash_[std::size(kCrashSignals)]{};
    stack_t savedStack_{};
};

// The wait for the next frame. Loads that the file worker ends meanwhile are completed
// at once rather than at the next frame's update, and the loaders they free take the
// next requests: a run of small loads (the database's tables, the start-up container
// and its texture) then costs a frame, not one for each three. The completions still
// come after this frame's update and before the next pass's tasks, as at the next
// update; a paused game completes nothing here.
void FrameGapDelay(uint32_t microseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(microseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        const bool running = !libWinIsPaused() && libWinGetResumeWait() == 0;
        if (running && fsoWaitForLoadEnd(static_cast<uint32_t>(left / 1000))) {
            fsoUpdate();
            continue;
        }
        const auto rest =
            std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now()).count();
        if (rest > 0) stmKernelDelayThread(static_cast<uint32_t>(rest));
        return;
    }
}

void FormatTitle() {
    size_t i = 0;
    for (; kAppTitle[i] && i + 1 < kTitleCapacity; ++i)
        gWindowTitle[i] = kAppTitle[i];
    gWindowTitle[i] = 0;
}

void ReportMemoryFailure() {
    DebugPrint("****************************************\n");
    DebugPrint("*ERROR\n");
    DebugPrint("*Not enough memory to execute!\n");
    DebugPrint("*Maybe your pc needs to restart.\n");
    DebugPrint("****************************************\n");
}

// A fatal start-up step: standard error says which one, and AppMain ends with
// status 1, so that a player (or a script) starting the game sees why nothing opens.
bool StartupFailed(const char* what) {
    std::fprintf(stderr, "velmoramiro: cannot start: %s\n", what);
    return false;
}

constexpr uint32_t kMultisampled = 2;  // four samples
constexpr const char* kSoftwareRasterisers[] = {"llvmpipe", "softpipe", "swrast"};

}  // namespace

uint32_t MainTargetSampleCode(const char* setting, const char* renderer) {
    if (setting && *setting) return std::strcmp(setting, "0") == 0 ? 0 : kMultisampled;
    // Multisampling costs a software rasteriser most of its frame budget.
    for (const char* name : kSoftwareRasterisers) {
        if (renderer && std::strstr(renderer, name)) return 0;
    }
    return kMultisampled;
}

void LogInitialize() {
    if (gLogInitialized) return;
    char16_t path[kIniPathChars];
    IniGetFilePath(path, kIniPathChars);
    gLogSwitches.allDisable = IniReadInt(u"SYSTEM", u"logAllDisable", 0, path);
    gLogSwitches.debugViewDisable = IniReadInt(u"SYSTEM", u"logDebugViewDisable", 0, path);
    gLogSwitches.fileWriteDisable = IniReadInt(u"SYSTEM", u"logFileWriteDisable", 0, path);
    gLogSwitches.dosWindowDisable = IniReadInt(u"SYSTEM", u"logDosWindowDisable", 0, path);
    gLogSwitches.consoleLogDisable = IniReadInt(u"SYSTEM", u"logConsoleLogDisable", 0, path);
    gLogSwitches.detail = IniReadInt(u"SYSTEM", u"logDetail", 0, path);
    gLogInitialized = true;
    // Before any other thread exists and before any file or conversion work.
    InitializeProcessLocks();
}

void AppSetFrameworkMaker(size_t size, AppFrameworkMaker maker) {
    gFrameworkSize = size;
    gFrameworkMaker = maker;
}

void AppSetFrameEndHook(AppFrameEndHook hook) {
    gFrameEndHook = hook;
}

void AppSetFrameMarkHook(AppFrameMarkHook hook) {
    gFrameMarkHook = hook;
}

void AppRegisterServices() {
    static AppServices services{};
    SlFillServices(&services);
    services.requestExit = RequestExit;
    AppServicesInstall(&services);
}

void CrashDumpTranslator(uint32_t code, void* pointers) {
    SteamAPI_SetMiniDumpComment("Minidump comment: VelmoraMiro.exe\n");
    SteamAPI_WriteMiniDump(code, pointers, 0);
}

bool AppStartup(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int showCommand) {
    AppRegisterServices();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    LogInitialize();
    if (!SteamStartup()) return StartupFailed("the storefront could not be started");
    SaveDataUtilityLockInit();

    FormatTitle();
    DebugPrint("Velmora: Ashen Lanterns\n");

    if (!libWinSetAppParams(instance, commandLine, showCommand, kIconResourceId, gWindowTitle)) {
        return StartupFailed("the window parameters could not be set");
    }
    if (MemoryAreas::Initialize() < 0) {
        ReportMemoryFailure();
        return StartupFailed("not enough memory for the engine heaps");
    }
    SetDefaultAllocHooks(customMamAlloc, customMemAlign, customMamFree);
    SetSecondAllocHooks(customMam2Alloc, customMem2Align, customMam2Free);
    SetSmallStorageAllocHooks(customSmallStrageAlloc, customSmallStrageAlign,
                              customSmallStrageFree);
    if (!InitThreadFactory()) return StartupFailed("the thread factory could not be started");
    if (!libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f))
        return StartupFailed("the window and its OpenGL context could not be made");
    UtilMovieLoadResolution();
    if (CreateTaskManager(&gTaskSystem) != 0) return StartupFailed("the task manager could not be made");
    if (!CreateMessageManager(1024)) return StartupFailed("the message queue could not be made");

    const HIDDesc hid = {306, 1};
    if (!HIDInitialize(&hid)) return StartupFailed("the input devices could not be opened");

    if (!gfxCreateGpuMemLock()) return StartupFailed("the graphics memory lock could not be made");
    if (!gfxCreateGraphicsDevice()) return StartupFailed("the graphics device could not be made");
    const float scale = libWinGetDisplayScale();
    const auto width = static_cast<uint32_t>(scale * 1920.0f);
    const auto height = static_cast<uint32_t>(scale * 1080.0f);
    const DisplayDesc display = {width, height, width, height, 3, 6, 0x10002, 0};
    if (!gfxInitializeDevice(&display)) return StartupFailed("the graphics device could not be set up");
    if (!gfxCreateMatrixStack()) return StartupFailed("the matrix stack could not be made");
    if (!CreateSceneGraph()) return StartupFailed("the scene graph could not be made");

    const uint32_t samples =
        MainTargetSampleCode(std::getenv("VELMORA_MSAA"), libWinGetGlRenderer());
    DebugPrint("render: main targets %s on \"%s\"\n",
               samples ? "with four samples" : "without multisampling", libWinGetGlRenderer());
    const RenderTargetDesc mainTarget = {width, height, 6, samples, 0x10002};
    const RenderTargetDesc shadowTarget = {1024, 1024, 0, 0, 0};
    if (!RenderEnvInitialize(&mainTarget, &shadowTarget))
        return StartupFailed("the render targets could not be made");

    MmHeapPair heaps = {MemoryAreas::InterfaceHeap(), MemoryAreas::ResourceHeap()};
    if (!mmInitialize(&heaps, nullptr)) return StartupFailed("the multimedia manager could not be started");

    const FsoThreadParam fileThread = {{172, 0, 155, 0}};
    if (!fsoInit(&fileThread, 0)) return StartupFailed("the file service could not be started");

    WindowSystemInit windows{};
    windows.heap = MemoryAreas::InterfaceHeap();
    windows.secondHeap = MemoryAreas::ResourceHeap();
    windows.screenWidth = 1920.0f;
    windows.screenHeight = 1080.0f;
    windows.utf8 = 0;
    windows.size = wndWorkSize(&windows);
    windows.work = MemoryAreas::AllocResourceLow(windows.size, "wndSystemWork");
    if (!wndInit(&windows)) return StartupFailed("the window system could not be started");

    if (!sclInit(512, 1)) return StartupFailed("the script loader could not be started");
    if (!lrlInit(128)) return StartupFailed("the animation loader could not be started");
    return true;
}

namespace {

// The single-instance guard: true once this process holds the mutex, else false with
// the status AppMain answers (1 when no lock could be made, 0 when the game already runs).
bool TakeInstanceGuard(int* status) {
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, TRUE};
    gAppInstanceMutex = CreateMutexW(&attributes, TRUE, kAppTitle);
    if (!gAppInstanceMutex) {
        // Nothing can be shown yet: standard error says why the game does not start.
        const DWORD error = GetLastError();
        std::fprintf(stderr,
                     error == ERROR_PATH_NOT_FOUND
                         ? "velmoramiro: cannot start: there is no folder for the user's files "
                           "(HOME is not set and the user has no home folder)\n"
                         : "velmoramiro: cannot start: the single-instance lock could not be made "
                           "(error %u)\n",
                     static_cast<unsigned>(error));
        *status = 1;
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        MessageBoxW(nullptr, u"The game has already been loaded.", u"Multiple load error.", MB_OK);
        CloseHandle(gAppInstanceMutex);
        gAppInstanceMutex = nullptr;
        *status = 0;
        return false;
    }
    return true;
}

// One drawn frame: the framework's frame and pad, the task walk, the system callbacks
// and the orders' update record it; it is replayed, presented, and the devices, the
// messages, the texture pool, the file service and the storefront are served after it.
void RunFrame(AppFramework* framework, bool* keepRunning) {
    if (gFrameMarkHook) gFrameMarkHook(AppFrameMark::kBegin);
    framework->BeginFrame();
    *keepRunning = framework->KeepRunning();
    framework->PadUpdate();
    RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
    PollSystemCallbacks();
    SceneGraphUpdate();
    if (gFrameMarkHook) gFrameMarkHook(AppFrameMark::kRecorded);
    RenderEnvSwap();
    SceneGraphRender();
    gfxEndFrame();
    if (gFrameEndHook) gFrameEndHook();
    libWinPresent();
    HIDUpdate();
    DispatchMessageManager();
    gptUpdateTexturePool();
    fsoUpdate();
    libWinMemoryReport();
    SteamAPI_RunCallbacks();
}

// The frame loop at 60 frames a second until a quit is requested or the framework
// asks to stop; a paused window sleeps, and a resume wait counts its frames off.
void RunFrameLoop(AppFramework* framework) {
    gTimeFPS.SetClock(nullptr, FrameGapDelay);
    gTimeFPS.Wait(false);
    gTimeFPS.SetFPS(60.0f);
    StampAppTime();
    gLoopEntered.store(true);
    bool keepRunning = true;
    const uint64_t loopStart = GetTickCount64();
    uint64_t passes = 0;
    for (;;) {
        gTimeFPS.Wait(true);
        ++passes;
        libWinPumpMessages();
        if (gQuitSignalled.exchange(false)) libWinRequestQuit();
        if (libWinIsQuitRequested()) break;
        if (libWinIsPaused()) {
            libWinIdleSleep();
            AddPausedTime();
        } else {
            AddActiveTime();
            if (libWinGetResumeWait() != 0) {
                libWinResumeWaitTick();
            } else {
                RunFrame(framework, &keepRunning);
            }
        }
        if (!keepRunning) break;
    }
    const RenderFrameCounts frames = RenderEnvGetFrameCounts();
    DebugPrint("frame loop: %llu passes in %llu ms; %llu frames planned, %llu pictures kept, %llu without "
               "the main pass\n",
               static_cast<unsigned long long>(passes),
               static_cast<unsigned long long>(GetTickCount64() - loopStart),
               static_cast<unsigned long long>(frames.planned), static_cast<unsigned long long>(frames.kept),
               static_cast<unsigned long long>(frames.mainSkipped));
}

}  // namespace

int AppMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    int status = 0;
    if (!TakeInstanceGuard(&status)) return status;

    gExitCode.store(0);
    if (!AppStartup(instance, previous, commandLine, showCommand)) return 1;

    void* memory = gFrameworkMaker
                       ? gDefaultAllocHooks.aligned(gFrameworkSize, 16, "FrameworkInstance")
                       : nullptr;
    if (!memory) {
        SaveDataUtilityLockTerm();
        SteamShutdown();
        return 0;
    }
    AppFramework* framework = gFrameworkMaker(memory);
    framework->Initialize();
    RunFrameLoop(framework);
    framework->Finalize();
    framework->~AppFramework();
    gDefaultAllocHooks.free(memory);
    SaveDataUtilityLockTerm();
    SteamShutdown();
    ReleaseMutex(gAppInstanceMutex);
    CloseHandle(gAppInstanceMutex);
    gAppInstanceMutex = nullptr;
    return gExitCode.load();
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    FixLargeBlockThreshold();
    if (IsDebuggerPresent()) {
        SignalHandlers handlers(false);
        return AppMain(instance, previous, commandLine, showCommand);
    }
    SignalHandlers handlers(true);
    try {
        return AppMain(instance, previous, commandLine, showCommand);
    } catch (...) {
        return -1;
    }
}
