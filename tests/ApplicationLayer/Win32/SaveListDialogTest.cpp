/*
 * Drives the save and load list one frame at a time and checks which slot number, sound and text
 * follow from given inputs. SaveListTest plants slot files in the fixture's storage, opens the
 * list directly and feeds it pad, touch and wheel state through Frame, whose return value is the
 * choice. SaveDialogRunTest builds on it and starts whole requests, polling the system callbacks
 * until the request kind is back at 0. Rows count from 0 and slots from 1, so row 4 answers slot
 * 5. The last chosen slot outlives a closed list, which is why set-up resets it.
 */
#include "ApplicationLayer/Win32/SaveListDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SystemCallback.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "support/NumberedScreenTexts.h"
#include "support/SaveFixture.h"
#include "support/StubLog.h"
#include "support/WindowTestSupport.h"

namespace {

using velmora::test::ComposeRow;
using velmora::test::FindWindow;
using velmora::test::OwnText;
using velmora::test::SoundsPlayed;
using velmora::test::WindowsReset;

std::vector<uint8_t> Image(size_t size, uint8_t seed) {
    return SaveTestImage(size, seed);
}

// The slot number also goes into the title, so an expected "Title 3" proves that the text came
// from slot 3. Tests that give just a date get noon, shown as 12:00.
SaveSlotSpec Spec(int32_t slot, uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 12,
                  uint16_t minute = 0, uint16_t second = 0) {
    SaveSlotSpec spec;
    spec.slot = slot;
    spec.year = year;
    spec.month = month;
    spec.day = day;
    spec.hour = hour;
    spec.minute = minute;
    spec.second = second;
    spec.title = "Title " + std::to_string(slot);
    spec.detail = "Detail";
    return spec;
}

class SaveListTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        ScreenServicesInstall(&testscreens::kNumberedTexts);
        MkPadInitialize();
        WindowsReset();
        // 0 stands for "not answered yet"; a reply left over from an earlier test would settle the
        // next question without a frame of waiting.
        testscreens::ConfSetAnswer(0);
        SaveListResetLastChosen();
        TouchEmulationReset();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave the list open, so it is closed here,
        // while the screen services are still installed.
        SaveListClose();
        StubRecordCalls(false);
        ScreenServicesInstall(nullptr);
        SaveFixture::TearDown();
    }

    void Plant(const SaveSlotSpec& slot) {
        SaveFixture::Plant(slot, SaveTestImage(32, static_cast<uint8_t>(slot.slot)));
    }
    WindowRecord* List() { return FindWindow("SaveList"); }
    // One frame of the dialog with these inputs.
    int32_t Frame(uint32_t pressed = 0, bool rightHeld = false, int32_t wheel = 0) {
        // The inputs are set before the update and cleared after it, so a press lasts exactly one
        // frame. Left in place, it would decide or cancel again on the next call.
        MkPadGetState(0)->pressed = pressed;
        GetTouchEmulation()->held[1] = rightHeld ? 1 : 0;
        GetTouchEmulation()->wheel = wheel;
        const int32_t answer = SaveListUpdate();
        MkPadGetState(0)->pressed = 0;
        GetTouchEmulation()->held[1] = 0;
        GetTouchEmulation()->wheel = 0;
        return answer;
    }
    // "(none)" means that the detail window is missing, which stays distinct from the "NONE" the
    // dialog itself writes for a row without a valid slot.
    std::string Detail() {
        WindowRecord* detail = FindWindow("uiSimpleWnd");
        return detail ? OwnText(detail) : "(none)";
    }
};

TEST_F(SaveListTest, WithNoValidSlotTheCursorStartsOnRowOneAndLoadingIgnoresDecide) {
    SaveListOpen(false);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->cursor, 0);
    EXPECT_EQ(List()->itemCount, kSaveListRows);
    // Each row is tried, since a check on the first one alone would miss a row that still accepts
    // the button. An ignored press is also silent, as the empty sound list shows.
    for (int32_t row = 0; row < kSaveListRows; ++row) {
        wndSetCursorItem(List(), row);
        EXPECT_EQ(Frame(MkPadDecideMask), kSaveListChoosing) << row;
    }
    EXPECT_TRUE(SoundsPlayed().empty());
    EXPECT_EQ(Detail(), "NONE");
}

TEST_F(SaveListTest, TheCursorStartsOnTheNewestSlotTheEarliestRowOnATie) {
    // Slot 2 has the larger month, day and time, but slot 5 has the later year. The fields must be
    // compared from the year down: 2027/01/01 00:00:00 beats 2026/12/31 23:59:59, which gives row
    // 4.
    Plant(Spec(2, 2026, 12, 31, 23, 59, 59));
    Plant(Spec(5, 2027, 1, 1, 0, 0, 0));
    SaveListOpen(false);
    EXPECT_EQ(List()->cursor, 4);
    SaveListClose();

    // Without this, slot 5 from the first half would still be the newest and hide the tie.
    storage.files.clear();
    // The higher slot is planted first, so row 2 (slot 3) can win the tie by its position in the
    // list and not by the order in which the files were made.
    Plant(Spec(7, 2026, 3, 3, 10, 20, 30));
    Plant(Spec(3, 2026, 3, 3, 10, 20, 30));
    SaveListOpen(false);
    EXPECT_EQ(List()->cursor, 2);
}

TEST_F(SaveListTest, TheSecondOpeningStartsAtTheRowChosenLast) {
    // Slot 20 is newer than slot 9, so the newest-slot rule would put the cursor on row 19.
    // Finding it on row 8 after the second opening shows that the last choice takes precedence,
    // also when a load is followed by a save.
    Plant(Spec(9, 2026, 1, 1));
    Plant(Spec(20, 2026, 6, 1));
    SaveListOpen(false);
    wndSetCursorItem(List(), 8);
    EXPECT_EQ(Frame(MkPadDecideMask), 9);
    EXPECT_EQ(SoundsPlayed(), std::vector<int32_t>{1});
    SaveListClose();
    SaveListOpen(true);
    EXPECT_EQ(List()->cursor, 8);
}

TEST_F(SaveListTest, SavingOntoAUsedSlotAsksFirst) {
    Plant(Spec(2, 2026, 5, 5));
    SaveListOpen(true);
    wndSetCursorItem(List(), 0);  // an empty row is chosen at once
    EXPECT_EQ(Frame(MkPadDecideMask), 1);
    SaveListClose();

    SaveListOpen(true);
    wndSetCursorItem(List(), 1);
    // The used row does not answer with its slot yet: the press opens the question window and the
    // list goes on reporting that it is choosing.
    EXPECT_EQ(Frame(MkPadDecideMask), kSaveListChoosing);
    ASSERT_NE(FindWindow("uiConfWnd"), nullptr);
    EXPECT_STREQ(testscreens::ConfLastMessage(), "SYSTEM 71");
    EXPECT_EQ(static_cast<int32_t>(testscreens::ConfLastParam().word[16]), -1);

    EXPECT_EQ(Frame(), kSaveListChoosing);  // no answer yet
    testscreens::ConfSetAnswer(-1);                  // "no": the list stays open
    EXPECT_EQ(Frame(), kSaveListChoosing);
    EXPECT_EQ(FindWindow("uiConfWnd"), nullptr);
    ASSERT_NE(List(), nullptr);

    // The answer goes back to "none" before the question is opened again; the earlier -1 would
    // otherwise refuse it at once.
    testscreens::ConfSetAnswer(0);
    EXPECT_EQ(Frame(MkPadDecideMask), kSaveListChoosing);
    testscreens::ConfSetAnswer(1);  // "yes"
    // The press came frames ago, yet the answer is still slot 2, the row the question was asked
    // about. It is remembered as the last choice in the same step.
    EXPECT_EQ(Frame(), 2);
    EXPECT_EQ(SaveListLastChosen(), 2);
}

TEST_F(SaveListTest, CancelTheRightButtonAndTheWheel) {
    SaveListOpen(false);
    EXPECT_EQ(Frame(0, false, 3), kSaveListChoosing);
    EXPECT_EQ(List()->topItem, 3);
    // Cancelling reports a value but leaves the list open, so the next frame can cancel it again
    // with the pad. Each of the two ways plays sound 2 once, while the wheel plays none.
    EXPECT_EQ(Frame(0, true), kSaveListCancelled);
    EXPECT_EQ(Frame(MkPadCancelMask), kSaveListCancelled);
    EXPECT_EQ(SoundsPlayed(), (std::vector<int32_t>{2, 2}));
}

TEST_F(SaveListTest, RowsAndTheDetailShowTheSlotsDateTitleAndText) {
    SaveSlotSpec spec = Spec(3, 2026, 5, 6, 7, 8, 9);
    Plant(spec);
    SaveSlotSpec longest = Spec(4, 2026, 1, 2);
    // Both texts are longer than what a slot keeps: 300 characters come back as 127 and 900 as
    // 511, one below 128 and 512, which leaves room for a terminator.
    longest.title = std::string(300, 'T');
    longest.detail = std::string(900, 'D');
    Plant(longest);
    // Recording starts before the list opens because the screen size call is made during the
    // opening.
    StubRecordCalls(true);
    SaveListOpen(false);
    EXPECT_NE(std::find(StubCalls().begin(), StubCalls().end(), "gptSetScreenSize 960 544"),
              StubCalls().end());

    wndSetCursorItem(List(), 2);
    // Moving the cursor does not touch the detail text by itself; it takes an update to bring the
    // text in line with the new row.
    Frame();
    EXPECT_EQ(Detail(), "[File03]\n2026/05/06  07:08\nTitle 3\nDetail");
    wndSetCursorItem(List(), 3);
    Frame();
    EXPECT_EQ(Detail(), "[File04]\n2026/01/02  12:00\n" + std::string(127, 'T') + "\n" +
                            std::string(511, 'D'));
    wndSetCursorItem(List(), 0);
    Frame();
    EXPECT_EQ(Detail(), "NONE");
    // The row shows the date alone, while the detail adds hours and minutes. Seconds appear in
    // neither.
    EXPECT_EQ(std::string(ComposeRow(List(), 2)),
              "#FontPos[0,@]FILE 03   2026/05/06");
}

TEST_F(SaveListTest, ConfirmationParametersOfTheDialog) {
    ConfParam param;
    // Filling the block with 0xFF first makes a word that confInitParam forgets to write stand
    // out, since none of the values expected below has that pattern. Together the checks cover
    // words 0 to 24.
    std::memset(&param, 0xFF, sizeof param);
    confInitParam(&param);
    ConfParam text = {};
    testscreens::ConfText(&text);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(param.word[i], text.word[i]) << i;
    float alpha;
    // The word holds the bits of a float, so they are copied over; a plain conversion would turn
    // the bit pattern into a huge number.
    std::memcpy(&alpha, &param.word[20], sizeof alpha);
    EXPECT_EQ(alpha, 0.5f);
    EXPECT_EQ(param.word[21], 3u);
    EXPECT_EQ(param.word[22], 2u);
    for (int i : {14, 15, 16, 17, 18, 19, 23, 24})
        EXPECT_EQ(param.word[i], 0u) << i;
}

// Whole dialog runs through the per-frame callback, as the save layer drives them.
class SaveDialogRunTest : public SaveListTest {
protected:
    // Runs frames until the request kind falls back to 0; the input of the first
    // frame in which the list shows is applied once.
    void Run(IWinSaveDataUtility* utility, int32_t row, uint32_t pressed) {
        bool given = false;
        // The limit turns a request that never ends into a failed expectation below instead of a
        // hung test. The sleeps alone give it at least a second: 5000 times 200 microseconds.
        for (int frame = 0; frame < 5000 && utility->GetRequestKind() != 0; ++frame) {
            if (!given && List() != nullptr) {
                // Cursor and button must be in place before the poll, because the list reads them
                // during that call. Setting them once keeps a later frame from choosing a second
                // time.
                wndSetCursorItem(List(), row);
                MkPadGetState(0)->pressed = pressed;
                given = true;
            }
            PollSystemCallbacks();
            MkPadGetState(0)->pressed = 0;
            usleep(200);
        }
        EXPECT_EQ(utility->GetRequestKind(), 0);
        EXPECT_EQ(utility->GetState(), kSaveStateIdle);
        EXPECT_EQ(List(), nullptr);  // every window closed
    }
    // A request block whose text is its own text room (so it is filled in place).
    static void FillParam(SaveDataParam* param) {
        *param = SaveDataParam{};
        std::snprintf(param->prefix, sizeof param->prefix, "SaveData");
        // The pointer refers into this very block, so it is set after the reset above, and a copy
        // of the block would still point at the text of the original.
        param->text = &param->textRoom;
        std::snprintf(param->textRoom.title, sizeof param->textRoom.title, "Chapter");
    }
};

TEST_F(SaveDialogRunTest, SavesIntoTheChosenSlot) {
    IWinSaveDataUtility* utility = SaveDataUtilityCreate();
    utility->SetParams("TEST", 50, "icon");
    const std::vector<uint8_t> image = Image(64, 1);
    SaveDataParam param;
    FillParam(&param);
    ASSERT_EQ(utility->StartDialog(0x10001, &param, 64, const_cast<uint8_t*>(image.data())), 0);
    // Starting the dialog returned 0 before anything was chosen; the choice of row 4 and the write
    // to slot 5 both happen during these frames.
    Run(utility, 4, MkPadDecideMask);
    EXPECT_EQ(utility->GetSelectedSlot(), 5);
    EXPECT_EQ(utility->GetResult(), kSaveResultOk);
    SlotRecord record;
    ASSERT_EQ(SlotVerify("SaveData", 5, &record), kSlotValid);
    EXPECT_STREQ(record.title, "Chapter");
    SaveDataUtilityDestroy(utility);
}

TEST_F(SaveDialogRunTest, ALoadCancelledChoosesNothing) {
    Plant(Spec(1, 2026, 1, 1));
    IWinSaveDataUtility* utility = SaveDataUtilityCreate();
    // As large as the 32-byte image that Plant stores, so the size alone gives no reason for a
    // refusal.
    std::vector<uint8_t> buffer(32);
    SaveDataParam param;
    FillParam(&param);
    ASSERT_EQ(utility->StartDialog(0x10002, &param, 32, buffer.data()), 0);
    Run(utility, 0, MkPadCancelMask);
    EXPECT_EQ(utility->GetSelectedSlot(), -1);
    SaveDataUtilityDestroy(utility);
}

TEST_F(SaveDialogRunTest, ADamagedSlotShowsNoneAndIsKeptWhenSavedOver) {
    Plant(Spec(2, 2026, 1, 1));
    const std::string data = "SaveData/CN/SaveData_0002.sav";
    // Flipping one bit of the first byte is enough for the slot to count as not valid. The altered
    // bytes are kept for comparison with the file set aside later.
    storage.files[data][0] ^= 1;
    const std::string damaged = storage.files[data];
    IWinSaveDataUtility* utility = SaveDataUtilityCreate();
    SaveListOpen(true);
    EXPECT_EQ(ComposeRow(List(), 1), std::string("#FontPos[0,@]FILE 02   NONE"));
    // Run looks for a list by name, so this one must be gone before the dialog opens its own.
    SaveListClose();

    const std::vector<uint8_t> image = Image(64, 2);
    SaveDataParam param;
    FillParam(&param);
    ASSERT_EQ(utility->StartDialog(0x10001, &param, 64, const_cast<uint8_t*>(image.data())), 0);
    Run(utility, 1, MkPadDecideMask);  // a damaged row is chosen at once, like an empty one
    EXPECT_EQ(utility->GetSelectedSlot(), 2);
    // The bytes that failed the check are moved aside unchanged under a longer name, and the slot
    // itself then holds a valid new save.
    EXPECT_EQ(storage.files[data + ".damaged"], damaged);
    EXPECT_EQ(SlotVerify("SaveData", 2, nullptr), kSlotValid);
    SaveDataUtilityDestroy(utility);
}

TEST_F(SaveDialogRunTest, AWorkerThatCannotStartEndsTheRequestWithItsFailure) {
    IWinSaveDataUtility* utility = SaveDataUtilityCreate();
    const std::vector<uint8_t> image = Image(64, 3);
    SaveDataParam param;
    FillParam(&param);
    ASSERT_EQ(utility->StartDialog(0x10001, &param, 64, const_cast<uint8_t*>(image.data())), 0);
    // Threads begin to fail after StartDialog has already returned 0, so the failure has to come
    // out through GetResult. The request must still return to idle and close its windows, which
    // Run checks.
    SaveDataUtilityFailThreadsForTest(true);
    Run(utility, 0, MkPadDecideMask);
    EXPECT_EQ(utility->GetResult(), kSaveResultWriteFailed);
    // Only the settings are there: the pad start-up writes the key configuration.
    storage.files.erase("VelmoraMiro.ini");
    EXPECT_TRUE(storage.files.empty());
    SaveDataUtilityDestroy(utility);
}

}  // namespace
