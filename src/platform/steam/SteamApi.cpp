// Start-up, shutdown and callback delivery of the storefront stand-in, its folders,
// the file helpers it shares, and the crash note.
#include "platform/steam/SteamApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/steam/SteamInternal.h"
#include "platform/steam/SteamStandIn.h"
#include "platform/win32/UserFolders.h"

namespace {

struct PendingCallback {
    int id;
    std::vector<unsigned char> record;
};

struct Registration {
    CCallbackBase* callback;
    int id;
};

std::mutex gApiMutex;
bool gRunning = false;
std::thread::id gMainThread;
std::vector<PendingCallback> gPending;
std::vector<Registration> gRegistrations;

std::atomic<SteamWriteHook> gWriteHook{nullptr};

// The crash note is written from signal handlers, so its path is made at start-up
// and the comment lives in fixed storage; so is its folder's path, which the note's
// write makes when it is not there yet.
char gCrashNotePath[4096];
char gCrashNoteFolder[4096];
std::atomic<bool> gCrashNotePathReady{false};
char gDumpComment[1024];
std::atomic<size_t> gDumpCommentLength{0};

bool IsRegistered(CCallbackBase* callback) {
    return std::any_of(gRegistrations.begin(), gRegistrations.end(),
                       [callback](const Registration& r) { return r.callback == callback; });
}

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override { return kSteamStandInAppId; }
};

class User final : public ISteamUser {
public:
    bool BLoggedOn() override {
        std::lock_guard lock(gApiMutex);
        return gRunning;
    }
};

Utils gUtils;
User gUser;

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Async-signal-safe helpers for the crash note.
size_t CopyText(char* out, size_t at, size_t cap, const char* text) {
    while (*text && at < cap)
        out[at++] = *text++;
    return at;
}

size_t CopyHex32(char* out, size_t at, size_t cap, uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0 && at < cap; shift -= 4)
        out[at++] = digits[(value >> shift) & 15];
    return at;
}

// Makes the crash note's folder and those above it, as far as they are missing: each
// "/" of the path is cut in turn (mkdir is safe in a signal handler).
void MakeCrashNoteFolder() {
    for (size_t at = 1; gCrashNoteFolder[at - 1] != '\0'; ++at) {
        const char c = gCrashNoteFolder[at];
        if (c != '/' && c != '\0') continue;
        gCrashNoteFolder[at] = '\0';
        mkdir(gCrashNoteFolder, 0700);
        gCrashNoteFolder[at] = c;
    }
}

}  // namespace

// --- Folders ----------------------------------------------------------------

std::string SteamStandInFolder() {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/velmoramiro";
}

std::string SteamStandInCloudFolder() {
    const char* cloud = std::getenv("VELMORA_CLOUD_DIR");
    if (cloud && cloud[0] != '\0') return cloud;
    std::string folder = SteamStandInFolder();
    if (folder.empty()) return {};
    return folder + "/cloud";
}

std::string SteamStandInMakeCloudFolder() {
    std::string cloud = SteamStandInCloudFolder();
    return SteamMakeFolders(cloud) ? cloud : std::string();
}

uint32_t SteamStandInLanguageCode() {
    constexpr uint32_t kDefault = 4;
    const char* text = std::getenv("VELMORA_LANGUAGE");
    if (!text || text[0] == '\0') return kDefault;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return kDefault;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        if (value > 255) return kDefault;
    }
    return value;
}

void SteamStandInSetWriteHook(SteamWriteHook hook) {
    gWriteHook.store(hook);
}

// --- Shared file helpers ----------------------------------------------------

bool SteamMakeFolders(const std::string& path) {
    if (path.empty()) return false;
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SteamWriteFileAtomic(const std::string& path, const void* data, size_t size) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "/." + base + ".XXXXXX";

    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) {
        SteamWriteHook hook = gWriteHook.load();
        if (hook && !hook(temporary.c_str())) ok = false;
    }
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

namespace {

// A name SteamWriteFileAtomic gives its temporaries: "." + the file's name + "." +
// the six letters or digits mkostemp puts in place of its X's.
bool IsWriterTemporary(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 1 + 1 + 1 + 6 || name[0] != '.' || name[length - 7] != '.') return false;
    for (size_t i = length - 6; i < length; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

}  // namespace

void SteamRemoveTemporaries(const std::string& folder, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            folders.push_back(path);
        } else if (S_ISREG(info.st_mode) && IsWriterTemporary(entry->d_name) &&
                   unlink(path.c_str()) == 0) {
            std::fprintf(stderr, "storefront: removed %s, left by a write that was cut short\n",
                         path.c_str());
        }
    }
    closedir(dir);
    if (depth > 0)
        for (const std::string& path : folders)
            SteamRemoveTemporaries(path, depth - 1);
}

bool SteamReadSmallFile(const std::string& path, size_t cap, std::string* out, bool* missing) {
    *missing = false;
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= cap;
    if (ok) {
        out->resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < out->size()) {
            ssize_t n = read(fd, out->data() + done, out->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A read that fails or ends before the file's size has not read the file.
        ok = done == out->size();
    }
    close(fd);
    if (!ok) out->clear();
    return ok;
}

// --- Start and end ----------------------------------------------------------

bool SteamAPI_Init() {
    std::lock_guard lock(gApiMutex);
    if (gRunning) return true;

    // Only the cloud folder is made here. The storefront folder holds no more than the
    // achievements and the crash note, and is made when one of them is written: with
    // the cloud folder elsewhere ($VELMORA_CLOUD_DIR), a start leaves no empty folder.
    std::string folder = SteamStandInFolder();
    std::string cloud = SteamStandInCloudFolder();
    if (folder.empty() || !SteamMakeFolders(cloud)) {
        std::fprintf(stderr, "velmoramiro: cannot make the storefront folders %s and %s: %s\n",
                     folder.c_str(), cloud.c_str(), std::strerror(errno));
        return false;
    }

    std::string note = folder + "/" + kSteamCrashNoteFileName;
    if (note.size() < sizeof(gCrashNotePath)) {
        std::memcpy(gCrashNotePath, note.c_str(), note.size() + 1);
        std::memcpy(gCrashNoteFolder, folder.c_str(), folder.size() + 1);
        gCrashNotePathReady.store(true);
    }

    // A write cut short (a kill, a power cut) leaves its temporary behind; only this
    // process writes here (the single-instance lock is held), so every one is stale.
    SteamRemoveTemporaries(folder, 0);
    SteamRemoveTemporaries(cloud, kSteamCloudFolderDepth);
    SteamUserStatsStart(folder);
    SteamRemoteStorageStart(cloud);
    gMainThread = std::this_thread::get_id();
    gPending.clear();
    gRunning = true;
    return true;
}

void SteamAPI_Shutdown() {
    std::lock_guard lock(gApiMutex);
    if (!gRunning) return;
    gRunning = false;
    gPending.clear();
    SteamUserStatsStop();
    SteamRemoteStorageStop();
}

// --- Callbacks --------------------------------------------------------------

void SteamPostCallback(int callbackId, const void* record, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::lock_guard lock(gApiMutex);
    if (!gRunning) return;
    gPending.push_back({callbackId, std::vector<unsigned char>(bytes, bytes + size)});
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) {
    if (!callback) return;
    std::lock_guard lock(gApiMutex);
    for (Registration& r : gRegistrations) {
        if (r.callback == callback) {
            r.id = callbackId;
            return;
        }
    }
    gRegistrations.push_back({callback, callbackId});
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    std::lock_guard lock(gApiMutex);
    std::erase_if(gRegistrations,
                  [callback](const Registration& r) { return r.callback == callback; });
}

void SteamAPI_RunCallbacks() {
    std::vector<PendingCallback> batch;
    {
        std::lock_guard lock(gApiMutex);
        if (!gRunning || std::this_thread::get_id() != gMainThread) return;
        batch.swap(gPending);
    }
    // Callbacks run without the lock: they call back into the interfaces, and may
    // unregister themselves or others, so each is checked again before it runs.
    for (PendingCallback& pending : batch) {
        std::vector<CCallbackBase*> targets;
        {
            std::lock_guard lock(gApiMutex);
            for (const Registration& r : gRegistrations) {
                if (r.id == pending.id) targets.push_back(r.callback);
            }
        }
        for (CCallbackBase* target : targets) {
            {
                std::lock_guard lock(gApiMutex);
                if (!gRunning) return;
                if (!IsRegistered(target)) continue;
            }
            target->Run(pending.record.data());
        }
    }
}

// --- Interfaces -------------------------------------------------------------

ISteamUtils* SteamUtils() {
    std::lock_guard lock(gApiMutex);
    return gRunning ? &gUtils : nullptr;
}

ISteamUser* SteamUser() {
    std::lock_guard lock(gApiMutex);
    return gRunning ? &gUser : nullptr;
}

ISteamUserStats* SteamUserStats() {
    std::lock_guard lock(gApiMutex);
    return gRunning ? SteamUserStatsInstance() : nullptr;
}

ISteamRemoteStorage* SteamRemoteStorage() {
    std::lock_guard lock(gApiMutex);
    return gRunning ? SteamRemoteStorageInstance() : nullptr;
}

// --- Crash note -------------------------------------------------------------

void SteamAPI_SetMiniDumpComment(const char* comment) {
    size_t length = 0;
    if (comment) {
        while (comment[length] && length < sizeof(gDumpComment) - 1) {
            gDumpComment[length] = comment[length];
            ++length;
        }
    }
    gDumpCommentLength.store(length);
}

void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId) {
    (void)exceptionInfo;
    if (!gCrashNotePathReady.load()) return;

    char note[sizeof(gDumpComment) + 64];
    size_t length = std::min(gDumpCommentLength.load(), sizeof(gDumpComment) - 1);
    for (size_t i = 0; i < length; ++i)
        note[i] = gDumpComment[i];
    if (length > 0 && note[length - 1] != '\n') note[length++] = '\n';
    length = CopyText(note, length, sizeof(note), "fault code: 0x");
    length = CopyHex32(note, length, sizeof(note), exceptionCode);
    length = CopyText(note, length, sizeof(note), "\nbuild id: 0x");
    length = CopyHex32(note, length, sizeof(note), buildId);
    length = CopyText(note, length, sizeof(note), "\n");

    int savedErrno = errno;
    MakeCrashNoteFolder();
    int fd = open(gCrashNotePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        WriteAll(fd, note, length);
        close(fd);
    }
    errno = savedErrno;
}
