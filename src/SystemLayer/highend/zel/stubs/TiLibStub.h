// Stand-in for the UI layout runtime until it lands: it only keeps the text system
// that its text-window parts will draw with.
#pragma once

struct TextSystem;

// The text system of text-window parts (recorded).
void TI_SetTextSystem(TextSystem* system);
// What was set last, or null.
TextSystem* TI_GetTextSystem();
