/*
 * Runs render orders that log their calls through the process's scene graph and compares the whole
 * log. Without a graph, registering fails and update and render do nothing. Once it exists, the
 * first update walks the orders as registered and then sorts them, so rendering and later updates
 * follow ascending priority.
 */
#include "SystemLayer/highend/zel/SceneGraph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/ChildProcess.h"

namespace {

// Notes "U<priority>" and "R<priority>" (in hex) for each update and render.
class NotingOrder : public CRenderSceneOrder {
public:
    NotingOrder(std::string* log, uint32_t value) : log_(log) { priority = value; }
    void Update() override { Note('U'); }
    void Render() override { Note('R'); }

private:
    void Note(char what) {
        // A letter, up to eight hex digits, a space and the terminator need 11 of the 16 bytes.
        char text[16];
        std::snprintf(text, sizeof text, "%c%x ", what, priority);
        *log_ += text;
    }
    std::string* log_;
};

// Each scenario runs in a child, since the graph is one per process and never freed.
TEST(SceneGraphTest, UpdatesInRegistrationOrderThenRunsByAscendingPriority) {
    const testchild::Result run = testchild::Run([] {
        std::string log;
        // Two orders share 0x50000, so equal priorities must both survive the sort.
        NotingOrder a(&log, 0x90000), b(&log, 0x50000), c(&log, 0x70000), d(&log, 0x50000);
        if (RegisterRenderOrder(&a)) return std::string("registered without a graph");
        SceneGraphUpdate();
        SceneGraphRender();
        if (!CreateSceneGraph() || !CreateSceneGraph()) return std::string("no graph");
        for (CRenderSceneOrder* order : {&a, &b, &c, &d}) RegisterRenderOrder(order);
        if (RegisterRenderOrder(nullptr)) return std::string("registered null");
        SceneGraphUpdate();
        log += "| ";
        SceneGraphRender();
        SceneGraphUpdate();
        return log;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "U90000 U50000 U70000 U50000 | R50000 R50000 R70000 R90000 U50000 U50000 U70000 U90000 ");
}

}  // namespace
