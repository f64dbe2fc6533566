// The host's path answers on the demo as the game mounts it: the built archives of
// build/demo with the real file service, asked for the resources the demo's scene uses.
// Every answer must name a file that is there, and `packtool list` must show it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include "AdvEngineBoot.h"
#include "AdvSaveTestEngine.h"

#include "DeviceLayer/AtomEx.h"
#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "DeviceLayer/XactCore.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameHost.h"
#include "Game/GameStarter.h"
#include "Game/screens/data/GameDatabase.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "support/ChildProcess.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(PACK_TOOL) || !defined(VELMORA_PROJECT_DIR)
#error "VELMORA_DEMO_FOLDER, PACK_TOOL and VELMORA_PROJECT_DIR: the demo, the pack tool, the sources"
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
        ASSERT_TRUE(advboot::MountEnglishArchives());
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

// The definitions of the demo's start-up script that the prologue names
// (demo/containers/STORY/system/startup/startup.s2): the room's picture, file 1, and
// Aoi, file 1.
void DefineStartUpNames() {
    int32_t index = -1;
    if (!advDbFindBg("room", &index)) advDbDefinePicture("room", 1, 0, 0, 960, 540, 0, 0);
    advDbDefineChara("aoi", 1);
}

TEST_F(AdvHostDemo, PathAnswersNameTheDemosFiles) {
    DefineStartUpNames();
    int32_t room = -1;
    int32_t aoi = -1;
    ASSERT_NE(advDbFindBg("room", &room), nullptr);
    ASSERT_NE(advDbFindChara("aoi", &aoi), nullptr);
    ExpectFile("prologue background", kAdvPathPicture, room);
    ExpectFile("Aoi's container", kAdvPathCharaFile, aoi, 1);

    // The prologue (script entry 10): the story archive holds it in each language's
    // folder, which the script loader puts in after the second "/".
    AdvRequestBlock request{};
    request.words[0] = 10;
    request.words[2] = kAdvPathScript;
    uint32_t archive = 0;
    char resolved[256] = "";
    ASSERT_TRUE(data_->host.resourcePath(&request, &archive, resolved, sizeof resolved));
    char path[256] = "";
    ASSERT_TRUE(advDataScriptMakeLoadPath(resolved, archive, 1, path, sizeof path));
    std::printf("prologue script: volume %u %s (loaded as %s)\n", archive, resolved, path);
    EXPECT_EQ(archive, kAdvVolumeStory);
    EXPECT_GT(fsoGetFileSize(static_cast<int32_t>(archive), path, 0), 0u);
    EXPECT_NE(ListArchive(VolumeBase(archive)).find(" " + Lower(path + 1) + "\n"),
              std::string::npos)
        << path;
}

// A voice a scene script speaks: where, its id, and the name its page's speaker line
// gives (empty when none comes before it on the page).
struct ScriptVoice {
    std::string where;
    int32_t id;
    std::string speaker;
};

// Every voice line of the demo's script sources (the .s2 files under demo/), with the
// speaker named before it on its page; a page ends at its "batch".
std::vector<ScriptVoice> ScriptVoices() {
    static const std::regex speakerLine(R"re(^\s*speaker\s+\d+\s*,\s*"([^"]*)")re");
    static const std::regex voiceLine(R"re(^\s*voice\s+"[^"]*"\s*,\s*(\d+))re");
    static const std::regex batchLine(R"re(^\s*batch\b)re");
    std::vector<ScriptVoice> voices;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(VELMORA_PROJECT_DIR "/demo")) {
        if (entry.path().extension() != ".s2") continue;
        std::ifstream in(entry.path());
        std::string line;
        std::string speaker;
        std::smatch match;
        for (int number = 1; std::getline(in, line); ++number) {
            if (std::regex_search(line, batchLine)) {
                speaker.clear();
            } else if (std::regex_search(line, match, speakerLine)) {
                speaker = match[1];
            } else if (std::regex_search(line, match, voiceLine)) {
                const std::string where =
                    entry.path().filename().string() + ":" + std::to_string(number);
                voices.push_back({where, std::stoi(match[1]), speaker});
            }
        }
    }
    return voices;
}

// Each voice the demo's scenes speak lies in the group of its speaker's row of the voice
// options, so the speaker's own volume and switch rule it.
TEST_F(AdvHostDemo, EveryVoiceOfTheScenesBelongsToItsSpeakersRow) {
    const std::vector<ScriptVoice> voices = ScriptVoices();
    ASSERT_FALSE(voices.empty());
    for (const ScriptVoice& voice : voices) {
        SCOPED_TRACE(voice.where + ": voice " + std::to_string(voice.id));
        const uint32_t row = dbOptionVoiceFind(static_cast<uint32_t>(voice.id / 10000));
        ASSERT_LT(row, dbOptionVoiceCount()) << "no row";
        EXPECT_EQ(dbOptionVoiceGetName(dbOptionVoiceGet(row)), voice.speaker);
    }
}

// The prologue's music, voices and effects: the sound engine streams a path as the cue
// of its file's stem in the bank its folder names, from the banks in data/.
TEST(AdvHostDemoSound, SoundAnswersNameTheDemosCues) {
    AdvEngine_GlobalData* data = AdvSaveTestEngine();
    ASSERT_NE(data, nullptr);
    advHostInstall();
    struct Sound {
        const char* what;
        int32_t kind;
        int32_t id;
        int32_t bank;
    };
    const Sound sounds[] = {
        {"music", kAdvPathMusic, 1, kXactBankBgm},
        {"voice", kAdvPathVoice, 10001, kXactBankVoice},
        {"voice", kAdvPathVoice, 40001, kXactBankVoice},
        {"sound effect", kAdvPathSoundEffect, 1, kXactBankSse},
        {"loop effect", kAdvPathLoopEffect, 1, kXactBankLoopSe},
    };
    std::vector<std::string> paths;
    for (const Sound& sound : sounds) {
        AdvRequestBlock request{};
        request.words[0] = sound.id;
        request.words[2] = sound.kind;
        uint32_t archive = 0;
        char path[256] = "";
        ASSERT_TRUE(data->host.resourcePath(&request, &archive, path, sizeof path)) << sound.what;
        EXPECT_EQ(archive, 4u) << sound.what;
        std::printf("%s %d: volume %u %s\n", sound.what, sound.id, archive, path);
        paths.push_back(path);
    }
    const testchild::Result run = testchild::Run([&] {
        std::string failures;
        if (chdir(VELMORA_DEMO_FOLDER) != 0) return std::string("no demo folder");
        MD_tbxAtomEx_Initialize();
        XactCore* core = XactCoreInstance();
        if (!core || !core->InitSucceeded()) return std::string("the sound engine did not start");
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        for (size_t i = 0; i < paths.size(); ++i) {
            for (int frame = 0; frame < 500 && player->XactIndex == kXactNoCue; ++frame) {
                core->DoWork();  // streaming banks refuse selections until prepared
                core->SetFile(player, nullptr, paths[i].c_str());
                if (player->XactIndex == kXactNoCue) SDL_Delay(4);
            }
            if (player->bank != sounds[i].bank || player->XactIndex == kXactNoCue)
                failures += paths[i] + ": no cue in bank " + std::to_string(sounds[i].bank) + "\n";
            player->XactIndex = kXactNoCue;
        }
        return failures;
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
}

}  // namespace
