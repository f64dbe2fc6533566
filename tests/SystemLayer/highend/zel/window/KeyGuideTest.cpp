// The key guide: its block and task, the refresh of its text from the request words,
// and an enabled guide closing its window.
#include "SystemLayer/highend/zel/window/KeyGuide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/WindowTestSupport.h"

namespace {

// The guide asks such a callback for a key's name and hands it the buffer and its size. The
// one-letter results let the tests read from the text which indices were requested.
void NameA(char* buffer, uint32_t size) {
    std::snprintf(buffer, size, "A");
}
void NameB(char* buffer, uint32_t size) {
    std::snprintf(buffer, size, "B");
}

// The memory areas and the task manager are made once for the suite, before any guide, since
// KeyGuideCreate makes a task.
class KeyGuideTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_GE(MemoryAreas::Initialize(), 0);
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
    }
    void SetUp() override { velmora::test::WindowsReset(); }
    void TearDown() override {
        // Runs even when an assertion ended the test early. It is harmless after a test that
        // destroyed the guide itself, as a second destroy does nothing.
        KeyGuideDestroy();
        velmora::test::WindowsReset();
    }
    static WindowRecord* Window() {
        WindowDescriptor d{};
        wndInitDesc(&d);
        d.width = 560;
        d.height = 48;
        return wndCreate(&d);
    }
};

TEST_F(KeyGuideTest, CreationMakesTheBlockAndItsTaskAndDestructionEndsThem) {
    KeyGuideCreate();
    KeyGuide* g = KeyGuideGet();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->task, nullptr);
    EXPECT_EQ(std::string(GetTaskName(g->task)), "keyAssignProcTask");
    EXPECT_EQ(GetTaskPriority(g->task), -100000);
    EXPECT_EQ(g->rect[0], 400.0f);
    EXPECT_EQ(g->rect[2], 560.0f);
    EXPECT_EQ(g->fontSize, 16.0f);
    // Leftovers set on purpose: enabling must overwrite the flags, dropping the prefix bit, and
    // zero the request words.
    g->request[3] = 1;
    g->flags = kKeyGuidePrefix;
    KeyGuideEnable();
    EXPECT_EQ(g->flags, kKeyGuideEnabled | kKeyGuideRefresh);
    EXPECT_EQ(g->request[3], 0u);
    KeyGuideStep();  // no window: nothing
    EXPECT_EQ(g->text[0], '\0');
    KeyGuideDestroy();
    EXPECT_EQ(KeyGuideGet(), nullptr);
    KeyGuideDestroy();  // a second time: nothing
}

TEST_F(KeyGuideTest, TheTextIsRefreshedOnceAfterEnablingAndNotAgainForTheSameWords) {
    KeyGuideCreate();
    KeyGuideEnable();
    KeyGuide* g = KeyGuideGet();
    ASSERT_NE(g, nullptr);
    KeyGuideSetName(0, NameA);
    // Index 33 is bit 1 of request word 1 (32 + 1), so the value 2 there selects B, while the
    // value 1 in word 0 selects index 0, A.
    KeyGuideSetName(33, NameB);
    g->window = Window();
    g->flags &= ~kKeyGuideEnabled;  // an enabled guide would close its window
    // Set after KeyGuideEnable, which would have cleared it. The refresh bit from enabling stays
    // set for the first frame.
    g->flags |= kKeyGuidePrefix;
    std::snprintf(g->prefix, sizeof g->prefix, "Keys:");
    const auto frame = [&](uint32_t word0, uint32_t word1) {
        g->request[0] = word0;
        g->request[1] = word1;
        // Cleared before the step, so the bit returned can only come from this step.
        g->window->state &= ~kWndStateRefresh;
        KeyGuideStep();
        return (g->window->state & kWndStateRefresh) != 0;
    };
    EXPECT_TRUE(frame(1, 2));  // the refresh forced by enabling
    EXPECT_EQ(std::string(g->text), "Keys: A B    ");
    EXPECT_EQ(g->window->textEntry.text, g->text);
    EXPECT_EQ(g->window->textEntry.y, 12.0f);
    EXPECT_FALSE(frame(1, 2));  // the same words
    // Word 1 going from 2 to 0 is enough to rebuild the text without the forced refresh, and B
    // drops out.
    EXPECT_TRUE(frame(1, 0));
    EXPECT_EQ(std::string(g->text), "Keys: A    ");
    KeyGuideSetName(0, nullptr);
    KeyGuideSetName(33, nullptr);
}

TEST_F(KeyGuideTest, AnEnabledGuideClosesItsWindow) {
    KeyGuideCreate();
    KeyGuideEnable();
    KeyGuide* g = KeyGuideGet();
    ASSERT_NE(g, nullptr);
    // Kept in a local because the step sets g->window to null, while the record must still be
    // checked for its closing bit.
    WindowRecord* w = Window();
    g->window = w;
    KeyGuideStep();
    EXPECT_EQ(g->window, nullptr);
    EXPECT_TRUE(w->state & kWndStateClosing);
}

}  // namespace
