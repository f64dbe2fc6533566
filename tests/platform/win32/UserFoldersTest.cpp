#include "platform/win32/UserFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/ChildProcess.h"

namespace {

std::string PasswordHome() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Every per-user folder comes from the one lookup: the environment, else the
// password entry, so that the lock and the storefront never disagree.
TEST(UserFolders, HomeComesFromTheEnvironmentElseThePasswordEntry) {
    const testchild::Result run = testchild::Run([] {
        std::string out;
        unsetenv("XDG_DATA_HOME");
        setenv("HOME", "/srv/player", 1);
        out += UserHomeFolder() + "|" + UserDataFolder() + "\n";
        setenv("HOME", "relative/home", 1);
        out += UserHomeFolder() + "\n";
        unsetenv("HOME");
        out += UserHomeFolder() + "|" + UserDataFolder() + "\n";
        setenv("XDG_DATA_HOME", "/srv/data", 1);
        out += UserDataFolder() + "\n";
        return out;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string home = PasswordHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(run.output, "/srv/player|/srv/player/.local/share\n" + home + "\n" + home + "|" +
                              home + "/.local/share\n/srv/data\n");
}

}  // namespace
