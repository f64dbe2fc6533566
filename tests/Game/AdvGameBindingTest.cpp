/*
 * Drives the game's side of the engine interface and checks what comes back through answer blocks,
 * variables, the database and the list of opened windows. The first fixture builds a test engine,
 * creates the database and installs the host, after which its tests send events through
 * advHostSendEvent or query entries through the advHostDb calls and the engine's host slots. The
 * second adds an interface whose create callback only records the requested kind, so page tests
 * can build a batch, run the page hook or the process callback over it, and count windows.
 * Database definitions and the executor table are global state, so tests guard their definitions
 * with a static flag or put back what they change.
 */
#include "Game/AdvGameBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameHost.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AdvStartup.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvInterface.h"

namespace {

// Host fixture: every test gets the engine data in data_, with the database created before the
// host is installed. A null engine or a failed database creation ends SetUp at its assertion, so
// the host is not installed on top of either.
class AdvGameBinding : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        ASSERT_TRUE(advDbCreate());
        advHostInstall();
    }

    // Packs up to two words and one text into a zeroed request and returns the event's own result.
    // The answer block is passed through as given, so leaving it out sends a null one, which the
    // player name test relies on.
    uint32_t Send(uint32_t code, int32_t word0, int32_t word1 = 0, const void* text = nullptr,
                  AdvRequestBlock* answer = nullptr) {
        AdvRequestBlock request{};
        request.words[0] = word0;
        request.words[1] = word1;
        request.pointers[0] = text;
        return advHostSendEvent(code, &request, answer);
    }

    AdvEngine_GlobalData* data_ = nullptr;
    // Stays null in this fixture; AdvGamePage fills it in SetUp and kills it in TearDown.
    Task* interface_ = nullptr;
};

// Follows defaults in two stages: the system event fills only the system variables, and the game
// variables get theirs from the separate call. Checking the game parameter between the two proves
// that the first stage leaves it alone.
TEST_F(AdvGameBinding, VariableDefaultsGoToTheirImages) {
    // The definitions run once per process, even when the test body is repeated, so a second run
    // does not define the same names again.
    static bool defined = false;
    if (!defined) {
        advDbDefineFlag(kAdvFlagSystemParam, "host_sys_param", 7);
        advDbDefineFlag(kAdvFlagSystemSwitch, "host_sys_switch", 5);
        advDbDefineFlag(kAdvFlagGameParam, "host_game_param", 9);
        // More game switches than the game image holds: the last ones have no place.
        for (int i = 0; i < 260; ++i)
            advDbDefineFlag(kAdvFlagGameSwitch, ("host_game_switch" + std::to_string(i)).c_str(),
                            1);
        defined = true;
    }
    uint32_t kind = 0;
    uint32_t sysParam = 0, sysSwitch = 0, gameParam = 0, lastSwitch = 0;
    ASSERT_TRUE(advDataFlagResolveName("host_sys_param", &kind, &sysParam));
    ASSERT_TRUE(advDataFlagResolveName("host_sys_switch", &kind, &sysSwitch));
    ASSERT_TRUE(advDataFlagResolveName("host_game_param", &kind, &gameParam));
    // Of the 260 switches numbered 0 to 259, number 252 takes the last place in the game image,
    // which leaves 253 to 259 without one.
    ASSERT_TRUE(advDataFlagResolveName("host_game_switch252", &kind, &lastSwitch));
    // Pins the boundary that the later check on lastSwitch depends on. If the image size or the
    // switches ahead of these change, the 252 in the name has to move with them.
    ASSERT_EQ(lastSwitch, kAdvGameInitParams.gameSwitchCount - 1);

    EXPECT_EQ(Send(kAdvEventInitSystemVariables, 0), 0u);
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, sysParam), 7);
    // The default was defined as 5 but reads back as 1.
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemSwitch, sysSwitch), 1);  // a switch is on or off
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, gameParam), 0);     // not yet

    advHostInitGameVariables();
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, gameParam), 9);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, lastSwitch), 1);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 1), 1);  // "play_chara" keeps its default
}

// Gives slot 7 a different text in each area, so an answer taken from the wrong area shows up as
// the wrong name.
TEST_F(AdvGameBinding, PlayerNamesByAreaAndIndex) {
    setAdvExSystemMyName(7, "System seven");
    setAdvExGameMyName(7, "Game seven");
    struct Case {
        int32_t area;
        int32_t index;
        uint32_t result;
        const char* name;
    };
    // Area 0 reads the system names and area 1 the game names. Index 8 is one past the last name,
    // and a negative index or area 2 is refused as well; a refusal returns 0 and leaves the
    // answer's pointer null.
    const Case cases[] = {
        {0, 7, 1, "System seven"}, {1, 7, 1, "Game seven"}, {1, 8, 0, nullptr},
        {1, -1, 0, nullptr},       {2, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        AdvRequestBlock answer{};
        EXPECT_EQ(Send(kAdvEventGetPlayerName, c.area, c.index, nullptr, &answer), c.result)
            << c.area << " " << c.index;
        if (c.name)
            EXPECT_STREQ(static_cast<const char*>(answer.pointers[0]), c.name);
        else
            EXPECT_EQ(answer.pointers[0], nullptr);
    }
    EXPECT_EQ(Send(kAdvEventGetPlayerName, 1, 0), 0u);  // no answer block

    // Event 8 names the game area (0..7) and the default names (0..9).
    Send(kAdvEventSetGameName, 9, 0, "Ninth");
    // 9 is within the default names but beyond the game area, so only the default name is checked
    // here; 3 below lies in both ranges and must change both.
    EXPECT_STREQ(advDbGetDefName(9), "Ninth");
    EXPECT_TRUE(advHostIsDefaultName(9, "Ninth"));
    // 10 is one past the last default name and is refused whatever the text.
    EXPECT_FALSE(advHostIsDefaultName(10, ""));
    Send(kAdvEventSetGameName, 3, 0, "Third");
    EXPECT_STREQ(getAdvExGameMyName(3), "Third");
    EXPECT_STREQ(advDbGetDefName(3), "Third");
}

TEST_F(AdvGameBinding, NamesColoursAndSeenRegisters) {
    ADV_DATABASE* db = advDbGet();
    std::strcpy(db->extraNames[2].text, "Stranger");
    db->extraNames[2].value = 4;
    advDbSetColor(5, 10, 20, 30);

    EXPECT_TRUE(advHostIsExtraName("Stranger"));
    EXPECT_FALSE(advHostIsExtraName(""));  // a free slot matches nothing
    AdvRequestBlock answer{};
    EXPECT_EQ(Send(kAdvEventExtraNameValue, 0, 0, "Stranger", &answer), 1u);
    EXPECT_EQ(answer.words[0], 4);
    EXPECT_EQ(answer.words[1], 100);
    // Cleared so that the 4 and 100 of the previous answer cannot be mistaken for colour
    // components.
    answer = AdvRequestBlock{};
    EXPECT_EQ(Send(kAdvEventColor, 5, 0, nullptr, &answer), 1u);
    EXPECT_EQ(answer.words[0], 10);
    EXPECT_EQ(answer.words[1], 20);
    EXPECT_EQ(answer.words[2], 30);
    // Nothing in this test sets colour 29, and the query reports that by returning 0.
    EXPECT_EQ(Send(kAdvEventColor, 29, 0, nullptr, &answer), 0u);

    Send(kAdvEventSetNameRecord, 12, 0, "Record");
    EXPECT_EQ(db->nameRecord.number, 12);
    EXPECT_STREQ(db->nameRecord.text, "Record");

    advHostSetDefNameFlag(true);
    EXPECT_EQ(advDataFlagGetByName("def_name"), 1);
    advHostSetDefNameFlag(false);
    EXPECT_EQ(advDataFlagGetByName("def_name"), 0);

    // Pictures, music and movies that are not in the extras' tables are not registered.
    const uint8_t* extra = advSaveGetSystemExtra();
    // The extras pointer refers to live data, so a copy is taken first; the same pointer is read
    // again after the three calls and compared with it byte for byte.
    const std::vector<uint8_t> before(extra, extra + advSaveGetSystemLayout()->extraSize);
    advHostRegisterPictureSeen("nowhere");
    advHostRegisterMusicSeen(3);
    advHostRegisterMovieSeen("op");
    EXPECT_EQ(std::vector<uint8_t>(extra, extra + before.size()), before);

    // Event 4 answers 1 while a start-up script's loader exists.
    EXPECT_EQ(Send(kAdvEventStartupRunning, 0), 0u);
    ASSERT_NE(advStartupCreate(5, "/system/none.cl3", "main"), nullptr);
    EXPECT_EQ(Send(kAdvEventStartupRunning, 0), 1u);
    // Killing the manager is enough to end the running state: the next event already answers 0
    // with no task pass in between.
    KillTask(advStartupGetManager());
    EXPECT_EQ(Send(kAdvEventStartupRunning, 0), 0u);
    EXPECT_EQ(Send(kAdvEventCount, 0), 0u);
    EXPECT_EQ(Send(22, 0), 0u);
}

TEST_F(AdvGameBinding, ShownGlossaryWordsTravelWithTheSnapshot) {
    // Filled with 0xEE rather than zero, so bytes written as zero can be told from bytes never
    // touched.
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    AdvRequestBlock request{};
    request.pointers[0] = snapshot.data();
    advHostSendEvent(kAdvEventStoreShownWords, &request, nullptr);
    const uint32_t at = AdvSnapOffset(AdvSnapField::Glossary);
    // Without a pop-up nothing was shown: 512 zero ids, and nothing past them.
    EXPECT_TRUE(std::all_of(snapshot.begin() + at, snapshot.begin() + at + 1024,
                            [](uint8_t b) { return b == 0; }));
    // 512 ids of two bytes take 1024 bytes, so this is the first byte after the glossary field and
    // must keep its fill.
    EXPECT_EQ(snapshot[at + 1024], 0xEE);
    // The pop-up's shown ids go out little-endian and come back.
    Task* popUp = advDictionaryPopUpCreate(nullptr, 14);
    ASSERT_NE(popUp, nullptr);
    uint16_t ids[kAdvDictIdCount] = {};
    // The two bytes differ, so their order is visible: 0x0102 is stored as 02 and then 01.
    ids[0] = 0x0102;
    ids[511] = 7;
    advDictSetShownIds(ids);
    advHostSendEvent(kAdvEventStoreShownWords, &request, nullptr);
    EXPECT_EQ(snapshot[at], 0x02);
    EXPECT_EQ(snapshot[at + 1], 0x01);
    // Id 511 starts at byte 511 * 2 = 1022, and its low byte holds the 7.
    EXPECT_EQ(snapshot[at + 1022], 7);
    // The pop-up's ids are zeroed before the restore, so the values read back can only have come
    // from the snapshot.
    advDictSetShownIds(std::vector<uint16_t>(kAdvDictIdCount, 0).data());
    advHostSendEvent(kAdvEventRestoreShownWords, &request, nullptr);
    uint16_t back[kAdvDictIdCount] = {};
    advDictGetShownIds(back);
    EXPECT_EQ(back[0], 0x0102);
    EXPECT_EQ(back[511], 7);
    KillTask(popUp);
}

// ---- Database routing ----

TEST_F(AdvGameBinding, EntriesByNameAndTheirFields) {
    const uint16_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static bool defined = false;
    if (!defined) {
        advDbDefineChara("routing_chara", 9);
        advDbDefinePose("routing_pose", "routing_alias", "routing_chara", words, 0.5f, 2.0f);
        const uint16_t face[4] = {11, 12, 13, 14};
        // Defined ahead of routing_face in the same group, which is what makes that face's place 1
        // instead of 0.
        advDbDefineFace("other_face", "routing_pose", face);
        advDbDefineFace("routing_face", "routing_pose", face);
        advDbSetValue("routing_negative", static_cast<uint32_t>(-3));
        advDbSetValue("routing_positive", 3);
        // Two pictures share one name on purpose. The first has file number 21, rectangle 1, 2, 3,
        // 4 and offset -5, 6; the second differs in number and is otherwise zero, so mixing them
        // up fails the checks below.
        advDbDefinePicture("routing_bg", 21, 1, 2, 3, 4, -5, 6);
        advDbDefinePicture("routing_bg", 22, 0, 0, 0, 0, 0, 0);
        defined = true;
    }
    // Looks an entry up by up to three names and a number. The answer is cleared on each call, so
    // a failed search cannot leave an earlier entry behind.
    auto find = [](uint32_t kind, const char* a, const char* b, const char* c, int32_t n,
                   AdvRequestBlock* answer) {
        AdvRequestBlock request{};
        request.pointers[0] = a;
        request.pointers[1] = b;
        request.pointers[2] = c;
        request.words[0] = n;
        *answer = AdvRequestBlock{};
        return advHostDbFindByName(kind, &request, answer);
    };
    auto field = [](uint32_t kind, const void* entry, uint32_t f, AdvRequestBlock* answer) {
        *answer = AdvRequestBlock{};
        return advHostDbQuery(kind, entry, f, nullptr, answer);
    };
    AdvRequestBlock pose, chara, face, answer;

    // A pose by its alias, and the character through the pose's text.
    ASSERT_TRUE(find(kAdvDbKindPose, "", "routing_alias", nullptr, 0, &pose));
    ASSERT_TRUE(find(kAdvDbKindChara, nullptr, "", "routing_alias", 0, &chara));
    EXPECT_STREQ(static_cast<const AdvDbChara*>(chara.pointers[0])->name, "routing_chara");
    ASSERT_TRUE(field(kAdvDbKindPose, pose.pointers[0], 4, &answer));
    float scale[2];
    // The two scales travel as raw float bits in words 16 and 17, so they are copied as bytes; a
    // numeric conversion would give other values.
    std::memcpy(scale, &answer.words[16], sizeof scale);
    EXPECT_EQ(scale[0], 0.5f);
    EXPECT_EQ(scale[1], 2.0f);
    ASSERT_TRUE(field(kAdvDbKindPose, pose.pointers[0], 2, &answer));
    // Field 2 yields the last two of the pose's eight words, 7 and 8.
    EXPECT_EQ(answer.words[0], 7);
    EXPECT_EQ(answer.words[1], 8);

    // A face by name within its group: its place among the group's faces.
    ASSERT_TRUE(find(kAdvDbKindFace, "routing_face", "routing_pose", nullptr, 0, &face));
    EXPECT_EQ(face.words[0], 1);
    ASSERT_TRUE(field(kAdvDbKindFace, face.pointers[0], 1, &answer));
    // The face was defined under the pose's name, yet field 1 gives the pose's alias.
    EXPECT_STREQ(static_cast<const char*>(answer.pointers[0]), "routing_alias");

    // Named values: only a negative one answers field 1.
    ASSERT_TRUE(find(kAdvDbKindValue, "routing_negative", nullptr, nullptr, 0, &answer));
    const void* negative = answer.pointers[0];
    ASSERT_TRUE(field(kAdvDbKindValue, negative, 1, &answer));
    EXPECT_EQ(answer.words[0], 2);
    EXPECT_EQ(answer.words[1], 100);
    ASSERT_TRUE(find(kAdvDbKindValue, "routing_positive", nullptr, nullptr, 0, &answer));
    // The query succeeds for a positive value too and just leaves both words at zero. Using one
    // block for entry and answer works because the entry pointer is copied into the parameter
    // before the lambda clears the block.
    ASSERT_TRUE(field(kAdvDbKindValue, answer.pointers[0], 1, &answer));
    EXPECT_EQ(answer.words[0], 0);
    EXPECT_EQ(answer.words[1], 0);

    // The second picture of a name, and the fields the engine's wrappers read.
    ASSERT_TRUE(find(kAdvDbKindPicture, "routing_bg", nullptr, nullptr, 0, &answer));
    const void* first = answer.pointers[0];
    // The number counts among pictures of the same name: 0 is file 21, 1 is file 22, and 2 or -1
    // finds nothing.
    ASSERT_TRUE(find(kAdvDbKindPicture, "routing_bg", nullptr, nullptr, 1, &answer));
    EXPECT_NE(answer.pointers[0], first);
    EXPECT_FALSE(find(kAdvDbKindPicture, "routing_bg", nullptr, nullptr, 2, &answer));
    EXPECT_FALSE(find(kAdvDbKindPicture, "routing_bg", nullptr, nullptr, -1, &answer));
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(advHostGetPictureRect(first, &x, &y, &w, &h));
    // Folds four one-digit values into one comparison: 1 * 1000 + 2 * 100 + 3 * 10 + 4 = 1234, so
    // swapped fields change the sum.
    EXPECT_EQ(x * 1000 + y * 100 + w * 10 + h, 1234);
    ASSERT_TRUE(advHostGetPictureOffset(first, &x, &y));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 6);
    uint32_t archive = 0;
    // Twelve bytes hold eleven characters and the terminator, so the path must stop right after
    // the dot.
    char path[12];
    ASSERT_TRUE(advHostGetPictureFile(first, &archive, path, sizeof path));
    EXPECT_EQ(archive, 2u);
    EXPECT_STREQ(path, "/ADV/BG/21.");  // cut to the buffer
    EXPECT_EQ(advHostGetPictureKind(first), 0);

    // Slot 1: a picture's index and kind by name, a pose's character and its word.
    int32_t index = -1;
    // Starts at 9 so that the 0 expected below has to be written by the call.
    uint32_t type = 9;
    // The second argument selects the search: 2 takes a picture's name, 3 a pose's name and gives
    // the index of its character, and 4 finds nothing. With a duplicated name the index leads to
    // the first entry.
    ASSERT_TRUE(data_->host.findPicture("routing_bg", 2, &index, &type));
    EXPECT_EQ(advDbGetBg(static_cast<uint32_t>(index)), first);
    EXPECT_EQ(type, 0u);
    ASSERT_TRUE(data_->host.findPicture("routing_pose", 3, &index, &type));
    EXPECT_STREQ(advDbGetChara(static_cast<uint32_t>(index))->name, "routing_chara");
    EXPECT_EQ(type, 0u);
    // The alias that found the pose by kind above is not accepted here; this slot wants the pose's
    // own name.
    EXPECT_FALSE(data_->host.findPicture("routing_alias", 3, &index, &type));
    EXPECT_FALSE(data_->host.findPicture("routing_bg", 4, &index, &type));

    // Kinds without entries, and indices before the first entry.
    for (uint32_t kind : {3u, 12u, 14u})
        EXPECT_FALSE(find(kind, "routing_bg", "routing_pose", "routing_alias", 0, &answer));
    AdvRequestBlock request{};
    request.words[0] = -1;
    for (uint32_t kind : {1u, 2u, 4u, 5u, 8u, 13u})
        EXPECT_FALSE(data_->host.findByIndex(kind, &request, &answer)) << kind;
    request.words[0] = 0;
    // Poses cannot be reached by index even though one is defined, while index 0 of the pictures
    // works.
    EXPECT_FALSE(data_->host.findByIndex(kAdvDbKindPose, &request, &answer));
    EXPECT_TRUE(data_->host.findByIndex(kAdvDbKindPicture, &request, &answer));
    // The count itself is one past the last valid index.
    request.words[0] = kAdvDbPictureCount;
    EXPECT_FALSE(data_->host.findByIndex(kAdvDbKindPicture, &request, &answer));
    // No game table has loaded here: its records are past their count.
    request.words[0] = 0;
    for (uint32_t kind : {8u, 9u, 10u, 11u, 13u})
        EXPECT_FALSE(data_->host.findByIndex(kind, &request, &answer)) << kind;
}

// ---- Page playback ----

// The kinds the page's requests asked the interface to open.
std::vector<uint32_t> gOpened;

// Stands in for the interface's window creation. It returns null, so no window exists and the
// tests look only at how often each kind was asked for.
Task* RecordingCreate(Task*, uint32_t kind, AdvRequestBlock*) {
    gOpened.push_back(kind);
    return nullptr;
}

// Adds an interface to the host fixture and supplies the helpers that build a page by hand, item
// by item.
class AdvGamePage : public AdvGameBinding {
protected:
    void SetUp() override {
        AdvGameBinding::SetUp();
        interface_ = advInterfaceCreate(nullptr, 15, 15);
        ASSERT_NE(interface_, nullptr);
        // The callback lives in the interface's work, so it can be replaced only once the
        // interface has been created.
        advInterfaceGetWork()->create = RecordingCreate;
        // The list is global and would otherwise carry counts over from the previous test.
        gOpened.clear();
    }
    void TearDown() override {
        KillTask(interface_);
        // One step pass goes through the task manager after the kill, before another test creates
        // its own interface.
        RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
    }
    // Counts requests instead of testing for presence, so a window opened twice fails an
    // expectation of 1.
    static size_t Opened(uint32_t kind) {
        return static_cast<size_t>(std::count(gOpened.begin(), gOpened.end(), kind));
    }
    Batch* Page(uint32_t pageFlags, uint32_t uiFlags) {
        Batch* batch = advDataBatchCreateData();
        batch->pageFlags = pageFlags;
        batch->uiRequestFlags = uiFlags;
        return batch;
    }
    // Appends an item with parameter 0 set. Without a text, text slot 0 is left as the item was
    // created, which is how the voice-only message is made.
    Batch_item* Item(Batch* batch, uint32_t code, int32_t p0, const char* text = nullptr) {
        Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
        advDataBatchSetItemCode(item, code);
        advDataBatchSetItemParam(item, 0, p0);
        if (text) advDataBatchSetItemText(item, 0, text, 0);
        return item;
    }
    void AddChoice(Batch* batch, const char* text) {
        Batch_item* item = Item(batch, kBatchChoiceList, kAdvSelectOpAdd, text);
        advDataBatchSetItemParam(item, 1, 1);
        advDataBatchSetItemParam(item, 2, 3);
    }
};

// The page lacks the message flag, so there is no text to wait for and the flush itself opens the
// menu. The menu opens once for the page, not once per choice.
TEST_F(AdvGamePage, AChoicePageWithoutTextOpensItsMenuAtTheFlush) {
    Batch* batch = Page(kBatchPageChoice, kBatchUiChoiceList);
    AddChoice(batch, "Left");
    AddChoice(batch, "Right");
    Batch_item* voice = Item(batch, kBatchMessage, 4);  // the question's voice
    advGamePageHook(batch, kAdvPageStageFlush);
    EXPECT_EQ(voice->done, 1) << "the voice pre-scan ran";
    EXPECT_EQ(Opened(kAdvUiChoiceMenu), 1u);
    EXPECT_EQ(advDataSelectGetList()->count, 2u);
    EXPECT_STREQ(advDataSelectGetItem(1)->text, "Right");
}

// With the message flag set, the flush already builds the choice list but holds the menu back
// until the page is complete.
TEST_F(AdvGamePage, AChoicePageWithTextOpensItsMenuWhenComplete) {
    Batch* batch = Page(kBatchPageMessage | kBatchPageChoice, kBatchUiChoiceList);
    Item(batch, kBatchMessage, 0, "Which way?");
    AddChoice(batch, "Left");
    advGamePageHook(batch, kAdvPageStageFlush);
    EXPECT_EQ(Opened(kAdvUiChoiceMenu), 0u);
    EXPECT_EQ(advDataSelectGetList()->count, 1u);

    // The page's completion (the process's event 13): the pass again, the list built
    // anew, and now the menu.
    advGameOpenPageRequests();
    EXPECT_EQ(Opened(kAdvUiChoiceMenu), 1u);
    // Still 1 after the second pass; appending to the old list would have given 2.
    EXPECT_EQ(advDataSelectGetList()->count, 1u);
}

// A page's requests are looked at again on each pass, so this repeats the passes and checks that a
// request already served does not open a second window.
TEST_F(AdvGamePage, EachRequestOpensOnce) {
    Batch* batch = Page(kBatchPageMessage, kBatchUiSimpleOrNameEntry);
    Batch_item* name = Item(batch, kBatchUiRequest, kAdvUiRequestNameEntry);
    Batch_item* simple = Item(batch, kBatchUiRequest, kAdvUiRequestSimple, "Hello");
    Batch_item* glossary = Item(batch, kBatchUiRequest, kAdvUiRequestGlossary);

    // Run as an item, only the message window opens.
    EXPECT_TRUE(advGameUiRequest(name));
    EXPECT_TRUE(advGameUiRequest(simple));
    EXPECT_EQ(Opened(kAdvUiNameEntry), 0u);
    EXPECT_EQ(Opened(kAdvUiSimpleWindow), 1u);
    // Three rounds of flush and completion, then the end stage. The name entry opens in one of
    // them and never again; the simple window was served when run as an item and stays at one.
    for (int pass = 0; pass < 3; ++pass) {
        advGamePageHook(batch, kAdvPageStageFlush);
        advGameOpenPageRequests();
    }
    advGamePageHook(batch, kAdvPageStageEnd);
    EXPECT_EQ(Opened(kAdvUiNameEntry), 1u);
    EXPECT_EQ(Opened(kAdvUiSimpleWindow), 1u);
    // The pop-up has no word of this line, so its request waits.
    EXPECT_EQ(Opened(kAdvUiGlossaryPopUp), 0u);
    // The unfinished mark keeps the request alive, so a later pass can serve it once the pop-up
    // has a word.
    EXPECT_FALSE(glossary->done);
    Task* popUp = advDictionaryPopUpCreate(nullptr, 14);
    ASSERT_NE(popUp, nullptr);
    advDictAddWord(3, "Lamp", 0);
    advGameOpenPageRequests();
    // The repeated call must find the request already served and leave the count at 1.
    advGameOpenPageRequests();
    EXPECT_EQ(Opened(kAdvUiGlossaryPopUp), 1u);
    KillTask(popUp);
    EXPECT_EQ(Opened(kAdvUiChoiceMenu), 0u);  // no choice list on this page
}

TEST_F(AdvGamePage, TheStoryPartsCallbackAnswersReplaysAndOpensThePageRequests) {
    Batch* batch = Page(kBatchPageMessage | kBatchPageChoice, kBatchUiChoiceList);
    AddChoice(batch, "Left");
    // The callback is called with null blocks and finds its page through the engine's current
    // batch, so this must be set first.
    data_->currentBatch = batch;
    EXPECT_EQ(advGameProcEvent(nullptr, kAdvProcEventPageAdvance, nullptr, nullptr), 0u);
    EXPECT_EQ(Opened(kAdvUiChoiceMenu), 1u);

    // A replay runs while either variable is set.
    for (uint32_t code : {kAdvProcEventReplay, kAdvProcEventReplayHidden}) {
        // Two codes by two variables give four cases. Each variable goes back to 0 before the next
        // case, whose first check expects an answer of 0.
        for (const char* name : {"scene_play", "play_extras"}) {
            EXPECT_EQ(advGameProcEvent(nullptr, code, nullptr, nullptr), 0u) << code << name;
            advDataFlagSetByName(name, 1);
            EXPECT_EQ(advGameProcEvent(nullptr, code, nullptr, nullptr), 1u) << code << name;
            advDataFlagSetByName(name, 0);
        }
    }
    // Other codes are the default callback's: a visibility change answers 1.
    AdvRequestBlock visible{};
    visible.words[1] = 1;
    EXPECT_EQ(advGameProcEvent(nullptr, kAdvProcEventVisibility, &visible, nullptr), 1u);
    // Cleared so the engine data does not keep pointing at this test's page.
    data_->currentBatch = nullptr;
}

TEST_F(AdvGamePage, InstallingSetsTheHookAndTheExecutor) {
    // The executor table is shared by the whole process, so the old entry is kept and put back at
    // the end.
    const BatchProc before = advDataBatchProcTable[kBatchUiRequest];
    // Emptied first, so the check below proves that the install call set the hook.
    data_->pageHook = nullptr;
    advGameInstallPageHook();
    EXPECT_EQ(data_->pageHook, &advGamePageHook);
    EXPECT_EQ(advDataBatchProcTable[kBatchUiRequest], &advGameUiRequest);
    advDataBatchSetProc(kBatchUiRequest, before);
    data_->pageHook = nullptr;
}

}  // namespace
