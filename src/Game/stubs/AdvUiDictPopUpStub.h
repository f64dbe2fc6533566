// Stand-in for the in-scene glossary pop-up window until it lands.
#pragma once

// Rebuilds the in-scene glossary pop-up window's list from the current line's words.
void advUiDictPopUpRefill();
