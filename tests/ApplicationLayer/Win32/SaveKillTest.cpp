// What survives a kill, found by killing. A child saves the system data and a game
// slot over and over through the real save layer, the save-data utility and the
// storefront stand-in's folder, and is stopped with SIGKILL at a seeded step of its
// file changes (before a write or a removal, or with a write's temporary complete
// but not yet renamed). A second child then starts as the game does and loads both:
// each must be the last save that completed or the one that was under way, whole
// (every byte of the image checked), never defaults over good data, and no side
// file, temporary or damaged copy is left. The same for savetool write, stopped by
// its own test hook.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"
#include "support/ChildProcess.h"
#include "support/CommandLine.h"
#include "support/SaveServices.h"
#include "support/StorefrontSandbox.h"

namespace {

constexpr size_t kSystemSize = 6000;
constexpr size_t kGameSize = 3000;
constexpr int kKills = 50;
constexpr const char* kFolder = "/SaveData/CN";

// An image of the version: the number, then bytes that follow from it, so a part of
// one version or a mix of two is told apart.
std::vector<uint8_t> VersionImage(size_t size, uint32_t version) {
    std::vector<uint8_t> image(size);
    std::memcpy(image.data(), &version, sizeof version);
    uint32_t state = version * 2654435761u + 1;
    for (size_t i = sizeof version; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>(state >> 16);
    }
    return image;
}

// The version of a whole image, -1 for anything else.
int64_t ImageVersion(const std::vector<uint8_t>& image) {
    if (image.size() < sizeof(uint32_t)) return -1;
    uint32_t version;
    std::memcpy(&version, image.data(), sizeof version);
    return VersionImage(image.size(), version) == image ? version : -1;
}

// ---- The child's side --------------------------------------------------------

std::vector<uint8_t> gGame(kGameSize), gSystem(kSystemSize);

const SlSaveImages kImages = {
    [](uint32_t* size) {
        *size = kGameSize;
        return gGame.data();
    },
    [](uint32_t* size) {
        *size = kSystemSize;
        return gSystem.data();
    },
    [](const void* bytes, size_t size) {
        if (size != kGameSize) return false;
        std::memcpy(gGame.data(), bytes, size);
        return true;
    },
    [](const void* bytes, size_t size) {
        if (size != kSystemSize) return false;
        std::memcpy(gSystem.data(), bytes, size);
        return true;
    },
    []() -> uint32_t { return 50; },
    []() -> uint32_t { return 50; },
    []() -> uint32_t { return 50; },
};

// The step at which the child stops itself; -1 never.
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

// Starts as the game does: the storefront (which clears what a cut write left), the
// cloud files, the utility.
void StartLikeTheGame(bool killing) {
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
    SlSetLanguage(4);
    RegisterSaveServicesForTest();
    SaveDataUtilityLockInit();
    SlSetSaveImages(&kImages);
}

void WaitIdle(IWinSaveDataUtility* utility) {
    while (utility->IsBusy())
        usleep(100);
}

// Runs in a child of its own: fork, body, then _exit without the test binary's exit.
template <class Body>
pid_t Spawn(int* readEnd, Body body) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        alarm(60);
        body(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    *readEnd = ends[0];
    return child;
}

void Say(int fd, const std::string& line) {
    testchild::WriteAll(fd, line + "\n");
}

void FillParam(SaveDataParam* param, const char* prefix, int32_t slot) {
    *param = SaveDataParam{};
    std::snprintf(param->prefix, sizeof param->prefix, "%s", prefix);
    param->slot = slot;
    param->text = &param->textRoom;
    std::snprintf(param->textRoom.title, sizeof param->textRoom.title, "kill test");
}

// The writer: saves versions base + 1 on, the system data then game slot 1 each
// time, saying "begin S v" and "done S v" (G for the game slot) as it goes, until
// the kill.
void Writer(int fd, uint32_t base, long killAt, int rounds) {
    gKillAt.store(killAt);
    StartLikeTheGame(true);
    IWinSaveDataUtility* utility = SaveDataUtilityDirect();
    utility->SetParams("TEST", 50, "host0:/data/saveicon/icon_empty.png");
    for (uint32_t v = base + 1; v <= base + static_cast<uint32_t>(rounds); ++v) {
        gSystem = VersionImage(kSystemSize, v);
        Say(fd, "begin S " + std::to_string(v));
        SlSystemDataWrite();
        WaitIdle(utility);
        if (utility->GetResult() == kSaveResultOk) Say(fd, "done S " + std::to_string(v));
        gGame = VersionImage(kGameSize, v);
        SaveDataParam param;
        FillParam(&param, "SaveData", 1);
        Say(fd, "begin G " + std::to_string(v));
        if (utility->Save(&param, kGameSize, gGame.data()) == 0) WaitIdle(utility);
        if (utility->GetResult() == kSaveResultOk) Say(fd, "done G " + std::to_string(v));
    }
}

// The next start: "S <result> <version>", "G <result> <version>" and the files left.
void NextStart(int fd, const std::string& cloud) {
    StartLikeTheGame(false);
    gSystem.assign(kSystemSize, 0);
    const int32_t system = SlSystemDataRead();
    Say(fd, "S " + std::to_string(system) + " " + std::to_string(ImageVersion(gSystem)));
    std::vector<uint8_t> buffer(kGameSize, 0);
    SaveDataParam param;
    FillParam(&param, "SaveData", 1);
    IWinSaveDataUtility* utility = SaveDataUtilityDirect();
    int32_t game = -1;
    if (utility->Load(&param, kGameSize, buffer.data()) == 0) {
        WaitIdle(utility);
        game = utility->GetResult();
    }
    Say(fd, "G " + std::to_string(game) + " " + std::to_string(ImageVersion(buffer)));
    Say(fd, "files " + StorefrontSandbox::ListFolder(cloud + kFolder) + " | " +
                StorefrontSandbox::ListFolder(cloud));
}

// The lines a child said, and whether SIGKILL ended it.
struct ChildRun {
    std::vector<std::string> lines;
    bool killed = false;
    bool exited = false;
};

template <class Body>
ChildRun RunChild(Body body) {
    int readEnd = -1;
    const pid_t child = Spawn(&readEnd, body);
    ChildRun run;
    if (child < 0) return run;
    run.lines = testchild::Lines(testchild::ReadAll(readEnd));
    int status = 0;
    waitpid(child, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// What the next start found of one save: its result, version and what may be.
struct Found {
    int32_t result = -1;
    int64_t version = -1;
};

Found Parse(const std::vector<std::string>& lines, char which) {
    Found found;
    for (const std::string& line : lines)
        if (line.size() > 2 && line[0] == which && line[1] == ' ')
            std::sscanf(line.c_str() + 2, "%d %ld", &found.result, &found.version);
    return found;
}

// The last version begun and the last completed, as the writer said them.
void Progress(const std::vector<std::string>& lines, char which, int64_t* begun, int64_t* done) {
    for (const std::string& line : lines) {
        unsigned v;
        char kind;
        if (std::sscanf(line.c_str(), "begin %c %u", &kind, &v) == 2 && kind == which) *begun = v;
        if (std::sscanf(line.c_str(), "done %c %u", &kind, &v) == 2 && kind == which) *done = v;
    }
}

const std::string kWholeFolder =
    "SaveData_0001.sav SaveData_0001.savslot systemData_0000.sav systemData_0000.savslot | "
    "SaveData";

TEST(SaveKill, TheGameSavesSurviveAKillAtAnyStep) {
    StorefrontSandbox sandbox;
    const std::string cloud = sandbox.cloudFolder();
    const std::string system = cloud + kFolder + "/systemData_0000";
    ChildRun first = RunChild([](int fd) { Writer(fd, 0, -1, 1); });
    ASSERT_TRUE(first.exited);
    int64_t foundS = 1, foundG = 1;
    std::mt19937 random(20261219);
    int betweenRenames = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // A save is ten steps: four writes of two steps (before it; its temporary
        // whole, not renamed) and two removals. The first kill comes with the system
        // data's new slot file renamed and its new data file not yet.
        const long killAt = kill == 0 ? 7 : static_cast<long>(random() % 44);
        const uint32_t base = static_cast<uint32_t>(std::max(foundS, foundG));
        const ChildRun writer =
            RunChild([&](int fd) { Writer(fd, base, killAt, 3); });
        ASSERT_TRUE(writer.killed) << killAt;
        int64_t begunS = foundS, doneS = foundS, begunG = foundG, doneG = foundG;
        Progress(writer.lines, 'S', &begunS, &doneS);
        Progress(writer.lines, 'G', &begunG, &doneG);
        if (StorefrontSandbox::ReadFile(system + ".savslot") ==
                StorefrontSandbox::ReadFile(system + ".savslot.new") &&
            StorefrontSandbox::ReadFile(system + ".sav") !=
                StorefrontSandbox::ReadFile(system + ".sav.new"))
            ++betweenRenames;
        if (kill == 0) {
            ASSERT_EQ(betweenRenames, 1);
        }

        const ChildRun next = RunChild([&](int fd) { NextStart(fd, cloud); });
        ASSERT_TRUE(next.exited);
        const Found s = Parse(next.lines, 'S'), g = Parse(next.lines, 'G');
        EXPECT_EQ(s.result, kSaveResultOk);
        EXPECT_EQ(g.result, kSaveResultOk);
        EXPECT_TRUE(s.version == doneS || s.version == begunS)
            << s.version << " of " << doneS << ".." << begunS;
        EXPECT_TRUE(g.version == doneG || g.version == begunG)
            << g.version << " of " << doneG << ".." << begunG;
        if (kill == 0) {
            EXPECT_EQ(s.version, begunS);  // the new data, after the next start
        }
        EXPECT_EQ(next.lines.back(), "files " + kWholeFolder);
        if (s.version < 0 || g.version < 0) break;
        foundS = s.version;
        foundG = g.version;
    }
}

TEST(SaveKill, ASlotThatSavetoolWritesSurvivesAKillAtAnyStep) {
    StorefrontSandbox sandbox;
    const std::string cloud = sandbox.cloudFolder();
    const auto write = [&](uint32_t version, long killAt) {
        const std::string data = sandbox.root() + "/v" + std::to_string(version) + ".dat";
        const std::vector<uint8_t> image = VersionImage(kGameSize, version);
        StorefrontSandbox::WriteFile(data, std::string(image.begin(), image.end()));
        std::string output;
        // The shell hands over to the tool, so a kill shows as the tool's own end (-1).
        return RunCommandLine("VELMORA_TOOL_KILL_AT=" + std::to_string(killAt) + " exec " +
                                  SAVE_TOOL + " write " + cloud + " SaveData 1 " + data +
                                  " --language 4",
                              &output);
    };
    ASSERT_EQ(write(1, -1), 0);
    int64_t found = 1;
    std::mt19937 random(20261220);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Four writes of two steps (half the temporary; all of it, not renamed) and
        // two removals; 10 lets the run end. The first kill comes between the renames.
        const long killAt = kill == 0 ? 7 : static_cast<long>(random() % 11);
        const int64_t version = found + 1;
        const int status = write(static_cast<uint32_t>(version), killAt);
        EXPECT_EQ(status, killAt >= 10 ? 0 : -1) << killAt;
        // Right after the kill the tool itself finds the slot whole, old or new.
        std::string output;
        const std::string verify =
            std::string(SAVE_TOOL) + " verify " + cloud + kFolder + "/SaveData_0001.savslot";
        EXPECT_EQ(RunCommandLine(verify, &output), 0) << killAt << ": " << output;

        const ChildRun next = RunChild([&](int fd) { NextStart(fd, cloud); });
        ASSERT_TRUE(next.exited);
        const Found g = Parse(next.lines, 'G');
        EXPECT_EQ(g.result, kSaveResultOk);
        EXPECT_TRUE(g.version == found || g.version == version) << g.version;
        if (kill == 0) {
            EXPECT_EQ(g.version, version);
        }
        EXPECT_EQ(next.lines.back(),
                  "files SaveData_0001.sav SaveData_0001.savslot | SaveData");
        EXPECT_EQ(RunCommandLine(verify, &output), 0) << output;
        if (g.version < 0) break;
        found = g.version;
    }
}

}  // namespace
