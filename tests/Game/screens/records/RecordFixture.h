// The record screen's world for its suites: the scene host (engine records, task tree,
// draw phases), the file service with a system archive of record, feeling, chapter and
// record-info tables and the game strings, script variables by name, and the pad of
// port 0 driven by the test. A game archive with pictures is the GL suite's to mount.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/records/UiRecord.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StringFiles.h"

namespace recordtest {

// Thirteen characters: 1 has both gauges, 2 only the first, the rest none.
inline std::string FeelingTable() {
    std::string t =
        "record 40\nfield u16 0\nfield text 4\nfield text 8\nfield text 12\nfield text 16\n"
        "field u16 20\nfield u16 22\nfield u16 24\nfield u16 26\nfield u16 28\nfield u16 30\n"
        "field u16 32\nfield u16 34\nfield u16 36\nfield u16 38\n"
        "row 1 \"Aoi\" \"aoi_love\" \"aoi_trust\" - 0 10 20 30 40 50 1 2 3 4\n"
        "row 2 \"Ren\" \"ren_love\" - - 0 10 20 30 40 50 0 0 0 0\n";
    for (int id = 3; id <= 13; ++id)
        t += "row " + std::to_string(id) + " \"C" + std::to_string(id) + "\" - - - 0 0 0 0 0 0 0 0 0 0\n";
    return t;
}

// Group 1: three scenes (all pages); group 2: one scene (no page); group 3: one scene
// without a script (synopsis only).
inline const char* const kRecords =
    "record 36\nfield u32 0\nfield u16 4\nfield text 8\nfield u32 12\nfield u16 16\n"
    "field text 20\nfield u16 24\nfield text 28\nfield text 32\n"
    "row 100 1 \"Dawn\" 1 1 \"open_100\" 11 \"lbl_dawn\" \"Syn dawn\"\n"
    "row 101 2 \"Noon\" 2 1 \"open_101\" 11 \"lbl_noon\" \"Syn noon\"\n"
    "row 102 1 \"Dusk\" 0 1 \"open_102\" 12 - \"Syn dusk\"\n"
    "row 200 2 \"Rain\" 0 2 \"open_200\" 12 - -\n"
    "row 300 1 \"Lone\" 0 3 \"open_300\" 0 - -\n"
    // Group 4: eleven scenes (a list of twelve items); group 5: ten (eleven items).
    "row 401 1 \"S1\" 0 4 \"open_4\" 12 - -\nrow 402 1 \"S2\" 0 4 \"open_4\" 12 - -\n"
    "row 403 1 \"S3\" 0 4 \"open_4\" 12 - -\nrow 404 1 \"S4\" 0 4 \"open_4\" 12 - -\n"
    "row 405 1 \"S5\" 0 4 \"open_4\" 12 - -\nrow 406 1 \"S6\" 0 4 \"open_4\" 12 - -\n"
    "row 407 1 \"S7\" 0 4 \"open_4\" 12 - -\nrow 408 1 \"S8\" 0 4 \"open_4\" 12 - -\n"
    "row 409 1 \"S9\" 0 4 \"open_4\" 12 - -\nrow 410 1 \"S10\" 0 4 \"open_4\" 12 - -\n"
    "row 411 1 \"S11\" 0 4 \"open_4\" 12 - -\n"
    "row 501 1 \"T1\" 0 5 \"open_4\" 12 - -\nrow 502 1 \"T2\" 0 5 \"open_4\" 12 - -\n"
    "row 503 1 \"T3\" 0 5 \"open_4\" 12 - -\nrow 504 1 \"T4\" 0 5 \"open_4\" 12 - -\n"
    "row 505 1 \"T5\" 0 5 \"open_4\" 12 - -\nrow 506 1 \"T6\" 0 5 \"open_4\" 12 - -\n"
    "row 507 1 \"T7\" 0 5 \"open_4\" 12 - -\nrow 508 1 \"T8\" 0 5 \"open_4\" 12 - -\n"
    "row 509 1 \"T9\" 0 5 \"open_4\" 12 - -\nrow 510 1 \"T10\" 0 5 \"open_4\" 12 - -\n";

inline const char* const kGameStrings =
    "16 \"Locked\" \"Locked\" \"Locked\"\n"
    "17 \"Start here?\" \"Start here?\" \"Start here?\"\n"
    "18 \"Character: %s\" \"Character: %s\" \"Character: %s\"\n"
    "19 \"Chapter: %s\" \"Chapter: %s\" \"Chapter: %s\"\n"
    "20 \"Feeling: %s\" \"Feeling: %s\" \"Feeling: %s\"\n"
    "21 \"Trust: %s\" \"Trust: %s\" \"Trust: %s\"\n"
    "22 \"low\" \"low\" \"low\"\n23 \"high\" \"high\" \"high\"\n"
    "24 \"weak\" \"weak\" \"weak\"\n25 \"strong\" \"strong\" \"strong\"\n";

// Script variables by name: game parameters numbered in order of naming.
inline std::map<std::string, uint32_t>& Variables() {
    static std::map<std::string, uint32_t> variables;
    return variables;
}

class RecordWorld : public ::testing::Test {
protected:
    // The suite's device: a real one in GL suites, else one that records at 60 frames
    // a second (the fades advance by the device's frame rate).
    static inline bool recordingDevice_ = true;
    static void StartWorld() {
        host_ = scenetest::SceneHost::Start();
        ASSERT_NE(host_, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        folder_ = new testpack::TempFolder;
        testpack::WritePack(
            *folder_ / "SYSTEM",
            {{"database/dbExFeeling.gbin", testgbn::Table(FeelingTable())},
             {"database/dbExRecord.gbin", testgbn::Table(kRecords)},
             {"database/dbExChapter.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"Spring\"\nrow 2 \"Summer\"\n")},
             {"database/dbRecordCharaInfo.gbin",
              testgbn::Table("record 8\nfield u32 0\nfield u8 4\nrow 0 7\nrow 1 0\nrow 2 1\n")},
             {"database/dbReferFlag.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"flag_title\"\n"
                             "row 2 \"played\"\n")}});
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(fsoEntryArchive(0, (*folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(dbCoreCreate());
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
        ASSERT_TRUE(teststrings::TakeTable(kStrListGame, kGameStrings, "strGame"));
    }
    static void StopWorld() {
        strListUnloadAll();
        dbCoreDestroy();
        testfso::StopFileService();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        host_ = scenetest::SceneHost::Start();
        ASSERT_NE(host_, nullptr);
        Variables().clear();
        for (const char* name : {"open_100", "open_101", "open_102", "open_200", "open_300",
                                 "open_4", "aoi_love", "aoi_trust", "ren_love", "play_chara", "played"})
            Variables().emplace(name, static_cast<uint32_t>(Variables().size()));
        host_->findByName = [](uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
            if (kind != kAdvDbKindFlagDefinition) return false;
            auto found = Variables().find(static_cast<const char*>(request->pointers[0]));
            if (found == Variables().end()) return false;
            answer->pointers[0] = &found->second;
            return true;
        };
        host_->query = [](uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
                          AdvRequestBlock* answer) {
            if (kind != kAdvDbKindFlagDefinition || entry == nullptr) return false;
            if (field == 4) answer->words[0] = kAdvFlagGameParam;
            else if (field == 5) answer->words[0] = static_cast<int32_t>(*static_cast<const uint32_t*>(entry));
            else return false;
            return true;
        };
        for (const auto& [name, number] : Variables())
            advDataFlagSetByName(name.c_str(), 0);
        if (recordingDevice_) device_ = new velmora::test::RecordingGraphicsDevice(60.0f, 1.0f);
        MkPadInitialize();
        pad_ = MkPadGetState(0);
        pad_->Reset();
        TouchEmulationReset();
        SlSetLanguage(4);
    }
    void TearDown() override {
        while (CountChildTasks(gTaskSystem.workRoot) > 0 && Find("UiRecord") != nullptr)
            KillTask(Find("UiRecord"));
        for (const char* name : {"UiRecordCharaTable", "UiRecordSynopsisTable", "UiRecordTable",
                                 "UiRecordFeeling", "AdvUiStatus"})
            if (Task* task = Find(name)) KillTask(task);
        Frame();
        pad_->Reset();
        TouchEmulationReset();
        SlSetLanguage(1);
        delete device_;
        device_ = nullptr;
    }

    static Task* Find(const char* name) {
        for (uint32_t i = 0; i < CountChildTasks(gTaskSystem.workRoot); ++i) {
            Task* task = GetChildTask(gTaskSystem.workRoot, i);
            if (std::string(GetTaskName(task)) == name) return task;
        }
        return nullptr;
    }
    static Task* ChildOf(Task* parent, uint32_t kind) {
        for (uint32_t i = 0; parent != nullptr && i < CountChildTasks(parent); ++i)
            if (GetTaskKind(GetChildTask(parent, i)) == kind) return GetChildTask(parent, i);
        return nullptr;
    }
    // One frame of the game: the task tree, the pool's upkeep, the file service.
    static void Frame() {
        scenetest::SceneHost::Frame();
        gptUpdateTexturePool();
        testfso::LoadFrame();
    }
    // A button word for one frame: pressed (a fresh press) or only repeating.
    void Press(uint32_t mask, bool fresh = true) {
        pad_->held = mask;
        pad_->repeat = mask;
        pad_->pressed = fresh ? mask : 0;
        Frame();
        pad_->held = pad_->repeat = pad_->pressed = 0;
    }
    // The pointer at (x, y) for one frame, moved there and, when asked, pressed.
    // The mouse moved to (x, y), or resting there (moved false), with or without a press.
    void Point(float x, float y, bool press, bool moved = true) {
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = x;
        mouse->y = y;
        mouse->moved = moved ? 1 : 0;
        mouse->pressed[kMouseLeft] = press ? 1 : 0;
        Frame();
        mouse->moved = 0;
        mouse->pressed[kMouseLeft] = 0;
    }
    static int32_t Var(const char* name) { return advDataFlagGetByName(name); }
    static void SetVar(const char* name, int32_t value) { advDataFlagSetByName(name, value); }

    static inline scenetest::SceneHost* host_ = nullptr;
    static inline testpack::TempFolder* folder_ = nullptr;
    MkPadState* pad_ = nullptr;
    velmora::test::RecordingGraphicsDevice* device_ = nullptr;
};

}  // namespace recordtest
