#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/steam/SteamStandIn.h"
#include "platform/win32/Win32Process.h"

namespace {

thread_local DWORD gLastError = ERROR_SUCCESS;

// One mutex of a name, shared by the handles opened on it in this process.
struct NamedMutex {
    std::u16string name;
    uint32_t references = 0;  // under gRegistryLock
    int lockFile = -1;        // held with flock while the mutex exists
    Win32Mutex mutex;
};

std::mutex gRegistryLock;
std::map<std::u16string, NamedMutex*> gNamedMutexes;

struct NamedMutexHandle final : Win32KernelObject {
    explicit NamedMutexHandle(NamedMutex* named) : named(named) {}
    ~NamedMutexHandle() override;
    Win32Waitable* AsWaitable() override { return &named->mutex; }
    Win32Mutex* AsMutex() override { return &named->mutex; }

    NamedMutex* named;
};

// The mutex name as a file name: letters, digits and '-' stay, every other code unit
// becomes "_hhhh", so distinct names never share a file and no name leaves the folder.
bool LockFileName(const std::u16string& name, std::string* out) {
    out->assign("mutex-");
    for (char16_t c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'-') {
            out->push_back(static_cast<char>(c));
        } else {
            char code[8];
            std::snprintf(code, sizeof(code), "_%04x", static_cast<unsigned>(c));
            out->append(code);
        }
        if (out->size() > 200) return false;
    }
    out->append(".lock");
    return true;
}

// Opens the per-user lock file of a name and tries to take it. Returns the open file
// when this process now holds the name, -1 with *elsewhere set when another process
// does, -1 with the error in the last-error word when the file cannot be made safely.
int TakeLockFile(const std::u16string& name, bool* elsewhere) {
    *elsewhere = false;
    char folder[4096];
    std::string file;
    if (!Win32LockFolder(folder, sizeof(folder))) {
        gLastError = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    if (!LockFileName(name, &file)) {
        gLastError = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    const std::string path = std::string(folder) + "/" + file;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        gLastError = ERROR_ACCESS_DENIED;
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        ((info.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)) {
        close(fd);
        gLastError = ERROR_ACCESS_DENIED;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int reason = errno;
    close(fd);
    if (reason == EWOULDBLOCK) {
        *elsewhere = true;
    } else {
        gLastError = ERROR_ACCESS_DENIED;
    }
    return -1;
}

NamedMutexHandle::~NamedMutexHandle() {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    if (--named->references != 0) return;
    gNamedMutexes.erase(named->name);
    if (named->lockFile >= 0) close(named->lockFile);
    delete named;
}

}  // namespace

DWORD GetLastError() {
    return gLastError;
}
void SetLastError(DWORD error) {
    gLastError = error;
}

BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision) {
    if (!descriptor || revision != SECURITY_DESCRIPTOR_REVISION) return FALSE;
    descriptor->nullAccessList = false;
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL present, void* acl,
                               BOOL /*defaulted*/) {
    if (!descriptor) return FALSE;
    descriptor->nullAccessList = present && !acl;
    return TRUE;
}

bool Win32LockFolder(char* path, size_t size) {
    const std::string folder = SteamStandInMakeCloudFolder();
    if (folder.empty() || folder.size() + 1 > size) return false;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return true;
}

HANDLE CreateNamedMutexW(BOOL initialOwner, LPCWSTR name) {
    const std::u16string key(name);
    std::lock_guard<std::mutex> guard(gRegistryLock);
    bool existed = false;
    NamedMutex* named = nullptr;
    if (auto found = gNamedMutexes.find(key); found != gNamedMutexes.end()) {
        named = found->second;
        existed = true;
    } else {
        const int lockFile = TakeLockFile(key, &existed);
        if (lockFile < 0 && !existed) return nullptr;
        named = new (std::nothrow) NamedMutex;
        if (!named) {
            if (lockFile >= 0) close(lockFile);
            gLastError = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        named->name = key;
        named->lockFile = lockFile;
        gNamedMutexes[key] = named;
        // The initial owner is ignored when the name existed before, as on Win32.
        if (initialOwner && !existed) named->mutex.TryAcquire();
    }
    auto* handle = new (std::nothrow) NamedMutexHandle(named);
    if (!handle) {
        if (named->references == 0) {
            gNamedMutexes.erase(key);
            if (named->lockFile >= 0) close(named->lockFile);
            delete named;
        }
        gLastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    ++named->references;
    gLastError = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return static_cast<Win32KernelObject*>(handle);
}

BOOL IsDebuggerPresent() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return FALSE;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0 ? TRUE : FALSE;
}

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*flags*/) {
    return S_OK;
}
