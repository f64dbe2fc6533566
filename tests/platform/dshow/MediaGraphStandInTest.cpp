#include <gtest/gtest.h>
#include <cstring>
#include <mutex>

#include "DeviceLayer/WMFDemuxFilter.h"
#include "movie/MovieWriter.h"
#include "platform/dshow/Allocator.h"
#include "platform/dshow/WmReader.h"
#include "platform/win32/Win32Thread.h"
#include "support/MediaGraphFixtures.h"

namespace {

constexpr DWORD kWaitMs = 20000;

std::vector<uint8_t> AsfBytes(MovieAudioCodec audio) {
    MovieSpec spec;
    spec.width = 32;
    spec.height = 16;
    spec.fps = 10;
    spec.frames = 10;
    spec.video = MovieVideoCodec::Wmv2;
    spec.audio = audio;
    spec.sampleRate = 22050;
    spec.container = "asf";
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteMovieBytes(spec, &bytes, &error)) << error;
    return bytes;
}

TEST(MemAllocator, DecommitWakesAWaitingGetBufferAndSamplesComeBack) {
    IMemAllocator* allocator = CMemAllocator::Create();
    ALLOCATOR_PROPERTIES request{1, 100, 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    IMediaSample* first = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&first, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ASSERT_EQ(allocator->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(first->GetSize(), 100);
    EXPECT_EQ(first->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
    IMediaSample* none = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    // A second taker waits for the only sample; decommitting lets it go.
    struct Waiter {
        IMemAllocator* allocator;
        HRESULT result = S_OK;
    } waiter{allocator};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Waiter* w = static_cast<Waiter*>(p);
            IMediaSample* sample = nullptr;
            w->result = w->allocator->GetBuffer(&sample, nullptr, nullptr, 0);
            if (sample) sample->Release();
            return 0;
        },
        &waiter, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    allocator->Decommit();
    ASSERT_EQ(WaitForSingleObject(thread, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(waiter.result, VFW_E_NOT_COMMITTED);
    // The sample still out is freed when it comes back; the allocator goes after it.
    first->Release();
    allocator->Release();
}

TEST(MediaType, CopiesOwnTheirFormatBlock) {
    CMediaType a;
    a.majortype = MEDIATYPE_Audio;
    const uint8_t format[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(a.SetFormat(format, sizeof(format)));
    CMediaType b(a);
    a.ResetFormat();
    ASSERT_EQ(b.cbFormat, 5u);
    EXPECT_EQ(b.pbFormat[4], 5);
    AM_MEDIA_TYPE* c = CreateMediaType(&b);
    b = CMediaType();
    EXPECT_EQ(c->pbFormat[0], 1);
    EXPECT_TRUE(c->majortype == MEDIATYPE_Audio);
    DeleteMediaType(c);
}

// Records what the reader reports, in order.
class RecordingCallback final : public CUnknown, public IWMReaderCallback, public IWMReaderCallbackAdvanced {
public:
    RecordingCallback() : CUnknown(nullptr) { changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr); }
    ~RecordingCallback() override { CloseHandle(changed_); }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IWMReaderCallback) return GetInterface(static_cast<IWMReaderCallback*>(this), object);
        if (iid == IID_IWMReaderCallbackAdvanced) {
            return GetInterface(static_cast<IWMReaderCallbackAdvanced*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE, BYTE*, void*) override {
        std::lock_guard<std::mutex> hold(mutex_);
        statuses.emplace_back(status, result);
        SetEvent(changed_);
        return S_OK;
    }
    HRESULT OnSample(DWORD, QWORD, QWORD, DWORD, INSSBuffer*, void*) override { return S_OK; }
    HRESULT OnStreamSample(WORD stream, QWORD time, QWORD, DWORD, INSSBuffer* sample, void*) override {
        DWORD length = 0;
        sample->GetLength(&length);
        std::lock_guard<std::mutex> hold(mutex_);
        samples.push_back({stream, time, length});
        return S_OK;
    }
    HRESULT OnTime(QWORD, void*) override { return S_OK; }
    HRESULT OnStreamSelection(WORD, WORD*, WMT_STREAM_SELECTION*, void*) override { return S_OK; }
    HRESULT OnOutputPropsChanged(DWORD, WM_MEDIA_TYPE*, void*) override { return S_OK; }
    HRESULT AllocateForStream(WORD, DWORD, INSSBuffer**, void*) override { return E_NOTIMPL; }
    HRESULT AllocateForOutput(DWORD, DWORD, INSSBuffer**, void*) override { return E_NOTIMPL; }

    // Waits until status has been reported; its result.
    HRESULT WaitFor(WMT_STATUS status) {
        for (DWORD waited = 0; waited < kWaitMs; waited += 10) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                for (const auto& s : statuses) {
                    if (s.first == status) return s.second;
                }
            }
            WaitForSingleObject(changed_, 10);
        }
        return E_ABORT;
    }
    struct Sample {
        WORD stream;
        QWORD time;
        DWORD length;
    };
    std::vector<std::pair<WMT_STATUS, HRESULT>> statuses;
    std::vector<Sample> samples;

private:
    std::mutex mutex_;
    HANDLE changed_;
};

// The reader on bytes in memory, through the filter's stream over an asynchronous reader.
struct ReaderRun {
    explicit ReaderRun(std::vector<uint8_t> bytes) {
        source = mediagraph::MemorySource::Create(std::move(bytes));
        source->OutputPin()->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&async));
        stream = new StreamOnAsyncReader(async, 0);
        stream->NonDelegatingAddRef();
        callback = new RecordingCallback();
        callback->NonDelegatingAddRef();
        WMCreateReader(nullptr, 0, &reader);
        reader->QueryInterface(IID_IWMReaderAdvanced2, reinterpret_cast<void**>(&advanced));
    }
    ~ReaderRun() {
        if (reader->Close() == S_OK) callback->WaitFor(WMT_CLOSED);
        advanced->Release();
        reader->Release();
        callback->NonDelegatingRelease();
        stream->NonDelegatingRelease();
        async->Release();
        source->Release();
    }
    mediagraph::MemorySource* source;
    IAsyncReader* async = nullptr;
    StreamOnAsyncReader* stream;
    RecordingCallback* callback;
    IWMReader* reader = nullptr;
    IWMReaderAdvanced2* advanced = nullptr;
};

TEST(WmReader, DescribesEveryStreamAndDeliversItsSamplesInOrder) {
    ReaderRun run(AsfBytes(MovieAudioCodec::Wma2));
    ASSERT_EQ(run.advanced->OpenStream(run.stream, run.callback, nullptr), S_OK);
    ASSERT_EQ(run.callback->WaitFor(WMT_OPENED), S_OK);

    IWMProfile* profile = nullptr;
    ASSERT_EQ(run.reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile)), S_OK);
    DWORD count = 0;
    profile->GetStreamCount(&count);
    ASSERT_EQ(count, 2u);
    IWMStreamConfig* config = nullptr;
    ASSERT_EQ(profile->GetStream(1, &config), S_OK);
    GUID major{};
    WORD number = 0;
    config->GetStreamType(&major);
    config->GetStreamNumber(&number);
    EXPECT_TRUE(major == MEDIATYPE_Audio);
    EXPECT_EQ(number, 2);
    IWMMediaProps* props = nullptr;
    ASSERT_EQ(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)), S_OK);
    DWORD size = 0;
    props->GetMediaType(nullptr, &size);
    std::vector<uint64_t> storage(size / 8 + 1);
    WM_MEDIA_TYPE* type = reinterpret_cast<WM_MEDIA_TYPE*>(storage.data());
    DWORD small = sizeof(WM_MEDIA_TYPE);
    EXPECT_EQ(props->GetMediaType(type, &small), ASF_E_BUFFERTOOSMALL);
    ASSERT_EQ(props->GetMediaType(type, &size), S_OK);
    ASSERT_GE(type->cbFormat, sizeof(WAVEFORMATEX));
    WAVEFORMATEX wave;
    std::memcpy(&wave, type->pbFormat, sizeof(wave));
    EXPECT_EQ(wave.wFormatTag, 0x0161);
    EXPECT_EQ(wave.nSamplesPerSec, 22050u);
    EXPECT_EQ(sizeof(WAVEFORMATEX) + wave.cbSize, type->cbFormat);
    props->Release();
    config->Release();
    profile->Release();

    IWMHeaderInfo* header = nullptr;
    ASSERT_EQ(run.reader->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&header)), S_OK);
    WORD streamZero = 0;
    WMT_ATTR_DATATYPE kind{};
    QWORD duration = 0;
    WORD length = sizeof(duration);
    ASSERT_EQ(header->GetAttributeByName(&streamZero, u"Duration", &kind, reinterpret_cast<BYTE*>(&duration), &length), S_OK);
    EXPECT_EQ(kind, WMT_TYPE_QWORD);
    EXPECT_NEAR(static_cast<double>(duration), 1e7, 2e6);
    EXPECT_EQ(header->GetAttributeByName(&streamZero, u"Title", &kind, nullptr, &length), ASF_E_NOTFOUND);
    header->Release();

    // Without a user clock, everything at once: the statuses in order, video first.
    run.advanced->SetReceiveStreamSamples(1, TRUE);
    ASSERT_EQ(run.reader->Start(0, 0, 1.0f, nullptr), S_OK);
    ASSERT_EQ(run.callback->WaitFor(WMT_END_OF_STREAMING), S_OK);
    const auto& statuses = run.callback->statuses;
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[1].first, WMT_STARTED);
    EXPECT_EQ(statuses[2].first, WMT_EOF);
    ASSERT_EQ(run.callback->samples.size(), 10u);
    for (size_t i = 0; i < run.callback->samples.size(); ++i) {
        EXPECT_EQ(run.callback->samples[i].stream, 1);
        EXPECT_GT(run.callback->samples[i].length, 0u);
        if (i) {
            EXPECT_GT(run.callback->samples[i].time, run.callback->samples[i - 1].time);
        }
    }
}

TEST(WmReader, RefusesWhatIsNotAnAsfFileWithTheOpenedStatus) {
    std::vector<uint8_t> garbage(4096, 0x41);
    const std::vector<uint8_t> asf = AsfBytes(MovieAudioCodec::None);
    // The header object's size pointing past the end of the file.
    std::vector<uint8_t> longHeader = asf;
    longHeader[21] = 0x7F;
    for (const std::vector<uint8_t>& bytes : {garbage, longHeader, std::vector<uint8_t>{}}) {
        ReaderRun run(bytes);
        ASSERT_EQ(run.advanced->OpenStream(run.stream, run.callback, nullptr), S_OK);
        EXPECT_EQ(run.callback->WaitFor(WMT_OPENED), NS_E_INVALID_INPUT_FORMAT);
        EXPECT_EQ(run.reader->Start(0, 0, 1.0f, nullptr), NS_E_INVALID_REQUEST);
    }
}

TEST(StreamOnAsyncReader, ReadsSeeksAndStatsWithinTheSourceOnly) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    mediagraph::MemorySource* source = mediagraph::MemorySource::Create(bytes);
    IAsyncReader* async = nullptr;
    source->OutputPin()->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&async));
    StreamOnAsyncReader* stream = new StreamOnAsyncReader(async, 0);
    stream->NonDelegatingAddRef();

    struct SeekCase {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONGLONG position;  // after the seek (unchanged on failure)
    } seeks[] = {
        {90, STREAM_SEEK_SET, S_OK, 90},
        {5, STREAM_SEEK_CUR, S_OK, 95},
        {-10, STREAM_SEEK_END, S_OK, 90},
        {-91, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 90},
        {INT64_MAX, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 90},
        {0, 7, STG_E_INVALIDFUNCTION, 90},
        {200, STREAM_SEEK_SET, S_OK, 200},
    };
    for (const SeekCase& c : seeks) {
        EXPECT_EQ(stream->Seek(c.move, c.origin, nullptr), c.result) << c.move;
        ULONGLONG at = 0;
        stream->Seek(0, STREAM_SEEK_CUR, &at);
        EXPECT_EQ(at, c.position) << c.move;
    }
    // Past the end nothing is read; near it, only what is there.
    uint8_t buffer[20] = {};
    ULONG read = 7;
    EXPECT_EQ(stream->Read(buffer, 20, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    stream->Seek(90, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(stream->Read(buffer, 20, &read), S_FALSE);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(buffer[9], 99);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 100u);

    // A clone starts where its original stands and moves on its own.
    stream->Seek(40, STREAM_SEEK_SET, nullptr);
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Read(buffer, 1, &read), S_OK);
    EXPECT_EQ(buffer[0], 40);
    ULONGLONG at = 0;
    stream->Seek(0, STREAM_SEEK_CUR, &at);
    EXPECT_EQ(at, 40u);
    clone->Release();

    EXPECT_EQ(stream->Write(buffer, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->SetSize(1), E_NOTIMPL);
    EXPECT_EQ(stream->CopyTo(nullptr, 1, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(0), E_NOTIMPL);
    EXPECT_EQ(stream->Revert(), E_NOTIMPL);
    EXPECT_EQ(stream->LockRegion(0, 1, 0), E_NOTIMPL);
    EXPECT_EQ(stream->UnlockRegion(0, 1, 0), E_NOTIMPL);
    stream->NonDelegatingRelease();
    async->Release();
    source->Release();
}

}  // namespace
