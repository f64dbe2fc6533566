/*
 * Thin wrappers over std::thread, the C++ sleep, gettid and vfprintf; the diagnostic switch is the
 * only state kept between calls.
 */
#include "ApplicationLayer/Win32/FileThreadsStub.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

bool FileThread::Start(const char* name, std::function<void()> body) {
    // A thread that has ended but was not joined still refuses here, since assigning over a
    // joinable std::thread terminates the process.
    if (thread_.joinable()) return false;
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    // Linux refuses names over 15 characters; the zeroed last byte keeps a cut name terminated.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    pthread_setname_np(thread_.native_handle(), shortName);
    return true;
}

void FileThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void FileSleepMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void FileDelayMicroseconds(uint32_t microseconds) {
    const uint32_t milliseconds = microseconds / 1000;
    // 2999 sleeps 2 ms; 0 and 999 sleep 1.
    FileSleepMilliseconds(milliseconds == 0 ? 1 : milliseconds);
}

unsigned long FileThreadId() {
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

void FileDiagnostic(const char* format, ...) {
    // Read once, at the first call; later changes to the variable do nothing.
    static const bool enabled = [] {
        const char* value = std::getenv("VELMORA_DEBUG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
