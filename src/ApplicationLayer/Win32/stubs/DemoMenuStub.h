// The menu window that the screens' stand-in shows under its text until the screens
// land: a list of four items in the system skin with numbered rows, an inline icon
// each and the blinking cursor bar, moved by up and down (with the system cursor
// sound). The last item shows the player's name; deciding on it opens the keyboard
// input screen, whose Enter keeps the typed name and Escape the old one. A task owns
// it and runs its input once a frame.
#pragma once

struct Task;
struct WindowRecord;

// Creates the "DemoMenu" task under the work root; the task opens the window on its
// first step and destroys it when killed. Deciding on the first item, "Start", calls
// `start` (nothing when null); deciding on "Options" calls `options` with the menu's
// task, which opens the options as its child: the menu takes no input while it has one.
Task* DemoMenuStart(void (*start)() = nullptr, void (*options)(Task* menu) = nullptr);
// The menu window while it is open, else null.
WindowRecord* DemoMenuWindow();
