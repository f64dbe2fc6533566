#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/Win32Process.h"

struct Win32Mutex {
    std::u16string name;
    uint32_t references = 0;  // handles open on it, under gRegistryLock
    int lockFile = -1;        // held with flock while the mutex exists

    std::mutex state;
    std::condition_variable released;
    std::thread::id owner;
    uint32_t depth = 0;
};

namespace {

thread_local DWORD gLastError = ERROR_SUCCESS;

std::mutex gRegistryLock;
std::map<std::u16string, Win32Mutex*> gNamedMutexes;

struct MutexHandle final : Win32KernelObject {
    Win32Mutex* mutex;
    explicit MutexHandle(Win32Mutex* m) : mutex(m) {}
    ~MutexHandle() override;
};

// A folder that only this user can write to: made when missing, and refused when it
// is a link, someone else's, or writable by the group or others.
bool PrivateFolder(const std::string& path, bool create) {
    if (path.empty() || path[0] != '/') return false;
    if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != geteuid()) return false;
    return (info.st_mode & 022) == 0;
}

// mkdir -p for the folders above the storefront folder, each new one private.
void MakeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0700);
    }
}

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

void Unreference(Win32Mutex* mutex) {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    if (--mutex->references != 0) return;
    if (!mutex->name.empty()) gNamedMutexes.erase(mutex->name);
    if (mutex->lockFile >= 0) close(mutex->lockFile);
    delete mutex;
}

MutexHandle::~MutexHandle() {
    // A handle closed by its owner gives the mutex up, as the owner thread's end would.
    {
        std::lock_guard<std::mutex> guard(mutex->state);
        if (mutex->depth != 0 && mutex->owner == std::this_thread::get_id()) {
            mutex->depth = 0;
            mutex->owner = {};
            mutex->released.notify_all();
        }
    }
    Unreference(mutex);
}

Win32Mutex* MutexOf(HANDLE handle) {
    auto* object = static_cast<Win32KernelObject*>(handle);
    auto* mutexHandle = object ? dynamic_cast<MutexHandle*>(object) : nullptr;
    return mutexHandle ? mutexHandle->mutex : nullptr;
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
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && PrivateFolder(runtime, false) &&
        PrivateFolder(std::string(runtime) + "/velmoramiro", true)) {
        folder = std::string(runtime) + "/velmoramiro";
    } else {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        std::string base;
        if (data && data[0] == '/') {
            base = data;
        } else if (home && home[0] == '/') {
            base = std::string(home) + "/.local/share";
        } else {
            return false;
        }
        folder = base + "/velmoramiro";
        MakeParents(folder);
        if (!PrivateFolder(folder, true)) return false;
    }
    if (folder.size() + 1 > size) return false;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return true;
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES* /*attributes*/, BOOL initialOwner, LPCWSTR name) {
    std::u16string key = name ? std::u16string(name) : std::u16string();
    Win32Mutex* mutex = nullptr;
    bool existed = false;
    {
        std::lock_guard<std::mutex> guard(gRegistryLock);
        if (!key.empty()) {
            auto found = gNamedMutexes.find(key);
            if (found != gNamedMutexes.end()) {
                mutex = found->second;
                existed = true;
            }
        }
        if (!mutex) {
            int lockFile = -1;
            if (!key.empty()) {
                lockFile = TakeLockFile(key, &existed);
                if (lockFile < 0 && !existed) return nullptr;
            }
            mutex = new Win32Mutex;
            mutex->name = key;
            mutex->lockFile = lockFile;
            if (!key.empty()) gNamedMutexes[key] = mutex;
        }
        ++mutex->references;
    }
    // The initial owner is ignored when the name existed before, as on Win32.
    if (initialOwner && !existed) {
        mutex->owner = std::this_thread::get_id();
        mutex->depth = 1;
    }
    gLastError = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return static_cast<Win32KernelObject*>(new MutexHandle(mutex));
}

void Win32LockMutex(HANDLE handle) {
    Win32Mutex* mutex = MutexOf(handle);
    if (!mutex) return;
    std::unique_lock<std::mutex> lock(mutex->state);
    const auto self = std::this_thread::get_id();
    if (mutex->depth != 0 && mutex->owner == self) {
        ++mutex->depth;
        return;
    }
    mutex->released.wait(lock, [&] { return mutex->depth == 0; });
    mutex->owner = self;
    mutex->depth = 1;
}

BOOL ReleaseMutex(HANDLE handle) {
    Win32Mutex* mutex = MutexOf(handle);
    if (!mutex) {
        gLastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(mutex->state);
    if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) {
        gLastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    if (--mutex->depth == 0) {
        mutex->owner = {};
        mutex->released.notify_one();
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) {
        gLastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    delete static_cast<Win32KernelObject*>(handle);
    return TRUE;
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
