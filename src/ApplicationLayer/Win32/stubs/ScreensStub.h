// Stand-in for the screens and the game flow until they land: the first tasks of the
// game, which stand in the tree and do nothing yet, and the string lists.
#pragma once

// Creates "GameGlobal" under "gtfWork".
void gameGlobalCreate();
// Creates "PartStart" under "gtfWork", the first part of the game; true.
bool partStartStart();
// Loads the string lists once (the database core calls it); recorded only.
void strListLoad();
