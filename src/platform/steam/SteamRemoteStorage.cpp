// Remote storage of the storefront stand-in: files in the cloud folder, their
// names confined to it, every write atomic.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/steam/SteamInternal.h"

namespace {

constexpr size_t kMaxNameBytes = 511;

std::mutex gStorageMutex;
bool gRunning = false;
std::string gCloudFolder;

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// A name is a relative path in code page 932. The second byte of a double-byte
// character may be 0x5C, which is not a backslash there; a lone 0x5C is.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            if (i + 1 >= name.size() || !IsTrailByte(static_cast<unsigned char>(name[i + 1])))
                return false;
            ++i;
        } else if (c < 0x20 || c == 0x7F || c == '\\') {
            return false;
        }
    }
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string_view part =
            name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// The path of a stored file, or nothing when the storage is not started or the
// name is refused.
std::optional<std::string> Resolve(const char* name) {
    if (!name || !ValidName(name)) return std::nullopt;
    std::lock_guard lock(gStorageMutex);
    if (!gRunning) return std::nullopt;
    return gCloudFolder + "/" + name;
}

std::optional<struct stat> StatRegular(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info;
}

class RemoteStorage final : public ISteamRemoteStorage {
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        if (size < 0 || (!data && size > 0)) return false;
        std::optional<std::string> path = Resolve(name);
        if (!path) return false;
        size_t slash = path->rfind('/');
        if (!SteamMakeFolders(path->substr(0, slash))) return false;
        return SteamWriteFileAtomic(*path, data, static_cast<size_t>(size));
    }

    int32_t FileRead(const char* name, void* data, int32_t size) override {
        if (size <= 0 || !data) return 0;
        std::optional<std::string> path = Resolve(name);
        if (!path) return 0;
        int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        struct stat info;
        int32_t done = 0;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            auto* out = static_cast<char*>(data);
            while (done < size) {
                ssize_t n = read(fd, out + done, static_cast<size_t>(size - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<int32_t>(n);
            }
        }
        close(fd);
        return done;
    }

    // A file too large for the 32-bit size reads as absent.
    int32_t GetFileSize(const char* name) override {
        std::optional<std::string> path = Resolve(name);
        if (!path) return 0;
        std::optional<struct stat> info = StatRegular(*path);
        if (!info || info->st_size > INT32_MAX) return 0;
        return static_cast<int32_t>(info->st_size);
    }

    bool FileExists(const char* name) override {
        std::optional<std::string> path = Resolve(name);
        return path && StatRegular(*path);
    }

    bool FileDelete(const char* name) override {
        std::optional<std::string> path = Resolve(name);
        if (!path) return false;
        struct stat info;
        if (lstat(path->c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
        return unlink(path->c_str()) == 0;
    }
};

RemoteStorage gRemoteStorage;

}  // namespace

void SteamRemoteStorageStart(const std::string& cloudFolder) {
    std::lock_guard lock(gStorageMutex);
    gCloudFolder = cloudFolder;
    gRunning = true;
}

void SteamRemoteStorageStop() {
    std::lock_guard lock(gStorageMutex);
    gRunning = false;
}

ISteamRemoteStorage* SteamRemoteStorageInstance() {
    return &gRemoteStorage;
}
