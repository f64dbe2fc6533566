// The text system that the layout runtime's text-window parts draw with, handed over
// once at start-up by the text system itself. Kept apart from the runtime so that
// handing it over links nothing else of the runtime.
#pragma once

struct TextSystem;

// Until it is set, text-window parts create and draw nothing.
void TI_SetTextSystem(TextSystem* system);
TextSystem* TI_GetTextSystem();
