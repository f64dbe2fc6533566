// The game's side of the screens' services table: the string lists, the movie
// table and the message dialogs, installed at start-up for the engine below the game
// and the save layer above it.
#pragma once

// Installs the table; start-up calls it before it creates the database core.
void screensInstallServices();
