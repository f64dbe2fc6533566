// The Windows Media reader over libavformat's ASF demuxer. One worker thread
// per reader does everything: it opens the file, seeks, reads packets and calls
// the callback, taking the commands (open, start, stop, close) between packets.
// Every size the demuxer reports is checked before it becomes a sample length,
// and streams whose media type cannot be expressed are left out of the profile.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/ByteReader.h"
#include "platform/dshow/AsfLayout.h"
#include "platform/dshow/WmReader.h"
#include "platform/ffmpeg/FfmpegLibrary.h"
#include "platform/win32/Win32Thread.h"

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Largest picture side and largest codec private data a media type carries.
constexpr int kMaxPictureSide = 16384;
// The limit of 1 << 20, or 1,048,576 bytes, applies to video only. Audio private data has the
// tighter limit of 0xFFFF bytes, because its size must fit a 16-bit field.
constexpr int kMaxCodecPrivateBytes = 1 << 20;
// The time base of every time the callbacks see: one unit is 1/10,000,000 of a second. It is the
// target of ToUnits and the source base in SeekTo.
constexpr AVRational kUnits100ns = {1, 10000000};

// A buffer of the reader's own, for streams that do not allocate through the callback.
class WmBuffer final : public CUnknown, public INSSBuffer {
public:
    // The storage gets its full size here and is never resized, so a pointer from GetBuffer stays
    // valid as long as the buffer object lives.
    explicit WmBuffer(DWORD size) : CUnknown(nullptr), bytes_(size) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_INSSBuffer) return GetInterface(static_cast<INSSBuffer*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT GetLength(DWORD* length) override {
        if (!length) return E_POINTER;
        *length = length_;
        return S_OK;
    }
    HRESULT SetLength(DWORD length) override {
        // Keeps length_ within the storage, so whoever reads GetBufferAndLength can trust the
        // pair. A refused length leaves the old one in place.
        if (length > bytes_.size()) return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }
    HRESULT GetMaxLength(DWORD* length) override {
        if (!length) return E_POINTER;
        *length = static_cast<DWORD>(bytes_.size());
        return S_OK;
    }
    HRESULT GetBuffer(BYTE** buffer) override {
        if (!buffer) return E_POINTER;
        *buffer = bytes_.data();
        return S_OK;
    }
    HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override {
        if (!buffer || !length) return E_POINTER;
        *buffer = bytes_.data();
        *length = length_;
        return S_OK;
    }

private:
    std::vector<BYTE> bytes_;
    // The bytes in use, as opposed to the capacity. It stays 0 until DeliverPacket calls
    // SetLength.
    DWORD length_ = 0;
};

// One stream of the profile: its number and media type.
class WmStreamConfig final : public CUnknown, public IWMStreamConfig, public IWMMediaProps {
public:
    // The media type is held by value, so a config object handed out by GetStream remains usable
    // after the reader has closed the file and cleared its streams.
    WmStreamConfig(WORD number, const CMediaType& type) : CUnknown(nullptr), number_(number), type_(type) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IWMStreamConfig) return GetInterface(static_cast<IWMStreamConfig*>(this), object);
        if (iid == IID_IWMMediaProps) return GetInterface(static_cast<IWMMediaProps*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT GetStreamType(GUID* type) override {
        if (!type) return E_POINTER;
        *type = type_.majortype;
        return S_OK;
    }
    HRESULT GetStreamNumber(WORD* number) override {
        if (!number) return E_POINTER;
        *number = number_;
        return S_OK;
    }
    HRESULT GetType(GUID* type) override { return GetStreamType(type); }
    // Works in two calls. With a null type it only reports the bytes needed, and with a buffer it
    // fills it. The size covers the record and the format block together: an 18-byte format block
    // needs sizeof(WM_MEDIA_TYPE) + 18 bytes.
    HRESULT GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) override {
        if (!size) return E_POINTER;
        const DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE)) + type_.cbFormat;
        if (!type) {
            *size = needed;
            return S_OK;
        }
        // A short buffer is left untouched, but the needed size is still reported so that the
        // caller can allocate again and retry.
        if (*size < needed) {
            *size = needed;
            return ASF_E_BUFFERTOOSMALL;
        }
        // The record, then its format block in the same buffer.
        *type = type_;
        // The plain copy above brought this object's own pointers along. Both are replaced, so the
        // caller's record refers only to the caller's buffer and needs no release or free of its
        // own.
        type->pUnk = nullptr;
        type->pbFormat = type_.cbFormat ? reinterpret_cast<uint8_t*>(type + 1) : nullptr;
        if (type_.cbFormat) std::memcpy(type->pbFormat, type_.pbFormat, type_.cbFormat);
        *size = needed;
        return S_OK;
    }

private:
    WORD number_;
    CMediaType type_;
};

// One entry of the profile. The worker builds the entries in OpenFile, and the switches start out
// false, so a stream delivers nothing until SetReceiveStreamSamples turns it on.
struct StreamEntry {
    int index;         // the demuxer's stream index
    WORD number;       // the stream number the callbacks see
    CMediaType type;
    bool receive = false;
    bool allocate = false;
    bool started = false;   // a sample went out since the last start
    // The time of the last sample sent, used again for a packet that carries no timestamp.
    QWORD lastTime = 0;
};

// The four-character code of a video stream or the wave format tag of an audio
// stream; 0 when the codec has none.
uint32_t CodecTag(const AVCodecParameters* codec) {
    // The tag stored in the file wins over the table lookup, since several tags can map to one
    // codec and the file's own names the exact variant.
    if (codec->codec_tag != 0) return codec->codec_tag;
    // av_codec_get_tag expects a list of tables that ends in a null pointer, hence the second
    // element.
    const AVCodecTag* tables[] = {codec->codec_type == AVMEDIA_TYPE_VIDEO ? Ffmpeg().avformat_get_riff_video_tags()
                                                                          : Ffmpeg().avformat_get_riff_audio_tags(),
                                  nullptr};
    return Ffmpeg().av_codec_get_tag(tables, codec->codec_id);
}

// The video media type of a stream: the rectangles, the frame time and the
// bitmap header with the codec's private data after it.
bool VideoMediaType(const AVStream* stream, CMediaType* type) {
    const AVCodecParameters* codec = stream->codecpar;
    const uint32_t tag = CodecTag(codec);
    // Everything used below for a size or a copy is checked first: the private data size becomes
    // part of an allocation and a memcpy length, and the picture sides are multiplied. A false
    // return makes OpenFile leave the stream out.
    if (tag == 0 || codec->width <= 0 || codec->height <= 0 || codec->width > kMaxPictureSide ||
        codec->height > kMaxPictureSide || codec->extradata_size < 0 ||
        codec->extradata_size > kMaxCodecPrivateBytes || (codec->extradata_size > 0 && !codec->extradata)) {
        return false;
    }
    std::vector<uint8_t> format(sizeof(VIDEOINFOHEADER) + static_cast<size_t>(codec->extradata_size));
    VIDEOINFOHEADER info{};
    info.rcSource = {0, 0, codec->width, codec->height};
    info.rcTarget = info.rcSource;
    info.dwBitRate = static_cast<DWORD>(std::clamp<int64_t>(codec->bit_rate, 0, UINT32_MAX));
    // The average frame rate is preferred, and the demuxer's base rate steps in when the average
    // is unknown. If neither is usable, AvgTimePerFrame stays 0.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // Units per frame are units per second times den / num. With 10,000,000 units per second, 25/1
    // gives 400000 and 30000/1001 gives 333667, because av_rescale rounds to the nearest unit.
    if (rate.num > 0 && rate.den > 0) info.AvgTimePerFrame = Ffmpeg().av_rescale(kUnitsPerSecond, rate.den, rate.num);
    // The private data counts as part of the bitmap header, which is how a reader of the format
    // finds it: a 40-byte header with 4 private bytes has a biSize of 44.
    info.bmiHeader.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + codec->extradata_size);
    info.bmiHeader.biWidth = codec->width;
    info.bmiHeader.biHeight = codec->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(codec->bits_per_coded_sample > 0 ? codec->bits_per_coded_sample : 24);
    info.bmiHeader.biCompression = tag;
    // The uncompressed size at three bytes per pixel. The side limit keeps it within 32 bits:
    // 16384 * 16384 * 3 is 805,306,368.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(codec->width) * static_cast<DWORD>(codec->height) * 3;
    std::memcpy(format.data(), &info, sizeof(info));
    if (codec->extradata_size > 0) {
        std::memcpy(format.data() + sizeof(info), codec->extradata, static_cast<size_t>(codec->extradata_size));
    }
    type->majortype = MEDIATYPE_Video;
    type->subtype = SubtypeOfCode(tag);
    type->bFixedSizeSamples = FALSE;
    type->bTemporalCompression = TRUE;
    type->lSampleSize = 0;
    type->formattype = FORMAT_VideoInfo;
    return type->SetFormat(format.data(), format.size());
}

// The audio media type of a stream: the wave format with the codec's private data after it.
bool AudioMediaType(const AVStream* stream, CMediaType* type) {
    const AVCodecParameters* codec = stream->codecpar;
    const uint32_t tag = CodecTag(codec);
    const int channels = codec->ch_layout.nb_channels;
    // A negative size counts as no private data here, while the video path rejects the stream for
    // it.
    const size_t privateBytes = codec->extradata_size > 0 ? static_cast<size_t>(codec->extradata_size) : 0;
    // The tag, channel count, block alignment and private size all end up in 16-bit fields of
    // WAVEFORMATEX. Larger values are refused because the casts below would silently cut them: a
    // tag of 0x10001 would turn into 1.
    if (tag == 0 || tag > 0xFFFF || channels <= 0 || channels > 0xFFFF || codec->sample_rate <= 0 ||
        codec->block_align < 0 || codec->block_align > 0xFFFF || privateBytes > 0xFFFF ||
        (privateBytes > 0 && !codec->extradata)) {
        return false;
    }
    std::vector<uint8_t> format(sizeof(WAVEFORMATEX) + privateBytes);
    WAVEFORMATEX wave{};
    wave.wFormatTag = static_cast<WORD>(tag);
    wave.nChannels = static_cast<WORD>(channels);
    wave.nSamplesPerSec = static_cast<DWORD>(codec->sample_rate);
    // The demuxer gives bits per second and the wave format wants bytes: 128000 becomes 16000. An
    // unknown rate of 0 stays 0.
    wave.nAvgBytesPerSec = static_cast<DWORD>(std::clamp<int64_t>(codec->bit_rate / 8, 0, UINT32_MAX));
    wave.nBlockAlign = static_cast<WORD>(codec->block_align);
    wave.wBitsPerSample = static_cast<WORD>(std::clamp(codec->bits_per_coded_sample, 0, 0xFFFF));
    // Tells readers of the format how many private bytes follow the structure, so it must match
    // what is copied behind it.
    wave.cbSize = static_cast<WORD>(privateBytes);
    std::memcpy(format.data(), &wave, sizeof(wave));
    if (privateBytes) std::memcpy(format.data() + sizeof(wave), codec->extradata, privateBytes);
    type->majortype = MEDIATYPE_Audio;
    type->subtype = SubtypeOfCode(tag);
    type->bFixedSizeSamples = TRUE;
    type->bTemporalCompression = FALSE;
    type->lSampleSize = static_cast<ULONG>(codec->block_align);
    type->formattype = FORMAT_WaveFormatEx;
    return type->SetFormat(format.data(), format.size());
}

// A demuxer time in 100-ns units, never negative.
QWORD ToUnits(int64_t value, AVRational base) {
    // An unset timestamp or a meaningless time base gives 0, so callers that must tell "no time"
    // from "time zero" check for AV_NOPTS_VALUE themselves, as StreamStep does.
    if (value == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return 0;
    // Rounds to the nearest unit: 1500 in a 1/1000 base becomes 15,000,000. The pass-minmax flag
    // lets the extreme 64-bit values through unscaled, and the return below turns a negative
    // result into 0.
    const int64_t units = Ffmpeg().av_rescale_q_rnd(value, base, kUnits100ns,
                                           static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    return units > 0 ? static_cast<QWORD>(units) : 0;
}

// The public methods run on the caller's thread and mostly just record a request under lock_ and
// signal wake_. The worker in Run carries the requests out and reports each outcome through the
// callback, so an S_OK from OpenStream, Start, Stop or Close means accepted, not done. The
// demuxer's objects are touched by the worker alone until the destructor has joined it.
class WmAsfReader final : public CUnknown,
                          public IWMReader,
                          public IWMReaderAdvanced2,
                          public IWMProfile,
                          public IWMHeaderInfo {
public:
    WmAsfReader();
    ~WmAsfReader() override;
    // False when the packet or the thread could not be created; WMCreateReader then deletes the
    // object instead of handing it out.
    bool Started() const { return thread_ != nullptr; }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT Close() override;
    HRESULT Start(QWORD start, QWORD duration, float rate, void* context) override;
    HRESULT Stop() override;

    HRESULT SetUserProvidedClock(BOOL userClock) override;
    HRESULT DeliverTime(QWORD time) override;
    HRESULT SetReceiveStreamSamples(WORD stream, BOOL receive) override;
    HRESULT SetAllocateForStream(WORD stream, BOOL allocate) override;
    HRESULT OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) override;

    HRESULT GetStreamCount(DWORD* count) override;
    HRESULT GetStream(DWORD index, IWMStreamConfig** config) override;

    HRESULT GetAttributeByName(WORD* stream, LPCWSTR16 name, WMT_ATTR_DATATYPE* type, BYTE* value,
                               WORD* length) override;

private:
    // What one pass of the streaming loop did.
    enum class Step { Continue, Waiting, Ended };

    static DWORD ThreadProc(void* reader);
    void Run();
    void Status(WMT_STATUS status, HRESULT result);
    // The file, on the worker.
    HRESULT OpenFile();
    // Must run before the demuxer is opened: it sets length_, which SeekIo reports as the file
    // size, and layout_, which supplies the play duration and the check for a file cut short.
    HRESULT ReadLayout();
    void CloseFile();
    HRESULT SeekTo(QWORD start);
    // Called without the lock and only while streaming. It reads a packet if none is pending, then
    // drops it, delivers it or holds it for a later deliver time.
    Step StreamStep();
    // Hands the pending packet to the callback; an error ends the streaming.
    HRESULT DeliverPacket(StreamEntry& stream, QWORD time);
    void EndStreaming(WMT_STATUS status, HRESULT result);
    StreamEntry* FindStreamLocked(WORD number);
    // Sets one of a stream's switches; E_INVALIDARG for a number the file lacks.
    HRESULT SetStreamFlag(WORD number, bool StreamEntry::*flag, BOOL value);
    // Looks up by the demuxer's index, which packets carry, where FindStreamLocked uses the number
    // that callers know.
    StreamEntry* FindStreamByIndexLocked(int index);
    static int ReadIo(void* reader, uint8_t* buffer, int size);
    static int64_t SeekIo(void* reader, int64_t offset, int whence);

    // Guards the commands, the settings and the stream list. It is released around file access and
    // callbacks, so the callback may call back into the reader and other threads can post commands
    // during a slow read.
    CRITICAL_SECTION lock_;
    HANDLE wake_ = nullptr;  // auto-reset: a command or a new deliver time
    HANDLE thread_ = nullptr;

    // Commands and settings, under the lock.
    bool quit_ = false;
    bool openPending_ = false;
    bool startPending_ = false;
    bool stopPending_ = false;
    bool closePending_ = false;
    bool open_ = false;
    bool streaming_ = false;
    bool userClock_ = false;
    QWORD deliverTime_ = 0;
    QWORD startTime_ = 0;
    // The worker reads through this pointer without the lock, which is why it is released only
    // after CloseFile has put the demuxer away.
    IStream* stream_ = nullptr;                        // counted, while open
    IWMReaderCallback* callback_ = nullptr;            // counted, while open
    // Null when the callback does not offer the interface. Samples and OnTime go through it, so
    // such a callback receives statuses only.
    IWMReaderCallbackAdvanced* advanced_ = nullptr;    // counted, while open
    // The value given to OpenStream, passed back with every callback.
    void* context_ = nullptr;
    std::vector<StreamEntry> streams_;
    QWORD duration_ = 0;

    // The worker's own.
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr;
    // True while packet_ holds data that has been neither delivered nor dropped. It lets
    // StreamStep return to the same packet after a wait.
    bool havePacket_ = false;
    // Written by DeliverTime on the caller's thread as well as by the worker, so it is accessed
    // with lock_ held.
    bool timeReported_ = false;  // OnTime went out for the current deliver time
    AsfLayout layout_;
    uint64_t length_ = 0;        // the stream's length in bytes
};

// The thread starts last, because Run uses the lock, the event and the packet at once. Without a
// packet no thread is started, and Started reports the failure.
WmAsfReader::WmAsfReader() : CUnknown(nullptr) {
    InitializeCriticalSection(&lock_);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    packet_ = Ffmpeg().av_packet_alloc();
    if (packet_) thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

// Asks the worker to quit and joins it before anything is torn down, so the rest needs no lock.
// The wait includes any callback under way. The last reference must therefore not be released on
// the worker itself, which would then wait for its own end.
WmAsfReader::~WmAsfReader() {
    {
        CriticalSectionGuard guard(&lock_);
        quit_ = true;
        SetEvent(wake_);
    }
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    // Does the worker's cleanup for a reader released without Close. It comes before stream_ is
    // released, because the demuxer reads through that stream.
    CloseFile();
    SafeRelease(&advanced_);
    SafeRelease(&callback_);
    SafeRelease(&stream_);
    Ffmpeg().av_packet_free(&packet_);
    CloseHandle(wake_);
    DeleteCriticalSection(&lock_);
}

HRESULT WmAsfReader::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IWMReader) return GetInterface(static_cast<IWMReader*>(this), object);
    // Both versions are answered with one pointer, as the newer interface extends the older one.
    if (iid == IID_IWMReaderAdvanced || iid == IID_IWMReaderAdvanced2) {
        return GetInterface(static_cast<IWMReaderAdvanced2*>(this), object);
    }
    if (iid == IID_IWMProfile) return GetInterface(static_cast<IWMProfile*>(this), object);
    if (iid == IID_IWMHeaderInfo) return GetInterface(static_cast<IWMHeaderInfo*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// ---- commands ----------------------------------------------------------------

HRESULT WmAsfReader::OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) {
    // Only records the request and takes references. Whether the file is readable is known later,
    // from the result carried by WMT_OPENED.
    if (!stream || !callback) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    if (open_ || openPending_) return NS_E_INVALID_REQUEST;
    IWMReaderCallbackAdvanced* advanced = nullptr;
    // The advanced interface is optional, so a refusal is not an error. QueryInterface has already
    // counted the reference, which is why there is no AddRef for it below.
    if (FAILED(callback->QueryInterface(IID_IWMReaderCallbackAdvanced, reinterpret_cast<void**>(&advanced)))) {
        advanced = nullptr;
    }
    stream->AddRef();
    callback->AddRef();
    stream_ = stream;
    callback_ = callback;
    advanced_ = advanced;
    context_ = context;
    openPending_ = true;
    SetEvent(wake_);
    return S_OK;
}

HRESULT WmAsfReader::Start(QWORD start, QWORD, float, void*) {
    CriticalSectionGuard guard(&lock_);
    if (!open_) return NS_E_INVALID_REQUEST;
    startTime_ = start;
    // Start and Stop cancel each other's pending request, so when both arrive before the worker
    // looks, the later call decides.
    startPending_ = true;
    stopPending_ = false;
    SetEvent(wake_);
    return S_OK;
}

HRESULT WmAsfReader::Stop() {
    CriticalSectionGuard guard(&lock_);
    if (!open_) return NS_E_INVALID_REQUEST;
    startPending_ = false;
    stopPending_ = true;
    SetEvent(wake_);
    return S_OK;
}

HRESULT WmAsfReader::Close() {
    CriticalSectionGuard guard(&lock_);
    if (!open_ && !openPending_) return NS_E_INVALID_REQUEST;
    closePending_ = true;
    SetEvent(wake_);
    return S_OK;
}

HRESULT WmAsfReader::SetUserProvidedClock(BOOL userClock) {
    CriticalSectionGuard guard(&lock_);
    userClock_ = userClock != FALSE;
    SetEvent(wake_);
    return S_OK;
}

HRESULT WmAsfReader::DeliverTime(QWORD time) {
    CriticalSectionGuard guard(&lock_);
    // A new time re-arms the OnTime report. Repeating the same time does not, so the callback
    // hears about each deliver time once.
    if (time != deliverTime_) timeReported_ = false;
    deliverTime_ = time;
    // Wakes a worker that is holding a packet whose time lay beyond the old deliver time.
    SetEvent(wake_);
    return S_OK;
}

// The pointer to member picks the switch, so both setters share one lookup. The lock matters
// because the worker reads and replaces the same entries.
HRESULT WmAsfReader::SetStreamFlag(WORD number, bool StreamEntry::*flag, BOOL value) {
    CriticalSectionGuard guard(&lock_);
    StreamEntry* stream = FindStreamLocked(number);
    if (!stream) return E_INVALIDARG;
    stream->*flag = value != FALSE;
    return S_OK;
}

HRESULT WmAsfReader::SetReceiveStreamSamples(WORD number, BOOL receive) {
    return SetStreamFlag(number, &StreamEntry::receive, receive);
}

HRESULT WmAsfReader::SetAllocateForStream(WORD number, BOOL allocate) {
    return SetStreamFlag(number, &StreamEntry::allocate, allocate);
}

// The count is 0 before an open succeeds and again after a close, when the list is cleared.
HRESULT WmAsfReader::GetStreamCount(DWORD* count) {
    if (!count) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    *count = static_cast<DWORD>(streams_.size());
    return S_OK;
}

HRESULT WmAsfReader::GetStream(DWORD index, IWMStreamConfig** config) {
    if (!config) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    *config = nullptr;
    if (index >= streams_.size()) return E_INVALIDARG;
    // The config takes a copy of the entry's type while the lock is held, so later changes to the
    // list do not reach it.
    WmStreamConfig* made = new (std::nothrow) WmStreamConfig(streams_[index].number, streams_[index].type);
    if (!made) return E_OUTOFMEMORY;
    return GetInterface(static_cast<IWMStreamConfig*>(made), reinterpret_cast<void**>(config));
}

HRESULT WmAsfReader::GetAttributeByName(WORD* stream, LPCWSTR16 name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                        WORD* length) {
    if (!stream || !name || !type || !length) return E_POINTER;
    // Only the file-wide duration is known: stream 0 asks about the file as a whole, and any other
    // stream or name is reported as not found.
    if (*stream != 0 || std::u16string_view(name) != u"Duration") return ASF_E_NOTFOUND;
    *type = WMT_TYPE_QWORD;
    // A null value is a size query and yields 8 bytes, the size of a QWORD.
    if (!value) {
        *length = sizeof(QWORD);
        return S_OK;
    }
    if (*length < sizeof(QWORD)) return ASF_E_BUFFERTOOSMALL;
    CriticalSectionGuard guard(&lock_);
    // Copied bytewise, since a BYTE pointer from the caller need not be aligned for a QWORD. The
    // value is in 100-ns units.
    std::memcpy(value, &duration_, sizeof(QWORD));
    *length = sizeof(QWORD);
    return S_OK;
}

StreamEntry* WmAsfReader::FindStreamLocked(WORD number) {
    for (StreamEntry& s : streams_) {
        if (s.number == number) return &s;
    }
    return nullptr;
}

StreamEntry* WmAsfReader::FindStreamByIndexLocked(int index) {
    for (StreamEntry& s : streams_) {
        if (s.index == index) return &s;
    }
    return nullptr;
}

// ---- the worker --------------------------------------------------------------

DWORD WmAsfReader::ThreadProc(void* reader) {
    static_cast<WmAsfReader*>(reader)->Run();
    return 0;
}

// Takes its own reference under the lock and calls without it, so the callback object outlives the
// call and may use the reader's methods from inside it.
void WmAsfReader::Status(WMT_STATUS status, HRESULT result) {
    IWMReaderCallback* callback;
    void* context;
    {
        CriticalSectionGuard guard(&lock_);
        callback = callback_;
        context = context_;
        if (callback) callback->AddRef();
    }
    if (!callback) return;
    callback->OnStatus(status, result, WMT_TYPE_DWORD, nullptr, context);
    callback->Release();
}

// The worker's loop. It holds the lock at the top of each pass, handles at most one command or one
// streaming step, and returns to the top to look for newer commands. Close comes first, then open,
// stop and start, and streaming only when no command is pending.
void WmAsfReader::Run() {
    EnterCriticalSection(&lock_);
    while (!quit_) {
        if (closePending_) {
            // A close overrides whatever else was requested, so all pending commands are dropped
            // together.
            closePending_ = openPending_ = startPending_ = stopPending_ = false;
            streaming_ = false;
            open_ = false;
            LeaveCriticalSection(&lock_);
            CloseFile();
            Status(WMT_CLOSED, S_OK);
            // The file's objects go once their last status is out.
            EnterCriticalSection(&lock_);
            SafeRelease(&advanced_);
            SafeRelease(&callback_);
            SafeRelease(&stream_);
            streams_.clear();
            continue;
        }
        if (openPending_) {
            openPending_ = false;
            LeaveCriticalSection(&lock_);
            const HRESULT hr = OpenFile();
            EnterCriticalSection(&lock_);
            // open_ is set before the status goes out, so the callback can already call Start from
            // within WMT_OPENED.
            open_ = SUCCEEDED(hr);
            LeaveCriticalSection(&lock_);
            // OpenFile returns early on errors and leaves half-built demuxer objects behind, and
            // this call frees them.
            if (FAILED(hr)) CloseFile();
            Status(WMT_OPENED, hr);
            EnterCriticalSection(&lock_);
            continue;
        }
        if (stopPending_) {
            stopPending_ = false;
            streaming_ = false;
            LeaveCriticalSection(&lock_);
            Status(WMT_STOPPED, S_OK);
            EnterCriticalSection(&lock_);
            continue;
        }
        if (startPending_) {
            startPending_ = false;
            const QWORD start = startTime_;
            timeReported_ = false;
            // The first sample of each stream after a start is then marked as a discontinuity by
            // DeliverPacket.
            for (StreamEntry& s : streams_) s.started = false;
            LeaveCriticalSection(&lock_);
            const HRESULT hr = SeekTo(start);
            EnterCriticalSection(&lock_);
            streaming_ = SUCCEEDED(hr);
            LeaveCriticalSection(&lock_);
            Status(SUCCEEDED(hr) ? WMT_STARTED : WMT_ERROR, hr);
            EnterCriticalSection(&lock_);
            continue;
        }
        if (streaming_) {
            // The step may block in a read or in the callback, so it runs unlocked. A command that
            // arrives meanwhile is seen on the next pass, at most one packet later.
            LeaveCriticalSection(&lock_);
            const Step step = StreamStep();
            EnterCriticalSection(&lock_);
            if (step == Step::Continue) continue;
        }
        LeaveCriticalSection(&lock_);
        // Reached when idle, at the end of streaming, or when the pending packet lies past the
        // deliver time. The event stays set until a wait consumes it, so a signal sent between the
        // unlock and this wait is not lost.
        WaitForSingleObject(wake_, INFINITE);
        EnterCriticalSection(&lock_);
    }
    LeaveCriticalSection(&lock_);
}

// Reads the stream's length and the file's top-level layout through the stream.
HRESULT WmAsfReader::ReadLayout() {
    STATSTG stat{};
    if (FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return NS_E_INVALID_INPUT_FORMAT;
    length_ = stat.cbSize;
    uint8_t fields[kAsfHeaderFieldBytes];
    ULONG read = 0;
    if (FAILED(stream_->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        stream_->Read(fields, sizeof(fields), &read) != S_OK || read != sizeof(fields)) {
        return NS_E_INVALID_INPUT_FORMAT;
    }
    const uint64_t headerSize = AsfHeaderSize(fields, sizeof(fields));
    // The size comes from the file and decides an allocation below, so it is limited both by a
    // fixed maximum and by the bytes the file really has.
    if (headerSize == 0 || headerSize > kWmMaxHeaderBytes || headerSize > length_) return NS_E_INVALID_INPUT_FORMAT;
    // The header and the start of the data object after it (when the file has it).
    const uint64_t wanted = std::min<uint64_t>(headerSize + kAsfDataPrefixBytes, length_);
    std::vector<uint8_t> head(static_cast<size_t>(wanted));
    if (FAILED(stream_->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream_->Read(head.data(), static_cast<ULONG>(head.size()), &read)) || read != head.size()) {
        return NS_E_INVALID_INPUT_FORMAT;
    }
    if (!ReadAsfLayout(head.data(), head.size(), &layout_)) return NS_E_INVALID_INPUT_FORMAT;
    // Rewinds, because the demuxer will read the file again from its first byte.
    return SUCCEEDED(stream_->Seek(0, STREAM_SEEK_SET, nullptr)) ? S_OK : NS_E_INVALID_INPUT_FORMAT;
}

int WmAsfReader::ReadIo(void* opaque, uint8_t* buffer, int size) {
    WmAsfReader* reader = static_cast<WmAsfReader*>(opaque);
    if (size <= 0) return 0;
    ULONG read = 0;
    const HRESULT hr = reader->stream_->Read(buffer, static_cast<ULONG>(size), &read);
    if (FAILED(hr)) return AVERROR(EIO);
    // The demuxer's I/O layer expects the end of the data as AVERROR_EOF, not as a count of zero.
    if (read == 0) return AVERROR_EOF;
    return static_cast<int>(std::min<ULONG>(read, static_cast<ULONG>(size)));
}

int64_t WmAsfReader::SeekIo(void* opaque, int64_t offset, int whence) {
    WmAsfReader* reader = static_cast<WmAsfReader*>(opaque);
    // A size query moves nothing. It is answered from the length ReadLayout stored, without asking
    // the stream again.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(std::min<uint64_t>(reader->length_, INT64_MAX));
    DWORD origin;
    // The force flag is only a hint that may come along with the origin, so it is masked off
    // before the comparison.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: origin = STREAM_SEEK_SET; break;
        case SEEK_CUR: origin = STREAM_SEEK_CUR; break;
        case SEEK_END: origin = STREAM_SEEK_END; break;
        default: return AVERROR(EINVAL);
    }
    ULONGLONG position = 0;
    if (FAILED(reader->stream_->Seek(offset, origin, &position))) return AVERROR(EINVAL);
    return static_cast<int64_t>(std::min<ULONGLONG>(position, INT64_MAX));
}

HRESULT WmAsfReader::OpenFile() {
    HRESULT hr = ReadLayout();
    if (FAILED(hr)) return hr;
    const AVInputFormat* asf = Ffmpeg().av_find_input_format("asf");
    uint8_t* ioBuffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIoBufferBytes));
    if (!asf || !ioBuffer) {
        Ffmpeg().av_free(ioBuffer);
        return E_OUTOFMEMORY;
    }
    // From here io_ owns the buffer. The demuxer may replace it with another, so CloseFile frees
    // io_->buffer and not the pointer allocated here.
    io_ = Ffmpeg().avio_alloc_context(ioBuffer, kIoBufferBytes, 0, this, ReadIo, nullptr, SeekIo);
    format_ = io_ ? Ffmpeg().avformat_alloc_context() : nullptr;
    if (!format_) {
        if (!io_) Ffmpeg().av_free(ioBuffer);
        return E_OUTOFMEMORY;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (Ffmpeg().avformat_open_input(&format_, nullptr, asf, nullptr) < 0) {
        format_ = nullptr;  // freed by the failed open
        return NS_E_INVALID_INPUT_FORMAT;
    }
    // The profile: every stream whose media type can be expressed, numbered from 1.
    std::vector<StreamEntry> streams;
    // Numbers follow the profile, not the file: if the demuxer's stream 0 is left out and stream 1
    // is described, stream 1 gets number 1 while its entry keeps index 1. At most 127 streams are
    // listed.
    for (unsigned i = 0; i < format_->nb_streams && streams.size() < 127; ++i) {
        const AVStream* stream = format_->streams[i];
        CMediaType type;
        const AVMediaType kind = stream->codecpar->codec_type;
        const bool described = (kind == AVMEDIA_TYPE_VIDEO && VideoMediaType(stream, &type)) ||
                               (kind == AVMEDIA_TYPE_AUDIO && AudioMediaType(stream, &type));
        if (!described) continue;
        StreamEntry entry;
        entry.index = static_cast<int>(i);
        entry.number = static_cast<WORD>(streams.size() + 1);
        entry.type = type;
        streams.push_back(std::move(entry));
    }
    if (streams.empty()) return NS_E_NO_STREAM;
    // The file's own play duration; the demuxer's estimate when the header has none.
    QWORD duration = layout_.playDuration;
    // The demuxer's estimate is in microseconds, so 2,000,000 becomes 20,000,000 units.
    if (duration == 0 && format_->duration > 0) duration = ToUnits(format_->duration, AVRational{1, AV_TIME_BASE});
    // The list is built aside and moved in under the lock, so other threads see either the old
    // profile or the complete new one.
    CriticalSectionGuard guard(&lock_);
    streams_ = std::move(streams);
    duration_ = duration;
    havePacket_ = false;
    return S_OK;
}

// Can be called in any state and more than once, as each object is tested first and its pointer is
// cleared when freed. The format context goes before io_, which its pb refers to.
void WmAsfReader::CloseFile() {
    if (havePacket_) Ffmpeg().av_packet_unref(packet_);
    havePacket_ = false;
    if (format_) Ffmpeg().avformat_close_input(&format_);
    if (io_) {
        Ffmpeg().av_freep(&io_->buffer);
        Ffmpeg().avio_context_free(&io_);
    }
}

HRESULT WmAsfReader::SeekTo(QWORD start) {
    if (!format_) return NS_E_INVALID_REQUEST;
    // The pending packet belongs to the old position and must not go out after the seek.
    if (havePacket_) Ffmpeg().av_packet_unref(packet_);
    havePacket_ = false;
    // A seek with stream -1 takes microseconds, so a start of 10,000,000 units becomes a target of
    // 1,000,000.
    const int64_t target = Ffmpeg().av_rescale_q(static_cast<int64_t>(std::min<QWORD>(start, INT64_MAX)), kUnits100ns,
                                        AVRational{1, AV_TIME_BASE});
    // The demuxer's index is coarse: a backward seek can land seconds early, so
    // the nearest entry comes first and a backward one only when there is none.
    if (Ffmpeg().av_seek_frame(format_, -1, target, 0) >= 0) return S_OK;
    if (Ffmpeg().av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0) return S_OK;
    // Without an index a seek to the start goes to the first packet.
    if (target == 0 && Ffmpeg().avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0) >= 0) return S_OK;
    // A start at zero succeeds even when every seek was refused, and reading goes on from where
    // the demuxer stands. Any other start is reported as an error.
    return target == 0 ? S_OK : NS_E_INVALID_REQUEST;
}

// Clears streaming_ before the status goes out, so a Start made from the callback is not undone
// afterwards. A normal end sends two statuses, WMT_EOF and then WMT_END_OF_STREAMING.
void WmAsfReader::EndStreaming(WMT_STATUS status, HRESULT result) {
    {
        CriticalSectionGuard guard(&lock_);
        streaming_ = false;
    }
    if (havePacket_) Ffmpeg().av_packet_unref(packet_);
    havePacket_ = false;
    Status(status, result);
    if (status == WMT_EOF) Status(WMT_END_OF_STREAMING, S_OK);
}

WmAsfReader::Step WmAsfReader::StreamStep() {
    if (!havePacket_) {
        const int read = Ffmpeg().av_read_frame(format_, packet_);
        // A read error with the input at its end also counts as the end of the file, which leaves
        // the truncation check below to tell a complete file from a cut one. If 5,000,000 bytes
        // are declared and the file has 4,000,000, the result is WMT_ERROR.
        if (read == AVERROR_EOF || (read < 0 && Ffmpeg().avio_feof(io_))) {
            // The data object declared more bytes than the file holds: cut short.
            const bool truncated = layout_.declaredLength > length_;
            EndStreaming(truncated ? WMT_ERROR : WMT_EOF, truncated ? NS_E_INVALID_DATA : S_OK);
            return Step::Ended;
        }
        if (read < 0) {
            EndStreaming(WMT_ERROR, NS_E_INVALID_DATA);
            return Step::Ended;
        }
        havePacket_ = true;
    }

    StreamEntry* stream;
    bool userClock;
    QWORD deliverTime;
    bool report = false;
    QWORD time;
    {
        CriticalSectionGuard guard(&lock_);
        // The entry is used after the lock is released. That works because only the worker, which
        // is running this step, adds or removes entries.
        stream = FindStreamByIndexLocked(packet_->stream_index);
        // Packets of streams outside the profile or not switched on are dropped before the clock
        // is consulted, so they never hold up the others.
        if (!stream || !stream->receive) {
            Ffmpeg().av_packet_unref(packet_);
            havePacket_ = false;
            return Step::Continue;
        }
        const AVRational base = format_->streams[packet_->stream_index]->time_base;
        // The presentation time is preferred and the decoding time stands in for it. With neither,
        // the stream's last sample time is used.
        const int64_t stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        time = stamp != AV_NOPTS_VALUE ? ToUnits(stamp, base) : stream->lastTime;
        userClock = userClock_;
        deliverTime = deliverTime_;
        // With a deliver time of 10,000,000, a packet at 12,000,000 is kept: OnTime goes out once,
        // the next step returns Waiting, and DeliverTime(20,000,000) releases it. A packet exactly
        // at the deliver time goes out at once.
        if (userClock && time > deliverTime) {
            // Everything before the deliver time is out: say so once, then wait for more time.
            if (timeReported_) return Step::Waiting;
            timeReported_ = true;
            report = true;
        }
    }
    if (report) {
        IWMReaderCallbackAdvanced* advanced = advanced_;
        if (advanced) advanced->OnTime(deliverTime, context_);
        // The packet stays pending. The next step checks it again, in case the callback has
        // already moved the deliver time on.
        return Step::Continue;
    }
    const HRESULT hr = DeliverPacket(*stream, time);
    Ffmpeg().av_packet_unref(packet_);
    havePacket_ = false;
    if (FAILED(hr)) {
        {
            CriticalSectionGuard guard(&lock_);
            // An allocation refused because the reader is being stopped or closed is no error.
            if (stopPending_ || closePending_ || quit_) return Step::Continue;
        }
        EndStreaming(WMT_ERROR, hr);
        return Step::Ended;
    }
    return Step::Continue;
}

HRESULT WmAsfReader::DeliverPacket(StreamEntry& stream, QWORD time) {
    // The demuxer's size, checked before it becomes a sample length.
    if (packet_->size <= 0) return S_OK;
    // The limit is tested on the 64-bit value before the cast to DWORD. Empty packets were skipped
    // above as a success, so they do not end the streaming.
    if (static_cast<uint64_t>(packet_->size) > kWmMaxSampleBytes || !packet_->data) return NS_E_INVALID_DATA;
    const DWORD size = static_cast<DWORD>(packet_->size);

    INSSBuffer* buffer = nullptr;
    HRESULT hr;
    // The callback supplies the buffer for streams it asked to allocate for. All others get a
    // WmBuffer of exactly the packet's size.
    if (stream.allocate && advanced_) {
        hr = advanced_->AllocateForStream(stream.number, size, &buffer, context_);
        if (SUCCEEDED(hr) && !buffer) hr = E_POINTER;
    } else {
        WmBuffer* own = new (std::nothrow) WmBuffer(size);
        hr = own ? GetInterface(static_cast<INSSBuffer*>(own), reinterpret_cast<void**>(&buffer)) : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
    DWORD maxLength = 0;
    BYTE* bytes = nullptr;
    // A buffer from the callback may be smaller than requested, so its capacity is checked before
    // the copy. On failure the reference is given back here, since nobody else holds it for the
    // reader.
    if (FAILED(buffer->GetMaxLength(&maxLength)) || maxLength < size || FAILED(buffer->GetBuffer(&bytes)) ||
        !bytes || FAILED(buffer->SetLength(size))) {
        buffer->Release();
        return ASF_E_BUFFERTOOSMALL;
    }
    std::memcpy(bytes, packet_->data, size);

    const AVRational base = format_->streams[packet_->stream_index]->time_base;
    const QWORD duration = packet_->duration > 0 ? ToUnits(packet_->duration, base) : 0;
    DWORD flags = (packet_->flags & AV_PKT_FLAG_KEY) ? WM_SF_CLEANPOINT : 0;
    if (packet_->flags & AV_PKT_FLAG_CORRUPT) flags |= WM_SF_DATALOSS;
    // Set on a stream's first sample since the last start, because its time need not follow on
    // from what was sent before.
    if (!stream.started) flags |= WM_SF_DISCONTINUITY;
    stream.started = true;
    stream.lastTime = time;
    hr = S_OK;
    if (advanced_) hr = advanced_->OnStreamSample(stream.number, time, duration, flags, buffer, context_);
    // Drops the reader's own reference. A callback that keeps the sample beyond the call has to
    // hold its own.
    buffer->Release();
    // What the callback does with a sample is its business; only allocation ends the streaming.
    (void)hr;
    return S_OK;
}

}  // namespace

// Creates the reader with its worker already running and waiting for OpenStream. The FFmpeg
// library must be loaded first, because the constructor allocates its packet through it.
HRESULT WMCreateReader(IUnknown*, DWORD, IWMReader** reader) {
    if (!reader) return E_POINTER;
    if (!FfmpegLoad()) return E_FAIL;
    // Damaged files are the reader's to report, as statuses; the demuxer stays quiet.
    Ffmpeg().av_log_set_level(AV_LOG_FATAL);
    *reader = nullptr;
    WmAsfReader* made = new (std::nothrow) WmAsfReader();
    if (!made) return E_OUTOFMEMORY;
    if (!made->Started()) {
        // Deleted directly, since no reference has been handed out yet. The destructor copes with
        // a missing thread by skipping the join.
        delete made;
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<IWMReader*>(made), reinterpret_cast<void**>(reader));
}
