// Process-level calls of the Win32 stand-in: the last-error word, named mutexes
// (the single-instance guard), handles, the debugger query and COM start-up.
#pragma once

#include <cstddef>

#include "platform/win32/Win32.h"

using HRESULT = LONG;
using LPCWSTR = const char16_t*;
using LPSTR = char*;

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

constexpr HRESULT S_OK = 0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr int SW_SHOWDEFAULT = 10;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;

struct SECURITY_DESCRIPTOR {
    bool nullAccessList;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;

// Access lists do not exist here: a named mutex is reachable by the processes of the
// user who made it and by no one else, whatever the descriptor says.
BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision);
BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL present, void* acl,
                               BOOL defaulted);

DWORD GetLastError();
void SetLastError(DWORD error);

// Every kernel object behind a HANDLE derives from this, and the HANDLE is its
// Win32KernelObject pointer, so CloseHandle can end any of them.
struct Win32KernelObject {
    virtual ~Win32KernelObject() = default;
};

// A mutex: recursive, owned by one thread at a time.
struct Win32Mutex;

// A named mutex is one object per name within the process (a second create answers
// ERROR_ALREADY_EXISTS and shares it). Across processes the name is a per-user lock
// file held with flock while the mutex exists: a second process gets a handle of its
// own with ERROR_ALREADY_EXISTS, at once, never waiting for the first. Null (with the
// reason in GetLastError) when the lock file cannot be made safely.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
// False with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
// Waits until the calling thread owns the mutex (recursively).
void Win32LockMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);

// The folder that holds the lock files of named mutexes: "velmoramiro" in
// $XDG_RUNTIME_DIR when that is a private folder of this user, else the storefront
// folder ($XDG_DATA_HOME/velmoramiro, else ~/.local/share/velmoramiro). Empty when
// neither can be made private.
bool Win32LockFolder(char* path, size_t size);

BOOL IsDebuggerPresent();

// COM is not used by anything here; start-up still calls it.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
