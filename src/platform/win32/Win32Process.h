// Process-level calls of the Win32 stand-in: the last-error word, named mutexes
// (the single-instance guard), the debugger query and COM start-up.
#pragma once

#include <cstddef>

#include "platform/win32/Win32.h"
#include "platform/win32/Win32Sync.h"

using HRESULT = LONG;
using LPSTR = char*;

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

constexpr HRESULT S_OK = 0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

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

// What CreateMutexW does with a name. Within the process a name is one mutex: a
// second create answers ERROR_ALREADY_EXISTS and shares it (the initial owner is then
// ignored). Across processes the name is a per-user lock file held with flock while
// the mutex exists: another process gets a mutex of its own with ERROR_ALREADY_EXISTS
// at once, never waiting for the first. Null, with the reason in GetLastError, when
// the lock file cannot be made safely.
HANDLE CreateNamedMutexW(BOOL initialOwner, LPCWSTR name);

// The folder that holds the lock files of named mutexes: the storefront's cloud
// folder, which holds the settings and the saves, made when missing. So the game's
// single-instance guard keeps one game to one cloud folder, whatever else differs
// between two starts (the runtime folder, the spelling of the path). False when no
// cloud folder is known or it cannot be made.
bool Win32LockFolder(char* path, size_t size);

BOOL IsDebuggerPresent();

// COM is not used by anything here; start-up still calls it.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
