/*
 * Gives a test its own directory tree and steers the code under test into it through two
 * environment variables set for the whole process. The constructor makes the tree's root and the
 * destructor undoes the setup, so only one sandbox can be in force at a time. The static file
 * helpers keep no state and take full paths.
 */
#include "support/StorefrontSandbox.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/steam/SteamApi.h"
#include "platform/steam/SteamStandIn.h"

StorefrontSandbox::StorefrontSandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/velmora-storefront-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and root_ can be copied
    // only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("VELMORA_CLOUD_DIR", cloudFolder().c_str(), 1);
}

StorefrontSandbox::~StorefrontSandbox() {
    // The API is shut down and the write hook dropped while the variables and the tree still
    // exist.
    SteamAPI_Shutdown();
    SteamStandInSetWriteHook(nullptr);
    unsetenv("VELMORA_CLOUD_DIR");
    unsetenv("XDG_DATA_HOME");
    // FTW_DEPTH visits a folder's contents before the folder, since remove only deletes empty
    // directories; FTW_PHYS removes symbolic links themselves instead of following them.
    nftw(
        root_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

std::string StorefrontSandbox::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void StorefrontSandbox::WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string StorefrontSandbox::ListFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting keeps the joined text stable for comparisons.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}
