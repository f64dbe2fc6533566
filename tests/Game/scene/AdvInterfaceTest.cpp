// The scene's interface container and its UI factory (what each kind creates, closes
// and answers, the backlog's layout words by language) and the in-scene dialogs over
// the real window system: the message dialog's time-out, the yes/no tasks and their
// answers, name entry's back ending the scene, the built-in yes/no window, and the
// game's event handler opening and polling them as the process's children 16 and 17.
#include "Game/scene/AdvInterface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvHost.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/scene/AdvUiSelect.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/SaveServices.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

class Interface : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        RegisterSaveServicesForTest();
        SlSetLanguage(1);
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);  // its interface is child 15
        ASSERT_NE(state, nullptr);
        ui = advInterfaceGetWork();
        ASSERT_NE(ui, nullptr);
        // A walk passes over a task made since the last one once, a level at a time.
        for (int i = 0; i < 3; ++i) Frame();
        confTestSetAnswer(0);
        nameEntryOskTestSetAnswer(0);
    }
    void TearDown() override {
        pad->Reset();
        confTestSetAnswer(0);
        nameEntryOskTestSetAnswer(0);
        AdvTestSetProcess(nullptr);
        Frame();
        velmora::test::WindowsReset();
    }
    // A frame as the game runs it: the task walk, then the windows.
    static void Frame() {
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }
    static Task* Child(uint32_t kind) { return advTaskFindChild(advInterfaceGetWork(), kind); }
    Task* ProcChild(uint32_t id) const { return advTaskFindChild(state, id); }
    void Press(uint32_t mask) {
        pad->pressed = mask;
        Frame();
        pad->pressed = 0;
    }
    // The frames a task made now takes to its first step.
    static void Settle() {
        Frame();
        Frame();
    }

    // The window a dialog task holds (the first word of its work).
    static const WindowRecord* WindowOf(Task* dialog) {
        return *reinterpret_cast<WindowRecord* const*>(GetTaskUserData(dialog));
    }
    // A closed process dialog: its task ends at its next step while the window fades
    // out frame by frame and then goes.
    void ExpectClosingWithItsAnimation(uint32_t id, const WindowRecord* window) {
        ASSERT_NE(window, nullptr);
        Frame();
        EXPECT_EQ(ProcChild(id), nullptr) << "the task ends with its window closing";
        ASSERT_TRUE(wndInDrawList(window)) << "the window plays its close";
        float alpha = wndGetAlpha(window);
        EXPECT_GT(alpha, 0.0f);
        int frames = 0;
        for (; frames < 120 && wndInDrawList(window); ++frames) {
            Frame();
            if (!wndInDrawList(window)) break;
            EXPECT_LE(wndGetAlpha(window), alpha);
            alpha = wndGetAlpha(window);
        }
        EXPECT_GT(frames, 2) << "closed over some frames, not at once";
        EXPECT_FALSE(wndInDrawList(window));
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
    AdvProcState* state = nullptr;
    AdvInterfaceWork* ui = nullptr;
};

TEST_F(Interface, TheFactoryCreatesEachKindAsAChildMarkedWithItsKind) {
    advUiFactoryInstall();
    AdvSelectList list{};
    list.count = 2;
    std::strcpy(list.items[0].text, "Left");
    std::strcpy(list.items[1].text, "Right");
    AdvRequestBlock message{};
    message.pointers[0] = "Hello";
    AdvRequestBlock choices{};
    choices.pointers[0] = &list;
    struct Case {
        uint32_t kind;
        AdvRequestBlock* request;
        const char* name;  // null: nothing is made
    };
    const Case cases[] = {
        {1, nullptr, "AdvUiMenu"},
        {2, nullptr, "AdvCstmUiLog"},
        {3, &message, "UiSimple"},
        {3, nullptr, nullptr},  // a message dialog needs its text
        {4, nullptr, nullptr},
        {5, &choices, "AdvUiSelect"},
        {6, nullptr, "AdvUiNameEntry"},
        {7, nullptr, "AdvUiDictionaryPopUp"},
        {8, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Task* made = advInterfaceOpenUi(ui, c.kind, c.request);
        if (!c.name) {
            EXPECT_EQ(made, nullptr) << "kind " << c.kind;
            continue;
        }
        ASSERT_NE(made, nullptr) << "kind " << c.kind;
        EXPECT_STREQ(GetTaskName(made), c.name);
        EXPECT_EQ(GetTaskKind(made), c.kind);
        EXPECT_EQ(made->parent, ui->task);
    }
    // Busy: the message dialog and name entry always are; the choice menu is not.
    EXPECT_EQ(ui->query(Child(3), kAdvUiQueryBusy, nullptr, nullptr), 1);
    EXPECT_EQ(ui->query(Child(6), kAdvUiQueryBusy, nullptr, nullptr), 1);
    EXPECT_EQ(ui->query(Child(5), kAdvUiQueryBusy, nullptr, nullptr), 0);
    EXPECT_EQ(ui->query(Child(5), kAdvUiQueryDialog, nullptr, nullptr), 0);
    // The active query reaches the choice menu.
    const int32_t off[1] = {0};
    ui->query(Child(5), kAdvUiQueryVisibility, off, nullptr);
    EXPECT_EQ(advUiSelectGetState(Child(5))->active, 0.0f);
}

TEST_F(Interface, ClosingGoesByKindAndWithoutTheChildDoesNothing) {
    advUiFactoryInstall();
    advInterfaceCloseBacklog();  // none open
    advInterfaceCloseSelect();
    ASSERT_NE(advInterfaceOpenBacklog(), nullptr);
    ASSERT_NE(advInterfaceOpenUi(ui, kAdvUiGlossaryPopUp, nullptr), nullptr);
    advInterfaceCloseBacklog();
    EXPECT_EQ(Child(kAdvUiBacklog), nullptr) << "killed at once";
    // The pop-up is put into its closing state and ends by itself once its icon has
    // faded out (a tenth of a second).
    advInterfaceClosePopUp();
    EXPECT_NE(Child(kAdvUiGlossaryPopUp), nullptr);
    for (int i = 0; i < 10 && Child(kAdvUiGlossaryPopUp); ++i)
        Frame();
    EXPECT_EQ(Child(kAdvUiGlossaryPopUp), nullptr);
}

TEST_F(Interface, WithoutAMenuTheMenuResultIsOneAndWithoutTheFactoryZero) {
    EXPECT_EQ(advInterfaceMenuResult(), 0) << "no query callback yet";
    EXPECT_EQ(advInterfaceOpenMenu(), nullptr) << "no create callback yet";
    advUiFactoryInstall();
    EXPECT_EQ(advInterfaceMenuResult(), 1);
    EXPECT_EQ(ui->query(nullptr, kAdvUiQueryMenuGet, nullptr, nullptr), 1);
    int32_t out[3] = {-1, -1, -1};
    EXPECT_EQ(ui->query(nullptr, kAdvUiQueryBacklog, nullptr, out), 0);
    EXPECT_EQ(out[0], -1) << "no backlog, nothing written";
}

TEST_F(Interface, TheBacklogLayoutTakesTheLanguagesFontsAndSpacing) {
    const AdvBacklogLayout& layout = ui->layout;
    EXPECT_EQ(layout.word[kAdvLayoutMessageHeight], 32);
    EXPECT_EQ(layout.word[3], 23);
    EXPECT_EQ(layout.word[4], 3);
    EXPECT_EQ(layout.word[kAdvLayoutNameHeight], 28);
    EXPECT_EQ(layout.word[13], 1);
    EXPECT_EQ(layout.replayVoice, 1);
    struct Case {
        int32_t language;
        int32_t font;
    };
    for (const Case c : {Case{0, 9}, Case{1, 1}, Case{4, 6}, Case{2, 0}}) {
        SlSetLanguage(c.language);
        ui->layout.word[kAdvLayoutMessageFont] = ui->layout.word[kAdvLayoutNameFont] = 0;
        advUiFactoryInstall();
        EXPECT_EQ(layout.word[kAdvLayoutMessageFont], c.font) << c.language;
        EXPECT_EQ(layout.word[kAdvLayoutNameFont], c.font) << c.language;
        EXPECT_EQ(layout.word[kAdvLayoutMessageHeight], 36);
        EXPECT_EQ(layout.word[kAdvLayoutNameHeight], 36);
        int16_t spacing[2];
        std::memcpy(spacing, &layout.word[kAdvLayoutMessageSpacing], sizeof spacing);
        EXPECT_EQ(spacing[0], -4);
        EXPECT_EQ(spacing[1], -2);
        std::memcpy(spacing, &layout.word[kAdvLayoutNameSpacing], sizeof spacing);
        EXPECT_EQ(spacing[0], -4);
        EXPECT_EQ(spacing[1], 0);
    }
    // The backlog is handed this very block.
    advUiFactoryInstall();
    ui->create = [](Task*, uint32_t kind, AdvRequestBlock* request) -> Task* {
        EXPECT_EQ(kind, kAdvUiBacklog);
        EXPECT_EQ(request->pointers[0], &advInterfaceGetWork()->layout);
        return nullptr;
    };
    advInterfaceOpenBacklog();
}

TEST_F(Interface, AMessageDialogWithA3000MsTimeOutClosesAfterThreeSeconds) {
    const int32_t options[3] = {0, 0, 3000};
    Task* dialog = AdvCstmUiSimple(state->task, kAdvProcMessageDialog, "Wait", options);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetTaskKind(dialog), kAdvProcMessageDialog);
    int frames = 0;
    for (; frames < 400 && !advCstmUiSimpleWait(dialog, 0, 0); ++frames) Frame();
    EXPECT_GE(frames, 178);
    EXPECT_LE(frames, 184);
    // Closed through the process's close, the task and its window go at once.
    advProcCloseInterfaceChild(dialog);
    EXPECT_EQ(ProcChild(kAdvProcMessageDialog), nullptr);
}

TEST_F(Interface, TheYesNoTaskAnswersZeroWhileOpenThenItsAnswer) {
    Task* conf = AdvUiConf(state->task, kAdvProcConfirmDialog, "Sure?", nullptr);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(confTestLastParam().word[16], 0u) << "confInitParam's cancel answer";
    Settle();
    EXPECT_EQ(advUiConfGetAnswer(conf), 0);
    confTestSetAnswer(-1);
    Frame();
    EXPECT_EQ(advUiConfGetAnswer(conf), -1);
    confTestSetAnswer(1);
    Frame();
    EXPECT_EQ(advUiConfGetAnswer(conf), -1) << "the first answer stays";
    // Its window closed, the task ends at its next step and closes nothing twice.
    advUiCloseWindow(conf);
    Frame();
    EXPECT_EQ(ProcChild(kAdvProcConfirmDialog), nullptr);
    EXPECT_EQ(advUiConfGetAnswer(nullptr), -1);
}

// The end of a scene asks the event callback whether a replay ends (event 3).
int gEndAsked = 0;
uint32_t CountEnd(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out) {
    if (code == kAdvProcEventReplay) ++gEndAsked;
    return AdvProcEvent(task, code, in, out);
}

TEST_F(Interface, NameEntryBackEndsTheSceneAndConfirmedOnlyCloses) {
    advUiFactoryInstall();
    state->event = CountEnd;
    gEndAsked = 0;
    nameEntryOskTestSetAnswer(2);
    ASSERT_NE(advInterfaceOpenNameEntry(ui), nullptr);
    Settle();
    EXPECT_EQ(Child(kAdvUiNameEntry), nullptr);
    EXPECT_EQ(gEndAsked, 0);

    nameEntryOskTestSetAnswer(0);
    ASSERT_NE(advInterfaceOpenNameEntry(ui), nullptr);
    Settle();
    Frame();
    EXPECT_NE(Child(kAdvUiNameEntry), nullptr) << "still open";
    nameEntryOskTestSetAnswer(1);
    Frame();
    EXPECT_EQ(Child(kAdvUiNameEntry), nullptr);
    EXPECT_GT(gEndAsked, 0) << "the scene was asked to end";
}

TEST_F(Interface, TheBuiltInYesNoStartsOnItsChoiceAndIgnoresCancelAtCancelAnswerZero) {
    struct Case {
        int32_t cancelAnswer;
        int32_t initial;
        uint32_t press;  // after a first frame
        int32_t answer;
    };
    const Case cases[] = {
        {0, -1, MkPadCancelMask, 0},   // cancel does nothing
        {-1, -1, MkPadCancelMask, -1},
        {-1, -1, MkPadDecideMask, -1},  // decide takes the choice it starts on
        {0, 0, MkPadDecideMask, 0},     // no choice: decide does nothing either
    };
    for (const Case& c : cases) {
        int32_t block[kAdvUiConfParamWords] = {};
        block[kAdvUiConfCancelAnswer] = c.cancelAnswer;
        block[kAdvUiConfInitialChoice] = c.initial;
        Task* conf = advUiConfDefaultCreate(state->task, kAdvProcConfirmDialog, "Sure?", block);
        ASSERT_NE(conf, nullptr);
        Settle();
        Press(c.press);
        EXPECT_EQ(advUiConfGetAnswer(conf), c.answer) << c.cancelAnswer << " " << c.initial;
        advProcCloseInterfaceChild(conf);
    }
    // Left chooses yes.
    Task* conf = advUiConfDefaultCreate(state->task, kAdvProcConfirmDialog, "Sure?", nullptr);
    Settle();
    Press(0x4);
    Press(MkPadDecideMask);
    EXPECT_EQ(advUiConfGetAnswer(conf), 1);
    advProcCloseInterfaceChild(conf);
}

TEST_F(Interface, TheGameHandlerOpensPollsAndClosesTheProcessDialogs) {
    AdvRequestBlock in{};
    in.words[0] = 1500;
    in.pointers[0] = "No quick save.";
    advGameProcEvent(state->task, kAdvProcEventMessageOpen, &in, nullptr);
    Task* message = ProcChild(kAdvProcMessageDialog);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(GetTaskName(message), "AdvCstmUiSimple");
    Settle();
    EXPECT_EQ(advGameProcEvent(state->task, kAdvProcEventMessagePoll, nullptr, nullptr), 0u);
    pad->pressed = MkPadDecideMask;  // the poll takes decide as its closing key
    EXPECT_EQ(advGameProcEvent(state->task, kAdvProcEventMessagePoll, nullptr, nullptr), 0u);
    pad->pressed = 0;
    EXPECT_EQ(advGameProcEvent(state->task, kAdvProcEventMessagePoll, nullptr, nullptr), 1u);
    // The message window closes itself before the poll reports it; the task then ends.
    advGameProcEvent(state->task, kAdvProcEventMessageDone, nullptr, nullptr);
    Frame();
    EXPECT_EQ(ProcChild(kAdvProcMessageDialog), nullptr);

    in.words[0] = kAdvDialogQuickSave;
    in.pointers[0] = "Save?";
    advGameProcEvent(state->task, kAdvProcEventConfirmOpen, &in, nullptr);
    Task* conf = ProcChild(kAdvProcConfirmDialog);
    ASSERT_NE(conf, nullptr);
    EXPECT_STREQ(GetTaskName(conf), "AdvUiConf");
    EXPECT_STREQ(confTestLastMessage(), "Save?");
    EXPECT_EQ(static_cast<int32_t>(confTestLastParam().word[15]), -1);
    EXPECT_EQ(static_cast<int32_t>(confTestLastParam().word[16]), -1);
    Settle();
    AdvRequestBlock out{};
    advGameProcEvent(state->task, kAdvProcEventConfirmPoll, nullptr, &out);
    EXPECT_EQ(out.words[0], 0);
    confTestSetAnswer(1);
    Frame();
    advGameProcEvent(state->task, kAdvProcEventConfirmPoll, nullptr, &out);
    EXPECT_EQ(out.words[0], 1);
    // The game's yes/no fades out before it answers; closed, its task ends.
    advGameProcEvent(state->task, kAdvProcEventConfirmDone, nullptr, nullptr);
    Frame();
    EXPECT_EQ(ProcChild(kAdvProcConfirmDialog), nullptr);
}

TEST_F(Interface, TheDefaultHandlersDialogsCloseWithTheirAnimation) {
    AdvRequestBlock in{};
    in.pointers[0] = "No quick save.";
    AdvProcEvent(state->task, kAdvProcEventMessageOpen, &in, nullptr);
    Task* message = ProcChild(kAdvProcMessageDialog);
    ASSERT_NE(message, nullptr);
    Settle();
    const WindowRecord* messageWindow = WindowOf(message);
    AdvProcEvent(state->task, kAdvProcEventMessageDone, nullptr, nullptr);
    ExpectClosingWithItsAnimation(kAdvProcMessageDialog, messageWindow);

    in.words[0] = kAdvDialogQuickSave;
    in.pointers[0] = "Save?";
    AdvProcEvent(state->task, kAdvProcEventConfirmOpen, &in, nullptr);
    Task* conf = ProcChild(kAdvProcConfirmDialog);
    ASSERT_NE(conf, nullptr);
    Settle();
    const WindowRecord* confWindow = WindowOf(conf);
    AdvProcEvent(state->task, kAdvProcEventConfirmDone, nullptr, nullptr);
    ExpectClosingWithItsAnimation(kAdvProcConfirmDialog, confWindow);
}

TEST_F(Interface, AtTheScenesEndTheFinishWaitsForTheSystemDataSave) {
    EXPECT_EQ(advGameProcEvent(state->task, kAdvProcEventSaveBusy, nullptr, nullptr), 0u)
        << "no save running";
    state->event = advGameProcEvent;
    state->phase = kAdvPhaseNotify;
    Frame();
    Task* save = ProcChild(kAdvProcSystemSave);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(GetTaskName(save), "SlSystemData-Save");
    EXPECT_EQ(state->phase, kAdvPhaseFinish);
    int frames = 0;
    for (; frames < 600 && state->exitCode == kAdvExitRunning; ++frames) {
        if (ProcChild(kAdvProcSystemSave)) {
            EXPECT_EQ(state->phase, kAdvPhaseFinish);
        }
        Frame();
    }
    EXPECT_EQ(state->exitCode, kAdvExitFinished) << "the scene ends once the save has";
    EXPECT_GT(frames, 0);
}

}  // namespace
