#include "Game/GameStarter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/AppMain.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ScreenServices.h"
#include "DeviceLayer/ThreadFactory.h"
#include "Game/Framework.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/win32/Win32Dialog.h"
#include "support/ChildProcess.h"
#include "support/PackFixtures.h"
#include "support/StubLog.h"

namespace {

using Lines = std::vector<std::string>;

// The archives a scenario lays out, by base name ("SYSTEM_LANG" is data/SYSTEM_LANG.cpk,
// "DLC" is DLC.cpk at the top). Each holds a marker naming it; the system archives hold
// the fonts when asked, the game archive the common layout.
void WriteArchives(const testpack::TempFolder& folder, const Lines& names, bool fonts) {
    std::filesystem::create_directories(folder.path() / "data");
    for (const std::string& name : names) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        std::vector<pack::Source> sources = {{"which/" + lower + ".txt", testpack::Bytes(name)}};
        if (fonts && name.rfind("SYSTEM", 0) == 0) {
            for (const char* font : {"sysfont", "advfont", "advfont2"})
                sources.push_back(
                    {std::string("window/font/") + font + ".ffu", testpack::TextLike(3000)});
        }
        if (name.rfind("GAME", 0) == 0)
            sources.push_back({"OnMemory/CommonLayout1.tid", testpack::TextLike(500)});
        const std::string base = name.rfind("DLC", 0) == 0 ? name : "data/" + name;
        testpack::WritePack(folder / base, sources);
    }
}

bool StartServices(bool threads = true) {
    InitializeProcessLocks();
    if (MemoryAreas::Initialize() < 0 || CreateTaskManager(&gTaskSystem) != 0) return false;
    if (!threads) return true;
    const FsoThreadParam param = {{172, 0, 155, 0}};
    return InitThreadFactory() && fsoInit(&param, 0);
}

// Which archive each volume holds: "0=system_lang 2=game ...", "-" for none.
std::string Volumes() {
    static const char* const kNames[] = {
        "system",   "system_jp", "system_en", "system_cn", "system_lang", "story",
        "story_jp", "story_en",  "story_cn",  "game",      "game_jp",     "game_en",
        "game_cn",  "movie",     "movie_jp",  "movie_en",  "movie_cn",    "sound",
        "dlc",      "dlc_jp",    "dlc_na",    "dlc_cn"};
    std::string text;
    for (int32_t volume : {0, 2, 3, 4, 5, 7}) {
        std::string held = "-";
        for (const char* name : kNames)
            if (fsoGetFileSize(volume, (std::string("/which/") + name + ".txt").c_str(), 0) > 0)
                held = name;
        text += (text.empty() ? "" : " ") + std::to_string(volume) + "=" + held;
    }
    return text;
}

// The font slots queued, in order: "fonts=5,6,7,0".
std::string FontSlots(const std::vector<std::string>& calls) {
    std::string text = "fonts=";
    bool first = true;
    for (const std::string& call : calls) {
        if (call.rfind("LoadFontFile ", 0) != 0) continue;
        text += (first ? "" : ",") + call.substr(13, call.find(' ', 13) - 13);
        first = false;
    }
    return text;
}

struct MountCase {
    int32_t language;
    Lines present;
    std::string expected;
};

TEST(ArchiveEntryTest, MountsEachLanguagesArchivesWithTheirFallbacks) {
    const MountCase cases[] = {
        {4,
         {"SYSTEM_LANG", "STORY_CN", "GAME", "MOVIE", "SOUND"},
         "0=system_lang 2=game 3=movie 4=sound 5=story_cn 7=- fonts=5,6,7,0 done"},
        {2,
         {"SYSTEM", "SYSTEM_LANG", "STORY", "STORY_CN", "GAME", "MOVIE", "SOUND", "DLC", "DLC_CN"},
         "0=system 2=game 3=movie 4=sound 5=story 7=- fonts=0 done"},
        {0,
         {"SYSTEM_JP", "SYSTEM_LANG", "STORY", "GAME_JP", "GAME", "MOVIE", "SOUND", "DLC_JP",
          "DLC"},
         "0=system_jp 2=game_jp 3=movie 4=sound 5=story 7=dlc_jp fonts=8,9,10,0 done"},
        {1,
         {"SYSTEM_LANG", "STORY", "GAME", "MOVIE", "SOUND", "DLC"},
         "0=system_lang 2=game 3=movie 4=sound 5=story 7=dlc fonts=1,2,10,0 done"},
        {4,
         {"SYSTEM_LANG", "STORY", "GAME", "MOVIE"},
         "0=system_lang 2=game 3=movie 4=- 5=story 7=- fonts=5,6,7 failed data/SOUND.cpk"},
        {4,
         {"SYSTEM_LANG", "STORY", "MOVIE", "SOUND"},
         "0=system_lang 2=- 3=- 4=- 5=story 7=- fonts= failed data/GAME.cpk"},
        {3,
         {"SYSTEM_LANG", "STORY", "GAME", "MOVIE", "SOUND"},
         "0=- 2=- 3=- 4=- 5=- 7=- fonts= failed data/SYSTEM.cpk"},
    };
    for (const MountCase& c : cases) {
        const testchild::Result run = testchild::Run([&] {
            testpack::TempFolder folder;
            WriteArchives(folder, c.present, true);
            if (chdir(folder.path().c_str()) != 0 || !StartServices()) return std::string("setup");
            StubRecordCalls(true);
            const char* failed = nullptr;
            const uint32_t result = MountLanguageArchives(c.language, &failed);
            std::string text = Volumes() + " " + FontSlots(StubCalls());
            text += result == kArchiveThreadDone ? " done" : std::string(" failed ") + failed;
            fsoShutdown();
            return text;
        });
        EXPECT_EQ(run.exitCode, 0) << c.language;
        EXPECT_EQ(run.output, c.expected) << "language " << c.language;
    }
}

TEST(ArchiveEntryTest, FontLoadsCarryTheirSizesFlagAndVolume) {
    const testchild::Result run = testchild::Run([] {
        testpack::TempFolder folder;
        WriteArchives(folder, {"SYSTEM_LANG", "STORY", "GAME", "MOVIE", "SOUND"}, true);
        if (chdir(folder.path().c_str()) != 0 || !StartServices()) return std::string("setup");
        StubRecordCalls(true);
        const char* failed = nullptr;
        MountLanguageArchives(4, &failed);
        std::string text;
        for (const std::string& call : StubCalls())
            text += call + "\n";
        text += fsoIsLoadPending(2) ? "pending\n" : "idle\n";
        fsoShutdown();
        return text;
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "LoadFontFile 5 512x512 1 0 /window/font/sysfont.ffu\n"
              "LoadFontFile 6 1024x512 1 0 /window/font/advfont.ffu\n"
              "LoadFontFile 7 1024x512 1 0 /window/font/advfont2.ffu\n"
              "LoadFontFile 0 512x512 1 0 /window/font/sysfont.ffu\n"
              "pending\n");
}

// The demo's folders, by the volume that start-up mounts their archive on, hold every
// file that start-up and the standing tasks read from those volumes; a texture may
// come from its picture under demo/textures/<folder>/, which the build turns into it,
// and the fonts are rendered by the demo build from the list in demo/fonts/fonts.txt.
TEST(DemoDataTest, EachFileReadAtStartUpIsInTheArchiveOfItsVolume) {
    const std::filesystem::path demo = std::filesystem::path(VELMORA_PROJECT_DIR) / "demo";
    ASSERT_TRUE(std::filesystem::is_directory(demo)) << demo;
    const std::map<int32_t, std::string> folders = {
        {0, "SYSTEM_LANG"}, {2, "GAME"}, {3, "MOVIE"}, {4, "SOUND"}, {5, "STORY"}};
    auto holds = [&](const std::string& folder, const std::string& path) {
        std::filesystem::path picture = demo / "textures" / folder / path;
        picture.replace_extension(".png");
        // The window pictures are painted at build time: the demo build names them.
        std::ifstream build(demo / "CMakeLists.txt");
        const std::string script((std::istreambuf_iterator<char>(build)), std::istreambuf_iterator<char>());
        const bool painted = script.find(" " + path + "=${") != std::string::npos;
        return painted || std::filesystem::is_regular_file(demo / folder / path) ||
               (picture.extension() == ".png" && path.ends_with(".tid") && std::filesystem::is_regular_file(picture));
    };
    for (const auto& [volume, folder] : folders) {
        const bool sources = std::filesystem::is_directory(demo / folder) && !std::filesystem::is_empty(demo / folder);
        const bool pictures = std::filesystem::is_directory(demo / "textures" / folder);
        EXPECT_TRUE(sources || pictures) << folder;
    }
    std::vector<std::pair<int32_t, std::string>> reads = {
        {0, "/window/icon01.tid"},
        {2, "/OnMemory/CommonLayout1.tid"},
        {0, "/sound/game.acf"},
        {0, "/sound/SystemSE.acb"},
    };
    std::set<std::string> fonts;
    std::ifstream list(demo / "fonts" / "fonts.txt");
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);  // a name, a height and maybe a pad
        if (std::string name; words >> name) fonts.insert("/window/font/" + name + ".ffu");
    }
    for (int32_t language : {0, 1, 4}) {
        const LanguageArchives& archives = ArchivesForLanguage(language);
        for (uint32_t i = 0; i < archives.fontCount; ++i)
            EXPECT_TRUE(fonts.count(archives.fonts[i].path)) << archives.fonts[i].path;
    }
    for (const auto& [volume, path] : reads)
        EXPECT_TRUE(holds(folders.at(volume), path.substr(1))) << volume << " " << path;
}

// --- The whole start-up, frame by frame ------------------------------------------

struct StartOptions {
    Lines archives = {"SYSTEM_LANG", "STORY", "GAME", "MOVIE", "SOUND"};
    bool fonts = false;
    int holdFrames = 0;          // frames that a priority-2 load of GameSystemInitialize stays open
    bool waitForThread = false;  // let the archive thread finish before the first frame
    bool threads = true;
    int maxFrames = 5000;  // a cap for a start-up that never ends; runs stop far sooner
    Lines truncated;       // archives whose index is cut to 40 bytes
};

int gHoldLeft = 0;
std::string gBoxText;

uint32_t HoldLoad(void*, FsoLoadRequest*) {
    return gHoldLeft-- > 0 ? 0 : 1;
}
void* HoldAlloc(uint32_t size) {
    return std::malloc(size);
}
void HoldFree(void* buffer) {
    std::free(buffer);
}
// The game's screens' services, with the string-list load recorded and, when asked,
// a held load queued beside it: the lists load in the same step as the window
// textures.
ScreenServices gServices;
const ScreenServices* gGameServices = nullptr;
void RecordListLoad() {
    StubCall("strListLoad");
    if (gHoldLeft != 0) {
        FsoCallbackBlock block = {};
        block.completion = HoldLoad;
        fsoLoadFileHandleSafeAlloc(nullptr, 2, "/OnMemory/CommonLayout1.tid", HoldAlloc,
                                   HoldFree, &block, 2);
    }
    if (gGameServices != nullptr && gGameServices->strListLoad != nullptr)
        gGameServices->strListLoad();
}

void HoldWhileSystemLoads(const char* name) {
    // The pad is set up before the primitive renderer.
    if (std::string(name) == "gptInit" && MkPadGetState(0) != nullptr) StubCall("pad ready");
    // The game has installed its services by the time the standing tasks come.
    if (std::string(name) == "Ism2Global" && ScreenServicesGet() != &gServices) {
        gGameServices = ScreenServicesGet();
        gServices = gGameServices != nullptr ? *gGameServices : ScreenServices{};
        gServices.strListLoad = RecordListLoad;
        ScreenServicesInstall(&gServices);
    }
}

int RecordBox(void*, HWND, const char16_t* text, const char16_t*, UINT type) {
    for (const char16_t* c = text; *c; ++c)
        gBoxText += static_cast<char>(*c);
    gBoxText += " | " + std::to_string(type);
    return IDOK;
}

Task* Find(Task* parent, const char* name) {
    for (uint32_t i = 0; i < CountChildTasks(parent); ++i)
        if (std::string(GetTaskName(GetChildTask(parent, i))) == name)
            return GetChildTask(parent, i);
    return nullptr;
}

bool ThreadIsLive(uint32_t id) {
    ThreadFactory* factory = GetThreadFactory();
    if (factory == nullptr) return false;
    std::lock_guard<std::mutex> guard(factory->lock);
    return factory->threads.count(id) != 0;
}

// Runs the framework as the frame loop does and reports, one "key value" a line: the
// frame in which things first happened, the task tree at the end, the calls.
std::string RunStartUp(const StartOptions& options) {
    testpack::TempFolder folder;
    WriteArchives(folder, options.archives, options.fonts);
    for (const std::string& name : options.truncated)
        std::filesystem::resize_file(folder / ("data/" + name + ".cpk"), 40);
    if (chdir(folder.path().c_str()) != 0 || !StartServices(options.threads)) return "setup";
    AppRegisterServices();  // a required archive that fails asks the frame loop to end
    SlSetLanguage(4);
    SetMessageBoxHook(RecordBox, nullptr);
    gHoldLeft = options.holdFrames;
    StubSetCallHook(HoldWhileSystemLoads);
    StubRecordCalls(true);
    // The window system, which start-up brings up before the framework, holds the
    // texture slots that the game system's initialisation loads.
    static std::vector<uint8_t> windowWork(wndWorkSize(nullptr));
    WindowSystemInit windows{};
    windows.work = windowWork.data();
    windows.size = static_cast<uint32_t>(windowWork.size());
    windows.screenWidth = 1920.0f;
    windows.screenHeight = 1080.0f;
    if (!wndInit(&windows)) return "setup";

    CFramework framework;
    framework.Initialize();
    std::string text;
    const uint32_t threadId = gArchiveThread ? gArchiveThread->thread : 0;
    if (options.waitForThread) {
        for (int i = 0;
             i < 10000 && gArchiveThread && gArchiveThread->running.load() == kArchiveThreadRunning;
             ++i)
            usleep(1000);
    }
    int windowFrame = 0, partFrame = 0, goneFrame = 0, guideFrame = 0;
    for (int frame = 1; frame <= options.maxFrames; ++frame) {
        StubCall(("frame " + std::to_string(frame)).c_str());
        framework.BeginFrame();
        framework.PadUpdate();
        RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
        fsoUpdate();
        if (!windowFrame && Find(gTaskSystem.workRoot, "Window")) windowFrame = frame;
        if (!guideFrame && Find(gTaskSystem.workRoot, "keyAssignProcTask")) guideFrame = frame;
        if (!goneFrame && !Find(gTaskSystem.workRoot, "GameStarter")) {
            goneFrame = frame;
            text += std::string("joined ") +
                    (gArchiveThread == nullptr && !ThreadIsLive(threadId) ? "yes" : "no") + "\n";
        }
        if (Find(gTaskSystem.workRoot, "PartStart")) {
            // The first part stands in the tree: the game has started.
            StubCall("partStartStart");
            partFrame = frame;
            break;
        }
        if (libWinIsQuitRequested()) break;
        usleep(500);
    }
    StubSetCallHook(nullptr);
    text += "window " + std::to_string(windowFrame) + "\n";
    text += "gone " + std::to_string(goneFrame) + "\n";
    text += "keyguide " + std::to_string(guideFrame) + "\n";
    text += "part " + std::to_string(partFrame) + "\n";
    text += std::string("quit ") + (libWinIsQuitRequested() ? "yes" : "no") + "\n";
    text += "box " + gBoxText + "\n";
    text += "vm threads " + std::to_string(GetScriptVm() != nullptr ? GetScriptVm()->threadCount : 0) + "\n";
    for (Task* root : {static_cast<Task*>(nullptr), gTaskSystem.workRoot}) {
        for (uint32_t i = 0; i < CountChildTasks(root); ++i) {
            Task* task = GetChildTask(root, i);
            text += std::string(root ? "work " : "root ") + GetTaskName(task) + " " +
                    std::to_string(GetTaskPriority(task)) + "\n";
        }
    }
    for (const std::string& call : StubCalls())
        text += "call " + call + "\n";
    if (options.threads) fsoShutdown();
    return text;
}

// The lines of a report that start with the key, without it.
Lines Values(const Lines& report, const std::string& key) {
    Lines values;
    for (const std::string& line : report)
        if (line.rfind(key + " ", 0) == 0) values.push_back(line.substr(key.size() + 1));
    return values;
}

std::string Value(const Lines& report, const std::string& key) {
    const Lines values = Values(report, key);
    return values.empty() ? "" : values.front();
}

// The frame in which the call was first made, 0 when it never was.
int FrameOf(const Lines& calls, const std::string& name) {
    int frame = 0;
    for (const std::string& call : calls) {
        if (call.rfind("frame ", 0) == 0) frame = std::stoi(call.substr(6));
        if (call == name) return frame;
    }
    return 0;
}

int Count(const Lines& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

TEST(GameStarterTest, StartUpReachesTheFirstPartWithTheStandingTasksInPlace) {
    const testchild::Result run = testchild::Run([] {
        StartOptions options;
        options.waitForThread = true;
        return RunStartUp(options);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Lines report = testchild::Lines(run.output);
    const Lines calls = Values(report, "call");

    // New below "gtfWork" before the first frame: first stepped in the third, and the
    // thread is already done. The root-level GameSystemInitialize runs the frame after.
    EXPECT_EQ(Value(report, "window"), "3");
    EXPECT_EQ(Value(report, "gone"), "3");
    EXPECT_EQ(Value(report, "joined"), "yes");
    EXPECT_EQ(Value(report, "keyguide"), "4");
    EXPECT_EQ(Value(report, "part"), "4");

    // The novel engine's task and its touch tasks came with AdvGameInit.
    const Lines expectedWork = {
        "AdvTouch-Start 100",   "GameGlobal 0",         "AdvEngine 0",
        "PartStart 0",          "WindowExecMsg -1",     "AdvTouch-End -1",
        "LumenreelLoader -4",   "ScriptLoader -5",      "ZelCoreStart -6",
        "IsmAnmStart -10",      "FaceAnmStart -10",     "WindowExec -900",
        "FaceAnmEnd -998",      "IsmAnmEnd -999",       "DrawShadow -1000",
        "DrawSolidEdge -1100",  "DrawSolidBG -1500",    "DrawSolid -2000",
        "DrawEffect -3000",     "DrawPostEffect -4000", "DrawScreen -5000",
        "ZelCoreEnd -99999",    "Window -100000",       "keyAssignProcTask -100000",
        "DrawWinFront -120000", "ZelCoreSound -199999", "Multimedia -200000",
    };
    EXPECT_EQ(Values(report, "work"), expectedWork);
    // GameSystemInitialize has ended; it stood between the two roots.
    EXPECT_EQ(Values(report, "root"), (Lines{"gtfWork 1", "gtfRender -1"}));

    // The framework's start, then the game system's loads, wait and start of the game.
    const Lines order = {"gptInit", "pad ready", "Ism2Global", "strListLoad", "partStartStart"};
    Lines seen;
    for (const std::string& call : calls)
        if (std::find(order.begin(), order.end(), call) != order.end()) seen.push_back(call);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(Value(report, "vm"), "threads 1600");  // the actor module started
    EXPECT_EQ(Value(report, "quit"), "no");
}

TEST(GameStarterTest, KeyGuideIsMadeOnceHoweverLongTheSystemLoadsTake) {
    const testchild::Result run = testchild::Run([] {
        StartOptions options;
        options.fonts = true;
        options.holdFrames = 30;
        options.archives.push_back("DLC_CN");
        return RunStartUp(options);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Lines report = testchild::Lines(run.output);
    const Lines calls = Values(report, "call");
    ASSERT_NE(Value(report, "part"), "0");
    const Lines work = Values(report, "work");
    EXPECT_EQ(std::count(work.begin(), work.end(), "keyAssignProcTask -100000"), 1);
    EXPECT_GE(FrameOf(calls, "partStartStart"), FrameOf(calls, "strListLoad") + 30);
    // The fonts were read before the standing tasks came.
    EXPECT_EQ(Count(calls, "LoadFontFile 0 512x512 1 0 /window/font/sysfont.ffu"), 1);
    EXPECT_LT(std::stoi(Value(report, "window")), std::stoi(Value(report, "keyguide")));
    EXPECT_EQ(Value(report, "joined"), "yes");
}

TEST(GameStarterTest, StartUpCompletesWithoutTheDownloadableContentArchive) {
    const testchild::Result run = testchild::Run([] { return RunStartUp({}); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Lines report = testchild::Lines(run.output);
    EXPECT_NE(Value(report, "part"), "0");
    EXPECT_EQ(Value(report, "quit"), "no");
}

// A required archive that is not there, or whose index is refused (cut to 40
// bytes), is named in the message and ends the game.
TEST(GameStarterTest, AMissingOrDamagedRequiredArchiveIsNamedAndEndsTheGame) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        const testchild::Result run = testchild::Run([damaged] {
            StartOptions options;
            if (damaged) options.truncated = {"SOUND"};
            else options.archives = {"SYSTEM_LANG", "STORY", "GAME", "MOVIE"};
            return RunStartUp(options);
        });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Lines report = testchild::Lines(run.output);
        EXPECT_EQ(Value(report, "box"),
                  "Could not open data/SOUND.cpk. | " + std::to_string(MB_OK | MB_ICONERROR));
        EXPECT_EQ(Value(report, "quit"), "yes");
        EXPECT_EQ(Value(report, "joined"), "yes");
        EXPECT_EQ(Value(report, "window"), "0");
        EXPECT_EQ(Value(report, "part"), "0");
    }
}

TEST(GameStarterTest, AThreadThatCannotStartEndsGameStarterAtItsCreation) {
    const testchild::Result run = testchild::Run([] {
        StartOptions options;
        options.threads = false;  // no thread factory: the thread cannot be made
        options.maxFrames = 10;
        return RunStartUp(options);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Lines report = testchild::Lines(run.output);
    EXPECT_EQ(Value(report, "gone"), "1");
    EXPECT_EQ(Value(report, "joined"), "yes");
    EXPECT_EQ(Value(report, "window"), "0");
    EXPECT_EQ(Value(report, "quit"), "no");
    EXPECT_EQ(Values(report, "work"), Lines{});
}

TEST(GameStarterTest, ShutdownDuringStartUpStopsAndJoinsTheArchiveThread) {
    const testchild::Result run = testchild::Run(
        [] {
            testpack::TempFolder folder;
            WriteArchives(folder, {"SYSTEM_LANG", "STORY", "GAME", "MOVIE", "SOUND"}, true);
            if (chdir(folder.path().c_str()) != 0 || !StartServices()) return std::string("setup");
            SlSetLanguage(4);
            CFramework framework;
            framework.Initialize();
            const uint32_t threadId = gArchiveThread->thread;
            // The fonts are queued, and without frames they never load: the thread waits.
            for (int i = 0; i < 5000 && !fsoIsAnyLoadPending(); ++i)
                usleep(1000);
            const bool waiting =
                fsoIsAnyLoadPending() && gArchiveThread->running.load() == kArchiveThreadRunning;
            framework.Finalize();
            std::string text = waiting ? "waiting " : "not waiting ";
            text += gArchiveThread == nullptr && !ThreadIsLive(threadId) ? "joined" : "live";
            fsoShutdown();
            return text;
        },
        10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "waiting joined");
}

}  // namespace
