// Stand-in for the novel engine's core until it lands.
#pragma once

// Starts the novel engine's runtime on the game side.
void AdvGameInit();
