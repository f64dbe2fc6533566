#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/Win32Process.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kName[] = u"Velmora: test guard";
constexpr char kFile[] = "mutex-Velmora_003a_0020test_0020guard.lock";

// Each test gets runtime and data folders of its own, and the cloud folder is the
// data folder's default one (not made yet).
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        char root[] = "/tmp/velmora-mutex-XXXXXX";
        ASSERT_NE(mkdtemp(root), nullptr);
        root_ = root;
        runtime_ = root_ / "runtime";
        data_ = root_ / "data";
        cloud_ = data_ / "velmoramiro" / "cloud";
        fs::create_directory(runtime_);
        fs::create_directory(data_);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("VELMORA_CLOUD_DIR", cloud_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_CLOUD_DIR");
        fs::remove_all(root_);
    }

    // What CreateMutexW answers in another process, after `before` changed its
    // environment: the last error, or -1 for no handle. The child is killed if the
    // call blocks.
    static int ErrorInChild(const std::function<void()>& before = {}) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            if (before) before();
            HANDLE handle = CreateMutexW(nullptr, TRUE, kName);
            _exit(handle ? static_cast<int>(GetLastError() & 0xFF) : 254);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status)) return -2;  // blocked (killed by the alarm) or crashed
        const int code = WEXITSTATUS(status);
        return code == 254 ? -1 : code;
    }

    // Another process takes the name and holds it until `release` is closed; false
    // when it could not take it. (A child forked by a holder would find the name in
    // the registry it inherits, so the holder is a child too.)
    static bool HoldInChild(pid_t* holder, int* release) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) return false;
        *holder = fork();
        if (*holder == 0) {
            close(ready[0]);
            close(hold[1]);
            const char taken = CreateMutexW(nullptr, TRUE, kName) && GetLastError() == ERROR_SUCCESS;
            char end;
            if (write(ready[1], &taken, 1) == 1) (void)!read(hold[0], &end, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        char taken = 0;
        const bool told = read(ready[0], &taken, 1) == 1;
        close(ready[0]);
        *release = hold[1];
        return told && taken;
    }

    fs::path root_;
    fs::path runtime_;
    fs::path data_;
    fs::path cloud_;
};

constexpr int kExists = static_cast<int>(ERROR_ALREADY_EXISTS & 0xFF);
constexpr int kFirst = static_cast<int>(ERROR_SUCCESS);

TEST_F(NamedMutexTest, SecondProcessIsToldAtOnceThatTheNameExists) {
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_EQ(ErrorInChild(), kExists);
    // The first keeps its mutex.
    EXPECT_TRUE(ReleaseMutex(first));

    ASSERT_TRUE(CloseHandle(first));
    EXPECT_EQ(ErrorInChild(), kFirst);
}

// The lock lives in the cloud folder: a start on the same folder is refused whatever
// its runtime folder and however it names the folder; a start on another one runs.
TEST_F(NamedMutexTest, OneCloudFolderHoldsOneNameWhateverTheRuntimeFolder) {
    pid_t holder = -1;
    int release = -1;
    ASSERT_TRUE(HoldInChild(&holder, &release));
    const fs::path other = root_ / "other";
    fs::create_directory(other);
    fs::create_directory_symlink(cloud_, root_ / "linked");
    struct Case {
        const char* what;
        std::function<void()> before;
        int expected;
    };
    const Case cases[] = {
        {"another runtime folder", [&] { setenv("XDG_RUNTIME_DIR", other.c_str(), 1); }, kExists},
        {"no runtime folder", [] { unsetenv("XDG_RUNTIME_DIR"); }, kExists},
        {"the default cloud folder, this one", [] { unsetenv("VELMORA_CLOUD_DIR"); }, kExists},
        {"the folder through a link",
         [&] { setenv("VELMORA_CLOUD_DIR", (root_ / "linked").c_str(), 1); }, kExists},
        {"another cloud folder, the same runtime folder",
         [&] { setenv("VELMORA_CLOUD_DIR", (other / "cloud").c_str(), 1); }, kFirst},
        {"the default cloud folder of another data folder",
         [&] {
             unsetenv("VELMORA_CLOUD_DIR");
             setenv("XDG_DATA_HOME", other.c_str(), 1);
         },
         kFirst},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorInChild(c.before), c.expected) << c.what;
    close(release);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(ErrorInChild(), kFirst);
}

TEST_F(NamedMutexTest, LockFileIsPrivateToTheUserAndItsFolderIsMadeWhenMissing) {
    HANDLE first = CreateMutexW(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    struct stat folder {
    }, file{};
    ASSERT_EQ(stat(cloud_.c_str(), &folder), 0);
    ASSERT_EQ(stat((cloud_ / kFile).c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(file.st_uid, geteuid());
    EXPECT_FALSE(fs::exists(runtime_ / "velmoramiro"));
    CloseHandle(first);

    setenv("VELMORA_CLOUD_DIR", "/proc/velmora-no-such-folder/cloud", 1);
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, kName), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(NamedMutexTest, LooseOrLinkedLockFilesAreNotTrusted) {
    fs::create_directories(cloud_);
    const fs::path file = cloud_ / kFile;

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
    EXPECT_TRUE(fs::exists(cloud_ / "mutex-_002e_002e_002f_002e_002e_002fescape.lock"));
    EXPECT_FALSE(fs::exists(cloud_.parent_path().parent_path() / "escape"));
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
    EXPECT_EQ(ErrorInChild(), kExists);
    CloseHandle(second);
    EXPECT_EQ(ErrorInChild(), kFirst);
}

}  // namespace
