/*
 * Runs short scripts through the VM and checks what the game's commands leave behind. A command
 * reads its parameters from the script, may change the working variables, registers or the save
 * data at once, and usually appends an item to the current page for later playback; a batch
 * command closes that page. The tests compare pages as text, read the registers of the ended
 * thread, and let stub host functions answer the commands that ask the game. Later tests compile a
 * whole scene into its pages and run damaged copies of it.
 */
#include "Game/command/AdvCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AdvCommandTestEngine.h"
#include "AdvTestProcess.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AdvStartup.h"
#include "Game/scene/AdvEffect.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Fuzz.h"
#include "support/AdvPageChain.h"
#include "support/AdvPresentationStub.h"

namespace {

// One command line and what it leaves in the page: its items, one a line, and the
// page's flags and UI request flags.
struct ItemCase {
    const char* line;
    // Each item reads as its name in quotes, if it has one, then {code; parameters; texts}.
    // Trailing zero parameters are left out, so bgm_play 3, 1000, 0 reads {12; 0, 3, 1000}, while
    // a zero between others stays.
    const char* items;
    uint32_t pageFlags = 0;
    uint32_t uiFlags = 0;
};

class AdvCommands : public AdvCommandTest {
protected:
    void ExpectItems(const ItemCase& c) {
        // Each case gets a fresh page, so items and flags of earlier lines cannot mix with its
        // own.
        advDataBatchFreeAll();
        // A failed ASSERT leaves only this helper; the calling loop goes on with the next case.
        ASSERT_NE(advDataBatchCreateData(), nullptr);
        RunLines(std::string("    ") + c.line);
        Batch* page = advDataBatchGetCurrent();
        ASSERT_NE(page, nullptr) << c.line;
        EXPECT_EQ(AdvBatchItemsText(page), c.items) << c.line;
        EXPECT_EQ(page->pageFlags, c.pageFlags) << c.line;
        EXPECT_EQ(page->uiRequestFlags, c.uiFlags) << c.line;
    }

    // The bytes of the thread's newest local.
    static std::string NewestLocal(const Stcm2Thread& t) {
        // A descriptor packs the local's place in its low 15 bits and its length in the next 15,
        // both in 32-bit words. 0x2000A, for example, means 4 words at word 10. The thread must
        // have at least one local, or the index would run below 0.
        const uint32_t descriptor = t.locals[t.localCount - 1];
        const uint32_t offset = descriptor & 0x7FFF;
        const uint32_t words = descriptor >> 15 & 0x7FFF;
        const char* bytes = reinterpret_cast<const char*>(&t.locals[offset]);
        // The length limit keeps the read inside the local when its text has no closing NUL.
        return std::string(bytes, strnlen(bytes, words * 4));
    }
};

TEST_F(AdvCommands, RegistrationFillsTheGameOpcodes) {
    Stcm2Vm* vm = harness_.vm();
    const uint32_t registered[] = {500, 501, 502, 510, 511, 512, 513, 520, 521, 522, 523, 524, 525,
                                   530, 531, 535, 550, 590, 600, 601, 602, 650, 651, 652, 653, 660,
                                   661, 670, 671, 672, 673, 674, 675, 676, 677, 678, 679, 680, 690,
                                   700, 701, 702, 703, 710, 711, 720, 721, 731, 750, 751, 752, 760,
                                   761, 762, 763, 764, 765, 766, 810, 820, 900};
    // Walks the whole range, so an opcode registered by mistake fails just as a missing one does.
    for (uint32_t opcode = 500; opcode < 1000; ++opcode) {
        const bool expected =
            std::find(std::begin(registered), std::end(registered), opcode) != std::end(registered);
        EXPECT_EQ(vm->commands[opcode] != nullptr, expected) << opcode;
    }
    // Two opcodes share one handler.
    EXPECT_EQ(vm->commands[763], vm->commands[764]);
    // The text-object tag "test[" is registered on the shared text system.
    const TextSystem* text = GetSharedTextSystem();
    EXPECT_TRUE(std::any_of(text->tags, text->tags + text->tagCount, [](const TextCustomTag& tag) {
        return std::strcmp(tag.name, "test[") == 0 && tag.handler != nullptr;
    }));

    // Handlers land relative to the base; a null VM is ignored.
    ClearCommandTable(vm);
    // The table was emptied first. With base 1000 the handler usually at 700 moves to 1000 + 200,
    // and 700 itself must stay empty.
    RegisterAdvCommands(vm, 1000);
    EXPECT_NE(vm->commands[1000 + 200], nullptr);
    EXPECT_EQ(vm->commands[700], nullptr);
    RegisterAdvCommands(nullptr, 500);
    RegisterGameCommands(nullptr);
}

TEST_F(AdvCommands, EachCommandAppendsItsItemAndFlags) {
    // next_thread stays within the current script, so this id is the 3 in its expected item;
    // next_script carries its own number instead.
    data_->script.next.scriptId = 3;
    // An empty result means that no item was appended. {0} is an item without content: those
    // commands append first and only then find that the operation is unknown. Waits count 60
    // frames a second, so 16 ms is 0.96 frames and gives 1, while 17 ms is 1.02 and gives 2. In
    // set_flag and add_flag the two numbers after the operation are the variable's kind and index,
    // 3 and 2 for love.
    const ItemCase cases[] = {
        // Waits: milliseconds to frames, rounded up.
        {"proc_wait 0", R"~("proc_wait()" {2})~"},
        {"proc_wait -5", R"~("proc_wait()" {2})~"},
        {"proc_wait 1", R"~("proc_wait()" {2; 1})~"},
        {"proc_wait 16", R"~("proc_wait()" {2; 1})~"},
        {"proc_wait 17", R"~("proc_wait()" {2; 2})~"},
        // Page end results.
        {"game_end", R"~("game_end()" {3; 5})~"},
        {"next_script 7, \"ch2\"", R"~("next_script()" {3; 6, 7; t0 = "ch2"})~"},
        {"next_thread \"later\"", R"~("next_thread()" {3; 6, 3; t0 = "later"})~"},
        {"end_script 1, 2", R"~("end_script()" {3; 7})~"},
        // System requests.
        {"set_dictionary 12, \"moon\", 4", R"~("SetDictionary" {4; 9, 12, 4; t0 = "moon"})~"},
        {"host 999, 1, 2", ""},
        {"save_name \"Chapter 1\"", R"~("save_name()" {4; 1; t0 = "Chapter 1"})~"},
        {"save_icon 5", R"~("save_icon()" {4; 2, 5})~"},
        {"save_info 7, 1", ""},
        {"achievement 12", R"~("proc_unlock" {4; 7, 12})~"},
        {"register_seen 1, 2, 3, 4, \"a\", \"b\"",
         R"~("proc_unlock" {4; 8, 1, 2, 3, 4; t0 = "a", t1 = "b"})~"},
        {"proc_unlock 5, 1", R"~("proc_unlock" {0})~"},
        {"restrict 3, 1", R"~("restrict()" {4; 5, 3, 1})~"},
        {"screen_mode 0, 1, 2, 300, 400", R"~("screen_mode()" {4; 6, 1, 2, 300, 400})~"},
        {"screen_mode 1, 1, 2, 300, 400", ""},
        {"adv_nop 1, 2, 3, 4, 5, 6, 7", ""},
        // Variables: kind and index from the definition.
        {"set_flag \"love\", 4", R"~("set_flag()" {4; 3, 3, 2, 4})~"},
        {"set_flag \"met\", 1", R"~("set_flag()" {4; 3, 2, 3, 1})~"},
        {"add_flag \"gold\", -3", R"~("add_flag()" {4; 4, 1, 0, -3})~"},
        {"set_flag \"nobody\", 4", ""},
        {"add_flag \"\", 4", ""},
        {"flag 9, \"love\", 1", ""},
        // Sound: page flag 64 when a time and a flag are both given (for bgm2_stop the
        // time must be 1 or more).
        {"bgm_play 3, 1000, 1", "{12; 0, 3, 1000, 1}", 64},
        {"bgm_play 3, 0, 1", "{12; 0, 3, 0, 1}"},
        {"bgm_play 3, 1000, 0", "{12; 0, 3, 1000}"},
        {"bgm_stop 500, 1", "{12; 1, 0, 500, 1}", 64},
        {"bgm2_play 4, 10, 1", "{12; 2, 4, 10, 1}", 64},
        {"bgm2_stop 1, 1", "{12; 3, 0, 1, 1}", 64},
        {"bgm2_stop -1, 1", "{12; 3, 0, -1, 1}"},
        {"se_play 8, 0, 0", "{12; 4, 8}"},
        {"se_stop 100, 2", "{12; 5, 0, 100, 2}", 64},
        {"loop_se_play 9, 2, 300, 1", "{12; 6, 9, 2, 300, 1}", 64},
        {"loop_se_play 9, 2, 300, 0", "{12; 6, 9, 2, 300}"},
        {"loop_se_stop 2, 300, 1", "{12; 7, 2, 300, 1}", 64},
        // Movie (item first).
        {"movie_play \"op.usm\"", R"~({17; 1; t0 = "op.usm"})~"},
        {"movie 2, \"op.usm\"", "{0}"},
        // Blackout layers: the layer, then the operation.
        {"blackout_reset 2", "{11; 2}"},
        {"blackout_in 2", "{11; 2, 1}", 16},
        {"blackout_out 2", "{11; 2, 1, 1}", 16},
        {"blackout_shape 2, 16, 3", "{11; 2, 2, 16, 3}"},
        {"blackout_color 2, 1, 2, 3, 4, 5, 6", "{11; 2, 3, 1, 2, 3, 4, 5, 6}"},
        {"blackout_alpha 2, 0, 255", "{11; 2, 4, 0, 255}"},
        {"blackout_tile 2, 8, 9", "{11; 2, 5, 8, 9}"},
        {"blackout_tile2 2, 8, 9", "{11; 2, 5, 8, 9}"},
        {"blackout_timing 2, 1000, -1, 3", "{11; 2, 7, 60, -1, 3}"},
        {"blackout_flags 2, 2", "{11; 2, 8, 2}"},
    };
    for (const ItemCase& c : cases)
        ExpectItems(c);
}

TEST_F(AdvCommands, ParametersAreReadAsStoredAndTextsCopied) {
    // A float parameter keeps its bits; the item's texts are copies, not the image's.
    RunLines("    bgm_play 1.0, 2, 3\n    save_name \"x\"");
    const Batch_item* item = advDataBatchGetFirstItem(advDataBatchGetCurrent());
    // params[0] holds the operation, so the first script parameter lands in params[1]. 1.0 must
    // arrive as its bit pattern, not converted to the integer 1.
    EXPECT_EQ(item->params[1], 0x3F800000);
    item = item->next;
    ASSERT_NE(item->texts[0], nullptr);
    const auto* text = reinterpret_cast<const uint8_t*>(item->texts[0]);
    // A pointer outside the image's byte range proves the copy, so the item does not depend on the
    // script staying in memory.
    EXPECT_TRUE(text < image_.bytes || text >= image_.bytes + image_.size);
}

TEST_F(AdvCommands, PagesCloseOnceAndTheLastFlushLeavesAnEmptyPage) {
    RunLines("    proc_wait 20\n    batch\n    batch\n    bgm_play 1, 0, 0\n    batch");
    advDataBatchFlushPage();  // the novel process after the thread: nothing more to close
    // The second batch in a row finds an empty page and adds neither an item nor a page. The last
    // one leaves page 2 empty, and the flush has nothing to close there.
    EXPECT_EQ(AdvPageChainText(),
              "page 0 flags 0x0 ui 0x0\n"
              "  \"proc_wait()\" {2; 2}\n"
              "  \"batch()\" {1}\n"
              "page 1 flags 0x0 ui 0x0\n"
              "  {12; 0, 1}\n"
              "  \"batch()\" {1}\n"
              "page 2 flags 0x0 ui 0x0\n");
}

TEST_F(AdvCommands, WithoutABatchCommandsAppendNothingAndGoOn) {
    advDataBatchFreeAll();
    const Stcm2Thread& ended =
        RunLines("    proc_wait 20\n    batch\n    set_flag \"love\", 7\n    set r0, 1");
    // The register is set by the last line, so it shows that the thread ran past the commands that
    // had no page to write to.
    EXPECT_EQ(ended.registers[0], 1u);
    EXPECT_EQ(advDataBatchGetCurrent(), nullptr);
    EXPECT_EQ(AdvPageChainText(), "");
    EXPECT_EQ(advDataFlagWorkGet(kAdvFlagGameParam, 2), 7);  // the variable still changed
}

TEST_F(AdvCommands, VariablesChangeTheWorkingSetAtOnce) {
    // love is set to 6 and lowered by 2, so r0 reads 4. r2 holds 9 before the read of an unknown
    // name, so its final 0 must have been written by the command.
    const Stcm2Thread& ended = RunLines(
        "    set_flag \"love\", 6\n    add_flag \"love\", -2\n    get_flag \"love\", r0\n"
        "    set_flag \"met\", 5\n    get_flag \"met\", r1\n    set r2, 9\n    get_flag "
        "\"nobody\", r2\n"
        "    set_flag \"gold\", 8\n    add_flag \"met\", 4\n    get_flag \"met\", r3");
    EXPECT_EQ(ended.registers[0], 4u);
    EXPECT_EQ(ended.registers[1], 1u);  // a switch holds 0 or 1
    EXPECT_EQ(ended.registers[2], 0u);  // an unknown name reads 0
    EXPECT_EQ(ended.registers[3], 1u);  // adding changes parameters only
    // gold is defined as a system parameter, so the same set_flag stores it in another group than
    // love.
    EXPECT_EQ(advDataFlagWorkGet(kAdvFlagSystemParam, 0), 8);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 2), 0);  // stored when the page plays
}

TEST_F(AdvCommands, FlagComparisonRanksTheNamedVariables) {
    // With love at 5 and gold at 9, selector 0 asks for the largest and gets position 1, gold.
    // Selector 1 gets position 0, love. Selector 2 asks for a third, which the unknown name does
    // not supply, so the answer is -1.
    advDataFlagWorkSet(kAdvFlagGameParam, 2, 5);    // love
    advDataFlagWorkSet(kAdvFlagSystemParam, 0, 9);  // gold
    struct Case {
        int32_t selector;
        int32_t position;
    };
    // love at parameter 3 (position 0), gold at 4 (1), then a name without variable.
    for (const Case& c :
         {Case{0, 1}, Case{1, 0}, Case{2, -1}, Case{11, -1}, Case{12, -1}, Case{-1, -1}}) {
        // r0 starts at 77, so an expected -1 is seen to be written and not merely left over.
        const Stcm2Thread& ended =
            RunLines("    set r0, 77\n    flag_cmp r0, " + std::to_string(c.selector) +
                     ", \"love\", \"gold\", \"nobody\"");
        EXPECT_EQ(static_cast<int32_t>(ended.registers[0]), c.position) << c.selector;
    }
    // Parameters past the action's count and empty names are passed over; a negative
    // value ranks below the unfilled entries.
    advDataFlagWorkSet(kAdvFlagGameParam, 2, -4);
    const Stcm2Thread& ended =
        RunLines("    flag_cmp r0, 2, \"\", \"love\", \"gold\"\n    flag_cmp r1, 11, \"love\"");
    EXPECT_EQ(static_cast<int32_t>(ended.registers[0]), -1);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[1]), 0);
    // The comparison answers only through its register and leaves no item on the page.
    EXPECT_EQ(AdvBatchItemsText(advDataBatchGetCurrent()), "");
}

TEST_F(AdvCommands, OutputsInTheImageAreNotWritten) {
    advDataFlagWorkSet(kAdvFlagGameParam, 2, 5);
    RunLines(
        "    get_flag \"love\", @box\n    flag_cmp @box, 0, \"love\"\n    chapter @box\n"
        "    strfdel @box, \"abcdef\", 0, 2\n    return\n.text box \"zzzzzzzz\"");
    // Four commands are given this text as their output. If one of them stored a result there, the
    // run of eight letters would be broken and the search would fail.
    const std::string box = "zzzzzzzz";
    EXPECT_NE(std::search(image_.bytes, image_.bytes + image_.size, box.begin(), box.end()),
              image_.bytes + image_.size);
}

// Host answers for opcode 502.
uint32_t gQueryCode = 0;
uint32_t GameQuery(uint32_t code, AdvRequestBlock* request, void* answer) {
    gQueryCode = code;
    // Answers ten times the request's first word, so the script's 7 must come back as 70. That
    // ties the register to both the request and the answer.
    static_cast<AdvRequestBlock*>(answer)->words[0] = request->words[0] * 10;
    return 1;
}
uint32_t gEventCode = 0;
uint32_t HostEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    gEventCode = code;
    // The answer is filled in even when the return value is 0. A command that ignored the return
    // value would then be caught writing it to its output.
    for (int i = 0; i < 3; ++i)
        answer->words[i] = request->words[0] + i;
    return request->words[0] == 0 ? 0 : 1;
}
bool ResolvePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    *archive = 5;
    // The path is built from words 2 and 0 of the request, so the path the test expects also
    // checks which value the command puts in which word.
    std::snprintf(path, size, "/script/%d/%d.bin", request->words[2], request->words[0]);
    return true;
}

TEST_F(AdvCommands, HostRequestsAnswerIntoTheirOutputs) {
    // The registers start at -1, a value the stub host does not answer, so an untouched output can
    // be told from a written one.
    const char* lines =
        "    set r0, -1\n    set r1, -1\n    set r2, -1\n    set r3, -1\n"
        "    game_query 7, r0\n    host_event 4, r1, r2, @text\n    host_event 0, r3\n"
        "    startup_script 3, \"boot\"\n    return\n.text text \"keep\"";
    // Without a host nothing is asked and nothing written.
    const Stcm2Thread& before = RunLines(lines);
    // All four keep their -1: without a host the commands do not even clear their outputs.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(static_cast<int32_t>(before.registers[r]), -1) << r;
    EXPECT_EQ(advStartupGetManager(), nullptr);

    // The same script runs again, now with the host functions in place; only they differ between
    // the two runs.
    data_->host.gameQuery = GameQuery;
    data_->host.systemEvent = HostEvent;
    data_->host.resourcePath = ResolvePath;
    const Stcm2Thread& ended = RunLines(lines);
    EXPECT_EQ(gQueryCode, 1u);
    EXPECT_EQ(gEventCode, 14u);
    EXPECT_EQ(ended.registers[0], 70u);
    // host_event 4 is answered with 4, 5 and 6. The first two land in r1 and r2; the third output
    // is a text in the image.
    EXPECT_EQ(ended.registers[1], 4u);
    EXPECT_EQ(ended.registers[2], 5u);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[3]), -1);  // the host answered 0
    // One start-up loader for the script the host named, not yet stepped.
    Task* manager = advStartupGetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(CountChildTasks(manager), 1u);
    // The loader's work block holds what the host resolved: archive 5 and the path. The label
    // comes straight from the script.
    const auto* loader =
        reinterpret_cast<const AdvStartupWork*>(GetTaskUserData(GetChildTask(manager, 0)));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->archive, 5u);
    EXPECT_STREQ(loader->path, "/script/12/3.bin");
    EXPECT_STREQ(loader->label, "boot");
    EXPECT_EQ(loader->step, kAdvStartupLoad);
    // Killing the manager must also clear the global pointer to it, so that nothing later finds a
    // dead task.
    KillTask(manager);
    EXPECT_EQ(advStartupGetManager(), nullptr);
    EXPECT_EQ(AdvBatchItemsText(advDataBatchGetCurrent()), "");
}

TEST_F(AdvCommands, TextTrimmingKeepsWithinTheSourceAndTheDestination) {
    struct Case {
        const char* source;
        int32_t mode;
        int32_t n;
        const char* result;  // the destination afterwards ("zz" when untouched)
    };
    // 31 characters and the NUL make 32 bytes, which fit. 33 characters are refused as they stand
    // but fit once 2 are dropped, 33 - 2 = 31. 38 - 3 = 35 is still too long.
    const std::string longest(31, 'q');
    const std::string tooLong(33, 'q');
    const std::string over(38, 'q');
    // Mode 0 drops n characters from the end, so abcde with 2 gives abc; mode 1 drops them from
    // the start and gives cde. Dropping the whole length gives an empty text. A negative n, an n
    // above the length or an empty source leaves the destination alone.
    const Case cases[] = {
        {"abcde", 0, 2, "abc"},
        {"abcde", 1, 2, "cde"},
        {"abcde", 7, 5, ""},
        {"abcde", 0, -1, "zz"},
        {"abcde", 1, 6, "zz"},
        {longest.c_str(), 0, 0, longest.c_str()},
        {tooLong.c_str(), 0, 0, "zz"},  // 33 bytes pass the 40-byte check but not the buffer
        {tooLong.c_str(), 1, 2, longest.c_str()},
        {over.c_str(), 1, 3, "zz"},
        {"", 0, 0, "zz"},
    };
    for (const Case& c : cases) {
        // The local is first filled with zz, so a refused call shows as zz and can be told from an
        // empty result.
        const Stcm2Thread& ended =
            RunLines("    local 0, 16\n    strcpy local0, \"zz\"\n    strfdel local0, \"" +
                     std::string(c.source) + "\", " + std::to_string(c.mode) + ", " +
                     std::to_string(c.n) + "\n    0");
        EXPECT_EQ(NewestLocal(ended), c.result) << c.source << " " << c.mode << " " << c.n;
    }
    // The destination's own size bounds the result: a register holds 3 bytes and a NUL.
    const Stcm2Thread& ended = RunLines(
        "    set r0, 0\n    strfdel r0, \"abcde\", 0, 2\n    set r1, 0\n"
        "    strfdel r1, \"abcdef\", 0, 2");
    // abcde without its last 2 is abc, which fills the register's 4 bytes with its NUL. abcdef
    // leaves abcd, which needs 5 bytes, so r1 keeps its 0 and is not given a shortened text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ended.registers[0])), "abc");
    EXPECT_EQ(ended.registers[1], 0u);
}

TEST_F(AdvCommands, ChapterMarksAreClampedAndWrittenBack) {
    struct Case {
        int32_t p0;
        int32_t chapter;
    };
    // The chapter is p0 - 1, held between 0 and 5: 3 gives 2 and 9 gives 5. INT32_MIN guards the
    // subtraction, since a wrapped result would be a large positive number and end up as 5 instead
    // of 0.
    for (const Case& c :
         {Case{0, 0}, Case{1, 0}, Case{3, 2}, Case{6, 5}, Case{9, 5}, Case{INT32_MIN, 0}}) {
        // Clears the marks together with one byte on either side; those two serve as guards
        // against a write outside the marks.
        std::memset(advSaveGetSystemExtra() + kAdvChapterMarksOffset - 1, 0,
                    kAdvChapterMarkCount + 2);
        const Stcm2Thread& ended =
            RunLines("    set r0, " + std::to_string(c.p0) + "\n    chapter r0");
        EXPECT_EQ(static_cast<int32_t>(ended.registers[0]), c.chapter) << c.p0;
        // The loop starts at the guard byte before the marks, so chapter 2 is expected at i = 3.
        // That byte alone holds 1; the other marks and both guards stay 0.
        for (uint32_t i = 0; i < kAdvChapterMarkCount + 2; ++i)
            EXPECT_EQ(advSaveGetSystemExtra()[kAdvChapterMarksOffset - 1 + i],
                      i == uint32_t(c.chapter) + 1 ? 1 : 0)
                << c.p0 << " " << i;
    }
}

TEST_F(AdvCommands, InterfaceAndMessageCommandsAppendTheirItems) {
    // The language decides the horizontal offset of window_pos, so the expected 170 in the table
    // holds only with this setting.
    SlSetLanguage(1);
    // Parameters are not always stored in script order: select_limit 600, 2, 5 is kept as 2, 5,
    // 600 with its label in t1, and window_extra drops its third number. Only the choices made by
    // select_item and ui_select_item set page and UI flags; the flag and limit forms of a
    // selection set none.
    const ItemCase cases[] = {
        // Name entry (item first).
        {"name_entry 0, 3", R"~("name_entry()" {14; 6, 3})~", 0, 1},
        {"name_entry 1, 3", R"~("name_entry()" {0})~"},
        // Choice lists (item first): only a choice sets the flags.
        {"select_item \"Walk\", 1, -1, \"station\"",
         R"~({13; 0, 1, -1; t0 = "Walk", t1 = "station"})~", 2, 2},
        {"select_flag \"walk\"", R"~({13; 1; t0 = "walk"})~"},
        {"select_limit 600, 2, 5, \"late\"", R"~({13; 2, 2, 5, 600; t1 = "late"})~"},
        {"select 3, \"x\"", "{0}"},
        // Interface requests.
        {"ui_simple \"Saved.\"", R"~("uiSimple" {14; 3; t0 = "Saved."})~", 0, 1},
        {"ui_select_item \"Walk\", 1, 4, \"station\"",
         R"~("uiSelect-Item" {13; 0, 1, 4; t0 = "Walk", t1 = "station"})~", 2, 2},
        {"ui_select_flag \"walk\"", R"~("uiSelect-Flag" {13; 1; t0 = "walk"})~"},
        {"ui_select_limit 600, 2, 5, \"late\"",
         R"~("uiSelect-Limit" {13; 2, 2, 5, 600; t1 = "late"})~"},
        {"ui_name_entry 2", R"~("uiNameEntry" {14; 6, 2})~", 0, 1},
        {"ui_dictionary", R"~("UiDictionaryPopUp-Open" {14; 7})~"},
        {"ui 12345, 1", ""},
        // Message windows (item first); p1 is the window.
        {"window_mode 1, 2, 3, 4, 5, 6", "{5; 4, 1, 2, 3, 4, 5, 6}"},
        {"window_clear 2", "{5; 0, 2}"},
        {"window_open 2, 1, 2, 3, 4, 5", "{5; 1, 2, 1, 2, 3, 4, 5}"},
        {"window_kind 2, 1", "{5; 5, 2, 1}"},
        {"window_pos 2, 100, 500, 7", "{5; 6, 2, 100, 500, 7}"},
        {"window_pos 2, 100, 399, 7", "{5; 6, 2, 170, 399, 7}"},  // English: + 70
        {"window_pos_default 2", "{5; 7, 2}"},
        {"window_size 2, 800, 200, 1", "{5; 8, 2, 800, 200, 1}"},
        {"window_extra 2, 5, 6, 7", "{5; 9, 2, 5, 7}"},
        {"text_clear -1", "{6; 0, -1}"},
        {"text 2, \"Hello.\"", R"~({6; 1, 2; t0 = "Hello."})~", 1},
        {"speaker 2, \"Aoi\", 4", R"~({6; 2, 2, 4; t0 = "Aoi"})~"},
        {"message_event 2, 9", "{6; 3, 2, 9}"},
        {"voice \"aoi\", 10001, 1, 2", R"~({6; 4, 10001, 1, 2; t0 = "aoi"})~", 128},
        {"shake_x 2, 1, 2, 3, 4", "{18; 1, 2, 1, 2, 3, 4}"},
        {"shake_y 2, 1, 2, 3, 4", "{18; 2, 2, 1, 2, 3, 4}"},
        {"shake_time 2, 50", "{18; 4, 2, 50}"},
        {"message 7, 2", "{0}"},
    };
    for (const ItemCase& c : cases)
        ExpectItems(c);
}

TEST_F(AdvCommands, WindowPlacementGainsTheLanguageOffsetBelow400) {
    struct Case {
        int32_t language;
        int32_t y;
        int32_t x;
    };
    // Below y = 400, language 0 adds 90, 1 adds 70, 4 adds 80 and 2 adds nothing, so x = 100
    // becomes 190, 170, 180 or stays 100. 399 is the last row with an offset and 400 the first
    // without.
    for (const Case& c :
         {Case{0, 399, 190}, Case{1, 399, 170}, Case{4, 399, 180}, Case{2, 399, 100},
          Case{0, 400, 100}, Case{1, 500, 100}, Case{4, 500, 100}}) {
        SlSetLanguage(c.language);
        // The case holds bare pointers into temporary strings. They live until the end of this
        // statement, so the case must be built inside the call and not stored first.
        ExpectItems(
            {("window_pos 2, 100, " + std::to_string(c.y)).c_str(),
             ("{5; 6, 2, " + std::to_string(c.x) + ", " + std::to_string(c.y) + "}").c_str()});
    }
}

TEST_F(AdvCommands, MessagesCountTheirTextsPerWindowOnThePage) {
    std::string lines = "    text 2, \"One.\"\n    text 2, \"Two!\"\n    text 2, \"Three\"\n";
    // Sixteen windows besides 2 fill the page's entries; the seventeenth goes uncounted.
    for (int w = 10; w < 26; ++w)
        lines += "    text " + std::to_string(w) + ", \"x\"\n";
    RunLines(lines);
    Batch* page = advDataBatchGetCurrent();
    // 3 texts for window 2 and 16 for the others make 19. The item for window 25 is appended even
    // though the page has no entry left to count it in.
    EXPECT_EQ(page->itemCount, 19u);
    EXPECT_EQ(page->pageFlags, kBatchPageMessage);
    const BatchWindowEntry* entry = advDataBatchFindWindowEntry(page, 2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->messageCount, 3u);
    // Each text counts its length plus 2, so One. and Two! take 6 each and Three takes 7, 19 in
    // all.
    EXPECT_EQ(entry->textBytes, (4 + 2) + (4 + 2) + (5 + 2));
    // Window 24 took the last of the sixteen entries: window 2 uses one and windows 10 to 24 the
    // other fifteen.
    EXPECT_EQ(advDataBatchGetKeyValue(page, 24), 1u);
    EXPECT_EQ(advDataBatchFindWindowEntry(page, 25), nullptr);
    EXPECT_EQ(AdvItemText(advDataBatchGetLastItem(page)), R"~({6; 1, 25; t0 = "x"})~");
}

uint32_t gUiQueries = 0;
// Replies through its return value and leaves the answer block alone. Any code but 18 gives 0, so
// the 42 expected below also proves the code that the command sends.
uint32_t AnswerUiQuery(uint32_t code, AdvRequestBlock* request, AdvRequestBlock*) {
    ++gUiQueries;
    return code == 18 ? static_cast<uint32_t>(request->words[0] * 2) : 0;
}

TEST_F(AdvCommands, InterfaceQueryAsksTheHostOnlyForAPositiveValue) {
    // Tries zero, a positive and a negative value. Presetting r0 and r1 to -1 shows that 0 is
    // written even when the host is not asked.
    const char* lines =
        "    set r0, -1\n    ui_query 0, r0\n    set r1, -1\n    ui_query 21, r1\n    ui_query -3, "
        "r2";
    const Stcm2Thread& quiet = RunLines(lines);
    EXPECT_EQ(quiet.registers[0], 0u);
    EXPECT_EQ(quiet.registers[1], 0u);  // no host event slot: 0
    data_->host.systemEvent = AnswerUiQuery;
    const Stcm2Thread& ended = RunLines(lines);
    EXPECT_EQ(ended.registers[0], 0u);
    EXPECT_EQ(ended.registers[1], 42u);
    EXPECT_EQ(ended.registers[2], 0u);
    // Only the value 21 reached the host; 0 and -3 were answered with 0 by the command itself.
    EXPECT_EQ(gUiQueries, 1u);
    EXPECT_EQ(AdvBatchItemsText(advDataBatchGetCurrent()), "");
}

TEST_F(AdvCommands, SceneCommandsAppendTheirItems) {
    // The camera rows store p0 + 1 up to p0 = 11, but 12 becomes 14 and 13 becomes 15; other
    // values keep the code and text without an operation. The chara_column rows fit a width of
    // 1920 split evenly, with x at the middle of the column plus the offset: of three columns,
    // number 2 gives 2 * 640 + 320 = 1600. A count of 0 or less gives 960 plus the offset, and
    // results outside the int32_t range stop at its ends.
    const ItemCase cases[] = {
        // Camera: code 15 and t0 = text p2 before the operation; p2 is not a slot.
        {"camera 0, 1, \"main\"", R"~({15; 1, 1; t0 = "main"})~"},
        {"camera 1, 1, \"main\", 3, 4, 5, 6, 7, 8", R"~({15; 2, 1, 3, 4, 5, 6, 7; t0 = "main"})~"},
        {"camera 4, 1, \"\", 3, 4, 5, 6, 7", R"~({15; 5, 1, 3, 4, 5, 6, 7; t0 = ""})~"},
        {"camera 5, 1, \"a\", 3, 4, 5, 6, 7, 8, 9, 10",
         R"~({15; 6, 1, 3, 4, 5, 6, 7, 8, 9; t0 = "a"})~"},
        {"camera 9, 1, \"a\", 3, 4, 5, 6, 7, 8", R"~({15; 10, 1, 3, 4, 5, 6, 7; t0 = "a"})~"},
        {"camera 11, 1, \"a\", 3, 4, 5, 6, 7, 8, 9, 10, 11",
         R"~({15; 12, 1, 3, 4, 5, 6, 7, 8, 9, 10; t0 = "a"})~"},
        {"camera 12, 1, \"a\", 3, 4, 5, 6, 7, 8, 9",
         R"~({15; 14, 1, 3, 4, 5, 6, 7, 8; t0 = "a"})~"},
        {"camera 13, 1, \"a\", 3, 4, 5, 6", R"~({15; 15, 1, 3, 4, 5; t0 = "a"})~"},
        {"camera 14, 1, \"a\", 3, 4, 5", R"~({15; t0 = "a"})~"},
        {"camera -1, 1, \"a\", 3", R"~({15; t0 = "a"})~"},
        // Pictures: the database's index and kind word come from the host.
        {"picture_show \"room\", 0, 0, 1000", R"~({7; 1, 0, 0, 0, 0, 1000; t0 = "room"})~", 8},
        {"picture_show \"rain\", 1, 2, 500", R"~({7; 1, 1, 1, 2, 1, 500; t0 = "rain"})~", 8},
        {"picture_show \"nowhere\", 0, 0, 1000", ""},
        {"picture_erase 1, 300", "{7; 2, 1, 300}", 8},
        {"picture_priority 1, 5", "{7; 3, 1, 5}"},
        {"picture_owner_var 1, 2, 3", "{7; 7, 1, 2, 3}"},
        {"picture 4, 1, 2", ""},
        // Characters: the name is t0 of every item.
        {"chara_enter \"aoi\", 1", R"~({8; 0, 1; t0 = "aoi"})~"},
        {"chara_exit \"aoi\"", R"~({8; 1; t0 = "aoi"})~"},
        {"chara_pattern \"aoi\", \"aoi_stand\", 300",
         R"~({9; 0, 0, 2, 300; t0 = "aoi", t1 = "aoi_stand"})~"},
        {"chara_pattern \"st\", \"nobody\", 0",
         R"~({9; 0, 0, 2; t0 = "st", t1 = "nobody"})~"},  // the name as a pose alias
        {"chara_pattern \"aoi\", \"nobody\", 300", "{0}"},
        {"chara_kind \"aoi\", 2", R"~({9; 1, 2; t0 = "aoi"})~"},
        {"chara_face \"aoi\", \"smile\", 300", R"~({9; 2, 300; t0 = "aoi", t1 = "smile"})~"},
        {"chara_anim \"aoi\", 4", R"~({9; 3, 4; t0 = "aoi"})~"},
        {"chara_pos \"aoi\", 1, 2, 3", R"~({9; 4, 1, 2, 3; t0 = "aoi"})~"},
        {"chara_rotate \"aoi\", 10, 20, 30", R"~({9; 5, 10, 20, 30; t0 = "aoi"})~"},
        {"chara_scale \"aoi\", 150", R"~({9; 8, 150; t0 = "aoi"})~"},
        {"chara_color \"aoi\", 255, 128, 0", R"~({9; 6, 255, 128; t0 = "aoi"})~"},
        {"chara_alpha \"aoi\", 128", R"~({9; 7, 128; t0 = "aoi"})~"},
        {"chara_priority \"aoi\", 7", R"~({9; 9, 7; t0 = "aoi"})~"},
        {"chara_fade \"aoi\", 250", R"~({9; 10, 250; t0 = "aoi"})~"},
        {"chara_face_control \"aoi\", 2, -1", R"~({9; 11, 2, -1; t0 = "aoi"})~"},
        {"chara_channel \"aoi\", 12, 3, 2", R"~({10; 12, 3, 2; t0 = "aoi"})~"},
        // Moves: milliseconds to frames; page flag 32 when the move waits.
        {"chara_move \"aoi\", 0, 0, 960, 800, 2, 1", R"~({10; 0, 0, 960, 48, 2, 1; t0 = "aoi"})~",
         32},
        {"chara_move \"aoi\", 0, 1, -40, 0, 2, 0", R"~({10; 0, 1, -40, 0, 2; t0 = "aoi"})~"},
        {"chara_column \"aoi\", 3, 0, 0, 500, 1, 1", R"~({10; 0, 0, 320, 30, 1, 1; t0 = "aoi"})~",
         32},
        {"chara_column \"aoi\", 3, 2, 0, 0, 0, 0", R"~({10; 0, 0, 1600; t0 = "aoi"})~"},
        {"chara_column \"aoi\", 0, 2, -60, 0, 0, 0", R"~({10; 0, 0, 900; t0 = "aoi"})~"},
        {"chara_column \"aoi\", -4, 2, 25, 0, 0, 0", R"~({10; 0, 0, 985; t0 = "aoi"})~"},
        {"chara_column \"aoi\", 1, 2147483647, 2147483647, 0, 0, 0",
         R"~({10; 0, 0, 2147483647; t0 = "aoi"})~"},
        {"chara_column \"aoi\", 1, -2147483648, -2147483648, 0, 0, 0",
         R"~({10; 0, 0, -2147483648; t0 = "aoi"})~"},
        // Screen effects (item first); p1 is the effect.
        {"effect_delete -1", "{16; 1, -1}"},
        {"effect_create 3, 2, 100012", "{16; 2, 3, 2, 100012}"},
        {"effect_stop 3", "{16; 3, 3}"},
        {"effect_start 3", "{16; 4, 3}"},
        {"effect_stop2 3", "{16; 5, 3}"},
        {"effect_wait 3", "{16; 6, 3}"},
        {"effect_flag 3, 4, 5, 6, 7, 8, 9", "{16; 7, 3, 4, 5, 5}"},
        {"effect_pos 3, 100, 200", "{16; 8, 3, 100, 200}"},
        {"effect_fade 3, 500", "{16; 9, 3, 500}"},
        {"effect_get_flag 3, 1, r0", "{0}"},
        {"effect 7, 3", "{0}"},
    };
    for (const ItemCase& c : cases)
        ExpectItems(c);
}

TEST_F(AdvCommands, EffectFlagQueryReadsTheRunningEffectsAnimation) {
    // Asks effect 3, which the test sets up below, and effect 4, which has no task. The registers
    // start at -5, so an answer that was not written can be recognised.
    const char* lines =
        "    set r0, -5\n    effect_get_flag 3, 1, r0\n    set r1, -5\n    effect_get_flag 4, 1, "
        "r1";
    // Without a running process nothing is asked.
    EXPECT_EQ(static_cast<int32_t>(RunLines(lines).registers[0]), -5);
    const AdvProcParams params{};
    ASSERT_NE(AdvTestSetProcess(&params), nullptr);
    AdvEffectManage* manage = advProcGetEffectManage();
    ASSERT_NE(manage, nullptr);
    // Places a task numbered 3 under the effect manager, where the query looks for its effect. Its
    // user data is the effect record filled in below.
    Task* effect = AdvStubCreateManager(manage->task, 3, "3", sizeof(AdvEffectRecord));
    ASSERT_NE(effect, nullptr);
    auto* work = reinterpret_cast<AdvEffectRecord*>(GetTaskUserData(effect));
    // A loaded work whose container's main file is the animation with global flag 1 at 42.
    uint32_t handlers = 0;
    // The query recognises an animation by the handler row of its container entry, so the test
    // needs the real row from the table and not one of its own.
    const Cl3Handler* rows = Cl3Handlers(&handlers);
    const Cl3Handler* lrd = std::find_if(
        rows, rows + handlers, [](const Cl3Handler& row) { return row.type == kCl3TypeLumenreel; });
    ASSERT_NE(lrd, rows + handlers);
    LR_FileWork file{};
    file.globalFlags[1] = 42;
    Cl3UploadRecord record{};
    record.object = &file;
    record.row = lrd;
    // Builds the chain that the query follows: the effect's animation, its upload, the record
    // chosen by main, and that record's file with global flag 1 set to 42.
    Cl3Upload upload{};
    upload.records = &record;
    upload.count = 1;
    upload.main = 0;
    LrlWork loaded{};
    loaded.upload = &upload;
    work->animation = &loaded;
    const Stcm2Thread& ended = RunLines(lines);
    EXPECT_EQ(ended.registers[0], 42u);
    EXPECT_EQ(static_cast<int32_t>(ended.registers[1]), -5);  // effect 4 has no task
    EXPECT_EQ(AdvBatchItemsText(advDataBatchGetCurrent()),
              "{0}\n{0}\n{0}\n{0}");  // both runs' empty items
    // Removes the process while the local objects are still alive, because the effect record
    // points to them.
    AdvTestSetProcess(nullptr);
}

// A scene as its writer would give it: a blackout lifts over the music, a variable
// decides whether a page is shown, and the last page names the save.
constexpr char kScene[] = R"~(; The morning after: the first pages of a scene.
export scene
    blackout_color 1, 0, 0, 0, 0, 0, 0
    blackout_alpha 1, 255, 0
    blackout_timing 1, 500, 0, 0
    blackout_out 1
    bgm_play 12, 2000, 1
    proc_wait 500
    batch
    set_flag "love", 1
    add_flag "love", 2
    se_play 40, 0, 0
    proc_wait 1000
    batch
    get_flag "love", r0
    branch r0, 2, 3, @quiet          ; the rain page only when love >= 3
    loop_se_play 41, 0, 1500, 1
    proc_wait 3000
    batch
quiet:
    loop_se_stop 0, 1000, 1
    bgm_stop 3000, 1
    blackout_in 1
    save_name "The morning after"
    batch
    end_script
)~";

// Page 0 has flags 0x50: 0x10 from blackout_out and 0x40 from the timed bgm_play. The waits of
// 500, 1000 and 3000 ms become 30, 60 and 180 frames. Page 2 is there because love is 1 + 2 = 3
// when the branch reads it. blackout_color shows only its layer and operation, since its six
// values are all zero.
constexpr char kScenePages[] = R"~(page 0 flags 0x50 ui 0x0
  {11; 1, 3}
  {11; 1, 4, 255}
  {11; 1, 7, 30}
  {11; 1, 1, 1}
  {12; 0, 12, 2000, 1}
  "proc_wait()" {2; 30}
  "batch()" {1}
page 1 flags 0x0 ui 0x0
  "set_flag()" {4; 3, 3, 2, 1}
  "add_flag()" {4; 4, 3, 2, 2}
  {12; 4, 40}
  "proc_wait()" {2; 60}
  "batch()" {1}
page 2 flags 0x40 ui 0x0
  {12; 6, 41, 0, 1500, 1}
  "proc_wait()" {2; 180}
  "batch()" {1}
page 3 flags 0x50 ui 0x0
  {12; 7, 0, 1000, 1}
  {12; 1, 0, 3000, 1}
  {11; 1, 1}
  "save_name()" {4; 1; t0 = "The morning after"}
  "batch()" {1}
page 4 flags 0x0 ui 0x0
  "end_script()" {3; 7}
  "batch()" {1}
page 5 flags 0x0 ui 0x0
)~";

TEST_F(AdvCommands, ASceneCompilesInOnePassIntoItsPages) {
    Run(kScene, "scene");
    // end_script does not close its page. This flush adds the batch item to page 4 and opens the
    // empty page 5 that ends the expected text.
    advDataBatchFlushPage();
    const std::string pages = AdvPageChainText();
    // Prints the whole page text on a mismatch, so an intended change to a command can be compared
    // with the expected text above.
    EXPECT_EQ(pages, kScenePages) << pages;
    // The branch has already used this value while compiling: the working set holds 1 + 2 = 3
    // before any page has been played.
    EXPECT_EQ(advDataFlagWorkGet(kAdvFlagGameParam, 2), 3);
}

// Damaged copies of the scene, with every game command registered, end their threads
// without a fault.
void RegisterForFuzzing(Stcm2Vm* vm) {
    // The fuzzer takes a function that fills the command table of its VM, so the damaged scenes
    // reach the real handlers and not only the VM's own instructions.
    RegisterGameCommands(vm);
}

TEST_F(AdvCommands, DamagedScenesEndCleanly) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(stcm2::Assemble(kScene, &image, &error)) << error;
    // The fixed seed repeats the same 300 damaged images on each run, so a failing round can be
    // reached again.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact image, so damage does not build up from one round to
        // the next.
        std::vector<uint8_t> damaged = image;
        // Makes 1 to 5 changes, depending on the round.
        for (int flips = 0; flips < 1 + round % 5; ++flips) {
            seed = seed * 1103515245u + 12345u;
            // The remainder is taken before the shift, so the mask has exactly one bit, from 1 to
            // 128, and each change flips a single bit.
            damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << (seed >> 24) % 8);
        }
        // Every seventh round, beginning with round 0, also shortens the image. The remainder is
        // below the full size, so the result is always shorter and may be empty.
        if (round % 7 == 0) damaged.resize((seed >> 4) % damaged.size());
        FuzzStcm2VmWith(damaged.data(), damaged.size(), RegisterForFuzzing);
        // Drops whatever pages the round left and creates a new one. Without a current page the
        // commands append nothing, and the next round would test much less of them.
        advDataBatchFreeAll();
        advDataBatchCreateData();
    }
}

}  // namespace
