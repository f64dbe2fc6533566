/*
 * Runs the ASF demultiplexer filter inside a small media graph and checks what leaves its output
 * pins. An in-memory source feeds the input pin; connecting it opens the reader and creates one
 * output pin per stream, so the input is connected before the sinks. Samples then flow from the
 * reader's callbacks through the pins' queues to counting sinks, whose records the tests compare.
 * Some tests read a generated movie, whole or damaged, through the real reader; others replace the
 * reader by a fake and drive the callbacks by hand. One test covers the event handling of a
 * separate playback graph.
 */
#include "DeviceLayer/WMFDemuxFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "movie/MovieWriter.h"
#include "support/MediaGraphFixtures.h"

using namespace mediagraph;

namespace {

constexpr DWORD kWaitMs = 20000;  // a generous bound; nothing here should come near it

struct AsfFixture {
    std::vector<uint8_t> bytes;
    uint32_t frames = 0;
    REFERENCE_TIME duration = 0;
};

// 64 x 32 pixels, 15 frames a second for 2 s, WMV2 with a WMA2 tone.
const AsfFixture& ShortAsf() {
    // Encodes the movie once, on first use, and shares it as read-only data among the tests; a
    // test that needs damage works on a copy. The duration is in media time units: 30 frames at 15
    // a second make 2 x kUnitsPerSecond.
    static const AsfFixture fixture = [] {
        AsfFixture f;
        MovieSpec spec;
        spec.width = 64;
        spec.height = 32;
        spec.fps = 15;
        spec.frames = 30;
        spec.video = MovieVideoCodec::Wmv2;
        spec.audio = MovieAudioCodec::Wma2;
        spec.sampleRate = 22050;
        spec.container = "asf";
        std::string error;
        EXPECT_TRUE(WriteMovieBytes(spec, &f.bytes, &error)) << error;
        f.frames = spec.frames;
        f.duration = kUnitsPerSecond * spec.frames / spec.fps;
        return f;
    }();
    return fixture;
}

// Creates the filter without an outer object and answers its IBaseFilter interface, counted for
// the caller, who must release it. The interface is fetched through the non-delegating query; null
// is returned when no object was created, and the optional result tells why.
IBaseFilter* MakeDemux(HRESULT* created = nullptr) {
    HRESULT hr = E_FAIL;
    CUnknown* object = WMFDemuxFilter::CreateInstance(nullptr, &hr);
    if (created) *created = hr;
    if (!object) return nullptr;
    IBaseFilter* filter = nullptr;
    object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    return filter;
}

CMediaType StreamType(const GUID& major, const GUID& sub) {
    CMediaType type;
    type.majortype = major;
    type.subtype = sub;
    return type;
}

// Source, filter, graph and one counting sink per output pin.
class DemuxGraph {
public:
    // Joins both filters to the graph before anything is connected and leaves the connecting to
    // the test, so that a test can check the state in between. Passing false for withReader makes
    // a source whose output pin lacks the reader interface.
    explicit DemuxGraph(std::vector<uint8_t> bytes, bool withReader = true) {
        graph_ = RecordingGraph::Create();
        source_ = MemorySource::Create(std::move(bytes), withReader);
        demux_ = MakeDemux();
        source_->JoinFilterGraph(graph_, u"source");
        demux_->JoinFilterGraph(graph_, u"demux");
        demux_->FindPin(u"Input", &input_);
    }
    // Stops the streaming first, then breaks both ends of the input connection; only afterwards
    // are the sinks released, since until then the output pins may still deliver to them. The hold
    // on the input pin goes before the one on the filter, and the filter leaves the graph before
    // the graph is released. These steps also run after a failed connect, or when the test has
    // disconnected the input itself.
    ~DemuxGraph() {
        demux_->Stop();
        source_->OutputPin()->Disconnect();
        input_->Disconnect();
        for (CountingSink* sink : sinks_) sink->Release();
        input_->Release();
        demux_->JoinFilterGraph(nullptr, nullptr);
        demux_->Release();
        source_->Release();
        graph_->Release();
    }

    // Connects the source to the filter's input with the given type.
    HRESULT ConnectInput(const CMediaType& type = StreamType(MEDIATYPE_Stream, MEDIASUBTYPE_Asf)) {
        return source_->OutputPin()->Connect(input_, &type);
    }
    // Connects a counting sink to each of the first `count` output pins, in pin order.
    void ConnectSinks(size_t count = SIZE_MAX) {
        // PinsOf hands over counted pins, so each one is released, also those past the limit that
        // get no sink. A null type leaves the choice of the media type to the two pins.
        for (IPin* pin : PinsOf(demux_, PINDIR_OUTPUT)) {
            if (sinks_.size() < count) {
                CountingSink* sink = CountingSink::Create();
                EXPECT_EQ(pin->Connect(sink->InputPin(), nullptr), S_OK);
                sinks_.push_back(sink);
            }
            pin->Release();
        }
    }
    HRESULT Connect() {
        const HRESULT hr = ConnectInput();
        if (SUCCEEDED(hr)) ConnectSinks();
        return hr;
    }
    bool WaitForEndOfStream() {
        for (CountingSink* sink : sinks_) {
            if (!sink->WaitForEndOfStream(kWaitMs)) return false;
        }
        return true;
    }
    // Returns null for an index past the last output pin. The pins are released before the return,
    // so the interface pointer carries the one reference the caller has to give back.
    IMediaSeeking* Seeking(size_t pin) {
        std::vector<IPin*> pins = PinsOf(demux_, PINDIR_OUTPUT);
        IMediaSeeking* seeking = nullptr;
        if (pin < pins.size()) pins[pin]->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        for (IPin* p : pins) p->Release();
        return seeking;  // counted
    }

    IBaseFilter* demux_ = nullptr;
    IPin* input_ = nullptr;
    MemorySource* source_ = nullptr;
    RecordingGraph* graph_ = nullptr;
    std::vector<CountingSink*> sinks_;
};

TEST(WMFDemuxFilter, RegistrationDataNamesTheClassPinsAndTypes) {
    EXPECT_EQ(kWMFDemuxSetup.dwMerit, 0x00600000u);
    EXPECT_TRUE(*kWMFDemuxSetup.clsID == CLSID_WMFDemuxFilter);
    ASSERT_EQ(kWMFDemuxSetup.nPins, 3u);
    const std::u16string names[3] = {u"Input", u"Video Output", u"Audio Output"};
    const GUID* majors[3] = {&MEDIATYPE_Stream, &MEDIATYPE_Video, &MEDIATYPE_Audio};
    const GUID* subs[3] = {&MEDIASUBTYPE_Asf, &GUID_NULL, &GUID_NULL};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kWMFDemuxPins[i].strName, names[i]);
        EXPECT_EQ(kWMFDemuxPins[i].bOutput, i == 0 ? FALSE : TRUE);
        ASSERT_EQ(kWMFDemuxPins[i].nMediaTypes, 1u);
        EXPECT_TRUE(*kWMFDemuxPins[i].lpMediaType[0].clsMajorType == *majors[i]);
        EXPECT_TRUE(*kWMFDemuxPins[i].lpMediaType[0].clsMinorType == *subs[i]);
    }
    IBaseFilter* filter = MakeDemux();
    ASSERT_NE(filter, nullptr);
    CLSID id{};
    filter->GetClassID(&id);
    EXPECT_TRUE(id == CLSID_WMFDemuxFilter);
    EXPECT_EQ(id.Data1, 0x81CD7609u);
    filter->Release();
}

TEST(WMFDemuxFilter, ConnectingMakesOnePinPerStreamWithItsMajorType) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.ConnectInput(), S_OK);
    std::vector<IPin*> pins = PinsOf(g.demux_, PINDIR_OUTPUT);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(PinName(pins[0]), u"Video Output");
    EXPECT_EQ(PinName(pins[1]), u"Audio Output");
    // Each pin takes only its own type.
    const CMediaType video = StreamType(MEDIATYPE_Video, SubtypeOfCode(0x32564D57));  // "WMV2"
    const CMediaType audio = StreamType(MEDIATYPE_Audio, SubtypeOfCode(0x0161));      // WMA2
    // QueryAccept says no with S_FALSE, which SUCCEEDED would count as success, so the answers are
    // compared with S_OK and S_FALSE themselves.
    EXPECT_EQ(pins[0]->QueryAccept(&video), S_OK);
    EXPECT_EQ(pins[0]->QueryAccept(&audio), S_FALSE);
    EXPECT_EQ(pins[1]->QueryAccept(&audio), S_OK);
    for (IPin* pin : pins) pin->Release();

    g.ConnectSinks();
    ASSERT_EQ(g.sinks_.size(), 2u);
    // Asked from the sink's side, ConnectedTo answers the filter's own output pin, counted, so the
    // type read is the one agreed in the connection. The format block is copied into a local only
    // after its size was checked.
    IPin* connected = nullptr;
    ASSERT_EQ(g.sinks_[0]->InputPin()->ConnectedTo(&connected), S_OK);
    const CMediaType type = ConnectionType(connected);
    connected->Release();
    EXPECT_TRUE(type.majortype == MEDIATYPE_Video);
    EXPECT_TRUE(type.formattype == FORMAT_VideoInfo);
    ASSERT_GE(type.cbFormat, sizeof(VIDEOINFOHEADER));
    VIDEOINFOHEADER info;
    std::memcpy(&info, type.pbFormat, sizeof(info));
    EXPECT_EQ(info.bmiHeader.biWidth, 64);
    EXPECT_EQ(info.bmiHeader.biHeight, 32);
    EXPECT_EQ(info.bmiHeader.biCompression, 0x32564D57u);
}

TEST(WMFDemuxFilter, RunsToOneEndOfStreamOnEveryPinWithRisingTimes) {
    const AsfFixture& asf = ShortAsf();
    DemuxGraph g(asf.bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    ASSERT_EQ(g.demux_->Run(0), S_OK);
    ASSERT_TRUE(g.WaitForEndOfStream());
    // Stopping waits for the reader, so every status it had to send has arrived.
    g.demux_->Stop();

    for (CountingSink* sink : g.sinks_) {
        const SinkRecord r = sink->Record();
        EXPECT_EQ(r.endOfStream, 1);
        ASSERT_FALSE(r.starts.empty());
        EXPECT_TRUE(std::is_sorted(r.starts.begin(), r.starts.end()));
        EXPECT_GE(r.starts.front(), 0);
        EXPECT_LT(r.starts.front(), kUnitsPerSecond / 10);
        // The last sample starts within a fifth of a second of the file's end.
        EXPECT_LE(r.starts.back(), asf.duration);
        EXPECT_GT(r.starts.back(), asf.duration - kUnitsPerSecond / 5);
        // Decoding can only begin at a sync point, so the first sample sent on each pin must be
        // one.
        EXPECT_TRUE(r.syncPoints.front());
        // Exact batches of ten: only the last one before the end may be shorter.
        for (size_t i = 0; i + 1 < r.batches.size(); ++i) EXPECT_EQ(r.batches[i], 10) << i;
    }
    EXPECT_EQ(g.sinks_[0]->Record().starts.size(), asf.frames);
    // A normal run leaves the graph's list empty: the end is passed on through the pins, while
    // errors are reported to the graph.
    EXPECT_TRUE(g.graph_->Events().empty());
}

TEST(WMFDemuxFilter, AnOutputPinLeftUnconnectedIsNotRead) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.ConnectInput(), S_OK);
    g.ConnectSinks(1);
    ASSERT_EQ(g.demux_->Run(0), S_OK);
    ASSERT_TRUE(g.WaitForEndOfStream());
    g.demux_->Stop();
    EXPECT_EQ(g.sinks_[0]->Record().starts.size(), ShortAsf().frames);
    EXPECT_TRUE(g.graph_->Events().empty());
}

TEST(WMFDemuxFilter, RefusesInputTypesOtherThanStreamAsf) {
    const GUID avi = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    const CMediaType refused[] = {
        StreamType(MEDIATYPE_Stream, avi),
        StreamType(MEDIATYPE_Video, MEDIASUBTYPE_Asf),
        StreamType(MEDIATYPE_Audio, SubtypeOfCode(0x0161)),
    };
    for (const CMediaType& type : refused) {
        DemuxGraph g(ShortAsf().bytes);
        EXPECT_EQ(g.ConnectInput(type), AsResult(0x8004022A));
        EXPECT_EQ(g.input_->QueryAccept(&type), S_FALSE);
        EXPECT_TRUE(PinsOf(g.demux_, PINDIR_OUTPUT).empty());
    }
}

TEST(WMFDemuxFilter, AnUpstreamPinWithoutTheReaderFailsTheConnection) {
    DemuxGraph g(ShortAsf().bytes, false);
    // The failure comes after the pin has been offered the connection, so the pin has to undo its
    // half: it must report itself unconnected afterwards.
    EXPECT_EQ(g.ConnectInput(), VFW_E_NO_TRANSPORT);
    IPin* connected = nullptr;
    EXPECT_EQ(g.input_->ConnectedTo(&connected), VFW_E_NOT_CONNECTED);
}

TEST(WMFDemuxFilter, SeekingGoesThroughTheFirstPinThatAsks) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    IMediaSeeking* video = g.Seeking(0);
    IMediaSeeking* audio = g.Seeking(1);
    ASSERT_TRUE(video && audio);
    LONGLONG duration = 0;
    // Reading the duration does not claim the seeking. The audio pin can still become the one that
    // counts with its SetPositions below, although the video pin made the earlier call.
    EXPECT_EQ(video->GetDuration(&duration), S_OK);
    EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(ShortAsf().duration), kUnitsPerSecond / 5.0);

    LONGLONG second = kUnitsPerSecond;
    EXPECT_EQ(audio->SetPositions(&second, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    // The other pin's calls succeed and change nothing.
    LONGLONG zero = 0;
    EXPECT_EQ(video->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, &zero, AM_SEEKING_AbsolutePositioning), S_OK);
    EXPECT_EQ(video->SetRate(2.0), S_OK);
    LONGLONG current = -1;
    LONGLONG stop = -1;
    // Reads from the pin that has no say, which shows that both pins look at the same positions:
    // the current one is the audio pin's 1 s, and the stop position, which no effective call has
    // set, is the duration.
    video->GetPositions(&current, &stop);
    EXPECT_EQ(current, kUnitsPerSecond);
    EXPECT_EQ(stop, duration);
    double rate = 0;
    audio->GetRate(&rate);
    EXPECT_EQ(rate, 1.0);
    EXPECT_EQ(audio->SetRate(0.5), S_OK);
    audio->GetRate(&rate);
    EXPECT_EQ(rate, 0.5);
    video->Release();
    audio->Release();
}

TEST(WMFDemuxFilter, SetPositionsReadsAbsoluteRelativeAndIncrementalPositions) {
    const LONGLONG s = kUnitsPerSecond;
    // A relative position is added to its own old value: a stop of 1.5 s plus 0.1 s gives 1.6 s.
    // An incremental stop is added to the current position: 1 s plus 0.25 s gives 1.25 s. An
    // absolute one replaces the old value, also when it puts the stop at 0.2 s, before the current
    // position.
    struct Case {
        LONGLONG current;
        DWORD currentFlags;
        LONGLONG stop;
        DWORD stopFlags;
        LONGLONG wantCurrent;  // from a current position of 1 s and a stop position of 1.5 s
        LONGLONG wantStop;
    } cases[] = {
        {s / 2, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning, s / 2, s * 3 / 2},
        {s / 4, AM_SEEKING_RelativePositioning, 0, AM_SEEKING_NoPositioning, s * 5 / 4, s * 3 / 2},
        {-s / 4, AM_SEEKING_RelativePositioning, s / 10, AM_SEEKING_RelativePositioning, s * 3 / 4, s * 16 / 10},
        {0, AM_SEEKING_NoPositioning, s / 4, AM_SEEKING_IncrementalPositioning, s, s * 5 / 4},
        {0, AM_SEEKING_NoPositioning, s / 5, AM_SEEKING_AbsolutePositioning, s, s / 5},
    };
    for (const Case& c : cases) {
        DemuxGraph g(ShortAsf().bytes);
        ASSERT_EQ(g.Connect(), S_OK);
        IMediaSeeking* seeking = g.Seeking(0);
        LONGLONG start = s;
        LONGLONG end = s * 3 / 2;
        ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning), S_OK);
        LONGLONG current = c.current;
        LONGLONG stop = c.stop;
        EXPECT_EQ(seeking->SetPositions(&current, c.currentFlags, &stop, c.stopFlags), S_OK);
        seeking->GetPositions(&current, &stop);
        EXPECT_EQ(current, c.wantCurrent) << c.currentFlags << "/" << c.stopFlags;
        EXPECT_EQ(stop, c.wantStop) << c.currentFlags << "/" << c.stopFlags;
        seeking->Release();
    }
}

TEST(WMFDemuxFilter, SetPositionsRefusesNegativeAndOverflowingPositions) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    IMediaSeeking* seeking = g.Seeking(0);
    LONGLONG minus = -1;
    LONGLONG huge = INT64_MAX;
    LONGLONG start = kUnitsPerSecond;
    EXPECT_EQ(seeking->SetPositions(&minus, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), E_INVALIDARG);
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    // 1 s plus INT64_MAX does not fit in 64 bits, so the sum has to be checked before it is
    // formed. The same holds for the incremental stop below; the incremental flag on a current
    // position is refused whatever the value.
    EXPECT_EQ(seeking->SetPositions(&huge, AM_SEEKING_RelativePositioning, nullptr, AM_SEEKING_NoPositioning), E_INVALIDARG);
    EXPECT_EQ(seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &huge, AM_SEEKING_IncrementalPositioning), E_INVALIDARG);
    EXPECT_EQ(seeking->SetPositions(&start, AM_SEEKING_IncrementalPositioning, nullptr, AM_SEEKING_NoPositioning), E_INVALIDARG);
    // The refused calls must not have changed anything: the position is still the 1 s set by the
    // one call that succeeded.
    LONGLONG current = 0;
    seeking->GetCurrentPosition(&current);
    EXPECT_EQ(current, kUnitsPerSecond);
    seeking->Release();
}

TEST(WMFDemuxFilter, AStopPositionEndsTheStreamsEarly) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    IMediaSeeking* seeking = g.Seeking(0);
    LONGLONG stop = kUnitsPerSecond / 2;
    ASSERT_EQ(seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    seeking->Release();
    ASSERT_EQ(g.demux_->Run(0), S_OK);
    ASSERT_TRUE(g.WaitForEndOfStream());
    g.demux_->Stop();
    const SinkRecord video = g.sinks_[0]->Record();
    EXPECT_EQ(video.endOfStream, 1);
    // The reader runs a second ahead: the end comes once the clock passed the stop.
    EXPECT_LT(video.starts.size(), ShortAsf().frames);
    EXPECT_LE(video.starts.back(), stop + kUnitsPerSecond);
}

TEST(WMFDemuxFilter, ANewCurrentPositionWhileRunningRestartsTheReaderThere) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    // A slow sink keeps samples queued and buffers taken when the seek comes.
    g.sinks_[0]->SetDeliveryDelayMs(15);
    ASSERT_EQ(g.demux_->Run(0), S_OK);
    ASSERT_TRUE(g.sinks_[0]->WaitForFirstSample(kWaitMs));
    IMediaSeeking* seeking = g.Seeking(0);
    LONGLONG position = kUnitsPerSecond;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    seeking->Release();
    // The restarted reader ends the stream once more (the first run may have ended it already).
    for (CountingSink* sink : g.sinks_) ASSERT_TRUE(sink->WaitForEndOfStream(kWaitMs, true));
    g.demux_->Stop();
    const SinkRecord video = g.sinks_[0]->Record();
    EXPECT_EQ(video.beginFlush, 1);
    EXPECT_EQ(video.endFlush, 1);
    EXPECT_EQ(video.endOfStreamAfterFlush, 1);
    // After the restart the times count from the new position: the last second
    // of the file, from the key frame nearest to it.
    ASSERT_FALSE(video.startsAfterFlush.empty());
    // The file lasts 2 s and the new start is 1 s, so at most 1 s is left. The first time can be
    // negative when the key frame lies before the new position, hence the absolute value below.
    EXPECT_LE(video.startsAfterFlush.back(), kUnitsPerSecond);
    EXPECT_LT(std::abs(video.startsAfterFlush.front()), kUnitsPerSecond / 5);
    EXPECT_LT(video.samplesAfterFlush, static_cast<int>(ShortAsf().frames));
}

TEST(WMFDemuxFilter, DisconnectingDuringDeliveryStopsTheQueuesFirst) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    for (CountingSink* sink : g.sinks_) sink->SetDeliveryDelayMs(50);
    ASSERT_EQ(g.demux_->Run(0), S_OK);
    // The video queue's thread is inside the sink with a batch when the input goes.
    ASSERT_TRUE(g.sinks_[0]->WaitForFirstDelivery(kWaitMs));
    EXPECT_EQ(g.input_->Disconnect(), S_OK);
    // Every output pin is gone, and only after its queue's delivery ended.
    EXPECT_TRUE(PinsOf(g.demux_, PINDIR_OUTPUT).empty());
    for (CountingSink* sink : g.sinks_) {
        IPin* other = nullptr;
        EXPECT_EQ(sink->InputPin()->ConnectedTo(&other), VFW_E_NOT_CONNECTED);
        const SinkRecord r = sink->Record();
        // Equal counts mean that no delivery was still inside the sink when Disconnect returned.
        // Whether the end of stream got through depends on timing, so 0 and 1 are both accepted.
        EXPECT_EQ(r.batchesEntered, r.batchesReturned);
        EXPECT_LE(r.endOfStream, 1);
    }
    // Nothing arrives after the pins went.
    const size_t seen = g.sinks_[0]->Record().starts.size();
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(g.demux_->Run(0), S_OK);
    EXPECT_EQ(g.sinks_[0]->Record().starts.size(), seen);
}

// A downstream allocator whose GetBuffer holds its caller at a gate, then reads
// its own state: the test acts while the reader's thread is inside it.
class GatedAllocator final : public CUnknown, public IMemAllocator {
public:
    // `inside` runs on the thread that asked for a buffer, once it has entered.
    GatedAllocator(HANDLE entered, HANDLE open, std::function<void()> inside = {})
        : CUnknown(nullptr), entered_(entered), open_(open), inside_(std::move(inside)) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        *actual = *request;
        return S_OK;
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Commit() override {
        committed_ = true;
        return S_OK;
    }
    HRESULT Decommit() override {
        committed_ = false;
        return S_OK;
    }
    // Never gives a sample. The order matters: entered_ is signalled before inside_ runs, so a
    // test can see that the call arrived, and committed_ is read after the gate opens. That late
    // read touches the object itself, so the allocator must still be alive when its caller has
    // finished waiting.
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
        *sample = nullptr;
        SetEvent(entered_);
        if (inside_) inside_();
        WaitForSingleObject(open_, kWaitMs);
        return committed_ ? E_FAIL : VFW_E_NOT_COMMITTED;
    }
    HRESULT ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

private:
    HANDLE entered_;
    HANDLE open_;
    std::function<void()> inside_;
    std::atomic<bool> committed_{false};
};

TEST(WMFDemuxFilter, DisconnectingAnOutputPinWhileTheReaderWaitsForItsBufferKeepsTheAllocator) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.ConnectInput(), S_OK);
    // Both events are manual-reset and start unsignalled: once set they stay set, so a wait that
    // begins late still passes.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    GatedAllocator* allocator = new GatedAllocator(entered, open);
    allocator->NonDelegatingAddRef();
    CountingSink* sink = CountingSink::Create();
    g.sinks_.push_back(sink);
    // The sink offers this allocator while the pins connect, and the output pin takes it over. The
    // offer and the test's reference are withdrawn afterwards, so the test itself keeps nothing
    // alive.
    sink->OfferAllocator(allocator);
    std::vector<IPin*> pins = PinsOf(g.demux_, PINDIR_OUTPUT);
    ASSERT_FALSE(pins.empty());
    ASSERT_EQ(pins[0]->Connect(sink->InputPin(), nullptr), S_OK);
    sink->OfferAllocator(nullptr);
    allocator->NonDelegatingRelease();  // the output pin holds the last reference now

    ASSERT_EQ(g.demux_->Run(0), S_OK);
    ASSERT_EQ(WaitForSingleObject(entered, kWaitMs), WAIT_OBJECT_0);
    // Both sides let the allocator go while the reader's thread is inside GetBuffer.
    EXPECT_EQ(sink->InputPin()->Disconnect(), S_OK);
    // After this the pin's reference is gone as well. Just a reference held by the streaming call
    // itself can carry the allocator through the rest of GetBuffer.
    EXPECT_EQ(pins[0]->Disconnect(), S_OK);
    SetEvent(open);
    // The refused buffer ends the streaming: the graph is told, nothing crashed.
    EXPECT_TRUE(g.graph_->WaitForEvent(EC_ERRORABORT, kWaitMs));
    g.demux_->Stop();
    for (IPin* pin : pins) pin->Release();
    CloseHandle(entered);
    CloseHandle(open);
}

// An outer object that aggregates the filter and counts the calls that reach it.
class Outer final : public IUnknown {
public:
    // An aggregated object is created with its outer object and must first be asked for IUnknown:
    // that answer is the inner, non-delegating one, which the outer object keeps to reach the
    // filter's interfaces and to free it. Other interfaces pass their counting on to the outer
    // object.
    Outer() {
        HRESULT hr = E_FAIL;
        CUnknown* object = WMFDemuxFilter::CreateInstance(this, &hr);
        EXPECT_EQ(hr, S_OK);
        object->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner_));
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        ++queries;
        // COM identity: IUnknown must be the outer object's own, whichever interface is asked, so
        // this query is not passed on to the inner object.
        if (iid == IID_IUnknown) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner_->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    void ReleaseInner() { inner_->Release(); }

    int queries = 0;
    // Starts at 1 for the object on the stack. Release just counts down and deletes nothing.
    ULONG count = 1;

private:
    IUnknown* inner_ = nullptr;
};

TEST(WMFDemuxFilter, AnAggregatedFilterDelegatesToItsOuterObject) {
    Outer outer;
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(outer.queries, 1);
    // The filter's own QueryInterface and counts go to the outer object.
    IUnknown* identity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    EXPECT_EQ(outer.queries, 2);
    identity->Release();
    // The count is 2 here: 1 at the start and 1 for filter, as identity was already released.
    // AddRef makes 3, and the two releases that follow bring it back to 1.
    const ULONG before = outer.count;
    filter->AddRef();
    EXPECT_EQ(outer.count, before + 1);
    filter->Release();
    filter->Release();
    outer.ReleaseInner();
}

// One video stream of the fake reader's profile.
class FakeStream final : public CUnknown, public IWMStreamConfig, public IWMMediaProps {
public:
    FakeStream() : CUnknown(nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IWMStreamConfig) return GetInterface(static_cast<IWMStreamConfig*>(this), object);
        if (iid == IID_IWMMediaProps) return GetInterface(static_cast<IWMMediaProps*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT GetStreamType(GUID* type) override {
        *type = MEDIATYPE_Video;
        return S_OK;
    }
    HRESULT GetStreamNumber(WORD* number) override {
        *number = 1;
        return S_OK;
    }
    HRESULT GetType(GUID* type) override { return GetStreamType(type); }
    // The size is written in both cases and the type only when a place for it is given, so a
    // caller may ask for the size first. The type names major type and subtype and brings no
    // format block.
    HRESULT GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) override {
        *size = sizeof(WM_MEDIA_TYPE);
        if (type) *type = StreamType(MEDIATYPE_Video, SubtypeOfCode(0x32564D57));
        return S_OK;
    }
};

// A reader of our own for the filter: it answers its commands at once (or
// never), offers one video stream and records the deliver times it is given.
class FakeReader final : public CUnknown, public IWMReader, public IWMReaderAdvanced2, public IWMProfile {
public:
    // Static, because the filter makes its reader through the factory and the test has no object
    // to set beforehand. The pointer last gives access to the reader made most recently, without
    // holding a reference.
    static bool answer;
    static FakeReader* last;
    std::vector<QWORD> deliverTimes;

    FakeReader() : CUnknown(nullptr) { last = this; }
    // Clears last just when it still means this object, so a newer reader stays reachable. A null
    // last thus also proves that the newest reader was destroyed.
    ~FakeReader() override {
        if (last == this) last = nullptr;
        SafeRelease(&callback_);
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IWMReader) return GetInterface(static_cast<IWMReader*>(this), object);
        if (iid == IID_IWMReaderAdvanced2) return GetInterface(static_cast<IWMReaderAdvanced2*>(this), object);
        if (iid == IID_IWMProfile) return GetInterface(static_cast<IWMProfile*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    // Answers first and lets the callback go afterwards, since Answer needs callback_. When answer
    // is false the filter hears nothing about the closing.
    HRESULT Close() override {
        Answer(WMT_CLOSED);
        SafeRelease(&callback_);
        return S_OK;
    }
    // Sends no status: the tests report WMT_STARTED themselves, which lets them choose the moment
    // at which the filter hears of the start.
    HRESULT Start(QWORD, QWORD, float, void*) override { return S_OK; }
    HRESULT Stop() override { return Answer(WMT_STOPPED); }
    HRESULT SetUserProvidedClock(BOOL) override { return S_OK; }
    HRESULT DeliverTime(QWORD time) override {
        deliverTimes.push_back(time);
        return S_OK;
    }
    HRESULT SetReceiveStreamSamples(WORD, BOOL) override { return S_OK; }
    HRESULT SetAllocateForStream(WORD, BOOL) override { return S_OK; }
    // The callback is stored and counted before the answer, and the answer arrives inside this
    // call, on the calling thread. The filter must therefore be ready for a status before
    // OpenStream has returned.
    HRESULT OpenStream(IStream*, IWMReaderCallback* callback, void*) override {
        callback_ = callback;
        callback_->AddRef();
        return Answer(WMT_OPENED);
    }
    HRESULT GetStreamCount(DWORD* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT GetStream(DWORD index, IWMStreamConfig** config) override {
        if (index != 0) return E_INVALIDARG;
        return GetInterface(static_cast<IWMStreamConfig*>(new FakeStream()), reinterpret_cast<void**>(config));
    }
    // What the filter gave the reader to call back (null once closed).
    IWMReaderCallback* Callback() const { return callback_; }

private:
    // Reports success also when it stays silent, so a missing answer shows up for the filter just
    // as a wait that runs out.
    HRESULT Answer(WMT_STATUS status) {
        if (answer && callback_) callback_->OnStatus(status, S_OK, WMT_TYPE_DWORD, nullptr, nullptr);
        return S_OK;
    }
    IWMReaderCallback* callback_ = nullptr;
};
bool FakeReader::answer = true;
FakeReader* FakeReader::last = nullptr;

HRESULT MakeFakeReader(IWMReader** reader) {
    return GetInterface(static_cast<IWMReader*>(new FakeReader()), reinterpret_cast<void**>(reader));
}

class WMFDemuxFilterWithFakeReader : public ::testing::Test {
protected:
    // Both settings outlive a single filter. The wait is cut to 50 ms so that tests with a silent
    // reader finish quickly; TearDown must put the defaults back, or tests of the real reader that
    // run later would get the fake one and the short wait.
    void SetUp() override {
        FakeReader::answer = true;
        WMFDemuxSetReaderFactory(MakeFakeReader);
        WMFDemuxSetReaderWaitMs(50);
    }
    void TearDown() override {
        FakeReader::answer = true;
        WMFDemuxSetReaderFactory(nullptr);
        WMFDemuxSetReaderWaitMs(kWMFDemuxReaderWaitMs);
    }
    // The filter's two callback interfaces (counted).
    static void Callbacks(IBaseFilter* filter, IWMReaderCallback** status, IWMReaderCallbackAdvanced** advanced) {
        filter->QueryInterface(IID_IWMReaderCallback, reinterpret_cast<void**>(status));
        filter->QueryInterface(IID_IWMReaderCallbackAdvanced, reinterpret_cast<void**>(advanced));
    }
};

TEST_F(WMFDemuxFilterWithFakeReader, AReaderThatNeverAnswersFailsTheConnectionAfterTheWait) {
    // Set before the connect whose message the test reads from stderr; the variable stays set for
    // the rest of the process.
    setenv("VELMORA_DEBUG", "1", 1);
    FakeReader::answer = false;
    DemuxGraph g(ShortAsf().bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.ConnectInput(), VFW_E_TIMEOUT);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("WMFDemuxFilter: the reader did not report opened in time"), std::string::npos) << log;
    IPin* connected = nullptr;
    EXPECT_EQ(g.input_->ConnectedTo(&connected), VFW_E_NOT_CONNECTED);
    EXPECT_TRUE(PinsOf(g.demux_, PINDIR_OUTPUT).empty());
}

TEST_F(WMFDemuxFilterWithFakeReader, TheUserClockRunsOneSecondAheadUntilTheStopPosition) {
    const QWORD s = kUnitsPerSecond;
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    ASSERT_EQ(g.sinks_.size(), 1u);
    IWMReaderCallback* status = nullptr;
    IWMReaderCallbackAdvanced* advanced = nullptr;
    Callbacks(g.demux_, &status, &advanced);
    FakeReader* reader = FakeReader::last;
    ASSERT_NE(reader, nullptr);

    // Started at 0: the reader may deliver up to 1 s, then a second more each time.
    ASSERT_EQ(g.demux_->Pause(), S_OK);
    status->OnStatus(WMT_STARTED, S_OK, WMT_TYPE_DWORD, nullptr, nullptr);
    advanced->OnTime(s, nullptr);
    advanced->OnTime(2 * s, nullptr);
    EXPECT_EQ(reader->deliverTimes, (std::vector<QWORD>{s, 2 * s, 3 * s}));
    g.demux_->Stop();

    // From 3 s with a stop at 4.5 s: 4 s, 5 s, then the end on every pin, once.
    IMediaSeeking* seeking = g.Seeking(0);
    LONGLONG current = 3 * s;
    LONGLONG stop = 9 * s / 2;
    seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    seeking->Release();
    reader->deliverTimes.clear();
    ASSERT_EQ(g.demux_->Pause(), S_OK);
    status->OnStatus(WMT_STARTED, S_OK, WMT_TYPE_DWORD, nullptr, nullptr);
    advanced->OnTime(4 * s, nullptr);
    // 4 s is short of 4.5 s, so 5 s was still granted; 5 s is past it and ends the streams. The
    // further time and the two end statuses then arrive on streams already ended and must add
    // neither a deliver time nor a second end.
    advanced->OnTime(5 * s, nullptr);
    advanced->OnTime(6 * s, nullptr);
    status->OnStatus(WMT_EOF, S_OK, WMT_TYPE_DWORD, nullptr, nullptr);
    status->OnStatus(WMT_END_OF_STREAMING, S_OK, WMT_TYPE_DWORD, nullptr, nullptr);
    EXPECT_EQ(reader->deliverTimes, (std::vector<QWORD>{4 * s, 5 * s}));
    ASSERT_TRUE(g.WaitForEndOfStream());
    g.demux_->Stop();
    EXPECT_EQ(g.sinks_[0]->Record().endOfStream, 1);
    status->Release();
    advanced->Release();
}

// A reader that never reports closed and still has a thread inside the filter (in a
// pin's allocator): the disconnect gives up waiting for the status, then waits for
// that call to leave before the pins go, and every later call is turned away.
TEST_F(WMFDemuxFilterWithFakeReader, ALateReaderIsWaitedForAndTurnedAwayBeforeThePinsGo) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.ConnectInput(), S_OK);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    GatedAllocator* allocator = new GatedAllocator(entered, open);
    allocator->NonDelegatingAddRef();
    CountingSink* sink = CountingSink::Create();
    g.sinks_.push_back(sink);
    sink->OfferAllocator(allocator);
    std::vector<IPin*> pins = PinsOf(g.demux_, PINDIR_OUTPUT);
    ASSERT_EQ(pins.size(), 1u);
    ASSERT_EQ(pins[0]->Connect(sink->InputPin(), nullptr), S_OK);
    sink->OfferAllocator(nullptr);
    allocator->NonDelegatingRelease();
    for (IPin* pin : pins) pin->Release();

    ASSERT_NE(FakeReader::last, nullptr);
    IWMReaderCallback* late = FakeReader::last->Callback();
    ASSERT_NE(late, nullptr);
    // The fake drops its callback in Close, so the test takes its own references to go on calling
    // after the disconnect.
    late->AddRef();
    IWMReaderCallbackAdvanced* lateAdvanced = nullptr;
    ASSERT_EQ(late->QueryInterface(IID_IWMReaderCallbackAdvanced, reinterpret_cast<void**>(&lateAdvanced)), S_OK);
    std::thread reader([&] {
        INSSBuffer* buffer = nullptr;
        // Blocks in the pin's allocator until the gate opens, as a slow reader thread would. The
        // allocator refuses, so there is normally no buffer to release.
        lateAdvanced->AllocateForStream(1, 16, &buffer, nullptr);
        if (buffer) buffer->Release();
    });
    ASSERT_EQ(WaitForSingleObject(entered, kWaitMs), WAIT_OBJECT_0);
    // Switched off only now, since the connection above needed the opened answer. From here Close
    // stays silent.
    FakeReader::answer = false;
    std::atomic<bool> gateOpened{false};
    std::thread opener([&] {
        // 300 ms is well past the 50 ms the filter waits for the closed status, so a disconnect
        // that relied on that wait alone would return before the gate opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the event, so the flag is already true when the blocked call can leave.
        gateOpened = true;
        SetEvent(open);
    });
    EXPECT_EQ(g.input_->Disconnect(), S_OK);
    EXPECT_TRUE(gateOpened) << "the pins went while the reader was still inside one";
    reader.join();
    opener.join();
    EXPECT_TRUE(PinsOf(g.demux_, PINDIR_OUTPUT).empty());

    // Preset to its own address, which is not null, so the null expected below must have been
    // written by the refused call.
    INSSBuffer* buffer = reinterpret_cast<INSSBuffer*>(&buffer);
    EXPECT_EQ(lateAdvanced->AllocateForStream(1, 16, &buffer, nullptr), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(buffer, nullptr);
    // A late status is swallowed with S_OK, while a late request for a buffer fails, since its
    // caller needs to know that it got none.
    EXPECT_EQ(late->OnStatus(WMT_EOF, S_OK, WMT_TYPE_DWORD, nullptr, nullptr), S_OK);
    lateAdvanced->Release();
    late->Release();
    CloseHandle(entered);
    CloseHandle(open);
}

// A filter disconnected from within a call of another filter's reader (one graph
// torn down from another's delivery) still waits for a late reader inside its own
// callbacks: the calls the disconnecting thread is inside belong to the other filter.
TEST_F(WMFDemuxFilterWithFakeReader, ADisconnectFromAnotherFiltersCallbackStillWaitsForItsLateReader) {
    // Connects the graph's first output pin through the allocator and answers the
    // graph's reader's advanced callback (counted).
    auto connectThrough = [](DemuxGraph& g, GatedAllocator* allocator) {
        allocator->NonDelegatingAddRef();
        CountingSink* sink = CountingSink::Create();
        g.sinks_.push_back(sink);
        sink->OfferAllocator(allocator);
        std::vector<IPin*> pins = PinsOf(g.demux_, PINDIR_OUTPUT);
        EXPECT_EQ(pins.size(), 1u);
        if (!pins.empty()) {
            EXPECT_EQ(pins[0]->Connect(sink->InputPin(), nullptr), S_OK);
        }
        sink->OfferAllocator(nullptr);
        allocator->NonDelegatingRelease();
        for (IPin* pin : pins) pin->Release();
        IWMReaderCallbackAdvanced* advanced = nullptr;
        // The pointer last means the newest reader, so this must run right after the graph's own
        // ConnectInput and before another graph connects; otherwise the callback would belong to
        // the wrong filter.
        if (FakeReader::last != nullptr && FakeReader::last->Callback() != nullptr)
            FakeReader::last->Callback()->QueryInterface(IID_IWMReaderCallbackAdvanced,
                                                         reinterpret_cast<void**>(&advanced));
        return advanced;
    };
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE otherEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Signalled from the start, so the other filter's allocator passes its gate without waiting.
    HANDLE otherOpen = CreateEventW(nullptr, TRUE, TRUE, nullptr);

    DemuxGraph g(ShortAsf().bytes);
    DemuxGraph other(ShortAsf().bytes);
    std::atomic<bool> gateOpened{false};
    ASSERT_EQ(other.ConnectInput(), S_OK);
    IWMReaderCallbackAdvanced* otherAdvanced = connectThrough(
        other, new GatedAllocator(otherEntered, otherOpen, [&] {
            // Runs on the test's thread while that thread is inside the other filter's
            // AllocateForStream. A filter that merely noted that this thread is inside a callback,
            // without asking whose, would take the call for its own, skip the wait and return with
            // gateOpened still false.
            EXPECT_EQ(g.input_->Disconnect(), S_OK);
            EXPECT_TRUE(gateOpened) << "the pins went while the late reader was still inside one";
        }));
    ASSERT_NE(otherAdvanced, nullptr);
    ASSERT_EQ(g.ConnectInput(), S_OK);
    IWMReaderCallbackAdvanced* lateAdvanced = connectThrough(g, new GatedAllocator(entered, open));
    ASSERT_NE(lateAdvanced, nullptr);

    std::thread reader([&] {
        INSSBuffer* buffer = nullptr;
        lateAdvanced->AllocateForStream(1, 16, &buffer, nullptr);
        if (buffer) buffer->Release();
    });
    ASSERT_EQ(WaitForSingleObject(entered, kWaitMs), WAIT_OBJECT_0);
    FakeReader::answer = false;
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gateOpened = true;
        SetEvent(open);
    });
    // The other filter's reader asks for a buffer on this thread; its allocator
    // disconnects the first graph from inside that call.
    INSSBuffer* buffer = nullptr;
    otherAdvanced->AllocateForStream(1, 16, &buffer, nullptr);
    if (buffer) buffer->Release();
    // A wait of 0 just looks: the event shows that the allocator was really reached, and with it
    // the checks made inside it.
    EXPECT_EQ(WaitForSingleObject(otherEntered, 0), WAIT_OBJECT_0);
    reader.join();
    opener.join();
    EXPECT_TRUE(PinsOf(g.demux_, PINDIR_OUTPUT).empty());
    lateAdvanced->Release();
    otherAdvanced->Release();
    for (HANDLE event : {entered, open, otherEntered, otherOpen}) CloseHandle(event);
}

// The reader's hold on its callback does not keep the filter: once the graph lets go
// of a filter whose input is still connected, the filter is freed and closes its reader.
TEST_F(WMFDemuxFilterWithFakeReader, AGraphThatDropsAConnectedFilterFreesIt) {
    // Built without DemuxGraph, whose destructor would disconnect the input and hide the case
    // tested here.
    MemorySource* source = MemorySource::Create(ShortAsf().bytes, true);
    IBaseFilter* demux = MakeDemux();
    ASSERT_NE(demux, nullptr);
    IPin* input = nullptr;
    ASSERT_EQ(demux->FindPin(u"Input", &input), S_OK);
    const CMediaType type = StreamType(MEDIATYPE_Stream, MEDIASUBTYPE_Asf);
    ASSERT_EQ(source->OutputPin()->Connect(input, &type), S_OK);
    input->Release();
    ASSERT_NE(FakeReader::last, nullptr);
    // The upstream side lets go, then the last reference to the filter goes.
    source->OutputPin()->Disconnect();
    demux->Release();
    EXPECT_EQ(FakeReader::last, nullptr) << "the filter (and with it its reader) was never freed";
    source->Release();
}

TEST_F(WMFDemuxFilterWithFakeReader, AReaderErrorAbortsTheGraphWithItsCode) {
    DemuxGraph g(ShortAsf().bytes);
    ASSERT_EQ(g.Connect(), S_OK);
    IWMReaderCallback* status = nullptr;
    IWMReaderCallbackAdvanced* advanced = nullptr;
    Callbacks(g.demux_, &status, &advanced);
    status->OnStatus(WMT_ERROR, NS_E_INVALID_DATA, WMT_TYPE_DWORD, nullptr, nullptr);
    const auto events = g.graph_->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, EC_ERRORABORT);
    // The event parameter is pointer-sized and an error code is negative as an HRESULT, so it is
    // cut to 32 bits first and then read as signed; comparing the wide value could fail on the
    // extended bits.
    EXPECT_EQ(static_cast<HRESULT>(static_cast<uint32_t>(events[0].second)), NS_E_INVALID_DATA);
    // Output properties, stream selection and output allocation change nothing.
    EXPECT_EQ(advanced->OnStreamSelection(0, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(advanced->OnOutputPropsChanged(0, nullptr, nullptr), S_OK);
    INSSBuffer* buffer = nullptr;
    EXPECT_EQ(advanced->AllocateForOutput(0, 16, &buffer, nullptr), E_NOTIMPL);
    status->Release();
    advanced->Release();
}

// The older playback's graph: the events it hands out, and what was asked of it.
class FakePlaybackGraph final : public IMediaControl, public IMediaSeeking, public IMediaEventEx {
public:
    std::vector<LONG> pending;
    std::vector<std::string> calls;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant, since the object lives on the test's stack and is not freed through
    // Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Run() override { return Call("run"); }
    HRESULT Pause() override { return Call("pause"); }
    HRESULT Stop() override { return Call("stop"); }
    // Expects a poll without waiting. E_ABORT on an empty queue is what ends the caller's loop
    // over the events.
    HRESULT GetEvent(LONG* code, uintptr_t* param1, uintptr_t* param2, LONG milliseconds) override {
        EXPECT_EQ(milliseconds, 0);
        if (pending.empty()) return E_ABORT;
        *code = pending.front();
        *param1 = *param2 = 0;
        pending.erase(pending.begin());
        return S_OK;
    }
    HRESULT FreeEventParams(LONG code, uintptr_t, uintptr_t) override { return Call("free " + std::to_string(code)); }
    HRESULT SetPositions(LONGLONG* current, DWORD flags, LONGLONG*, DWORD) override {
        return Call("seek " + std::to_string(*current) + " " + std::to_string(flags));
    }
    HRESULT GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    HRESULT QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    HRESULT IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT GetDuration(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetRate(double) override { return E_NOTIMPL; }
    HRESULT GetRate(double*) override { return E_NOTIMPL; }
    HRESULT GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

private:
    HRESULT Call(const std::string& what) {
        calls.push_back(what);
        return S_OK;
    }
};

TEST(DShowHandleGraphEvent, TakesEveryEventAndLoopsOrStopsOnCompletion) {
    // The parameters of each event are freed before it is acted on. Completion with looping seeks
    // to the loop start, 0.5 s or 5000000 units, with the absolute flag 1, and runs again; without
    // looping it stops the graph. The handler then goes on to events still waiting, as free 3
    // after stop shows.
    struct Case {
        bool loop;
        std::vector<LONG> events;
        std::vector<std::string> calls;
    } cases[] = {
        {true, {EC_USERABORT, EC_COMPLETE}, {"free 2", "free 1", "seek 5000000 1", "run"}},
        {false, {EC_COMPLETE, EC_ERRORABORT}, {"free 1", "stop", "free 3"}},
        {true, {}, {}},
    };
    for (const Case& c : cases) {
        FakePlaybackGraph graph;
        graph.pending = c.events;
        DShowPlayback playback{&graph, &graph, &graph, c.loop, kUnitsPerSecond / 2};
        DShowHandleGraphEvent(&playback);
        EXPECT_EQ(graph.calls, c.calls) << c.loop;
        EXPECT_TRUE(graph.pending.empty());
    }
    // Nothing makes the playback object, so the window procedure's notice does nothing.
    EXPECT_EQ(DShowGetPlayback(), nullptr);
    DShowHandleGraphEvent(nullptr);
}

// ---- damaged files, through the real reader ----------------------------------------

// Connects, runs to the end or the abort, stops and disconnects; false when it hung.
bool PlayDamaged(std::vector<uint8_t> bytes, HRESULT* connected = nullptr, bool* aborted = nullptr) {
    DemuxGraph g(std::move(bytes));
    const HRESULT hr = g.Connect();
    if (connected) *connected = hr;
    // A refused connection or run counts as a proper outcome; false is kept for streams that
    // neither end nor abort.
    if (FAILED(hr)) return true;
    if (FAILED(g.demux_->Run(0))) return true;
    // Either every stream ends or the graph is told to abort.
    bool ended = true;
    for (CountingSink* sink : g.sinks_) {
        // Waits in steps of 50 ms so that an abort is noticed between them, as after an abort the
        // end of stream may not come. The bound applies to each sink. Looking for the event does
        // not use it up, so the next sink and the final check below see it again.
        for (DWORD waited = 0; !sink->WaitForEndOfStream(50); waited += 50) {
            if (g.graph_->WaitForEvent(EC_ERRORABORT, 0)) break;
            if (waited > kWaitMs) {
                ended = false;
                break;
            }
        }
    }
    if (aborted) *aborted = g.graph_->WaitForEvent(EC_ERRORABORT, 0);
    return ended;
}

TEST(WMFDemuxFilterDamaged, AFileCutShortAbortsOrFailsTheConnection) {
    const std::vector<uint8_t>& whole = ShortAsf().bytes;
    // Reads the low 16 bits of the header object's size, which in ASF follows a 16-byte GUID, so
    // the cuts can be placed relative to the end of the header. This suffices while the header is
    // below 64 KiB.
    const size_t header = static_cast<size_t>(whole[16]) | static_cast<size_t>(whole[17]) << 8;
    // From no bytes at all up to one byte short of the header the connection must fail; with the
    // header whole the pins can be made, and the loss shows up just while running.
    struct Cut {
        size_t length;
        bool connects;  // the header is whole
    } cuts[] = {
        {0, false}, {16, false}, {29, false}, {header / 2, false}, {header - 1, false},
        {header + 60, true}, {whole.size() / 2, true}, {whole.size() - 1000, true},
    };
    for (const Cut& cut : cuts) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut.length));
        HRESULT hr = S_OK;
        bool aborted = false;
        EXPECT_TRUE(PlayDamaged(bytes, &hr, &aborted)) << cut.length;
        EXPECT_EQ(SUCCEEDED(hr), cut.connects) << cut.length;
        // A file whose data stops before its declared end aborts the graph.
        if (cut.connects) {
            EXPECT_TRUE(aborted) << cut.length;
        }
    }
}

TEST(WMFDemuxFilterDamaged, MutatedHeadersAndDataNeverCrashOrHang) {
    const std::vector<uint8_t>& whole = ShortAsf().bytes;
    const size_t header = static_cast<size_t>(whole[16]) | static_cast<size_t>(whole[17]) << 8;
    // Sizes and counts of the top-level objects: zero, huge, off by one.
    const size_t fields[] = {16, 20, 24, 30 + 16, 30 + 17, 30 + 20, header + 16, header + 40};
    const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x01};
    // One byte is replaced at a time in a fresh copy: 8 places by 4 values make 32 files.
    // PlayDamaged answers true for refusal, abort and end alike, so the test asks just for
    // termination.
    for (size_t at : fields) {
        for (uint8_t value : values) {
            std::vector<uint8_t> bytes = whole;
            bytes[at] = value;
            EXPECT_TRUE(PlayDamaged(bytes)) << at << "=" << int(value);
        }
    }
    // A fuzz-style run: random bytes changed all over the header and the data.
    std::mt19937 random(20261219);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> bytes = whole;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Even rounds stay within the header and the 64 bytes after it, where a change hits
            // the structure; odd rounds cover the whole file.
            const size_t limit = (round % 2) ? bytes.size() : header + 64;
            bytes[random() % limit] = static_cast<uint8_t>(random());
        }
        EXPECT_TRUE(PlayDamaged(bytes)) << round;
    }
}

}  // namespace
