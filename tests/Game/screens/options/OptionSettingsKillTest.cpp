// The settings file survives a kill, found by killing. A child applies video and key
// settings over and over as the options' video and key-configuration windows write
// them (the window layer's graphics keys, the movie quality, the active key set with
// its bindings; each key a whole-file write of the settings file) and is stopped with
// SIGKILL at a seeded step of its file changes. The file is then read as the game
// reads it: it parses, no line of it is cut, and every key holds a value that one of
// the writes gave it (a set of bindings may be part old and part new).
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/HumanInterface/KeyAssign.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"
#include "support/ChildProcess.h"
#include "support/FakeInputBackend.h"
#include "support/StorefrontSandbox.h"

namespace {

constexpr int kKills = 50;
constexpr int kRounds = 3;
constexpr int kMaxInputs = 40;

// ---- The child's side ----

std::atomic<long> gKillAt{-1};
std::atomic<long> gSteps{0};

void Step() {
    if (gSteps.fetch_add(1) == gKillAt.load()) raise(SIGKILL);
}

// The storefront's storage with a step before every change.
class KillingStorage final : public ISteamRemoteStorage {
public:
    ISteamRemoteStorage* real = nullptr;
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        Step();
        return real->FileWrite(name, data, size);
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        return real->FileRead(name, data, size);
    }
    int32_t GetFileSize(const char* name) override { return real->GetFileSize(name); }
    bool FileExists(const char* name) override { return real->FileExists(name); }
    bool FileDelete(const char* name) override {
        Step();
        return real->FileDelete(name);
    }
};
KillingStorage gKilling;

void StartStorage(bool killing) {
    InitializeProcessLocks();
    InitThreadFactory();
    SteamAPI_Init();
    gKilling.real = SteamRemoteStorage();
    CloudSetRemoteStorage(killing ? static_cast<ISteamRemoteStorage*>(&gKilling)
                                  : SteamRemoteStorage());
    if (killing) SteamStandInSetWriteHook([](const char*) {
        Step();
        return true;
    });
}

// Round v of the options' writes, in the order the windows make them: the video
// window's apply (size, movie quality, graphics keys), then the key configuration's
// save on leaving with a rebound decide.
void ApplyRound(int v) {
    static const float kSizes[kRounds][2] = {{1920, 1080}, {1280, 720}, {640, 360}};
    static const int32_t kKeys[kRounds] = {49, 50, 51};  // n, m, comma
    libWinSetWindowSize(kSizes[v % kRounds][0], kSizes[v % kRounds][1], true);
    UtilMovieSetResolution(1 + v % 2);
    UtilMovieSaveResolution();
    libWinIniSave();
    AssignKeySetBinding(12, 0, 1, kKeys[v % kRounds]);
    KeyConfigSave();
}

// Every key of the settings as "section|key=value" lines; missing keys left out.
std::string Dump() {
    std::string out;
    const auto add = [&](const std::u16string& section, const std::u16string& key) {
        char16_t value[256];
        IniReadString(section.c_str(), key.c_str(), u"\x1", value, 256, IniGetFilePath());
        if (value[0] == u'\x1') return;
        std::u16string line = section + u"|" + key + u"=" + value + u"\n";
        for (char16_t c : line)
            out += static_cast<char>(c < 0x80 ? c : '?');
    };
    for (const char16_t* key : {u"FullScreen", u"Width", u"Height", u"MovieResolution"})
        add(u"GRAPHICS", key);
    add(u"System", u"Controller");
    char16_t section[256];
    IniReadString(u"System", u"Controller", u"", section, 256, IniGetFilePath());
    for (int i = 0; i < kMaxInputs && section[0] != u'\0'; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Input%02d", i);
        const std::string narrow = name;
        add(section, std::u16string(narrow.begin(), narrow.end()));
    }
    return out;
}

// A kill step no run reaches: the run goes through the killing storage and answers
// how many steps its rounds took.
constexpr long kCountSteps = std::numeric_limits<long>::max();

// The child: devices as the game starts them, then the rounds; with `dumpEach` the
// settings after every round go to the output.
std::string Writer(long killAt, bool dumpEach) {
    StartStorage(killAt >= 0);
    FakeInputBackend backend;
    stmCtrlSetSamplingMode();
    gSteps = 0;
    gKillAt = killAt;
    std::string out;
    for (int v = 0; v < kRounds * 2; ++v) {
        ApplyRound(v);
        if (dumpEach) out += Dump();
    }
    KeyConfigSetsClear();
    InputDevicesDestroy();
    if (killAt == kCountSteps) return std::to_string(gSteps.load());
    return out;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(SettingsKill, TheSettingsFileSurvivesAKillAtAnyStep) {
    StorefrontSandbox sandbox;
    const std::string file = sandbox.cloudFolder() + "/VelmoraMiro.ini";
    // Every value a completed write gives, from a run without a kill.
    const testchild::Result reference = testchild::Run([] { return Writer(-1, true); });
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const std::set<std::string> allowed = Lines(reference.output);
    ASSERT_GT(allowed.size(), 10u);
    // The kills fall among the steps that the rounds really take.
    const testchild::Result counted = testchild::Run([] { return Writer(kCountSteps, false); });
    ASSERT_EQ(counted.exitCode, 0) << counted.output;
    const long steps = std::stol(counted.output);
    ASSERT_GT(steps, 10);

    std::mt19937 random(20261219);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const long killAt = static_cast<long>(random() % static_cast<unsigned long>(steps));
        const testchild::Result writer = testchild::Run([killAt] { return Writer(killAt, false); });
        EXPECT_EQ(writer.exitCode, -1) << "killed at step " << killAt;
        // No line of the file is cut: it ends with a line break.
        const std::string bytes = StorefrontSandbox::ReadFile(file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\n');
        const testchild::Result read = testchild::Run([] {
            StartStorage(false);
            return Dump();
        });
        ASSERT_EQ(read.exitCode, 0);
        for (const std::string& line : Lines(read.output))
            EXPECT_TRUE(allowed.count(line)) << line;
        EXPECT_NE(read.output.find("GRAPHICS|Width="), std::string::npos);
        EXPECT_NE(read.output.find("System|Controller=Controller {"), std::string::npos);
    }
}

}  // namespace
