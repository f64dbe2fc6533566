// The per-user folders of the stand-ins (the single-instance lock, the storefront's
// files and its cloud storage): one lookup of the user's home for all of them, so
// that they never disagree on where the user lives.
#pragma once

#include <string>

// $HOME when it is an absolute path, else the home folder of the user's password
// entry; empty when neither gives one.
std::string UserHomeFolder();
// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share; empty when
// there is no home folder.
std::string UserDataFolder();
