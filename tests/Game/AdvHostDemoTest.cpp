// The host's path answers on the demo as the game mounts it: the built archives of
// build/demo with the real file service, asked for the resources the demo's scene uses.
// Every answer must name a file that is there, and `packtool list` must show it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/LkFs.h"
#include "ApplicationLayer/Win32/ProcessLocks.h"
#include "ApplicationLayer/Win32/ThreadFactory.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameHost.h"
#include "Game/GameStarter.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/loader/FileService.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(PACK_TOOL)
#error "VELMORA_DEMO_FOLDER names the demo's working folder and PACK_TOOL the pack tool"
#endif

namespace {

// The names packtool lists for an archive, lower case with "/" between folders.
std::string ListArchive(const std::string& base) {
    const std::string command = std::string(PACK_TOOL) + " list " + base;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The archive base of a mounted volume of the demo (English mounts, their fallbacks).
std::string VolumeBase(uint32_t volume) {
    switch (volume) {
        case 2:
            return "data/GAME";
        case 3:
            return "data/MOVIE";
        case 4:
            return "data/SOUND";
        case 5:
            return "data/STORY";
        case 7:
            return "DLC";
        default:
            return "data/SYSTEM_LANG";
    }
}

class AdvHostDemo : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(chdir(VELMORA_DEMO_FOLDER), 0);
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        // The English edition's mounts (its fonts are not needed here), and the sound.
        const LanguageArchives& archives = ArchivesForLanguage(1);
        for (uint32_t i = 0; i < archives.mountCount; ++i) {
            const ArchiveMount& mount = archives.mounts[i];
            const bool mounted =
                fsoEntryArchive(mount.volume, mount.name, 0, 0, 0) ||
                (mount.fallback && fsoEntryArchive(mount.volume, mount.fallback, 0, 0, 0));
            ASSERT_TRUE(mounted || !mount.required) << mount.name;
        }
        ASSERT_TRUE(fsoEntryArchive(4, "data/SOUND.cpk", 0, 0, 0));
        ASSERT_TRUE(dbCoreCreate());
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame) {
            while (LkFsRunWorkerPass()) {
            }
            fsoUpdate();
        }
        ASSERT_TRUE(advDbCreate());
        advHostInstall();
    }
    void TearDown() override {
        dbCoreDestroy();
        fsoShutdown();
        LkFsSetManualWorker(false);
    }

    // Asks slot 2; checks the answer names a file of the archive, in the service and in
    // packtool's list, and prints it.
    void ExpectFile(const char* what, int32_t kind, int32_t id, int32_t extra = 0) {
        AdvRequestBlock request{};
        request.words[0] = id;
        request.words[2] = kind;
        request.words[3] = extra;
        uint32_t archive = 0;
        char path[256] = "";
        ASSERT_TRUE(data_->host.resourcePath(&request, &archive, path, sizeof path)) << what;
        std::printf("%s: volume %u %s\n", what, archive, path);
        EXPECT_GT(fsoGetFileSize(static_cast<int32_t>(archive), path, 0), 0u) << what;
        const std::string listed = ListArchive(VolumeBase(archive));
        EXPECT_NE(listed.find(" " + Lower(path + 1) + "\n"), std::string::npos)
            << what << ": " << path << " not in\n"
            << listed;
    }

    AdvEngine_GlobalData* data_ = nullptr;
};

TEST_F(AdvHostDemo, PathAnswersNameTheDemosFiles) {
    // The demo character's container, file 1 as its start-up definition gives it.
    advDbDefineChara("demo_chara_1", 1);
    int32_t chara = -1;
    ASSERT_NE(advDbFindChara("demo_chara_1", &chara), nullptr);
    ExpectFile("character container", kAdvPathCharaFile, chara, 1);
}

}  // namespace
