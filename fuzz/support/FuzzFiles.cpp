/*
 * Gives readers that open files by name a folder to find them in: the first request creates it and
 * registers its removal, and each write goes through that same request.
 */
#include "FuzzFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string gFolder;

void RemoveFolder() {
    // With an error code, remove_all reports failure without throwing during exit.
    std::error_code ec;
    if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ec);
}

}  // namespace

const std::string& FuzzTempFolder() {
    if (!gFolder.empty()) return gFolder;
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec);
    std::string pattern =
        (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
        "/velmora-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    gFolder = pattern;
    std::atexit(RemoveFolder);
    return gFolder;
}

bool FuzzWriteTempFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = FuzzTempFolder() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than asked, hence the loop.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}
