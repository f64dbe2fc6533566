// The demo's corner layout, until the screens land with layouts of their own: once the
// first still is on screen, a layout container of the game archive is loaded and run in
// the top-right corner of the screen, a framed panel with a counter of the frames shown
// and a list of four cells in two rows whose cursor the direction keys move (the
// cursor's cell bright, the others dimmed).
#pragma once

#include <cstdint>

struct Task;

// The corner the panel fills, in virtual-screen pixels: left, top, right, bottom.
constexpr float kLayoutDemoBox[4] = {1480.0f, 40.0f, 1880.0f, 260.0f};

// Creates "LayoutDemo" under the parent; it loads the container, makes the layout once
// the container is complete and registers "LayoutDemo-Draw", which runs the layout each
// frame. When the task dies it frees the layout, the load and the draw task. Null when
// it cannot be made.
Task* LayoutDemoStart(Task* parent);
// Tests: the frames the layout has been run in (0 until it appears) and the list's
// cursor cell (-1 without the layout).
int32_t LayoutDemoShownFrames();
int32_t LayoutDemoCursor();
