// The game's side of the screens' services table: the string lists, the movie
// table and the message dialogs, installed for the layers below the game at start-up.
#pragma once

// Installs the table; start-up calls it before it creates the database core.
void screensInstallServices();
