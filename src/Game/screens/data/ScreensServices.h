// The game's side of the screens' services table: the string lists and the movie
// table, installed for the layers below the game at start-up.
#pragma once

// Installs the table; start-up calls it before it creates the database core.
void screensInstallServices();
