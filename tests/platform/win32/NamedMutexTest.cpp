#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win32/Win32Process.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kName[] = u"Velmora: test guard";
constexpr char kFile[] = "mutex-Velmora_003a_0020test_0020guard.lock";

// Each test gets private runtime and data folders of its own.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        char runtime[] = "/tmp/velmora-runtime-XXXXXX";
        char data[] = "/tmp/velmora-data-XXXXXX";
        ASSERT_NE(mkdtemp(runtime), nullptr);
        ASSERT_NE(mkdtemp(data), nullptr);
        runtime_ = runtime;
        data_ = data;
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        setenv("XDG_DATA_HOME", data, 1);
    }
    void TearDown() override {
        fs::remove_all(runtime_);
        fs::remove_all(data_);
    }

    // What CreateMutexW answers in another process: the last error, or -1 for no
    // handle. The child is killed if the call blocks.
    static int ErrorInChild() {
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            HANDLE handle = CreateMutexW(nullptr, TRUE, kName);
            _exit(handle ? static_cast<int>(GetLastError() & 0xFF) : 254);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status)) return -2;  // blocked (killed by the alarm) or crashed
        const int code = WEXITSTATUS(status);
        return code == 254 ? -1 : code;
    }

    fs::path runtime_;
    fs::path data_;
};

TEST_F(NamedMutexTest, SecondProcessIsToldAtOnceThatTheNameExists) {
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_EQ(ErrorInChild(), static_cast<int>(ERROR_ALREADY_EXISTS & 0xFF));
    // The first keeps its mutex.
    EXPECT_TRUE(ReleaseMutex(first));

    ASSERT_TRUE(CloseHandle(first));
    EXPECT_EQ(ErrorInChild(), static_cast<int>(ERROR_SUCCESS));
}

TEST_F(NamedMutexTest, LockFileIsPrivateToTheUser) {
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    struct stat folder {
    }, file{};
    ASSERT_EQ(stat((runtime_ / "velmoramiro").c_str(), &folder), 0);
    ASSERT_EQ(stat((runtime_ / "velmoramiro" / kFile).c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(file.st_uid, geteuid());
    CloseHandle(first);
}

TEST_F(NamedMutexTest, WorldWritableRuntimeFolderFallsBackToTheStorefrontFolder) {
    chmod(runtime_.c_str(), 0777);
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(fs::exists(runtime_ / "velmoramiro"));
    EXPECT_TRUE(fs::exists(data_ / "velmoramiro" / kFile));
    CloseHandle(first);
}

TEST_F(NamedMutexTest, LooseOrLinkedLockFilesAreNotTrusted) {
    fs::create_directory(runtime_ / "velmoramiro");
    chmod((runtime_ / "velmoramiro").c_str(), 0700);
    const fs::path file = runtime_ / "velmoramiro" / kFile;

    // A lock file left readable by others is made private again.
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0666);
    close(fd);
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    CloseHandle(first);

    // A link in its place is refused, not followed.
    fs::remove(file);
    fs::create_symlink(data_ / "elsewhere", file);
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, kName), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(data_ / "elsewhere"));
}

TEST_F(NamedMutexTest, NamesStayInsideTheLockFolder) {
    HANDLE handle = CreateMutexW(nullptr, TRUE, u"../../escape");
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(
        fs::exists(runtime_ / "velmoramiro" / "mutex-_002e_002e_002f_002e_002e_002fescape.lock"));
    EXPECT_FALSE(fs::exists(runtime_.parent_path() / "escape"));
    CloseHandle(handle);
}

TEST_F(NamedMutexTest, SameNameInOneProcessSharesOneMutex) {
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    HANDLE second = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Both handles reach the one mutex, which this thread owns.
    DWORD other = WAIT_OBJECT_0;
    std::thread([&] { other = WaitForSingleObject(second, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    // The second create did not take it again: one release gives it up.
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_FALSE(ReleaseMutex(first));
    std::thread([&] {
        other = WaitForSingleObject(first, 0);
        ReleaseMutex(first);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);

    // The name lives while any handle is open.
    CloseHandle(first);
    EXPECT_EQ(ErrorInChild(), static_cast<int>(ERROR_ALREADY_EXISTS & 0xFF));
    CloseHandle(second);
    EXPECT_EQ(ErrorInChild(), static_cast<int>(ERROR_SUCCESS));
}

}  // namespace
