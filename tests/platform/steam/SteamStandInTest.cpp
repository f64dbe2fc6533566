#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"
#include "support/StorefrontSandbox.h"

namespace {

// Records every callback it gets, with the thread it ran on.
struct Listener {
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
    uint64_t gameId = 0;
    CCallback<Listener, UserStatsReceived_t> received{this, &Listener::OnReceived};
    CCallback<Listener, UserStatsStored_t> stored{this, &Listener::OnStored};
    CCallback<Listener, UserAchievementStored_t> achievement{this, &Listener::OnAchievement};

    Listener() {
        SteamAPI_RegisterCallback(&received, UserStatsReceived_t::k_iCallback);
        SteamAPI_RegisterCallback(&stored, UserStatsStored_t::k_iCallback);
        SteamAPI_RegisterCallback(&achievement, UserAchievementStored_t::k_iCallback);
    }
    void Note(std::string what, uint64_t game) {
        log.push_back(std::move(what));
        threads.push_back(std::this_thread::get_id());
        gameId = game;
    }
    void OnReceived(UserStatsReceived_t* r) {
        Note("received " + std::to_string(r->m_eResult), r->m_nGameID);
    }
    void OnStored(UserStatsStored_t* r) {
        Note("stored " + std::to_string(r->m_eResult), r->m_nGameID);
    }
    void OnAchievement(UserAchievementStored_t* r) {
        Note(std::string("achievement ") + r->m_rgchAchievementName, r->m_nGameID);
    }
};

using Log = std::vector<std::string>;

TEST(SteamStandIn, InterfacesExistOnlyWhileStarted) {
    StorefrontSandbox sandbox;
    EXPECT_EQ(SteamUserStats(), nullptr);
    EXPECT_EQ(SteamRemoteStorage(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_NE(SteamUtils(), nullptr);
    EXPECT_TRUE(SteamUser()->BLoggedOn());
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    ISteamUser* user = SteamUser();
    SteamAPI_Shutdown();
    // Interfaces kept from before the shutdown fail rather than touch the folder.
    EXPECT_EQ(SteamUtils(), nullptr);
    EXPECT_FALSE(user->BLoggedOn());
    EXPECT_FALSE(storage->FileWrite("late.bin", "x", 1));
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "");
}

TEST(SteamStandIn, CallbacksPostedOnAnotherThreadRunOnlyInsideRunCallbacksOnTheMainThread) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    Listener listener;

    std::thread worker([] {
        ISteamUserStats* stats = SteamUserStats();
        EXPECT_TRUE(stats->SetAchievement("ACHIEVEMENT_007"));
        EXPECT_TRUE(stats->StoreStats());
        EXPECT_TRUE(stats->RequestCurrentStats());
        SteamAPI_RunCallbacks();  // not the main thread: delivers nothing
    });
    worker.join();
    EXPECT_TRUE(listener.log.empty());

    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.log, (Log{"stored 1", "achievement ACHIEVEMENT_007", "received 1"}));
    for (std::thread::id id : listener.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(listener.gameId, SteamUtils()->GetAppID());

    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.log.size(), 3u);
}

TEST(SteamStandIn, UnregisteredCallbacksAndCallbacksPostedBeforeShutdownAreNotRun) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    Listener listener;
    SteamAPI_UnregisterCallback(&listener.received);
    SteamUserStats()->RequestCurrentStats();
    SteamUserStats()->StoreStats();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.log, (Log{"stored 1"}));

    SteamUserStats()->StoreStats();
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.log, (Log{"stored 1"}));
}

TEST(SteamStandIn, RemoteStorageRefusesNamesThatLeaveTheCloudFolder) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    StorefrontSandbox::WriteFile(sandbox.root() + "/outside", "secret");

    const char* refused[] = {
        "",         "/etc/passwd", "../outside",  "SaveData/../../outside",
        "a/./b",    "a//b",        "a/",          "..",
        ".",        "a\\b",        "..\\outside", "\x01name",
        "name\x7f",
        "\x95",  // a lead byte without its second byte
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(storage->FileWrite(name, "data", 4));
        EXPECT_FALSE(storage->FileExists(name));
        EXPECT_EQ(storage->GetFileSize(name), 0);
        char buffer[8];
        EXPECT_EQ(storage->FileRead(name, buffer, sizeof(buffer)), 0);
        EXPECT_FALSE(storage->FileDelete(name));
    }
    EXPECT_FALSE(storage->FileWrite(std::string(512, 'a').c_str(), "data", 4));
    EXPECT_FALSE(storage->FileWrite(nullptr, "data", 4));
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "");
    EXPECT_EQ(StorefrontSandbox::ReadFile(sandbox.root() + "/outside"), "secret");

    // 0x5C as the second byte of a double-byte character is not a backslash.
    EXPECT_TRUE(storage->FileWrite("\x95\x5C.txt", "ok", 2));
    EXPECT_EQ(StorefrontSandbox::ReadFile(sandbox.cloudFolder() + "/\x95\x5C.txt"), "ok");
}

TEST(SteamStandIn, RemoteStorageFileCallsRoundTrip) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    const char* name = "SaveData/JP/SaveData_0001.sav";
    const std::string body = "slot data \x01\x02\x00\xff";

    EXPECT_FALSE(storage->FileExists(name));
    EXPECT_EQ(storage->GetFileSize(name), 0);
    ASSERT_TRUE(storage->FileWrite(name, body.data(), static_cast<int32_t>(body.size())));
    EXPECT_TRUE(storage->FileExists(name));
    EXPECT_EQ(storage->GetFileSize(name), static_cast<int32_t>(body.size()));

    std::string back(64, '?');
    EXPECT_EQ(storage->FileRead(name, back.data(), 64), static_cast<int32_t>(body.size()));
    EXPECT_EQ(back.substr(0, body.size()), body);
    EXPECT_EQ(storage->FileRead(name, back.data(), 4), 4);  // at most the buffer

    ASSERT_TRUE(storage->FileWrite(name, "new", 3));
    EXPECT_EQ(storage->GetFileSize(name), 3);
    EXPECT_FALSE(storage->FileExists("SaveData"));  // a folder is not a file

    ASSERT_TRUE(storage->FileWrite("empty.bin", nullptr, 0));
    EXPECT_TRUE(storage->FileExists("empty.bin"));
    EXPECT_EQ(storage->GetFileSize("empty.bin"), 0);
    EXPECT_FALSE(storage->FileWrite("negative.bin", "x", -1));

    EXPECT_TRUE(storage->FileDelete(name));
    EXPECT_FALSE(storage->FileExists(name));
    EXPECT_FALSE(storage->FileDelete(name));
    EXPECT_EQ(storage->FileRead(name, back.data(), 64), 0);
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder() + "/SaveData/JP"), "");
}

bool FailBeforeRename(const char*) {
    return false;
}
bool DieBeforeRename(const char*) {
    _exit(7);
}

TEST(SteamStandIn, AnInterruptedWriteLeavesTheOldFileWhole) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    ASSERT_TRUE(storage->FileWrite("VelmoraMiro.ini", "old settings", 12));

    SteamStandInSetWriteHook(FailBeforeRename);
    EXPECT_FALSE(storage->FileWrite("VelmoraMiro.ini", "new", 3));
    SteamStandInSetWriteHook(nullptr);
    EXPECT_EQ(StorefrontSandbox::ReadFile(sandbox.cloudFolder() + "/VelmoraMiro.ini"),
              "old settings");
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "VelmoraMiro.ini");

    // The process dies between writing the temporary file and renaming it.
    EXPECT_EXIT(
        {
            SteamStandInSetWriteHook(DieBeforeRename);
            storage->FileWrite("VelmoraMiro.ini", "new", 3);
        },
        testing::ExitedWithCode(7), "");
    // The dead writer's temporary file is left beside the whole old file.
    EXPECT_NE(StorefrontSandbox::ListFolder(sandbox.cloudFolder()).find(".VelmoraMiro.ini."),
              std::string::npos);
    EXPECT_EQ(StorefrontSandbox::ReadFile(sandbox.cloudFolder() + "/VelmoraMiro.ini"),
              "old settings");
    EXPECT_EQ(storage->GetFileSize("VelmoraMiro.ini"), 12);

    // The next start removes the writer's temporaries, in the save folders too, and
    // nothing of another name.
    SteamAPI_Shutdown();
    const std::string saves = sandbox.cloudFolder() + "/SaveData/CN";
    ASSERT_EQ(mkdir((sandbox.cloudFolder() + "/SaveData").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(saves.c_str(), 0700), 0);
    for (const char* name : {".systemData_0000.sav.a1B2c3", ".notes", "notes.txt.a1B2c3",
                             ".x.abc", ".x.a1B2c!", "SaveData_0001.sav"})
        StorefrontSandbox::WriteFile(saves + "/" + name, "kept?");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SteamAPI_Init());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "SaveData VelmoraMiro.ini");
    EXPECT_EQ(StorefrontSandbox::ListFolder(saves),
              ".notes .x.a1B2c! .x.abc SaveData_0001.sav notes.txt.a1B2c3");
    EXPECT_NE(said.find(".systemData_0000.sav.a1B2c3"), std::string::npos) << said;
    SteamAPI_Shutdown();
}

TEST(SteamStandIn, AchievementsPersistAcrossStartsAndTakeTheirTextsFromTheFile) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    const std::string file = sandbox.storefrontFolder() + "/" + kSteamAchievementsFileName;
    const std::string zeroInName = std::string("ACHIEVEMENT_003\0", 16) + std::string(200, 'x');
    StorefrontSandbox::WriteFile(file,
                                 "ACHIEVEMENT_001\t0\tFirst Light\tSee the first lantern\n"
                                 "damaged line without fields\n" +
                                     zeroInName +
                                     "\t0\n"
                                     "ACHIEVEMENT_002\t1\n");
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats* stats = SteamUserStats();

    bool achieved = true;
    EXPECT_TRUE(stats->GetAchievement("ACHIEVEMENT_001", &achieved));
    EXPECT_FALSE(achieved);
    EXPECT_TRUE(stats->GetAchievement("ACHIEVEMENT_002", &achieved));
    EXPECT_TRUE(achieved);
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_001", "name"), "First Light");
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_001", "desc"),
                 "See the first lantern");
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_009", "name"),
                 "ACHIEVEMENT_009");
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_009", "desc"), "");
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_001", "hidden"), "");

    EXPECT_TRUE(stats->SetAchievement("ACHIEVEMENT_009"));
    SteamAPI_Shutdown();  // not stored: lost
    ASSERT_TRUE(SteamAPI_Init());
    stats = SteamUserStats();
    EXPECT_TRUE(stats->GetAchievement("ACHIEVEMENT_009", &achieved));
    EXPECT_FALSE(achieved);

    EXPECT_TRUE(stats->SetAchievement("ACHIEVEMENT_009"));
    EXPECT_TRUE(stats->StoreStats());
    EXPECT_EQ(StorefrontSandbox::ReadFile(file).find('\0'), std::string::npos);  // skipped
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    stats = SteamUserStats();
    EXPECT_TRUE(stats->GetAchievement("ACHIEVEMENT_009", &achieved));
    EXPECT_TRUE(achieved);
    EXPECT_STREQ(stats->GetAchievementDisplayAttribute("ACHIEVEMENT_001", "name"), "First Light");
    EXPECT_FALSE(stats->SetAchievement(""));
    EXPECT_FALSE(stats->SetAchievement("BAD\tNAME"));
}

TEST(SteamStandIn, AnUnreadableAchievementsFileIsReportedAndNeverReplaced) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    const std::string file = sandbox.storefrontFolder() + "/" + kSteamAchievementsFileName;
    const std::string huge(2 << 20, 'x');  // larger than any achievements file
    StorefrontSandbox::WriteFile(file, huge);
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    Listener listener;
    EXPECT_TRUE(SteamUserStats()->RequestCurrentStats());
    EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_001"));
    EXPECT_FALSE(SteamUserStats()->StoreStats());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.log, (Log{"received 2"}));
    EXPECT_EQ(StorefrontSandbox::ReadFile(file).size(), huge.size());
}

TEST(SteamStandIn, AnAchievementsFileThatReadsShortIsUnreadable) {
    // A kernel attribute file gives fewer bytes than its stated size, as a file
    // whose read fails part way does.
    const char* shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info {};
    if (stat(shortFile, &info) != 0 || !S_ISREG(info.st_mode)) GTEST_SKIP() << shortFile;
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    SteamAPI_Shutdown();
    const std::string file = sandbox.storefrontFolder() + "/" + kSteamAchievementsFileName;
    ASSERT_TRUE(std::filesystem::create_directories(sandbox.storefrontFolder()));
    ASSERT_EQ(symlink(shortFile, file.c_str()), 0);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_001"));
    EXPECT_FALSE(SteamUserStats()->StoreStats());
    SteamAPI_Shutdown();
}

// With the cloud folder set apart, a start under a home of its own makes that folder
// alone; the storefront folder under the home comes with the first achievement stored.
TEST(SteamStandIn, AStartMakesOnlyTheFoldersItWritesTo) {
    StorefrontSandbox sandbox;
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const std::string homeFolder = sandbox.root() + "/home";
    ASSERT_EQ(mkdir(homeFolder.c_str(), 0700), 0);
    setenv("HOME", homeFolder.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    const std::string storefront = homeFolder + "/.local/share/velmoramiro";
    ASSERT_EQ(SteamStandInFolder(), storefront);

    ASSERT_TRUE(SteamAPI_Init());
    struct stat info {};
    EXPECT_EQ(stat(sandbox.cloudFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(StorefrontSandbox::ListFolder(homeFolder), "");
    EXPECT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_001"));
    EXPECT_TRUE(SteamUserStats()->StoreStats());
    EXPECT_EQ(StorefrontSandbox::ListFolder(storefront), kSteamAchievementsFileName);
    SteamAPI_Shutdown();
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(SteamStandIn, CrashNoteHoldsTheCommentAndTheFaultCode) {
    StorefrontSandbox sandbox;
    ASSERT_TRUE(SteamAPI_Init());
    const std::string note = sandbox.storefrontFolder() + "/" + kSteamCrashNoteFileName;
    SteamAPI_SetMiniDumpComment("Minidump comment: VelmoraMiro.exe\n");
    SteamAPI_WriteMiniDump(0xC0000005u, nullptr, 0);
    EXPECT_EQ(StorefrontSandbox::ReadFile(note),
              "Minidump comment: VelmoraMiro.exe\nfault code: 0xC0000005\nbuild id: 0x00000000\n");

    // From a signal handler, as the crash path uses it.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, [](int signal) {
                SteamAPI_SetMiniDumpComment("from the handler");
                SteamAPI_WriteMiniDump(static_cast<uint32_t>(signal), nullptr, 0);
                _exit(255);
            });
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EQ(StorefrontSandbox::ReadFile(note),
              "from the handler\nfault code: 0x0000000B\nbuild id: 0x00000000\n");
}

TEST(SteamStandIn, LanguageCodeComesFromTheEnvironment) {
    struct Case {
        const char* value;
        uint32_t code;
    } cases[] = {{nullptr, 4}, {"", 4},   {"0", 0},   {"1", 1},
                 {"2", 2},     {"x1", 4}, {"256", 4}, {"-1", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("VELMORA_LANGUAGE", c.value, 1);
        else
            unsetenv("VELMORA_LANGUAGE");
        EXPECT_EQ(SteamStandInLanguageCode(), c.code);
    }
    unsetenv("VELMORA_LANGUAGE");
}

TEST(SteamStandIn, FoldersFollowTheEnvironment) {
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    setenv("VELMORA_CLOUD_DIR", "", 1);
    EXPECT_EQ(SteamStandInFolder(), "/somewhere/data/velmoramiro");
    EXPECT_EQ(SteamStandInCloudFolder(), "/somewhere/data/velmoramiro/cloud");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(SteamStandInFolder(), "/home/player/.local/share/velmoramiro");
    setenv("VELMORA_CLOUD_DIR", "/elsewhere/cloud", 1);
    EXPECT_EQ(SteamStandInCloudFolder(), "/elsewhere/cloud");
    unsetenv("XDG_DATA_HOME");
    unsetenv("VELMORA_CLOUD_DIR");
}

}  // namespace
