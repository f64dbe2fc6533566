/*
 * Finds the user's folders from the environment first, then from a fallback; a relative path
 * counts as not set.
 */
#include "platform/win32/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string UserHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // Holds the strings that entry points to, so pw_dir is copied into the result before the
    // buffer goes.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const std::string home = UserHomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}
