/*
 * Exercises the back log, a ring of 400 fixed-size snapshot entries that the game opens, fills
 * with text and voices, closes and reads back by age. Most tests share one engine data block and a
 * current batch, which has to exist before an entry is opened for that entry to be initialised.
 * From there they open an entry, write through the append and set calls, close it, and check the
 * result through the getters or as raw bytes at fixed offsets. The later tests pin the byte layout
 * of a snapshot, what closing captures from the host and the engine state, and how marked-up text
 * and choice lists become plain text.
 */
#include "AdvTestProcess.h"
#include "Game/AdvDataBackLog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "AdvTestEngine.h"

namespace {

// A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use data
// without checking it again. The batch made at the end matters: opening an entry copies from the
// current batch, and with none the entry stays zero.
class BackLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = AdvTestEngine();
        ASSERT_NE(data, nullptr);
        advDataBatchCreateData();
    }
    AdvEngine_GlobalData* data = nullptr;
};

AdvImage Image(AdvStateSnapshot* entry) {
    return AdvImage(AdvSnapBytes(entry), advDataBackLogGetEntrySize());
}

bool AllZero(AdvStateSnapshot* entry) {
    const uint8_t* bytes = AdvSnapBytes(entry);
    for (uint32_t i = 0; i < advDataBackLogGetEntrySize(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// Opens and closes n entries, each with one line "line <i>".
void WriteEntries(int n) {
    for (int i = 0; i < n; ++i) {
        AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
        advDataBackLogAppendText(entry, 0, ("line " + std::to_string(i)).c_str());
        advDataBackLogClose();
    }
}

// The text slot of window 0 is what WriteEntries fills. A null result becomes "(none)" because
// building a std::string from a null pointer is undefined; a missing line then shows up as a plain
// mismatch.
std::string Line(AdvStateSnapshot* entry) {
    const char* text = advDataBackLogGetSlotText(entry, 0);
    return text ? text : "(none)";
}

TEST_F(BackLogTest, OpeningAnEntryInitialisesItFromThePositionAndBatch) {
    std::strcpy(data->script.current.label, "scene_01");
    data->script.current.scriptId = 12;
    data->script.current.textBlock = 3;
    // 70000 is 0x11170, too wide for the page fields. The position's 16-bit page therefore keeps
    // 0x1170 (4464) and the entry's one-byte page keeps 0x70 (112). The counter has to be set
    // before the batch is created, because the batch takes its number from it.
    data->batchCounter = 70000;
    Batch* batch = advDataBatchCreateData();
    ASSERT_EQ(batch->number, 70000);
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(advDataBackLogGetEntry(false), entry);
    EXPECT_EQ(advDataBackLogGetFlags(entry), kAdvSnapInitialised);
    // An unused voice slot reads -1, so initialising has to write these fields; zeroed memory
    // would read as voice 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(advDataBackLogGetVoice(entry, i), -1);
    AdvScriptPosition position{};
    ASSERT_TRUE(advDataBackLogGetScriptPosition(entry, &position));
    EXPECT_EQ(position.scriptId, 12u);
    EXPECT_STREQ(position.label, "scene_01");
    EXPECT_EQ(position.textBlock, 3);
    EXPECT_EQ(position.page, static_cast<uint16_t>(70000));
    EXPECT_EQ(advDataBackLogGetPage(entry), static_cast<uint8_t>(70000));
}

TEST_F(BackLogTest, AnEntryOpenedWithoutACurrentBatchStaysAllZero) {
    // Dropping the batch that SetUp made leaves nothing to initialise from. Even the script id set
    // next is not copied, and the initialised flag stays clear.
    advDataBatchFreeAll();
    data->script.current.scriptId = 5;
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(AllZero(entry));
}

TEST_F(BackLogTest, TheRingOverwritesTheOldestOnceFull) {
    WriteEntries(400);
    EXPECT_EQ(data->backLog.count, 400);
    EXPECT_EQ(data->backLog.oldestIndex, 0);
    EXPECT_EQ(Line(advDataBackLogGetLatest()), "line 399");
    advDataBackLogAppendText(advDataBackLogGetEntry(true), 0, "line 400");
    advDataBackLogClose();
    EXPECT_EQ(data->backLog.oldestIndex, 1);
    EXPECT_EQ(data->backLog.count, 400);
    EXPECT_EQ(Line(AdvSnapOf(data->backLog.base)), "line 400");
    EXPECT_EQ(advDataBackLogGetLatest(), AdvSnapOf(data->backLog.base));
    EXPECT_EQ(Line(advDataBackLogGetRelative(0)), "line 1");
    // Relative positions count from the oldest entry and wrap at 400: (1 + 399) % 400 = 0, the
    // slot just rewritten.
    EXPECT_EQ(advDataBackLogGetRelative(399), AdvSnapOf(data->backLog.base));
    EXPECT_EQ(advDataBackLogGetRelative(-1), advDataBackLogGetRelative(399));
    EXPECT_EQ(advDataBackLogGetRelative(400), advDataBackLogGetRelative(0));
    // The extreme negative index must wrap too. In C++ the remainder keeps the dividend's sign, so
    // INT32_MIN % 400 is -48, and adding 400 gives position 352.
    EXPECT_EQ(advDataBackLogGetRelative(INT32_MIN),
              advDataBackLogGetRelative(INT32_MIN % 400 + 400));
}

TEST_F(BackLogTest, RelativeAndLatestOnARingThatIsNotFull) {
    EXPECT_EQ(advDataBackLogGetLatest(), nullptr);  // empty, none open
    WriteEntries(3);
    EXPECT_EQ(Line(advDataBackLogGetRelative(0)), "line 0");
    EXPECT_EQ(Line(advDataBackLogGetRelative(2)), "line 2");
    EXPECT_EQ(Line(advDataBackLogGetLatest()), "line 2");
    EXPECT_EQ(advDataBackLogGetRelative(-1),
              AdvSnapOf(data->backLog.base + 399u * data->backLog.entrySize));
    // An entry counts as the latest from the moment it is opened, before it is closed.
    AdvStateSnapshot* open = advDataBackLogGetEntry(true);
    EXPECT_EQ(advDataBackLogGetLatest(), open);
}

TEST_F(BackLogTest, LinesOfOneWindowJoinAndAFifthWindowIsDropped) {
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    advDataBackLogAppendText(entry, 7, "Hello");
    advDataBackLogAppendText(entry, 7, "world");
    // A second line for the same window goes into the slot it already holds, separated by the "#n"
    // line-break mark.
    EXPECT_STREQ(advDataBackLogGetSlotText(entry, 7), "Hello#nworld");
    advDataBackLogSetSlotName(entry, 8, "Aoi");  // claims a slot by its name alone
    advDataBackLogAppendText(entry, 9, "third");
    advDataBackLogAppendText(entry, 10, "fourth");
    advDataBackLogAppendText(entry, 11, "fifth");
    EXPECT_STREQ(advDataBackLogGetSlotName(entry, 8), "Aoi");
    EXPECT_STREQ(advDataBackLogGetSlotText(entry, 10), "fourth");
    // Windows 7, 8, 9 and 10 have claimed the four slots in order of first use, so window 11 found
    // none free and its text was discarded.
    EXPECT_EQ(advDataBackLogGetSlotText(entry, 11), nullptr);
    advDataBackLogSetSlotAttr(entry, 9, 0x55);
    EXPECT_EQ(advDataBackLogGetSlotAttr(entry, 9), 0x55u);
    EXPECT_EQ(advDataBackLogGetSlotAttr(entry, 7), 0u);
}

TEST_F(BackLogTest, SlotTextsAndNamesAreCutToTheirFields) {
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    const std::string long400(400, 'x');
    advDataBackLogAppendText(entry, 1, long400.c_str());
    EXPECT_EQ(std::strlen(advDataBackLogGetSlotText(entry, 1)), 319u);
    // 317 characters plus the two of "#n" reach the limit of 319, so the separator is stored but
    // nothing of "zz" fits after it.
    advDataBackLogAppendText(entry, 2, std::string(317, 'y').c_str());
    advDataBackLogAppendText(entry, 2, "zz");
    EXPECT_EQ(std::string(advDataBackLogGetSlotText(entry, 2)), std::string(317, 'y') + "#n");
    // A double-byte character that does not fit whole is left out.
    advDataBackLogAppendText(entry, 3, (std::string(318, 'a') + "\x82\xa0").c_str());
    // The 318 letters leave room for one byte before the terminator. Storing the lead byte alone
    // would leave half a character, so the text ends at 318.
    EXPECT_EQ(std::strlen(advDataBackLogGetSlotText(entry, 3)), 318u);
    advDataBackLogSetSlotName(entry, 1, std::string(100, 'n').c_str());
    EXPECT_EQ(std::strlen(advDataBackLogGetSlotName(entry, 1)), 63u);
    // A field loaded without its terminator still ends inside the field.
    AdvImage image = Image(entry);
    // Window 1 wrote first and so holds slot 0. The fill covers both the text and the name sizes,
    // leaving no terminator at the end of the text for a reader to rely on.
    const size_t slot0 = AdvSnapOffset(AdvSnapField::TextSlots);
    std::memset(image.data() + slot0 + kAdvSlotText, 'q', kAdvSlotTextSize + kAdvSlotNameSize);
    EXPECT_EQ(std::strlen(advDataBackLogGetSlotText(entry, 1)), 319u);
}

TEST_F(BackLogTest, VoicesFillTheFirstFreeSlot) {
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    advDataBackLogAddVoice(entry, 1001);
    advDataBackLogAddVoice(entry, 1002);
    EXPECT_EQ(advDataBackLogGetVoice(entry, 0), 1001);
    EXPECT_EQ(advDataBackLogGetVoice(entry, 1), 1002);
    EXPECT_EQ(advDataBackLogGetVoice(entry, 2), -1);
    // There are four voice slots, 0 to 3. An index outside them reads 0, which differs from the -1
    // of a free slot.
    EXPECT_EQ(advDataBackLogGetVoice(entry, 4), 0);
    EXPECT_EQ(advDataBackLogGetVoice(entry, -1), 0);
}

TEST_F(BackLogTest, ChoiceAndSystemLinesAreWholeEntries) {
    advDataBackLogAddSelectLine("Go left");
    AdvStateSnapshot* choice = advDataBackLogGetLatest();
    // Adding a choice line opens and closes its own entry, so no entry is left open afterwards.
    EXPECT_EQ(advDataBackLogGetEntry(false), nullptr);
    EXPECT_EQ(advDataBackLogGetFlags(choice), 0x63u);
    EXPECT_STREQ(advDataBackLogGetSlotText(choice, 0), "Go left");
    advDataBackLogAddSystemLine("Loaded");
    // The flags of the two kinds differ in bit 0x20 alone: a choice line has it (0x63), a system
    // line does not (0x43).
    EXPECT_EQ(advDataBackLogGetFlags(advDataBackLogGetLatest()), 0x43u);
    EXPECT_EQ(data->backLog.count, 2);
}

TEST_F(BackLogTest, RegionReadersStayInTheirRows) {
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    EXPECT_EQ(advDataBackLogGetChara(entry, 0), AdvSnapBytes(entry) + 2724);
    EXPECT_EQ(advDataBackLogGetChara(entry, 7), AdvSnapBytes(entry) + 2724 + 7 * 248);
    EXPECT_EQ(advDataBackLogGetChara(entry, 8), nullptr);
    // The last of six 40-byte rows starts at 2684 and ends at 2724, where the character rows
    // begin. An index one too high would read character data, hence the null checks below.
    EXPECT_EQ(advDataBackLogGetBlackout(entry, 5), AdvSnapBytes(entry) + 2484 + 5 * 40);
    EXPECT_EQ(advDataBackLogGetBlackout(entry, 6), nullptr);
    EXPECT_EQ(advDataBackLogGetBlackout(entry, -1), nullptr);
    EXPECT_STREQ(advDataBackLogGetSaveName(nullptr), "");
}

// The snapshot's rows as the save layout gives them, written out apart from the code's
// table so that a row moved or resized there is noticed.
struct Row {
    AdvSnapField field;
    uint32_t offset;
    uint32_t size;
};
// The rows leave no gaps: an offset plus its size gives the next offset, as in 84 + 1568 = 1652.
// The last ends at 27028 + 1280 = 28308, where the variables start. Resizing one row therefore
// shifts all that follow it.
constexpr Row kRows[] = {
    {AdvSnapField::Reserved0, 0, 4},          {AdvSnapField::Flags, 4, 4},
    {AdvSnapField::ScriptPosition, 8, 68},    {AdvSnapField::Reserved76, 76, 4},
    {AdvSnapField::WindowType, 80, 4},        {AdvSnapField::TextSlots, 84, 1568},
    {AdvSnapField::Voices, 1652, 16},         {AdvSnapField::PageFlags, 1668, 4},
    {AdvSnapField::UiRequestFlags, 1672, 4},  {AdvSnapField::Restriction, 1676, 4},
    {AdvSnapField::ProcWindowType, 1680, 4},  {AdvSnapField::TextBlock, 1684, 4},
    {AdvSnapField::SaveName, 1688, 256},      {AdvSnapField::SaveIcon, 1944, 2},
    {AdvSnapField::PlayerNames, 1946, 512},   {AdvSnapField::Reserved2458, 2458, 2},
    {AdvSnapField::ScreenEffect, 2460, 24},   {AdvSnapField::Blackouts, 2484, 240},
    {AdvSnapField::Charas, 2724, 1984},       {AdvSnapField::Pictures, 4708, 152},
    {AdvSnapField::Windows, 4860, 3000},      {AdvSnapField::Effects, 7860, 6720},
    {AdvSnapField::Cameras, 14580, 7920},     {AdvSnapField::Sounds, 22500, 120},
    {AdvSnapField::NovelBlocks, 22620, 4352}, {AdvSnapField::NovelPage, 26972, 56},
    {AdvSnapField::Glossary, 27028, 1280},
};

TEST(SnapshotLayout, EveryRowStandsWhereTheLayoutPutsIt) {
    // Fails when a field is added to the enum without a row here, which the loop alone would not
    // notice.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(AdvSnapField::Count));
    for (const Row& row : kRows) {
        EXPECT_EQ(AdvSnapOffset(row.field), row.offset) << AdvSnapRowOf(row.field).name;
        EXPECT_EQ(AdvSnapRowOf(row.field).size, row.size) << AdvSnapRowOf(row.field).name;
    }
    // Record sizes are per element: four text slots of 392 make 1568, six windows of 500 make
    // 3000, twelve cameras of 660 make 7920.
    EXPECT_EQ(AdvSnapRecordSize(AdvSnapField::TextSlots), 392u);
    EXPECT_EQ(AdvSnapRecordSize(AdvSnapField::Windows), 500u);
    EXPECT_EQ(AdvSnapRecordSize(AdvSnapField::Cameras), 660u);
    EXPECT_EQ(kAdvSnapshotVariablesOffset, 28308u);
}

// A host that answers player names and marks the glossary region.
uint32_t TestEvents(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    // One buffer serves all the names, so an answer lasts only until the next request. The eight
    // different names expected after closing show that the text is copied out in between.
    static char name[64];
    if (code == kAdvEventGetPlayerName && request->words[0] == 1 && answer) {
        if (request->words[1] == 3) return 1;  // no text: an empty name
        std::snprintf(name, sizeof name, "Player%d", request->words[1]);
        answer->pointers[0] = name;
        return 1;
    }
    if (code == kAdvEventStoreShownWords) {
        // The request carries the entry itself, and the host writes straight into its glossary
        // region. The 0xAB mark found later proves that this event was raised for that entry.
        auto* entry = static_cast<AdvStateSnapshot*>(const_cast<void*>(request->pointers[0]));
        AdvSnapBytes(entry)[AdvSnapOffset(AdvSnapField::Glossary)] = 0xAB;
    }
    return 0;
}

TEST_F(BackLogTest, ClosingCapturesPageProcessSaveAndPlayerFields) {
    data->host.systemEvent = TestEvents;
    Batch* batch = advDataBatchGetCurrent();
    batch->pageFlags = kBatchPageMessage | kBatchPageSound;
    batch->uiRequestFlags = kBatchUiChoiceList;
    const AdvProcParams params{0x180, 1, 0x1203};
    AdvTestSetProcess(&params);
    // Wider than the two-byte icon field on purpose: only the low 16 bits, 0x2345, are kept.
    data->saveIcon = 0x12345;
    std::strcpy(data->saveName, "Chapter 3: Lanterns");
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    advDataBackLogClose();
    EXPECT_EQ(advDataBackLogGetEntry(false), nullptr);
    AdvImage image = Image(entry);
    EXPECT_EQ(image.U32(1668), kBatchPageMessage | kBatchPageSound);
    EXPECT_EQ(image.U32(1672), kBatchUiChoiceList);
    EXPECT_EQ(image.U32(1676), 0x180u);
    EXPECT_EQ(image.U32(1680), 1u);
    EXPECT_EQ(image.U32(1684), 0x1203u);
    EXPECT_EQ(image.U16(1944), 0x2345);
    EXPECT_EQ(advDataBackLogGetSaveIcon(entry), 0x2345u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 1688), "Chapter 3: Lanterns");
    // Eight names of 64 bytes fill the 512-byte field. Index 3 was answered without a text pointer
    // and must come out empty, not as a repeat of "Player2".
    for (int i = 0; i < 8; ++i) {
        const std::string expected = i == 3 ? "" : "Player" + std::to_string(i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 1946 + 64 * i)),
                  expected);
        EXPECT_EQ(advDataBackLogGetPlayerName(entry, i), expected);
    }
    EXPECT_EQ(image.U8(27028), 0xAB);
    // No stand-in manager is left to ask: every region is its manager's own. No picture
    // is shown, so both picture entries are empty.
    for (const std::string& call : StubCalls())
        EXPECT_EQ(call.find("CaptureState"), std::string::npos) << call;
    for (uint32_t at = 4708; at < 4708 + 2 * 76; ++at)
        ASSERT_EQ(image.U8(at), 0) << at;
    // The novel page wrote its region whole: no block, and the engine's layout (the
    // background alpha 127 in word 6, the distances 30.0 from word 9).
    for (uint32_t at = 22620; at < 26972; at += 4)
        EXPECT_EQ(image.U32(at), 0u) << at;
    EXPECT_EQ(image.U32(26972 + 24), 127u << 24);
    EXPECT_EQ(image.U32(26972 + 36), std::bit_cast<uint32_t>(30.0f));
    // The characters, the effects and the cameras wrote their regions whole: no character,
    // the twenty effect entries and the twelve camera entries empty.
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(image.U32(7860 + 336 * i + 4), 0u) << i;
    EXPECT_EQ(image.U8(2724), 0);
    // An empty camera entry starts with 0xFF and not zero, so a region that was merely cleared
    // would fail here.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(image.U8(14580 + 660 * i), 0xFF) << i;
}

TEST_F(BackLogTest, PlainTextLeavesOutTheMarkUp) {
    struct Case {
        const char* text;
        const char* prefix;
        const char* expected;
    };
    // "#n" becomes a line break, and other tags vanish up to their closing bracket. A tag never
    // closed swallows the rest, and a lone "#" at the end is dropped. A prefix gets its own line
    // unless it is null or empty. Outside a tag, a double-byte character passes through whole even
    // if its second byte is "]".
    const Case cases[] = {
        {"first#nsecond", "Aoi", "Aoi\nfirst\nsecond"},
        {"say #Color[3]this#Color[99] now", nullptr, "say this now"},
        {"plain", "", "plain"},
        // The trail byte of the double-byte character inside the tag is "]".
        {"a#Ruby[\x81]x]b", nullptr, "ab"},
        {"kept\x81]", nullptr, "kept\x81]"},
        {"cut #Color[3 no close", nullptr, "cut "},
        {"end#", nullptr, "end"},
        {"#Name[x]#nnext", nullptr, "\nnext"},
    };
    for (const Case& c : cases) {
        char out[600];
        advDataBackLogMakePlainText(c.text, c.prefix, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
    char small[6];
    advDataBackLogMakePlainText("abcdefgh", nullptr, small, sizeof small);
    EXPECT_STREQ(small, "abcde");
    char big[1024];
    advDataBackLogMakePlainText(std::string(700, 'w').c_str(), "N", big, sizeof big);
    // The prefix and its line break give 2. The text is cut at 511 characters although the
    // 1024-byte buffer has room for all 700, so the limit belongs to the text and not to the
    // output.
    EXPECT_EQ(std::strlen(big), 2u + 511u);
}

const char* TestSystemText(AdvRequestBlock* request) {
    return request->words[0] == kAdvSystemTextChoiceHeading ? "Choose:" : nullptr;
}

TEST_F(BackLogTest, ChoiceTextListsTheHeadingAndEachChoice) {
    data->host.systemText = TestSystemText;
    std::strcpy(data->select.items[0].text, "Stay");
    std::strcpy(data->select.items[1].text, "Leave");
    data->select.count = 2;
    char out[64];
    advDataSelectMakeText(out, sizeof out);
    EXPECT_STREQ(out, "Choose:\nStay\nLeave");
    data->select.count = 50;                                           // never past the nine items
    std::memset(data->select.items[8].text, 'x', kAdvSelectTextSize);  // no terminator
    char all[4096];
    advDataSelectMakeText(all, sizeof all);
    // Items 2 to 7 are empty but still add a line break each, which gives 6. The ninth item adds
    // one more break and its 128 unterminated characters, so the total is 18 + 135 = 153.
    EXPECT_EQ(std::strlen(all), std::strlen("Choose:\nStay\nLeave") + 6 + 1 + 128);
}

}  // namespace
