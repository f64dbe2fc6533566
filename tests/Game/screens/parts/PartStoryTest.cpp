// The game's road outside the title over the real database core, a fresh system save
// image and the yes/no dialog answered through its test hook: each part to its
// successor and the title's argument, the character select's no, cancel and yes, a card
// without a start record and a gallery left, the played bytes with their achievements.
#include "Game/screens/parts/PartStory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "../extras/GalleryFixture.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvSave.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/parts/PartTitle.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/RefusedSaves.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

// Three character cards; start records for characters 0 and 1 only.
const char* const kStartScripts =
    "record 12\nfield u32 0\nfield u32 4\nfield text 8\n"
    "row 0 900 \"start_aoi\"\nrow 1 901 \"start_ren\"\n";

std::vector<std::unique_ptr<FakeTexture>> gTextures;
GptTexture* Load(int32_t, const char*) {
    gTextures.push_back(std::make_unique<FakeTexture>(400, 864));
    return &gTextures.back()->texture;
}

std::vector<int32_t> gAwards;
int32_t Unlock(int32_t id) {
    gAwards.push_back(id);
    return 0;
}

Task* Part(const std::string& name) {
    for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
        if (std::string(GetTaskName(t)).rfind("Part", 0) == 0 && name == GetTaskName(t)) return t;
    return nullptr;
}

// The one part task under the work root, by name ("" when none).
std::string OnlyPart() {
    std::string found;
    for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n) {
        const std::string name = GetTaskName(t);
        if (name.rfind("Part", 0) != 0) continue;
        if (!found.empty()) return "two parts: " + found + ", " + name;
        found = name;
    }
    return found;
}

class Parts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(SceneHost::Start(), nullptr);
        folder_ = new testpack::TempFolder;
        gallerytest::LoadTables(
            *folder_, {{"dbStartScript", kStartScripts},
                       {"dbLibPicture", std::string(gallerytest::kPictureColumns) +
                                            "row 1 0 0 \"ev1\" 0 0 0 -\nrow 2 0 0 \"ev2\" 0 0 0 -\n"
                                            "row 3 0 0 \"ev3\" 0 0 0 -\n"}});
    }
    static void TearDownTestSuite() {
        gallerytest::StopDatabase();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, &number.texture);
        uiExtraSetTextureHooksForTest(Load, nullptr);
        awardSetUnlockForTest(Unlock);
        gAwards.clear();
        confTestSetAnswer(0);
        nameEntryOskTestSetAnswer(2);  // the name entry confirms at once
    }
    void TearDown() override {
        for (const char* name : {"PartTitle", "PartNameEntry", "PartCharaSelect", "PartStory",
                                 "PartRecord", "PartExtra", "PartDictionary"})
            while (Task* t = Part(name)) KillTask(t);
        Frame();
        confTestSetAnswer(0);
        confTestRefuseWindow(false);
        nameEntryOskTestSetAnswer(0);
        nameEntryOskTestRefuse(false);
        awardSetUnlockForTest(nullptr);
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        pad->Reset();
        gTextures.clear();
    }
    void Frame(uint32_t pressed = 0) {
        pad->pressed = pressed;
        SceneHost::Frame();
        pad->pressed = pad->repeat = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Frames until the part is the only one, at most n.
    bool Until(const std::string& name, int n = 60) {
        for (int i = 0; i < n; ++i) {
            if (OnlyPart() == name) return true;
            Frame();
        }
        return OnlyPart() == name;
    }
    PartTitleView Title() {
        PartTitleView view{};
        EXPECT_TRUE(partTitleView(&view));
        return view;
    }
    // The character select with its cards open.
    Task* OpenCards() {
        EXPECT_TRUE(partCharaSelectStart());
        Task* part = Part("PartCharaSelect");
        for (int i = 0; i < 20; ++i) {
            Frame();
            Task* gallery = uiExtraChildOfKind(part, 0);
            if (gallery != nullptr && !UiGalleryCharaIsOpening(gallery)) break;
        }
        Frame();  // the part sees the cards open
        return part;
    }
    uint8_t* Played() { return advSaveGetSystemExtra() + kPlayedByte; }

    static inline testpack::TempFolder* folder_ = nullptr;
    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
    FakeTexture common{256, 256}, number{256, 256};
};

// Each part to its successor, the title with the menu at once and the argument's cursor.
TEST_F(Parts, EachPartEndsInItsSuccessor) {
    struct Case {
        const char* what;
        bool (*start)();
        int32_t nameEntry;  // the name-entry window's answer (-1: no window)
        const char* successor;
        int32_t cursor;  // the title's cursor
    };
    const Case cases[] = {
        {"name entry left", partNameEntryStart, 1, "PartTitle", kTitleNewGame},
        {"name entry without its window", partNameEntryStart, -1, "PartTitle", kTitleNewGame},
        {"name entry confirmed", partNameEntryStart, 2, "PartCharaSelect", -1},
        {"extras", partExtraStart, 2, "PartTitle", kTitleExtras},
        {"dictionary", partDictionaryStart, 2, "PartTitle", kTitleDictionary},
        {"record", partRecordStart, 2, "PartTitle", kTitleRecord},
        // A story whose novel process cannot start comes back to the title's menu.
        {"story", [] { return partStoryStartScript(12345, "nowhere"); }, 2, "PartTitle",
         kTitleNewGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nameEntryOskTestRefuse(c.nameEntry < 0);
        nameEntryOskTestSetAnswer(c.nameEntry < 0 ? 0 : c.nameEntry);
        ASSERT_TRUE(c.start());
        Frames(2);
        // The screens of extras, record and the glossary close as if the player had
        // left them.
        for (const char* name : {"PartExtra", "PartRecord", "PartDictionary"})
            if (Task* part = Part(name))
                while (Task* child = GetChildTask(part, 0)) KillTask(child);
        ASSERT_TRUE(Until(c.successor, 120)) << OnlyPart();
        if (c.cursor >= 0) {
            EXPECT_TRUE(Title().menuMode);
            EXPECT_EQ(Title().cursor, c.cursor);
        }
        TearDown();
        SetUp();
    }
}

// The glossary's save, refused by the disk, says so once, never "saved", and the part
// goes on to the title.
TEST_F(Parts, TheDictionaryGoesOnToTheTitleWhenItsSaveFails) {
    RefusedSaves refused;
    ASSERT_TRUE(partDictionaryStart());
    Frames(2);
    Task* part = Part("PartDictionary");
    ASSERT_NE(part, nullptr);
    while (Task* child = GetChildTask(part, 0))
        KillTask(child);  // the player leaves it
    ASSERT_TRUE(Until("PartTitle", 600)) << OnlyPart();
    EXPECT_EQ(RefusedSaves::ShownFailure(), 1);
    EXPECT_EQ(RefusedSaves::ShownSaved(), 0);
    EXPECT_FALSE(refused.storage.written.empty()) << "the write was tried";
}

TEST_F(Parts, NoOrCancelReturnsToTheCardsAndYesStartsTheStoryAndMarksItPlayed) {
    Task* part = OpenCards();
    ASSERT_NE(part, nullptr);
    Frame(MkPadDecideMask);  // card 1
    Frame();
    EXPECT_EQ(static_cast<int32_t>(confTestLastParam().word[15]), -1);  // the cursor on no
    confTestSetAnswer(-1);
    Frames(3);
    confTestSetAnswer(0);
    EXPECT_EQ(OnlyPart(), "PartCharaSelect");
    // Asked again, then left with cancel: still the cards.
    Frame(MkPadDecideMask);
    Frame();
    Frame(MkPadCancelMask);
    Frames(3);
    EXPECT_EQ(OnlyPart(), "PartCharaSelect");
    EXPECT_NE(uiExtraChildOfKind(part, 0), nullptr);
    EXPECT_EQ(Played()[0], 0);
    // Yes: the fade, then the story of character 0 (here without a process: the title).
    Frame(MkPadDecideMask);
    Frame();
    confTestSetAnswer(1);
    ASSERT_TRUE(Until("PartTitle"));
    EXPECT_EQ(Played()[0], 1);
    EXPECT_EQ(Played()[1], 0);
}

// A question whose window cannot be made answers no: back to the cards, where the next
// decide asks again.
TEST_F(Parts, ACardQuestionThatCannotOpenReturnsToTheCards) {
    Task* part = OpenCards();
    ASSERT_NE(part, nullptr);
    confTestRefuseWindow(true);
    Frame(MkPadDecideMask);  // card 1
    Frames(3);
    confTestRefuseWindow(false);
    EXPECT_EQ(OnlyPart(), "PartCharaSelect");
    EXPECT_NE(uiExtraChildOfKind(part, 0), nullptr);
    EXPECT_EQ(Played()[0], 0);
    Frame(MkPadDecideMask);
    Frame();
    confTestSetAnswer(1);
    ASSERT_TRUE(Until("PartTitle"));
    EXPECT_EQ(Played()[0], 1);
}

TEST_F(Parts, ACardWithoutAStartRecordOrALeftGalleryGoesBackToNameEntry) {
    // Card 3 has no start record.
    Task* part = OpenCards();
    Task* gallery = uiExtraChildOfKind(part, 0);
    ASSERT_NE(gallery, nullptr);
    UiGalleryCharaSelect(gallery, 3);
    Frame(MkPadDecideMask);
    confTestSetAnswer(1);
    ASSERT_TRUE(Until("PartNameEntry"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Played()[i], 0);
    KillTask(Part("PartNameEntry"));
    Frame();
    // The gallery left.
    part = OpenCards();
    KillTask(uiExtraChildOfKind(part, 0));
    ASSERT_TRUE(Until("PartNameEntry"));
}

TEST_F(Parts, PlayedBytesAwardTheirGroupWhenComplete) {
    struct Case {
        std::vector<uint32_t> before;
        uint32_t id;
        std::vector<int32_t> awards;
    };
    const Case cases[] = {
        {{5, 6}, 7, {15}},
        {{5, 6, 7}, 7, {15}},  // played again: awarded again
        {{8}, 9, {}},
        {{8, 9}, 10, {16}},
        {{0, 1, 2, 3}, 4, {}},  // 11 missing
        {{0, 1, 2, 3, 4}, 11, {14}},
        {{}, 12, {}},  // past the start characters: nothing is written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::fill(Played(), Played() + 16, 0);
        for (uint32_t id : c.before)
            Played()[id] = 1;
        gAwards.clear();
        partCharaSelectMarkPlayed(c.id);
        EXPECT_EQ(gAwards, c.awards);
        EXPECT_EQ(Played()[c.id], c.id < kStartCharacters ? 1 : 0);
    }
}

}  // namespace
