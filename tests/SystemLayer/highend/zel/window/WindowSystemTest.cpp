/*
 * Checks how the window system starts up and what its small services answer: default tables, the
 * free element list, palette writes, the sound hook, client rectangles and descriptor defaults.
 * Cases that need a live work area run in a child process, where Work() calls wndInit on first use
 * and later calls return the same area. Checks made there cannot mark the parent's test as failed,
 * so the child hands back a string and the parent compares it. The buffer and heap behind the work
 * area are function statics, so they outlive the code that first asks for them.
 */
#include "SystemLayer/highend/zel/window/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/GameCore.h"
#include "support/ChildProcess.h"
#include "support/StubLog.h"
#include "support/TestHeap.h"

namespace {

// The work area lives until the process ends, so every case runs in a child process
// of its own, which brings the system up (or tries to) itself.
std::vector<uint8_t>& WorkBuffer() {
    // Sized once, on the first call. wndWork() points into this storage after wndInit, so the
    // vector must not be reallocated while the system is up.
    static std::vector<uint8_t> buffer(wndWorkSize(nullptr));
    return buffer;
}

// Static for the same reason as the work buffer: the system keeps a pointer to this heap and takes
// the belt cursor's points from it.
TestHeap& Heap() {
    static TestHeap heap(kAmasKindPlain, 64 * 1024, 64, "wndtest");
    return heap;
}

// The size is a parameter so that a case can claim fewer bytes than the buffer really has. Fields
// not set here stay zero from the braces.
WindowSystemInit InitRecord(uint32_t size) {
    WindowSystemInit init{};
    init.work = WorkBuffer().data();
    init.size = size;
    init.heap = &Heap().heap;
    init.screenWidth = 1920.0f;
    init.screenHeight = 1080.0f;
    return init;
}

// A failed wndInit is recorded by the EXPECT but does not stop the case, so callers still test the
// result for null before using it.
wndSystemWork* Work() {
    if (wndWork() == nullptr) {
        const WindowSystemInit init = InitRecord(wndWorkSize(nullptr));
        EXPECT_TRUE(wndInit(&init));
    }
    return wndWork();
}

// Runs the case's checks in a child; the child's failures print there and fail the case.
void InChild(void (*body)()) {
    // An ASSERT that fails leaves only body(), so the lambda still reaches its return and reports
    // "failed". HasFailure covers both ASSERT and EXPECT failures.
    const testchild::Result run = testchild::Run([body] {
        body();
        return std::string(::testing::Test::HasFailure() ? "failed" : "passed");
    });
    // The exit code shows a child that died before it could answer; the output shows one that ran
    // through but had failing checks.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "passed");
}

// Reads four consecutive floats. With %g they are rounded to six significant digits, so a stored
// 0.1f prints as "0.1" and the expected values can be written as short decimals.
std::string Color(const float c[4]) {
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", c[0], c[1], c[2], c[3]);
    return text;
}

TEST(WindowSystemTest, InitRefusesSmallMissingAndSecondWorkAreasAndChangesNothing) {
    const testchild::Result run = testchild::Run([] {
        std::string out;
        const uint32_t size = wndWorkSize(nullptr);
        // The fill is a marker: the same size keeps the same storage, and a refused wndInit that
        // wrote to the start of the area would replace the 0xAB.
        WorkBuffer().assign(size, 0xAB);
        WindowSystemInit init = InitRecord(size - 1);
        out += wndInit(&init) ? "short ok\n" : "short refused\n";
        // With the size right again, the null pointer is the only reason left to refuse.
        init.size = size;
        init.work = nullptr;
        out += wndInit(&init) ? "null ok\n" : "null refused\n";
        out += WorkBuffer()[0] == 0xAB && wndWork() == nullptr ? "untouched\n" : "touched\n";
        init = InitRecord(size);
        out += wndInit(&init) ? "exact ok\n" : "exact refused\n";
        // Entry 3 starts with a top red of 1, so 0.5 marks this work area. A second wndInit that
        // wrote the defaults again would bring back the 1.
        wndSetPalette(3, 0.5f, 0.5f, 0.5f);
        std::vector<uint8_t> other(size);
        WindowSystemInit second = init;
        // A different buffer of full size, so the only ground for refusal is that a system is
        // already up, and a switch to it would show in the address wndWork() returns.
        second.work = other.data();
        out += wndInit(&second) ? "second ok\n" : "second refused\n";
        out += wndWork() == reinterpret_cast<wndSystemWork*>(WorkBuffer().data()) &&
                       wndWork()->palette[3].top[0] == 0.5f
                   ? "kept\n"
                   : "replaced\n";
        return out;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "short refused\nnull refused\nuntouched\nexact ok\nsecond refused\nkept\n");
}

// Default colours are compared as text through Color(), which takes four floats at a time. The
// scalar tables are read the same way: typeScrollWidth from index 0 covers types 0 to 3, and from
// index 4 the next four entries.
void InitWritesEveryDefaultBody() {
    wndSystemWork* work = Work();
    ASSERT_NE(work, nullptr);
    struct Case {
        const char* what;
        const float* color;
        const char* expected;
    };
    const Case cases[] = {
        {"palette 0", work->palette[0].top, "1 1 1 1"},
        {"palette 1", work->palette[1].bottom, "0.24 0.16 0.13 1"},
        {"palette 2", work->palette[2].top, "1 0.19 0.94 1"},
        {"palette 3", work->palette[3].top, "1 0.58 0.09 1"},
        {"palette 4", work->palette[4].bottom, "0.49 1 0.24 1"},
        {"palette 5", work->palette[5].top, "1 0.96 0 1"},
        {"palette 6 top", work->palette[6].top, "1 0.11 0.11 1"},
        {"palette 6 bottom", work->palette[6].bottom, "1 0.11 0.11 1"},
        {"palette 7", work->palette[7].top, "0 0 0 0"},
        {"palette 63", work->palette[63].bottom, "0 0 0 0"},
        {"shadow", work->shadowColor, "0.1 0.1 0.1 0.8"},
        {"colour A 0", work->windowColorA[0], "0.49 0.47 0.54 1"},
        {"colour A 1", work->windowColorA[1], "0 0 0 0"},
        {"colour B 0", work->windowColorB[0], "0.87 0.87 0.87 1"},
        {"colour B 15", work->windowColorB[15], "0 0 0 0"},
        {"margins 0", work->typeMargin[0], "0 0 0 0"},
        {"margins 1", work->typeMargin[1], "0 0 0 0"},
        {"margins 2", work->typeMargin[2], "8 8 8 8"},
        {"margins 3", work->typeMargin[3], "0 8 0 8"},
        {"margins 4", work->typeMargin[4], "0 0 0 0"},
        {"type colour 0", work->typeColor[0], "0.87 0.87 0.87 1"},
        {"type colour 3", work->typeColor[3], "0.87 0.87 0.87 1"},
        {"type colour 4", work->typeColor[4], "0 0 0 0"},
        {"scroll widths", work->typeScrollWidth, "16 16 16 16"},
        {"scroll width 4", &work->typeScrollWidth[4], "0 0 0 0"},
        {"byte to unit 0", &work->byteToUnit[0], "0 0.00392157 0.00784314 0.0117647"},
    };
    for (const Case& c : cases) EXPECT_EQ(Color(c.color), c.expected) << c.what;
    // Compared exactly, not as rounded text: entry i holds i / 255, so the last one must be 1 with
    // no rounding error.
    EXPECT_EQ(work->byteToUnit[128], 128.0f / 255.0f);
    EXPECT_EQ(work->byteToUnit[255], 1.0f);
    EXPECT_EQ(work->openTicks, 9.0f);
    EXPECT_EQ(work->closeTicks, 12.0f);
    EXPECT_EQ(work->drawList, nullptr);
    EXPECT_EQ(work->screenWidth, 1920.0f);
    EXPECT_EQ(work->screenHeight, 1080.0f);
    EXPECT_EQ(work->heap, &Heap().heap);
    EXPECT_EQ(work->utf8, 0);
    EXPECT_EQ(work->inputHook, nullptr);
    EXPECT_EQ(work->soundHook, nullptr);

    // The belt cursor: prepared, with its 792-byte buffer from the heap.
    EXPECT_EQ(work->belt.mode, 1u);
    EXPECT_EQ(work->belt.segments, 32u);
    EXPECT_EQ(work->belt.halfWidth, 2.5f);
    EXPECT_EQ(work->belt.bufferSize, 792u);
    ASSERT_NE(work->belt.points, nullptr);
    // At least, not exactly, 792: a heap may give a block larger than the request.
    EXPECT_GE(Heap().heap.GetBlockSize(reinterpret_cast<uintptr_t>(work->belt.points)), 792u);
}
TEST(WindowSystemTest, InitWritesEveryDefault) {
    InChild(InitWritesEveryDefaultBody);
}

// Walks the list from its head and counts. Comparing every node with the pool slot of the same
// index also ends the walk if a link is wrong or loops back, because the address no longer
// matches.
void FreeElementsAreListedInPoolOrderBody() {
    wndSystemWork* work = Work();
    ASSERT_NE(work, nullptr);
    const GlyphElementList& list = work->freeElements;
    EXPECT_EQ(list.first, &work->elements[0]);
    EXPECT_EQ(list.last, &work->elements[kWndElementCount - 1]);
    uint32_t count = 0;
    const GlyphElement* previous = nullptr;
    for (const GlyphElement* element = list.first; element; element = element->next, ++count) {
        ASSERT_EQ(element, &work->elements[count]);
        ASSERT_EQ(element->prev, previous);
        previous = element;
    }
    // Catches a list that ends early, which the checks inside the loop would let pass.
    EXPECT_EQ(count, kWndElementCount);
}
TEST(WindowSystemTest, FreeElementsAreListedInPoolOrder) {
    InChild(FreeElementsAreListedInPoolOrderBody);
}

TEST(WindowSystemTest, BeltCursorWithoutRoomKeepsNoBuffer) {
    const testchild::Result run = testchild::Run([] {
        // 512 bytes cannot hold the 792-byte belt buffer. The system must still come up, with a
        // null points pointer that users of the belt have to expect.
        TestHeap tiny(kAmasKindPlain, 512, 64, "tiny");
        WindowSystemInit init = InitRecord(wndWorkSize(nullptr));
        init.heap = &tiny.heap;
        const bool ok = wndInit(&init);
        return std::string(ok ? "ok " : "refused ") +
               (wndWork()->belt.points == nullptr ? "none" : "buffer");
    });
    EXPECT_EQ(run.output, "ok none");
}

void SetPaletteWritesTopAndBottomAndIgnoresEntriesPastTheTableBody() {
    wndSystemWork* work = Work();
    ASSERT_NE(work, nullptr);
    // wndSetPalette takes three components; the fourth, alpha, is written as 1.
    wndSetPalette(9, 0.5f, 0.25f, 0.75f);
    EXPECT_EQ(Color(work->palette[9].top), "0.5 0.25 0.75 1");
    EXPECT_EQ(Color(work->palette[9].bottom), "0.5 0.25 0.75 1");
    // Entry 63 is the last one. Index 64 is the first past the table, and 0xFFFFFFFF cut down to
    // six bits would land on 63, so a changed byte here shows a wrapped index.
    const WindowPalette before = work->palette[63];
    wndSetPalette(64, 1.0f, 1.0f, 1.0f);
    wndSetPalette(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&before, &work->palette[63], sizeof before), 0);
    EXPECT_EQ(Color(work->palette[0].top), "1 1 1 1");
}
TEST(WindowSystemTest, SetPaletteWritesTopAndBottomAndIgnoresEntriesPastTheTable) {
    InChild(SetPaletteWritesTopAndBottomAndIgnoresEntriesPastTheTableBody);
}

// The hook is a plain function with no context argument, so what it received is left in globals
// for the case to read.
uint32_t gHookId = 0, gHookArgument = 0;
uint32_t EchoHook(uint32_t id, uint32_t argument) {
    gHookId = id;
    gHookArgument = argument;
    // The answer differs from both the id and the zero given without a hook: id 4 gives 41.
    return id * 10 + 1;
}

void SoundHookAnswersZeroWithoutAHookAndPassesBothValuesBody() {
    ASSERT_NE(Work(), nullptr);
    wndSetSoundHook(nullptr);
    EXPECT_EQ(wndCallSoundHook(3, 0), 0u);
    wndSetSoundHook(EchoHook);
    EXPECT_EQ(wndCallSoundHook(4, 7), 41u);
    EXPECT_EQ(gHookArgument, 7u);
    // The argument still holds 7 from the call before, so reading 0 proves that wndPlaySe passed a
    // zero of its own.
    wndPlaySe(2);
    EXPECT_EQ(gHookId, 2u);
    EXPECT_EQ(gHookArgument, 0u);
    wndSetSoundHook(nullptr);
}
TEST(WindowSystemTest, SoundHookAnswersZeroWithoutAHookAndPassesBothValues) {
    InChild(SoundHookAnswersZeroWithoutAHookAndPassesBothValuesBody);
}

std::vector<uint32_t> gHookIds;
uint32_t RecordingSoundHook(uint32_t id, uint32_t) {
    gHookIds.push_back(id);
    return id;
}

// Which ids play is the hook's business (the program's hook plays the nine system
// effects, the engine-core suite shows): the window system hands each one on.
void PlaySeHandsEachIdToTheSoundHookBody() {
    ASSERT_NE(Work(), nullptr);
    wndSetSoundHook(RecordingSoundHook);
    gHookIds.clear();
    // Id 0 and the unlisted 12 are included to show that no id is filtered: ten from the loop and
    // one more make eleven.
    for (uint32_t id = 0; id <= 9; ++id) wndPlaySe(id);
    wndPlaySe(12);
    EXPECT_EQ(gHookIds, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}));
    wndSetSoundHook(nullptr);
    wndPlaySe(1);  // no hook: nothing to call
    // Still eleven, so the cleared hook was not called again.
    EXPECT_EQ(gHookIds.size(), 11u);
}
TEST(WindowSystemTest, PlaySeHandsEachIdToTheSoundHook) {
    InChild(PlaySeHandsEachIdToTheSoundHookBody);
}

void ClientAreaIsTheWindowLessItsTypeMarginsBody() {
    ASSERT_NE(Work(), nullptr);
    // The rectangle is left, top, right, bottom. Type 2 has 8 on all four sides, so 300 x 100
    // becomes 284 x 84; type 3 has 8 at top and bottom only, so the width stays 300.
    struct Case {
        uint32_t type;
        float rect[4];
        float w, h;
    };
    // A 300 x 100 window at (100, 50).
    const Case cases[] = {
        {0, {100, 50, 400, 150}, 300, 100},
        {1, {100, 50, 400, 150}, 300, 100},
        {2, {108, 58, 392, 142}, 284, 84},
        {3, {100, 58, 400, 142}, 300, 84},
        {99, {100, 50, 400, 150}, 300, 100},  // past the tables: read as type 0
    };
    for (const Case& c : cases) {
        // A zeroed record with just its frame filled in is enough: the client functions are called
        // on it without wndCreate.
        WindowRecord window{};
        window.frame.type = c.type;
        window.frame.x = 100;
        window.frame.y = 50;
        window.frame.width = 300;
        window.frame.height = 100;
        float rect[4];
        wndClientRect(&window, rect);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], c.rect[i]) << c.type << " " << i;
        EXPECT_EQ(wndClientX(&window), c.rect[0]) << c.type;
        EXPECT_EQ(wndClientY(&window), c.rect[1]) << c.type;
        EXPECT_EQ(wndClientW(&window), c.w) << c.type;
        EXPECT_EQ(wndClientH(&window), c.h) << c.type;
    }
    EXPECT_EQ(wndClientW(nullptr), 0.0f);
}
TEST(WindowSystemTest, ClientAreaIsTheWindowLessItsTypeMargins) {
    InChild(ClientAreaIsTheWindowLessItsTypeMarginsBody);
}

// Runs in the test process itself, since wndInitDesc is called without a work area.
TEST(WindowSystemTest, DescriptorDefaultsKeepThePlace) {
    WindowDescriptor descriptor;
    // Filled with a non-zero pattern so that a field wndInitDesc fails to write cannot pass as a
    // default by being zero already.
    std::memset(&descriptor, 0xCD, sizeof descriptor);
    descriptor.x = 5;
    descriptor.y = 6;
    descriptor.width = 7;
    descriptor.height = 8;
    wndInitDesc(&descriptor);
    EXPECT_EQ(descriptor.name, nullptr);
    EXPECT_EQ(descriptor.style, 0u);
    EXPECT_EQ(descriptor.type, 1u);
    EXPECT_EQ(descriptor.palette, 0u);
    EXPECT_EQ(descriptor.window, nullptr);
    EXPECT_EQ(descriptor.proc, nullptr);
    EXPECT_EQ(descriptor.animProc, nullptr);
    EXPECT_EQ(descriptor.halfScreen, 0);
    // The four place fields must survive the call: 5 + 6 + 7 + 8 is 26.
    EXPECT_EQ(descriptor.x + descriptor.y + descriptor.width + descriptor.height, 26.0f);
}

}  // namespace
