#pragma once

// Whole-file reads and writes of the command-line format tools. Every tool writes
// through WriteFileReplacing: the bytes go to a temporary file beside the target,
// which is written, flushed to the disk and closed, each step checked, and only
// then renamed over the old file; on any failure the temporary is removed and the
// old file stays as it was. A tool that gets false reports it and exits non-zero.
//
// Test hook: VELMORA_TOOL_KILL_AT=n stops the process with SIGKILL at the n-th step
// (from 0) of its file changes, so the kill tests can stop a tool at every moment
// of a write. Each write has two steps (half of the temporary written; the whole
// temporary, not yet renamed), each removal one (before it).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The whole file into bytes or text; false when it cannot be read. Read in large
// pieces: a byte-at-a-time stream iterator costs minutes on the demo's archives in a
// debug build.
template <typename Buffer>
inline bool ReadWholeFile(const std::string& path, Buffer* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) data->reserve(static_cast<size_t>(size));
    in.clear();
    std::vector<char> chunk(size_t{1} << 20);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        data->insert(data->end(), chunk.data(), chunk.data() + in.gcount());
    }
    return !in.bad();
}

namespace toolfiles {

// One step of a file change; the test hook may end the process here.
inline void Step() {
    static long remaining = [] {
        const char* text = std::getenv("VELMORA_TOOL_KILL_AT");
        return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : -1L;
    }();
    if (remaining < 0) return;
    if (remaining-- == 0) raise(SIGKILL);
}

// Writes all bytes to the descriptor; false (errno set) when the disk takes fewer.
inline bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "why" with the reason of errno, into *error when it is given.
inline bool Failed(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why + ": " + std::strerror(errno);
    return false;
}

// A new temporary beside path, named ".<name>.XXXXXX" like the storefront's own
// writer makes them (so a start of the game removes one a kill left in its cloud
// folder); made with the usual permissions, which mkstemp would not give.
inline int OpenTemporary(const std::string& path, std::string* temporary) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::minstd_rand random(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'A');
        for (char& c : suffix)
            c = kLetters[random() % (sizeof kLetters - 1)];
        *temporary = folder + "." + base + "." + suffix;
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace toolfiles

// Writes the bytes through a flushed temporary file renamed into place; false with
// the reason in *error (when given) if any step fails, the old file left whole.
inline bool WriteFileReplacing(const std::string& path, const void* data, size_t size,
                               std::string* error = nullptr) {
    std::string temporary;
    const int fd = toolfiles::OpenTemporary(path, &temporary);
    if (fd < 0) return toolfiles::Failed(error, "cannot make a temporary file beside " + path);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t half = size / 2;
    bool ok = toolfiles::WriteAll(fd, bytes, half);
    if (ok) toolfiles::Step();
    ok = ok && toolfiles::WriteAll(fd, bytes + half, size - half);
    std::string why = "cannot write " + temporary;
    if (ok && fsync(fd) != 0) {
        ok = false;
        why = "cannot flush " + temporary + " to the disk";
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        why = "cannot close " + temporary;
    }
    if (ok) toolfiles::Step();
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        why = "cannot rename " + temporary + " to " + path;
    }
    if (!ok) {
        const int reason = errno;
        unlink(temporary.c_str());
        errno = reason;
        return toolfiles::Failed(error, why);
    }
    // The rename itself reaches the disk with its folder.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

inline bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& data,
                               std::string* error = nullptr) {
    return WriteFileReplacing(path, data.data(), data.size(), error);
}

inline bool WriteFileReplacing(const std::string& path, const std::string& data,
                               std::string* error = nullptr) {
    return WriteFileReplacing(path, data.data(), data.size(), error);
}

// Removes a file; a missing one counts as removed. False with the reason otherwise.
inline bool RemoveFileChecked(const std::string& path, std::string* error = nullptr) {
    toolfiles::Step();
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return toolfiles::Failed(error, "cannot remove " + path);
}
