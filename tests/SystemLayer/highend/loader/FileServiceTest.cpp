#include "SystemLayer/highend/loader/FileService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "support/PackFixtures.h"

namespace {

constexpr size_t kMiB = 1 << 20;

// What the completions saw, in order.
struct Event {
    uintptr_t tag;
    void* buffer;
    FsoLoadRequest* request;
    std::thread::id thread;
};
std::mutex gEventsLock;
std::vector<Event> gEvents;
int gReturnZeroTimes = 0;

uint32_t Record(void* buffer, FsoLoadRequest* request) {
    std::lock_guard<std::mutex> guard(gEventsLock);
    gEvents.push_back(
        {fsoGetLoadUserData(request, 0), buffer, request, std::this_thread::get_id()});
    if (gReturnZeroTimes > 0) {
        --gReturnZeroTimes;
        return 0;
    }
    return 1;
}

std::vector<uintptr_t> Tags() {
    std::lock_guard<std::mutex> guard(gEventsLock);
    std::vector<uintptr_t> tags;
    for (const Event& event : gEvents)
        tags.push_back(event.tag);
    return tags;
}

FsoCallbackBlock Block(uintptr_t tag, FsoCompletion completion = Record, uint32_t flags = 0) {
    FsoCallbackBlock block = {};
    block.param[0] = static_cast<int32_t>(tag) * 10;
    block.user[0] = tag;
    block.completion = completion;
    block.flags = flags;
    return block;
}

// Allocator of the alloc variant: counts, and can refuse.
std::atomic<int> gAllocs{0}, gFrees{0};
std::atomic<bool> gAllocRefuses{false};
void* Alloc(uint32_t size) {
    if (gAllocRefuses.exchange(false)) return nullptr;
    ++gAllocs;
    return std::malloc(size);
}
void Free(void* buffer) {
    ++gFrees;
    std::free(buffer);
}

class FileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        gEvents.clear();
        gReturnZeroTimes = 0;
        gAllocs = gFrees = 0;
        big_ = testpack::Noise(7 * kMiB, 5);
        mid_ = testpack::TextLike(2 * kMiB + 3);
        longName_ = "long/" + std::string(122, 'n');  // 127 characters
        std::vector<pack::Source> sources = {
            {"big.bin", big_, pack::Coding::Raw},
            {"Mid.txt", mid_, pack::Coding::Huffman},
            {"empty.bin", {}},
            {longName_, testpack::Bytes("far down")},
            // A name whose double-byte character ends in the byte of a backslash.
            {"\x95\x5C/x.txt", testpack::Bytes("table")},
        };
        for (char c = 'a'; c <= 'e'; ++c)
            sources.push_back({std::string(1, c) + ".txt", testpack::Bytes(std::string(100, c))});
        testpack::WritePack(folder_ / "GAME", sources);

        // A second archive: one coded file with a damaged block table, one file in
        // a volume of its own, which tests may take away.
        pack::Options one;
        one.maxFilesPerVolume = 1;
        pack::Image broken = testpack::WritePack(
            folder_ / "BROKEN",
            {{"bad.txt", mid_, pack::Coding::Huffman}, {"lost.bin", testpack::Bytes("lost")}}, one);
        std::vector<uint8_t>& volume = broken.volumes[0];
        testpack::PutU32(&volume, 20 + 288 + 16 + 3 * 12 + 4, 0x7FFFFFFF);
        std::string error;
        ASSERT_TRUE(pack::WritePack(folder_ / "BROKEN", broken, &error));

        LkFsSetManualWorker(manualWorker_);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(fsoEntryArchive(5, (folder_ / "BROKEN.cpk").c_str(), 0, 0, 0));
    }
    void TearDown() override {
        fsoShutdown();
        LkFsSetManualWorker(false);
    }

    // One frame: the worker serves every loader it has, then the update runs.
    void Frame() {
        for (int pass = 0; pass < 100 && LkFsRunWorkerPass(); ++pass) {
        }
        ASSERT_TRUE(fsoUpdate());
    }
    std::vector<uint8_t>& Buffer(size_t size) {
        buffers_.emplace_back(size, 0);
        return buffers_.back();
    }

    bool manualWorker_ = true;
    testpack::TempFolder folder_;
    std::vector<uint8_t> big_, mid_;
    std::string longName_;
    std::deque<std::vector<uint8_t>> buffers_;  // stable addresses; outlive the service
};

TEST_F(FileServiceTest, MountsArchivesAndAnswersQueries) {
    EXPECT_EQ(fsoIsEntryArchive(2), 1);
    EXPECT_EQ(fsoIsEntryArchive(3), 0);
    EXPECT_NE(fsoGetArchiveBinder(2), nullptr);
    EXPECT_EQ(fsoGetArchiveBinder(3), nullptr);
    EXPECT_FALSE(fsoEntryArchive(3, (folder_ / "NONE.cpk").c_str(), 0, 0, 0));
    EXPECT_TRUE(fsoLmIsExistPath((folder_ / "GAME.cpk").c_str()));
    EXPECT_FALSE(fsoLmIsExistPath((folder_ / "NONE.cpk").c_str()));
    EXPECT_EQ(fsoGetFileSize(2, "/MID.TXT", 0), mid_.size());
    EXPECT_EQ(fsoGetFileSize(2, "\\big.bin", 0), big_.size());
    EXPECT_EQ(fsoGetFileSize(2, "none", 0), 0u);
    EXPECT_EQ(fsoGetFileSize(3, "big.bin", 0), 0u);
    const FsoThreadParam param = {};
    EXPECT_FALSE(fsoInit(&param, 0));
    EXPECT_FALSE(fsoIsAnyLoadPending());

    fsoShutdown();
    EXPECT_FALSE(fsoUpdate());
    EXPECT_EQ(fsoIsEntryArchive(2), 0);
    EXPECT_EQ(fsoLoadFile(2, "a.txt", Buffer(100).data(), nullptr, 0), nullptr);
}

// A mount whose index is slow to read (here a pipe nobody has written yet) holds
// no service lock: the frame's update and the queries go on meanwhile. A watchdog
// releases the pipe if they do not, so a failure ends instead of hanging.
TEST_F(FileServiceTest, MountingAnArchiveHoldsUpNoFrame) {
    const std::string pipe = folder_ / "SLOW.cpk";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> mounted{true};
    std::atomic<pid_t> mountThread{0};
    std::thread mount([&] {
        mountThread = gettid();
        mounted = fsoEntryArchive(7, pipe.c_str(), 0, 0, 0);
    });
    // Waits until the mount sits in its open of the pipe (system call 257, openat).
    for (int tries = 0; tries < 20000; ++tries) {
        std::ifstream syscall("/proc/self/task/" + std::to_string(mountThread.load()) + "/syscall");
        std::string number;
        if (mountThread != 0 && syscall >> number && number == "257") break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::mutex m;
    std::condition_variable done;
    bool answered = false;
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(m);
        if (!done.wait_for(hold, std::chrono::seconds(20), [&] { return answered; }))
            released = true;
        hold.unlock();
        const int fd = ::open(pipe.c_str(), O_WRONLY);  // lets the mount read its end: nothing
        if (fd >= 0) ::close(fd);
    });
    EXPECT_TRUE(fsoUpdate());
    EXPECT_EQ(fsoIsEntryArchive(2), 1);
    EXPECT_EQ(fsoGetFileSize(2, "/MID.TXT", 0), mid_.size());
    EXPECT_FALSE(released) << "the update waited for the mount";
    {
        std::lock_guard<std::mutex> hold(m);
        answered = true;
    }
    done.notify_all();
    watchdog.join();
    mount.join();
    EXPECT_FALSE(mounted);  // a pipe is no archive
    EXPECT_EQ(fsoIsEntryArchive(7), 0);
}

TEST_F(FileServiceTest, RefusesRequestsItCannotServe) {
    const FsoCallbackBlock block = Block(1);
    std::vector<uint8_t>& buffer = Buffer(kMiB);
    uintptr_t handle = 0;
    EXPECT_EQ(fsoLoadFile(3, "a.txt", buffer.data(), &block, 0), nullptr);
    EXPECT_EQ(fsoLoadFile(2, "none.txt", buffer.data(), &block, 0), nullptr);
    EXPECT_EQ(fsoLoadFile(2, "empty.bin", buffer.data(), &block, 0), nullptr);
    EXPECT_EQ(fsoLoadFile(2, ("/" + longName_ + "x").c_str(), buffer.data(), &block, 0), nullptr);
    // Without a buffer a request would hold up the whole queue.
    EXPECT_EQ(fsoLoadFile(2, "a.txt", nullptr, &block, 0), nullptr);
    EXPECT_FALSE(fsoLoadFileHandleSafe(&handle, 2, "a.txt", nullptr, &block, 0));
    EXPECT_FALSE(fsoLoadFileHandleSafeAlloc(&handle, 2, "a.txt", Alloc, nullptr, &block, 0));
    const FsoCallbackBlock noCompletion = Block(1, nullptr);
    EXPECT_FALSE(fsoLoadFileHandleSafeAlloc(&handle, 2, "a.txt", Alloc, Free, &noCompletion, 0));
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

TEST_F(FileServiceTest, DispatchesByPriorityAndKeepsArrivalOrder) {
    const struct {
        const char* path;
        uintptr_t tag;
        int32_t priority;
    } requests[] = {
        {"a.txt", 1, 2}, {"b.txt", 2, 0}, {"c.txt", 3, 2}, {"d.txt", 4, 1}, {"e.txt", 5, 2}};
    for (const auto& r : requests) {
        const FsoCallbackBlock block = Block(r.tag);
        ASSERT_NE(fsoLoadFile(2, r.path, Buffer(100).data(), &block, r.priority), nullptr);
    }
    EXPECT_TRUE(fsoIsLoadPending(0));
    EXPECT_FALSE(fsoIsLoadPending(-1));
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{2, 4, 1, 3, 5}));
    EXPECT_FALSE(fsoIsAnyLoadPending());
    for (size_t i = 0; i < gEvents.size(); ++i) {
        const Event& event = gEvents[i];
        const auto* bytes = static_cast<const uint8_t*>(event.buffer);
        EXPECT_EQ(std::string(bytes, bytes + 100),
                  std::string(100, static_cast<char>('a' + event.tag - 1)));
    }
}

// Loaders released by an update's poll take the queued requests in that same update,
// so five small loads complete over three frames, not four.
TEST_F(FileServiceTest, LoadersReleasedByThePollTakeTheNextRequestsAtOnce) {
    for (uintptr_t tag = 1; tag <= 5; ++tag) {
        const FsoCallbackBlock block = Block(tag);
        const std::string path(1, static_cast<char>('a' + tag - 1));
        ASSERT_NE(fsoLoadFile(2, (path + ".txt").c_str(), Buffer(100).data(), &block, 0), nullptr);
    }
    Frame();  // three start
    EXPECT_TRUE(Tags().empty());
    Frame();  // three complete; the last two start on their loaders
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{1, 2, 3}));
    Frame();
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

TEST_F(FileServiceTest, LowPrioritiesWaitForBusyLoaders) {
    const FsoCallbackBlock first = Block(1), second = Block(2), third = Block(3), fourth = Block(4);
    ASSERT_NE(fsoLoadFile(2, "a.txt", Buffer(100).data(), &first, 0), nullptr);
    ASSERT_NE(fsoLoadFile(2, "b.txt", Buffer(100).data(), &second, 0), nullptr);
    ASSERT_NE(fsoLoadFile(2, "c.txt", Buffer(100).data(), &third, 3), nullptr);
    ASSERT_NE(fsoLoadFile(2, "d.txt", Buffer(100).data(), &fourth, 4), nullptr);
    ASSERT_TRUE(fsoUpdate());  // two loaders busy: priority 3 waits although one is free
    Frame();                   // both complete and are released
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{1, 2}));
    EXPECT_FALSE(fsoIsLoadPending(2));  // only priorities 3 and 4 left
    EXPECT_TRUE(fsoIsLoadPending(3));
    ASSERT_TRUE(fsoUpdate());  // priority 3 starts; priority 4 waits while it runs
    EXPECT_FALSE(fsoIsLoadPending(2));
    EXPECT_TRUE(fsoIsAnyLoadPending());
    Frame();
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{1, 2, 3}));
    Frame();
    Frame();
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{1, 2, 3, 4}));
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

TEST_F(FileServiceTest, LargeFileArrivesOverPassesAndCompletesInsideUpdate) {
    const FsoCallbackBlock block = Block(7);
    std::vector<uint8_t>& buffer = Buffer(big_.size());
    FsoLoadRequest* request = fsoLoadFile(2, "/big.bin", buffer.data(), &block, 0);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(fsoUpdate());
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(LkFsRunWorkerPass());
        ASSERT_TRUE(fsoUpdate());
        EXPECT_TRUE(gEvents.empty());
        EXPECT_TRUE(fsoIsAnyLoadPending());
    }
    ASSERT_TRUE(LkFsRunWorkerPass());
    EXPECT_TRUE(gEvents.empty());  // the file is in, but only the update runs completions
    ASSERT_TRUE(fsoUpdate());
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].buffer, buffer.data());
    EXPECT_EQ(gEvents[0].request, request);
    EXPECT_EQ(gEvents[0].thread, std::this_thread::get_id());
    EXPECT_EQ(buffer, big_);
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

TEST_F(FileServiceTest, CompletionReturningZeroIsCalledAgainNextFrame) {
    gReturnZeroTimes = 2;
    const FsoCallbackBlock block = Block(3);
    FsoLoadRequest* request = fsoLoadFile(2, "c.txt", Buffer(100).data(), &block, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(fsoGetLoadParam(request, 0), 30);
    char path[8];
    fsoGetLoadPath(request, path, sizeof(path));
    EXPECT_STREQ(path, "/c.txt");
    EXPECT_EQ(fsoGetLoadSize(request), 100u);
    Frame();
    for (size_t calls = 1; calls <= 3; ++calls) {
        Frame();
        ASSERT_EQ(gEvents.size(), calls);
        EXPECT_EQ(gEvents.back().request, request);
        EXPECT_EQ(gEvents.back().buffer, gEvents.front().buffer);
        EXPECT_EQ(fsoIsAnyLoadPending(), calls < 3);
    }
}

TEST_F(FileServiceTest, LongestAndDoubleBytePathsLoad) {
    const struct {
        std::string path;
        std::string requestPath;  // as fsoGetLoadPath gives it back
        std::string data;
    } cases[] = {
        {"\\" + longName_, "/" + longName_, "far down"},
        {"\\\x95\x5C\\x.txt", "/\x95\x5C/x.txt", "table"},
    };
    uintptr_t tag = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestPath);
        const FsoCallbackBlock block = Block(++tag);
        std::vector<uint8_t>& buffer = Buffer(c.data.size());
        FsoLoadRequest* request = fsoLoadFile(2, c.path.c_str(), buffer.data(), &block, 0);
        ASSERT_NE(request, nullptr);
        char path[kFsoPathSize + 1];
        fsoGetLoadPath(request, path, sizeof(path));
        EXPECT_EQ(path, c.requestPath);
        Frame();
        Frame();
        ASSERT_EQ(gEvents.size(), tag);
        EXPECT_EQ(gEvents.back().buffer, buffer.data());
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.data);
    }
}

TEST_F(FileServiceTest, AbortOfAQueuedRequestCompletesAtOnce) {
    const FsoCallbackBlock block = Block(4);
    uintptr_t handle = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafe(&handle, 2, "d.txt", Buffer(100).data(), &block, 0));
    auto* request = reinterpret_cast<FsoLoadRequest*>(handle);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(fsoLoadAbort(request, 0), nullptr);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].buffer, nullptr);
    EXPECT_FALSE(fsoIsAnyLoadPending());
    EXPECT_EQ(fsoLoadAbort(request, 0), nullptr);  // already free
    Frame();
    EXPECT_EQ(gEvents.size(), 1u);
}

TEST_F(FileServiceTest, AbortOfARunningLoadCompletesAtTheNextUpdate) {
    const FsoCallbackBlock block = Block(5);
    uintptr_t handle = 0;
    ASSERT_TRUE(
        fsoLoadFileHandleSafe(&handle, 2, "big.bin", Buffer(big_.size()).data(), &block, 0));
    ASSERT_TRUE(fsoUpdate());
    ASSERT_TRUE(LkFsRunWorkerPass());
    EXPECT_EQ(fsoLoadAbort(reinterpret_cast<FsoLoadRequest*>(handle), 0), nullptr);
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(gEvents.empty());
    Frame();
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0].buffer, nullptr);
    EXPECT_FALSE(fsoIsAnyLoadPending());

    // The loader is free for the next request.
    const FsoCallbackBlock next = Block(6);
    ASSERT_NE(fsoLoadFile(2, "a.txt", Buffer(100).data(), &next, 0), nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Tags(), (std::vector<uintptr_t>{5, 6}));
}

TEST_F(FileServiceTest, RefusesTheRequestAfterAllAreInUse) {
    std::vector<uint8_t>& buffer = Buffer(100);
    std::vector<FsoLoadRequest*> requests;
    for (uint32_t i = 0; i < kFsoRequestCount; ++i) {
        requests.push_back(fsoLoadFile(2, "a.txt", buffer.data(), nullptr, 1));
        ASSERT_NE(requests.back(), nullptr) << i;
    }
    EXPECT_EQ(fsoLoadFile(2, "a.txt", buffer.data(), nullptr, 1), nullptr);
    fsoLoadAbort(requests[500], 0);
    EXPECT_NE(fsoLoadFile(2, "a.txt", buffer.data(), nullptr, 1), nullptr);
}

TEST_F(FileServiceTest, FailedLoadsEndAndTheirOwnersSeeIt) {
    const FsoCallbackBlock lost = Block(1), bad = Block(2);
    uintptr_t lostHandle = 0, badHandle = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafe(&lostHandle, 5, "lost.bin", Buffer(4).data(), &lost, 0));
    ASSERT_TRUE(fsoLoadFileHandleSafeAlloc(&badHandle, 5, "bad.txt", Alloc, Free, &bad, 0));
    std::filesystem::remove(folder_ / "BROKEN00001.pac");  // gone by the time it is read
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(lostHandle, 0u);
    EXPECT_EQ(badHandle, 0u);
    ASSERT_EQ(gEvents.size(), 2u);
    for (const Event& event : gEvents)
        EXPECT_EQ(event.buffer, nullptr);
    EXPECT_EQ(gAllocs, 1);
    EXPECT_EQ(gFrees, 1);
    EXPECT_FALSE(fsoIsAnyLoadPending());
    EXPECT_FALSE(fsoIsLoadPending(100));
}

TEST_F(FileServiceTest, AllocatorVariantRetriesAndFreesAfterTheCompletion) {
    const FsoCallbackBlock block = Block(8);
    uintptr_t handle = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafeAlloc(&handle, 2, "mid.txt", Alloc, Free, &block, 0));
    gAllocRefuses = true;
    Frame();  // the allocator refuses: the request stays queued
    EXPECT_EQ(gAllocs, 0);
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(fsoIsAnyLoadPending());
    Frame();
    EXPECT_EQ(gAllocs, 1);
    EXPECT_TRUE(gEvents.empty());
    gReturnZeroTimes = 1;
    Frame();
    ASSERT_EQ(gEvents.size(), 1u);
    const auto* bytes = static_cast<const uint8_t*>(gEvents[0].buffer);
    EXPECT_TRUE(std::equal(mid_.begin(), mid_.end(), bytes));
    EXPECT_EQ(gFrees, 0);  // the completion asked to be called again
    Frame();
    EXPECT_EQ(gFrees, 1);
    EXPECT_EQ(handle, 0u);
}

// Completion for a thread of its own: signals that it is inside, and stays until
// released (bounded), returning 0 while asked to.
std::atomic<bool> gInside{false}, gRelease{false};
std::atomic<int> gThreadCalls{0};
std::atomic<bool> gOnOtherThread{false};
std::thread::id gMainThread;
uint32_t Threaded(void* buffer, FsoLoadRequest*) {
    gInside = true;
    ++gThreadCalls;
    gOnOtherThread = std::this_thread::get_id() != gMainThread;
    const bool done = buffer != nullptr && gRelease.load();
    for (int spin = 0; spin < 50 && !gRelease.load(); ++spin)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gInside = false;
    return done ? 1 : 0;
}

TEST_F(FileServiceTest, ThreadedCompletionRunsOffTheMainThread) {
    gMainThread = std::this_thread::get_id();
    gRelease = true;
    gThreadCalls = 0;
    const FsoCallbackBlock block = Block(1, Threaded, kFsoCallbackOnThread);
    ASSERT_NE(fsoLoadFile(2, "a.txt", Buffer(100).data(), &block, 0), nullptr);
    for (int frame = 0; frame < 5000 && fsoIsAnyLoadPending(); ++frame) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(fsoIsAnyLoadPending());
    EXPECT_EQ(gThreadCalls, 1);
    EXPECT_TRUE(gOnOtherThread);
}

TEST_F(FileServiceTest, AbortOfARunningCompletionThreadWaitsForIt) {
    gMainThread = std::this_thread::get_id();
    gRelease = false;
    gThreadCalls = 0;
    const FsoCallbackBlock block = Block(1, Threaded, kFsoCallbackOnThread);
    uintptr_t handle = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafeAlloc(&handle, 2, "b.txt", Alloc, Free, &block, 0));
    auto* request = reinterpret_cast<FsoLoadRequest*>(handle);
    Frame();
    Frame();  // starts the completion thread
    for (int poll = 0; poll < 5000 && gThreadCalls == 0; ++poll)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(gThreadCalls, 0);

    // Without waiting: the update keeps the slot and its buffer until the thread
    // has returned.
    EXPECT_EQ(fsoLoadAbort(request, 0), request);
    ASSERT_TRUE(fsoUpdate());
    if (gInside) {
        EXPECT_EQ(gFrees, 0);
        EXPECT_TRUE(fsoIsAnyLoadPending());
    }
    // Waiting: when the abort returns, the completion has returned and is not
    // called again.
    EXPECT_EQ(fsoLoadAbort(request, 1), request);
    EXPECT_FALSE(gInside);
    const int calls = gThreadCalls;
    for (int frame = 0; frame < 5000 && fsoIsAnyLoadPending(); ++frame) {
        ASSERT_TRUE(fsoUpdate());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(fsoIsAnyLoadPending());
    EXPECT_EQ(gThreadCalls, calls);
    EXPECT_EQ(gFrees, 1);
    EXPECT_EQ(handle, 0u);
}

uint32_t CallAgain(void*, FsoLoadRequest*) {
    return 0;
}

// An abort that waits on another thread lets the service lock go while it waits.
// Meanwhile the update may release the slot and hand it, with the same request
// record, to the next load: that load must not be taken for the aborted one.
TEST_F(FileServiceTest, WaitingAbortLeavesTheSlotsNextLoadAlone) {
    const FsoCallbackBlock threaded = Block(1, CallAgain, kFsoCallbackOnThread);
    uintptr_t first = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafe(&first, 2, "a.txt", Buffer(100).data(), &threaded, 0));
    auto* request = reinterpret_cast<FsoLoadRequest*>(first);
    Frame();
    Frame();  // the completion thread calls again and again
    FsoLoadRequest* aborted = nullptr;
    std::thread aborter([&] { aborted = fsoLoadAbort(request, 1); });

    // Release the slot as soon as the thread has returned, and start the next
    // load in it before the aborter wakes from its sleep.
    for (int spin = 0; spin < 5000000 && first != 0; ++spin)
        ASSERT_TRUE(fsoUpdate());
    ASSERT_EQ(first, 0u);
    const FsoCallbackBlock next = Block(2);
    uintptr_t second = 0;
    ASSERT_TRUE(fsoLoadFileHandleSafe(&second, 2, "b.txt", Buffer(100).data(), &next, 0));
    ASSERT_EQ(reinterpret_cast<FsoLoadRequest*>(second), request);  // the same record
    ASSERT_TRUE(fsoUpdate());
    aborter.join();
    EXPECT_EQ(aborted, request);

    Frame();
    Frame();
    ASSERT_EQ(Tags(), (std::vector<uintptr_t>{2}));
    EXPECT_NE(gEvents[0].buffer, nullptr);
    EXPECT_EQ(second, 0u);
}

class FileServiceThreadTest : public FileServiceTest {
protected:
    FileServiceThreadTest() { manualWorker_ = false; }
};

TEST_F(FileServiceThreadTest, LoadsOnTheWorkerAndShutsDownMidLoad) {
    const FsoCallbackBlock block = Block(1);
    std::vector<uint8_t>& buffer = Buffer(mid_.size());
    ASSERT_NE(fsoLoadFile(2, "mid.txt", buffer.data(), &block, 0), nullptr);
    for (int frame = 0; frame < 5000 && fsoIsAnyLoadPending(); ++frame) {
        ASSERT_TRUE(fsoUpdate());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(buffer, mid_);

    // Three large loads running; shutdown stops and joins the worker at once.
    for (uintptr_t tag = 2; tag <= 4; ++tag) {
        const FsoCallbackBlock large = Block(tag);
        ASSERT_NE(fsoLoadFile(2, "big.bin", Buffer(big_.size()).data(), &large, 0), nullptr);
    }
    ASSERT_TRUE(fsoUpdate());
    fsoShutdown();
    EXPECT_FALSE(fsoIsAnyLoadPending());

    // And the service comes up again.
    const FsoThreadParam param = {{172, 0, 155, 0}};
    ASSERT_TRUE(fsoInit(&param, 0));
    ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    EXPECT_EQ(fsoGetFileSize(2, "big.bin", 0), big_.size());
}

// The frame loop's wait between frames: it returns as the worker ends a load, so that
// an update then completes it, and a run of small loads finishes in one gap without
// waiting a frame for each three. With no loader reading it returns false at once.
TEST_F(FileServiceThreadTest, WaitForLoadEndWakesAsTheWorkerEndsALoad) {
    EXPECT_FALSE(fsoWaitForLoadEnd(60000));  // nothing reading: no wait at all
    for (uintptr_t tag = 1; tag <= 5; ++tag) {
        const FsoCallbackBlock block = Block(tag);
        const std::string path(1, static_cast<char>('a' + tag - 1));
        ASSERT_NE(fsoLoadFile(2, (path + ".txt").c_str(), Buffer(100).data(), &block, 0), nullptr);
    }
    ASSERT_TRUE(fsoUpdate());  // three start
    // Each wake is followed by the update the loop makes; the five complete, in the
    // service's order, with no other update between them.
    for (int wakes = 0; wakes < 100 && fsoIsAnyLoadPending(); ++wakes) {
        ASSERT_TRUE(fsoWaitForLoadEnd(60000));
        ASSERT_TRUE(fsoUpdate());
    }
    EXPECT_FALSE(fsoIsAnyLoadPending());
    std::vector<uintptr_t> tags = Tags();
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(fsoWaitForLoadEnd(60000));
}

// A reader slowed on purpose, so that an abort arrives while a chunk is being read
// into the caller's buffer.
std::atomic<int> gSlowReads{0};
void SlowRead(LkFsLoader*) {
    ++gSlowReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// An abort that waits returns only once the worker is done with the buffer: nothing
// writes it afterwards, and the caller may free it at once (as the logo line does).
// Also run under ThreadSanitizer (./test.sh --tsan).
TEST_F(FileServiceThreadTest, AWaitingAbortReturnsOnlyOnceTheWorkerIsDoneWithTheBuffer) {
    struct Hook {
        Hook() { LkFsSetReadHook(SlowRead); }
        ~Hook() { LkFsSetReadHook(nullptr); }
    } hook;
    for (const bool freeAtOnce : {false, true}) {
        SCOPED_TRACE(freeAtOnce ? "freed after the abort" : "kept after the abort");
        gSlowReads = 0;
        gEvents.clear();
        const FsoCallbackBlock block = Block(7);
        auto buffer = std::make_unique<std::vector<uint8_t>>(mid_.size(), 0);
        uintptr_t handle = 0;
        ASSERT_TRUE(fsoLoadFileHandleSafe(&handle, 2, "mid.txt", buffer->data(), &block, 0));
        ASSERT_TRUE(fsoUpdate());  // on a loader
        for (int wait = 0; wait < 5000 && gSlowReads == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(gSlowReads, 1);  // the worker is about to read into the buffer
        EXPECT_EQ(fsoLoadAbort(reinterpret_cast<FsoLoadRequest*>(handle), 1), nullptr);
        EXPECT_EQ(handle, 0u);
        if (freeAtOnce) {
            buffer.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            const std::vector<uint8_t> left = *buffer;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(*buffer == left) << "the buffer was written after the abort returned";
        }
        for (int frame = 0; frame < 5000 && fsoIsAnyLoadPending(); ++frame) {
            ASSERT_TRUE(fsoUpdate());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(gEvents.size(), 1u);
        EXPECT_EQ(gEvents[0].buffer, nullptr);
    }
}

// What the stress test's completions saw: every buffer is compared with the file
// its tag names; null buffers are aborted loads.
constexpr int kStressClients = 4;
constexpr int kStressLoads = 24;
const char* const kStressFiles[] = {"mid.txt", "big.bin", "a.txt", "c.txt"};
const std::vector<uint8_t>* gStressContents[4];
std::atomic<int> gStressCompleted{0}, gStressAborted{0}, gStressWrong{0};

uint32_t StressVerify(void* buffer, FsoLoadRequest* request) {
    const uintptr_t tag = fsoGetLoadUserData(request, 0);
    const std::vector<uint8_t>& expected = *gStressContents[tag % 4];
    if (buffer == nullptr) {
        ++gStressAborted;
    } else if (fsoGetLoadSize(request) != expected.size() ||
               !std::equal(expected.begin(), expected.end(), static_cast<uint8_t*>(buffer))) {
        ++gStressWrong;
    }
    ++gStressCompleted;
    return 1;
}

// The real worker under load: client threads queue loads of every size and three
// priorities and poll their handle words; the main thread runs the frames and
// aborts some loads of two of them, with and without waiting. Every buffer holds
// its file, every load ends exactly once, and every allocation is freed. Also run
// under ThreadSanitizer (./test.sh --tsan).
TEST_F(FileServiceThreadTest, ClientThreadsAbortsAndPrioritiesOnTheRealWorker) {
    std::vector<uint8_t> a(100, 'a'), c(100, 'c');
    gStressContents[0] = &mid_;
    gStressContents[1] = &big_;
    gStressContents[2] = &a;
    gStressContents[3] = &c;
    gStressCompleted = gStressAborted = gStressWrong = 0;
    uintptr_t handles[kStressClients] = {};
    std::atomic<int> done{0};
    std::atomic<int> stuck{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < kStressClients; ++client) {
        clients.emplace_back([&, client] {
            std::atomic_ref<uintptr_t> handle(handles[client]);
            for (int load = 0; load < kStressLoads; ++load) {
                const uintptr_t tag = static_cast<uintptr_t>(client * 1000 + load * 3 + client);
                const FsoCallbackBlock block = Block(tag, StressVerify);
                int tries = 0;
                while (!fsoLoadFileHandleSafeAlloc(&handles[client], 2, kStressFiles[tag % 4],
                                                   Alloc, Free, &block, load % 3) &&
                       ++tries < 100000)
                    std::this_thread::yield();
                int polls = 0;
                while (handle.load(std::memory_order_acquire) != 0 && ++polls < 20000000)
                    std::this_thread::yield();
                if (handle.load(std::memory_order_acquire) != 0) ++stuck;
            }
            ++done;
        });
    }
    for (int frame = 0; done < kStressClients && frame < 2000000; ++frame) {
        ASSERT_TRUE(fsoUpdate());
        if (frame % 7 == 3) {
            // Only the first two clients' loads are aborted, with and without waiting in
            // turn, so the others always end normally however slow the worker is.
            // Between updates the main thread's view of a handle word is stable.
            const uintptr_t word = std::atomic_ref<uintptr_t>(handles[(frame / 14) % 2])
                                       .load(std::memory_order_acquire);
            if (word != 0) fsoLoadAbort(reinterpret_cast<FsoLoadRequest*>(word), frame % 2);
        }
        std::this_thread::yield();
    }
    for (std::thread& client : clients)
        client.join();
    for (int frame = 0; frame < 100000 && fsoIsAnyLoadPending(); ++frame)
        ASSERT_TRUE(fsoUpdate());
    EXPECT_EQ(stuck, 0);
    EXPECT_EQ(gStressCompleted, kStressClients * kStressLoads);
    EXPECT_EQ(gStressWrong, 0);
    EXPECT_GT(gStressAborted, 0);
    EXPECT_LT(gStressAborted, kStressClients * kStressLoads);
    EXPECT_EQ(gAllocs, gFrees);
}

}  // namespace
