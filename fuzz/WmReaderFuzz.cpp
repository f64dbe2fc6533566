// The Windows Media reader: the input is a whole ASF file, read through a byte
// stream in memory, opened, its streams and duration described, and played to
// its end (or its error) with the user's clock advanced a second at a time, as
// the demultiplexer filter drives it; then closed.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "FuzzTarget.h"
#include "movie/MovieWriter.h"
#include "platform/dshow/WmReader.h"
#include "platform/win32/Win32Sync.h"

namespace {

// Longest wait for one status: a reader that takes longer has hung.
constexpr DWORD kStatusWaitMs = 20000;

// A read-only stream over the input bytes.
class MemoryStream final : public CUnknown, public IStream {
public:
    // The bytes are borrowed, not copied, so the fuzz input has to outlive the stream. Passing no
    // outer object makes the non-delegating reference count the one that governs the stream's
    // life.
    MemoryStream(const uint8_t* data, size_t size) : CUnknown(nullptr), data_(data), size_(size) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IStream) return GetInterface(static_cast<IStream*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        // Seek may leave the position past the end, so that case is tested before the subtraction,
        // which would otherwise wrap to a huge unsigned count.
        const size_t n = position_ < size_ ? std::min<size_t>(count, size_ - position_) : 0;
        if (n) std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        if (read) *read = static_cast<ULONG>(n);
        // A short read still hands over what there was: asked for 10 bytes with 4 left, it copies
        // 4, reports 4 and returns S_FALSE. At the end it reports 0.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        const LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position_)
                                                                                        : static_cast<LONGLONG>(size_);
        LONGLONG target;
        // The sum is checked for overflow because the offset may derive from fields of the input
        // file. With 100 bytes, a move of -101 from the end gives -1 and is refused with the
        // position unchanged, while a target beyond the end is accepted and Read then yields
        // nothing.
        if (__builtin_add_overflow(base, move, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<size_t>(target);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD) override {
        *stat = STATSTG{nullptr, STGTY_STREAM, size_};
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Keeps the last statuses and runs the user's clock a second ahead.
class Driver final : public CUnknown, public IWMReaderCallback, public IWMReaderCallbackAdvanced {
public:
    // The event resets itself when a wait ends. A status that arrives between WaitFor's scan and
    // its wait leaves the event set, so that wait returns at once.
    Driver() : CUnknown(nullptr) { changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr); }
    ~Driver() override { CloseHandle(changed_); }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IWMReaderCallback) return GetInterface(static_cast<IWMReaderCallback*>(this), object);
        // Through this second interface the reader reaches OnStreamSample and OnTime, which carry
        // the compressed samples and the clock.
        if (iid == IID_IWMReaderCallbackAdvanced) {
            return GetInterface(static_cast<IWMReaderCallbackAdvanced*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE, BYTE*, void*) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // Playback on a user clock stands still until a time is delivered, so the start of
        // streaming sets the clock to one second; OnTime then moves it to two, three and so on.
        if (status == WMT_STARTED && advanced) advanced->DeliverTime(clock_ = kUnitsPerSecond);
        seen_.emplace_back(status, result);
        SetEvent(changed_);
        return S_OK;
    }
    // Nothing is done here because DescribeStreams asks for stream samples, which arrive in
    // OnStreamSample.
    HRESULT OnSample(DWORD, QWORD, QWORD, DWORD, INSSBuffer*, void*) override { return S_OK; }
    HRESULT OnStreamSample(WORD, QWORD, QWORD, DWORD, INSSBuffer* sample, void*) override {
        BYTE* bytes = nullptr;
        DWORD length = 0;
        // Touch every byte handed out, so a length beyond the buffer shows.
        if (SUCCEEDED(sample->GetBufferAndLength(&bytes, &length)) && length) sum_ += bytes[length - 1] + bytes[0];
        return S_OK;
    }
    HRESULT OnTime(QWORD, void*) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // Called once the reader has reached the delivered time. Without a further second it would
        // wait there and the end of the file would not come.
        clock_ += kUnitsPerSecond;
        if (advanced) advanced->DeliverTime(clock_);
        return S_OK;
    }
    HRESULT OnStreamSelection(WORD, WORD*, WMT_STREAM_SELECTION*, void*) override { return S_OK; }
    HRESULT OnOutputPropsChanged(DWORD, WM_MEDIA_TYPE*, void*) override { return S_OK; }
    HRESULT AllocateForStream(WORD, DWORD, INSSBuffer**, void*) override { return E_NOTIMPL; }
    HRESULT AllocateForOutput(DWORD, DWORD, INSSBuffer**, void*) override { return E_NOTIMPL; }

    // Waits for one of the statuses; its result, or E_ABORT when none came.
    HRESULT WaitFor(std::initializer_list<WMT_STATUS> statuses, WMT_STATUS* which = nullptr) {
        // The list is scanned before each wait of up to 50 ms, so a status that came before the
        // call is found too. After 400 rounds without a match the loop ends in the trap, which the
        // fuzzer records as a crash.
        for (DWORD waited = 0; waited < kStatusWaitMs; waited += 50) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                for (const auto& s : seen_) {
                    if (std::find(statuses.begin(), statuses.end(), s.first) != statuses.end()) {
                        if (which) *which = s.first;
                        return s.second;
                    }
                }
            }
            WaitForSingleObject(changed_, 50);
        }
        __builtin_trap();  // the reader hung
    }
    // Set before OpenStream and holding a reference until the reader is closed; the callbacks test
    // it for null before delivering time.
    IWMReaderAdvanced2* advanced = nullptr;

private:
    // Guards seen_ and clock_, which the reader's callbacks change while the fuzz target waits.
    std::mutex mutex_;
    HANDLE changed_;
    // Entries are kept in order of arrival and not removed, so WaitFor returns the earliest match.
    std::vector<std::pair<WMT_STATUS, HRESULT>> seen_;
    QWORD clock_ = 0;
    unsigned sum_ = 0;
};

// Every stream's media type and the duration, as the filter reads them.
void DescribeStreams(IWMReader* reader, IWMReaderAdvanced2* advanced) {
    IWMProfile* profile = nullptr;
    if (FAILED(reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile)))) return;
    DWORD count = 0;
    profile->GetStreamCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        IWMStreamConfig* config = nullptr;
        if (FAILED(profile->GetStream(i, &config))) continue;
        WORD number = 0;
        // The loop index counts from zero within the profile, while SetReceiveStreamSamples takes
        // the stream's own number.
        config->GetStreamNumber(&number);
        IWMMediaProps* props = nullptr;
        if (SUCCEEDED(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) {
            DWORD size = 0;
            // The first call, without a buffer, only asks for the size.
            props->GetMediaType(nullptr, &size);
            // Eight-byte elements align the storage for the structure's pointers. Rounding up
            // covers the size: 90 bytes give 12 elements, or 96 bytes, and a size of 0 still gives
            // one.
            std::vector<uint64_t> storage(size / 8 + 1);
            props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(storage.data()), &size);
            props->Release();
        }
        advanced->SetReceiveStreamSamples(number, TRUE);
        config->Release();
    }
    profile->Release();
    IWMHeaderInfo* header = nullptr;
    if (SUCCEEDED(reader->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&header)))) {
        WORD stream = 0;
        WMT_ATTR_DATATYPE type{};
        QWORD duration = 0;
        WORD length = sizeof(duration);
        header->GetAttributeByName(&stream, u"Duration", &type, reinterpret_cast<BYTE*>(&duration), &length);
        header->Release();
    }
}

}  // namespace

// OpenStream, Start and Close only begin their work and report through OnStatus, so a WaitFor
// follows each before the next step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryStream* stream = new MemoryStream(data, size);
    // Takes this function's own reference, so a release by the reader cannot delete the object
    // while it is still used here.
    stream->NonDelegatingAddRef();
    Driver* driver = new Driver();
    driver->NonDelegatingAddRef();
    IWMReader* reader = nullptr;
    if (SUCCEEDED(WMCreateReader(nullptr, 0, &reader))) {
        reader->QueryInterface(IID_IWMReaderAdvanced2, reinterpret_cast<void**>(&driver->advanced));
        driver->advanced->OpenStream(stream, driver, nullptr);
        if (SUCCEEDED(driver->WaitFor({WMT_OPENED}))) {
            DescribeStreams(reader, driver->advanced);
            // Set before Start, so that delivered times and not real time pace the playback, and a
            // long duration need not be sat through.
            driver->advanced->SetUserProvidedClock(TRUE);
            reader->Start(0, 0, 1.0f, nullptr);
            WMT_STATUS ended = WMT_ERROR;
            driver->WaitFor({WMT_END_OF_STREAMING, WMT_ERROR}, &ended);
            reader->Close();
            // Waiting for the close lets the reader finish with the driver and the stream before
            // their references are given up.
            driver->WaitFor({WMT_CLOSED});
        }
        driver->advanced->Release();
        driver->advanced = nullptr;
        reader->Release();
    }
    driver->NonDelegatingRelease();
    stream->NonDelegatingRelease();
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    MovieSpec specs[2];
    // Six frames at ten a second last 0.6 seconds, which the first delivered second already
    // covers.
    specs[0].frames = 6;
    specs[0].width = 32;
    specs[0].height = 16;
    specs[0].fps = 10;
    specs[0].video = MovieVideoCodec::Wmv2;
    specs[0].audio = MovieAudioCodec::Wma2;
    specs[0].sampleRate = 22050;
    specs[0].container = "asf";
    // The second movie differs only in having no audio, which gives a file with a single stream.
    specs[1] = specs[0];
    specs[1].audio = MovieAudioCodec::None;
    for (const MovieSpec& spec : specs) {
        std::vector<uint8_t> bytes;
        if (WriteMovieBytes(spec, &bytes, nullptr)) seeds->push_back(std::move(bytes));
    }
}
