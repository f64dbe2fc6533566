/*
 * Keeps one global list of render orders and drives it through an update and a render walk.
 * CreateSceneGraph must come before any registration, because without a graph registering fails
 * and both walks do nothing. Registering only marks the list, and the next SceneGraphUpdate sorts
 * it at its end. The optional planner callbacks decide how often the render walk repeats.
 */
#include "SystemLayer/highend/zel/SceneGraph.h"

#include <algorithm>
#include <vector>

#include "DeviceLayer/GraphicsPair.h"

namespace {

struct SceneGraph {
    LinkedList<CRenderSceneOrder> orders;  // not owned
    bool needsSort = false;
};

SceneGraph* gSceneGraph = nullptr;
int (*gPlanFrame)() = nullptr;
void (*gFramePass)(int) = nullptr;
void (*gEndFramePlan)() = nullptr;

// Re-links the orders by ascending priority; a stable sort keeps equal ones in order.
void SortOrders(SceneGraph* graph) {
    std::vector<CRenderSceneOrder*> sorted;
    graph->orders.ForEach([&](CRenderSceneOrder* order) { sorted.push_back(order); });
    if (sorted.size() < 2) return;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CRenderSceneOrder* a, const CRenderSceneOrder* b) { return a->priority < b->priority; });
    // Moving each order to the tail in sorted order leaves the whole list sorted. Priorities 7, 5,
    // 9 become 7, 9, 5, then 9, 5, 7, then 5, 7, 9.
    for (CRenderSceneOrder* order : sorted) {
        order->Unlink();
        graph->orders.Append(order);
    }
}

}  // namespace

bool CreateSceneGraph() {
    if (gSceneGraph) return true;
    gSceneGraph = ConstructGraphicsObject<SceneGraph>(AllocateGraphicsObject<SceneGraph>("SceneGraphInstance"));
    return gSceneGraph != nullptr;
}

bool RegisterRenderOrder(CRenderSceneOrder* order) {
    if (!gSceneGraph || !order) return false;
    gSceneGraph->orders.Append(order);
    gSceneGraph->needsSort = true;
    return true;
}

void SceneGraphUpdate() {
    if (!gSceneGraph) return;
    // This walk still uses the old list order, so a newly registered order gets its first update
    // in registration position; the sort below takes effect for the render that follows.
    gSceneGraph->orders.ForEach([](CRenderSceneOrder* order) { order->Update(); });
    if (!gSceneGraph->needsSort) return;
    SortOrders(gSceneGraph);
    gSceneGraph->needsSort = false;
}

std::vector<const CRenderSceneOrder*> SceneGraphOrders() {
    std::vector<const CRenderSceneOrder*> orders;
    if (!gSceneGraph) return orders;
    gSceneGraph->orders.ForEach([&](CRenderSceneOrder* order) { orders.push_back(order); });
    return orders;
}

size_t SceneGraphOrderCount() {
    size_t count = 0;
    if (gSceneGraph) gSceneGraph->orders.ForEach([&](CRenderSceneOrder*) { ++count; });
    return count;
}

void SceneGraphSetFramePlanner(int (*begin)(), void (*pass)(int), void (*end)()) {
    gPlanFrame = begin;
    gFramePass = pass;
    gEndFramePlan = end;
}

void SceneGraphRender() {
    if (!gSceneGraph) return;
    // A frame that would draw the picture on screen again draws nothing.
    const int passes = gPlanFrame ? gPlanFrame() : 1;
    // A count of zero or less skips the orders, but the end callback below still runs.
    for (int pass = 0; pass < passes; ++pass) {
        if (gFramePass) gFramePass(pass);
        gSceneGraph->orders.ForEach([](CRenderSceneOrder* order) { order->Render(); });
    }
    if (gEndFramePlan) gEndFramePlan();
}
