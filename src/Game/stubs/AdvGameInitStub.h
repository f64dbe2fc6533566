// Stand-in for the novel engine's start-up on the game side until it lands: what
// the rest of the game already needs of it, the two save images of this game's
// sizes, handed to the save layer.
#pragma once

// Records the call, creates the save images with this game's counts and installs
// them in the save layer.
void AdvGameInit();
