// The scene graph: the one list of render orders that the frame loop walks twice a
// frame, once to update every order and once to render every order, in ascending
// order of each order's priority. Orders are only ever added; the list re-sorts
// itself in the first update after an order was registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/LinkedList.h"

// One stage of the frame. The base updates and renders nothing; the owner sets the
// priority before it registers the order and never changes it afterwards.
class CRenderSceneOrder : public Link<CRenderSceneOrder> {
public:
    CRenderSceneOrder() = default;
    ~CRenderSceneOrder() override = default;
    CRenderSceneOrder(const CRenderSceneOrder&) = delete;
    CRenderSceneOrder& operator=(const CRenderSceneOrder&) = delete;

    virtual void Update() {}
    virtual void Render() {}

    uint32_t priority = 0;  // lower runs first; equal priorities in registration order
};

// Makes the graph ("SceneGraphInstance") when it does not exist yet; false only when
// that allocation fails.
bool CreateSceneGraph();
// Appends the order and marks the list for sorting; false without a graph or order.
bool RegisterRenderOrder(CRenderSceneOrder* order);
// Every order's Update, head to tail, then the sort when an order was registered.
void SceneGraphUpdate();
// Every order's Render, head to tail.
void SceneGraphRender();
// The registered orders, head to tail (empty without a graph).
std::vector<const CRenderSceneOrder*> SceneGraphOrders();
// The number of registered orders.
size_t SceneGraphOrderCount();
// The frame's planner, asked just before the orders render (the render environment
// installs its own): the number of times the orders render this frame, 0 when the
// frame would draw the picture on screen again. `pass` is called with each one's
// index before it, `end` after the last (either may be null). Null removes it.
void SceneGraphSetFramePlanner(int (*begin)(), void (*pass)(int), void (*end)());
