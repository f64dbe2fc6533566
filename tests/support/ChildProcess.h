// Runs a test body in a forked child process, for suites whose code keeps process-wide
// state that cannot be made twice (the task tree, the file service, the engine core):
// every run starts from a fresh process, and a run that hangs or crashes cannot take
// the test binary with it. The body's text comes back to the parent, which asserts.
// Under the address sanitizer the child runs the leak check itself before it ends,
// since _exit skips the check that would run at exit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_CHILD_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VELMORA_CHILD_LEAK_CHECK 1
#endif
#endif
#ifdef VELMORA_CHILD_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace testchild {

// The child's exit code when the leak check found memory that nothing refers to.
constexpr int kLeakExitCode = 23;

struct Result {
    // -1 when the child did not exit normally (killed, crashed, timed out); kLeakExitCode
    // when it leaked.
    int exitCode = -1;
    std::string output;
};

// Writes the whole text to the descriptor, as far as it takes it.
inline void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Reads the descriptor to its end and closes it.
inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// In the parent: what the child wrote into the pipe, to its end, and how it ended.
inline Result Collect(pid_t child, const int (&pipeEnds)[2]) {
    close(pipeEnds[1]);
    Result result;
    result.output = ReadAll(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// The child runs body, writes what it returns and exits 0; it is killed after
// timeoutSeconds. Fork before starting any thread in the parent.
inline Result Run(const std::function<std::string()>& body, unsigned timeoutSeconds = 30) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(timeoutSeconds);
        WriteAll(pipeEnds[1], body());
#ifdef VELMORA_CHILD_LEAK_CHECK
        if (__lsan_do_recoverable_leak_check() != 0) _exit(kLeakExitCode);
#endif
        _exit(0);
    }
    return Collect(child, pipeEnds);
}

// In a run that RunAloneInFreshProcess started.
constexpr const char* kFreshRunVariable = "VELMORA_FRESH_RUN";
inline bool InFreshRun() {
    return std::getenv(kFreshRunVariable) != nullptr;
}

// Runs the test named "Suite.Name" again, alone, in a new run of this test binary, for
// a test that needs process-wide state which is made once and which earlier tests of
// the binary have used (the engine heaps and the pages they wrote): a fork would
// inherit that state, an exec starts without it. In that run InFreshRun() is true and
// the test runs its body. The run's output, both streams, comes back; it is killed
// after timeoutSeconds.
inline Result RunAloneInFreshProcess(const std::string& testName, unsigned timeoutSeconds = 60) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        alarm(timeoutSeconds);
        setenv(kFreshRunVariable, "1", 1);
        const std::string filter = "--gtest_filter=" + testName;
        execl("/proc/self/exe", "fresh-run", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return Collect(child, pipeEnds);
}

// The text split at newlines, without empty last line.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

}  // namespace testchild
