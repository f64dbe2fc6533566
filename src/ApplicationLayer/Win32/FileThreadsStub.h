// Threads, sleeps, the service lock and the diagnostic print of the file
// middleware and the file service, over the C++ library, until the kernel thread
// interface and the debug print land; the callers keep these few calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A joinable thread running one function.
class FileThread {
public:
    FileThread() = default;
    ~FileThread() { Join(); }
    FileThread(const FileThread&) = delete;
    FileThread& operator=(const FileThread&) = delete;

    // Starts body on a new thread; false when one is already running or the
    // thread cannot be made. The name is for debuggers (cut to what they take).
    bool Start(const char* name, std::function<void()> body);
    // Waits for the thread to end; nothing when none was started.
    void Join();
    bool Running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// The one-word recursive lock of the file service.
struct FileServiceLock {
    std::recursive_mutex mutex;
};

void FileSleepMilliseconds(uint32_t milliseconds);
// Microseconds rounded down to milliseconds, at least 1.
void FileDelayMicroseconds(uint32_t microseconds);
// The calling thread's id, as the diagnostics print it.
unsigned long FileThreadId();
// The diagnostic print: silent unless VELMORA_DEBUG=1, then standard error. The
// format is always the caller's own constant text.
void FileDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
