/*
 * Plays a movie through FFmpeg: the container is read through file callbacks or as a host file,
 * pictures are decoded one ahead and scaled to BGRA, and sound is resampled and queued on an
 * FAudio source voice. A caller's round is BinkWait until it returns false, BinkDoFrame, a
 * conversion or copy, then BinkNextFrame, which moves the frame number that the timing is computed
 * from. Sound has no pump of its own: its packets are decoded and submitted while the next picture
 * is being looked for. Timing follows gClock from the first BinkWait, not the sound's position.
 * The clock and the sound switch are shared by all movies.
 */
#include "platform/bink/Bink.h"

#include <FAudio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/ffmpeg/FfmpegLibrary.h"

namespace {

constexpr int kIoBufferSize = 32768;
constexpr double kFallbackFrameRate = 30.0;
constexpr double kMinFrameRate = 1.0;
constexpr double kMaxFrameRate = 240.0;
// A stream that keeps failing to decode is given up after this many packets in a row.
constexpr int kMaxBadPacketsInARow = 64;
// Room the scaler gets behind each row of its picture: its vector stores run past the
// end of a row by up to a register's width.
constexpr uint64_t kScalerSlack = 64;

// BinkOpen copies the installed set into the movie, so installing other callbacks later leaves an
// open movie reading and closing its file through the ones it was opened with.
struct FileCallbacks {
    BinkOpenCallback open = nullptr;
    BinkReadCallback read = nullptr;
    BinkSeekCallback seek = nullptr;
    BinkCloseCallback close = nullptr;
    BinkSizeCallback size = nullptr;
};
FileCallbacks gCallbacks;
bool gSoundSystem = false;

// The steady clock does not jump when the system time is set, which would otherwise make a movie
// stall or skip.
uint64_t SteadyMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
BinkClock gClock = SteadyMicroseconds;

}  // namespace

// Everything one open movie owns. The defaults matter: FreeMovie is also run on a movie whose
// opening stopped halfway, and tells from null pointers and false flags what there is to release.
struct BinkMovie {
    // Reading.
    FileCallbacks io;
    uintptr_t file = 0;
    bool fileOpen = false;
    // Kept here because the seek callback takes absolute positions only, while FFmpeg may also
    // seek relative to the current one.
    uint64_t position = 0;
    AVIOContext* avio = nullptr;
    AVFormatContext* format = nullptr;
    // Video.
    int videoIndex = -1;
    AVCodecContext* video = nullptr;
    AVFrame* current = nullptr;  // the picture shown
    AVFrame* next = nullptr;     // decoded ahead, so the end is known one frame early
    bool hasCurrent = false;
    bool hasNext = false;
    // Set when the container has no more packets, or when too many video packets in a row were
    // refused. The decoder may still hold pictures then, so this alone does not end the video.
    bool demuxEnded = false;
    // Set once the decoder has been told that no input follows; from then on any failure to
    // receive a picture is the end.
    bool videoFlushed = false;
    uint32_t estimate = 0;  // the container's frame count, never trusted for the end
    SwsContext* scaler = nullptr;
    // The scaler's own picture: its vector stores run past the end of a row (and so of
    // the last row), so it never writes into a caller's buffer directly. The video
    // player shows its rows as they are, without a copy of its own.
    std::vector<uint8_t> scaled;
    // Clock.
    uint64_t frameMicros = 0;
    bool started = false;
    // The clock value at which frame 0 was due. BinkPause moves it forward on resuming, so time
    // spent paused is not counted as elapsed.
    uint64_t startMicros = 0;
    bool paused = false;
    uint64_t pausedAt = 0;
    // Sound.
    int audioIndex = -1;
    AVCodecContext* audio = nullptr;
    SwrContext* resampler = nullptr;
    FAudioSourceVoice* voice = nullptr;
    // The voice plays straight from these vectors, so an entry must neither be freed nor resized
    // while its buffer is queued. Adding at the back and removing at the front of a deque leaves
    // the other entries where they are.
    std::deque<std::vector<float>> queued;  // buffers handed to the voice, oldest first
    uint64_t submitted = 0;
    int32_t volume = 32768;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
};

namespace {

// avio's read: the installed callback, or the end of data.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* m = static_cast<BinkMovie*>(opaque);
    if (size <= 0) return AVERROR_EOF;
    const uint32_t got = m->io.read(m->file, buffer, static_cast<uint32_t>(size));
    // The callback returns 0 both at the end and on failure, so a read error looks like the end of
    // the movie and the pictures read so far still play.
    if (got == 0) return AVERROR_EOF;
    // A callback that reports more than was asked for must not make avio take bytes past its
    // buffer as data.
    const uint32_t clamped = std::min<uint32_t>(got, static_cast<uint32_t>(size));
    m->position += clamped;
    return static_cast<int>(clamped);
}

// avio's seek, with AVSEEK_SIZE answered by the size callback.
int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<BinkMovie*>(opaque);
    uint64_t size = 0;
    const bool sized = m->io.size != nullptr && m->io.size(m->file, &size);
    // AVSEEK_SIZE asks for the length and must not move the file; -1 tells FFmpeg that it is
    // unknown.
    if ((whence & AVSEEK_SIZE) != 0) return sized ? static_cast<int64_t>(size) : -1;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target = static_cast<int64_t>(m->position) + offset; break;
        case SEEK_END:
            if (!sized) return -1;
            target = static_cast<int64_t>(size) + offset;
            break;
        default: return -1;
    }
    // A target equal to the size is allowed, since that is the end of the file. With 1000 bytes,
    // SEEK_END and offset -100 give 900, while offset 1 gives 1001 and fails. With no known size
    // only negative targets are refused here.
    if (target < 0 || (sized && static_cast<uint64_t>(target) > size)) return -1;
    if (m->io.seek == nullptr || !m->io.seek(m->file, static_cast<uint64_t>(target))) return -1;
    // Moved only after the callback succeeded, so a failed seek leaves the count matching the
    // file.
    m->position = static_cast<uint64_t>(target);
    return target;
}

// Opens the container through the callbacks, or as a host file when none are set.
bool OpenContainer(BinkMovie* m, const char* name) {
    m->format = Ffmpeg().avformat_alloc_context();
    if (m->format == nullptr) return false;
    if (m->io.open != nullptr && m->io.read != nullptr) {
        if (!m->io.open(name, &m->file)) return false;
        m->fileOpen = true;
        auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIoBufferSize));
        if (buffer == nullptr) return false;
        m->avio = Ffmpeg().avio_alloc_context(buffer, kIoBufferSize, 0, m, ReadPacket, nullptr, SeekPacket);
        if (m->avio == nullptr) {
            // Until a context exists nothing else refers to the buffer, so it is freed here.
            // Afterwards it belongs to the context, which may replace it, and FreeMovie therefore
            // frees the one the context holds at that time.
            Ffmpeg().av_free(buffer);
            return false;
        }
        m->format->pb = m->avio;
        // Marks the I/O context as ours, so that closing the format leaves it for FreeMovie to
        // free.
        m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        name = "";
    }
    // avformat frees the context on failure.
    if (Ffmpeg().avformat_open_input(&m->format, name, nullptr, nullptr) < 0) {
        m->format = nullptr;
        return false;
    }
    return Ffmpeg().avformat_find_stream_info(m->format, nullptr) >= 0;
}

// Returns an opened decoder that the caller owns, or null with nothing left allocated.
AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* context = Ffmpeg().avcodec_alloc_context3(codec);
    if (context == nullptr) return nullptr;
    if (Ffmpeg().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        Ffmpeg().avcodec_open2(context, codec, nullptr) < 0) {
        Ffmpeg().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

bool DimensionOk(int value) {
    return value > 0 && static_cast<uint32_t>(value) <= kBinkMaxDimension;
}

// The frame time from the stream's rate, kept within sane rates.
uint64_t FrameMicros(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    double fps = (rate.num > 0 && rate.den > 0) ? av_q2d(rate) : kFallbackFrameRate;
    if (!(fps >= kMinFrameRate && fps <= kMaxFrameRate)) fps = kFallbackFrameRate;
    return static_cast<uint64_t>(1e6 / fps + 0.5);
}

bool OpenVideo(BinkMovie* m, BINK* b) {
    m->videoIndex = Ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m->videoIndex < 0) return false;
    AVStream* stream = m->format->streams[m->videoIndex];
    if (!DimensionOk(stream->codecpar->width) || !DimensionOk(stream->codecpar->height)) return false;
    m->video = OpenDecoder(stream);
    if (m->video == nullptr) return false;
    // These sizes stay fixed for the whole movie. Should a later picture have another size,
    // BinkConvertFrame scales it to this one, so callers can size their buffers once.
    b->Width = static_cast<uint32_t>(stream->codecpar->width);
    b->Height = static_cast<uint32_t>(stream->codecpar->height);
    m->frameMicros = FrameMicros(stream);
    if (stream->nb_frames > 0 && stream->nb_frames < INT32_MAX)
        m->estimate = static_cast<uint32_t>(stream->nb_frames);
    return true;
}

// The movie's sound, resampled to the output's format; a movie without one plays mute.
void OpenSound(BinkMovie* m) {
    if (!gSoundSystem || AudioOutputEngine() == nullptr) return;
    m->audioIndex = Ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m->audioIndex < 0) return;
    m->audio = OpenDecoder(m->format->streams[m->audioIndex]);
    if (m->audio == nullptr || m->audio->sample_rate <= 0 || m->audio->ch_layout.nb_channels <= 0) {
        m->audioIndex = -1;
        return;
    }
    // The resampler writes two interleaved floats a sample, while the buffers and the voice format
    // are sized by kAudioOutputChannels: the two must agree.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (Ffmpeg().swr_alloc_set_opts2(&m->resampler, &stereo, AV_SAMPLE_FMT_FLT, kAudioOutputSampleRate,
                            &m->audio->ch_layout, m->audio->sample_fmt, m->audio->sample_rate, 0,
                            nullptr) < 0 ||
        Ffmpeg().swr_init(m->resampler) < 0) {
        m->audioIndex = -1;
        return;
    }
    FAudioWaveFormatEx format{};
    format.wFormatTag = FAUDIO_FORMAT_IEEE_FLOAT;
    format.nChannels = kAudioOutputChannels;
    format.nSamplesPerSec = kAudioOutputSampleRate;
    format.wBitsPerSample = 32;
    format.nBlockAlign = static_cast<uint16_t>(kAudioOutputChannels * 4);
    format.nAvgBytesPerSec = kAudioOutputSampleRate * format.nBlockAlign;
    if (FAudio_CreateSourceVoice(AudioOutputEngine(), &m->voice, &format, 0,
                                 FAUDIO_DEFAULT_FREQ_RATIO, nullptr, nullptr, nullptr) != 0) {
        m->voice = nullptr;
        m->audioIndex = -1;
    }
}

// Frees the buffers the voice has finished with.
void RetirePlayedBuffers(BinkMovie* m) {
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(m->voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
    while (m->queued.size() > state.BuffersQueued) m->queued.pop_front();
}

// Resamples one decoded sound frame (or, with null, what the resampler holds) and queues it.
void SubmitSound(BinkMovie* m, const AVFrame* frame) {
    const int inSamples = frame != nullptr ? frame->nb_samples : 0;
    // An upper bound that includes samples the resampler still holds from earlier calls; the
    // vector is cut to what was really made before its address goes to the voice.
    const int capacity = Ffmpeg().swr_get_out_samples(m->resampler, inSamples);
    if (capacity <= 0) return;
    std::vector<float> samples(static_cast<size_t>(capacity) * kAudioOutputChannels);
    auto* out = reinterpret_cast<uint8_t*>(samples.data());
    const int made = Ffmpeg().swr_convert(m->resampler, &out, capacity,
                                 frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data)
                                                  : nullptr,
                                 inSamples);
    if (made <= 0) return;
    samples.resize(static_cast<size_t>(made) * kAudioOutputChannels);
    // Must come before the new entry is added: the voice does not count that one yet, so retiring
    // afterwards would free one buffer too many, possibly the one being played.
    RetirePlayedBuffers(m);
    m->queued.push_back(std::move(samples));
    FAudioBuffer buffer{};
    buffer.AudioBytes = static_cast<uint32_t>(m->queued.back().size() * sizeof(float));
    buffer.pAudioData = reinterpret_cast<const uint8_t*>(m->queued.back().data());
    // A refused buffer leaves the queue again, or the entry count would stay ahead of the voice's
    // and later buffers would be freed too early.
    if (FAudioSourceVoice_SubmitSourceBuffer(m->voice, &buffer, nullptr) != 0) m->queued.pop_back();
}

// A null packet tells the decoder that the sound has ended, and the loop then collects what it
// held back. Taking every finished frame each time also keeps the decoder ready for the next
// packet. A refused packet is dropped and leaves a gap in the sound.
void DecodeSoundPacket(BinkMovie* m, const AVPacket* packet) {
    if (Ffmpeg().avcodec_send_packet(m->audio, packet) < 0) return;
    while (Ffmpeg().avcodec_receive_frame(m->audio, m->audioFrame) >= 0) {
        SubmitSound(m, m->audioFrame);
        Ffmpeg().av_frame_unref(m->audioFrame);
    }
}

// Decodes the next picture into `into`; false at the end of the video (or of what
// of it can be decoded). Sound packets met on the way are decoded and queued.
bool DecodeNextPicture(BinkMovie* m, AVFrame* into) {
    int badInARow = 0;
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_frame(m->video, into);
        if (received >= 0) {
            if (DimensionOk(into->width) && DimensionOk(into->height)) return true;
            Ffmpeg().av_frame_unref(into);
            continue;
        }
        // EAGAIN means that the decoder needs input; any other failure ends the video. After the
        // flush there is no input left to give, so EAGAIN ends it too instead of looping forever.
        if (received != AVERROR(EAGAIN) || m->videoFlushed) return false;
        if (m->demuxEnded) {
            // The null packet makes the decoder hand out the pictures it kept back for reordering,
            // which the next rounds of the loop receive one at a time.
            Ffmpeg().avcodec_send_packet(m->video, nullptr);
            m->videoFlushed = true;
            continue;
        }
        if (Ffmpeg().av_read_frame(m->format, m->packet) < 0) {
            m->demuxEnded = true;
            if (m->audio != nullptr) {
                // The sound decoder is emptied before the resampler, because its last frames still
                // have to pass through it.
                DecodeSoundPacket(m, nullptr);
                if (m->resampler != nullptr && m->voice != nullptr) SubmitSound(m, nullptr);
            }
            continue;
        }
        if (m->packet->stream_index == m->videoIndex) {
            if (Ffmpeg().avcodec_send_packet(m->video, m->packet) < 0) {
                // The 65th refused packet in a row stops the reading, but pictures already in the
                // decoder are still shown. Sound packets in between do not reset the count; a new
                // call does.
                if (++badInARow > kMaxBadPacketsInARow) m->demuxEnded = true;
            } else {
                badInARow = 0;
            }
        } else if (m->packet->stream_index == m->audioIndex && m->voice != nullptr) {
            DecodeSoundPacket(m, m->packet);
        }
        Ffmpeg().av_packet_unref(m->packet);
    }
}

// FrameNum is the index of the current picture when this runs after a decode. With no picture
// ahead the count is exact: an estimate of 100 becomes 90 when picture 89 turns out to be the
// last. Otherwise the current and the next one are known to exist, so the count is at least
// FrameNum + 2 even without an estimate.
void UpdateFrameCount(BINK* b) {
    BinkMovie* m = b->movie;
    if (!m->hasNext)
        b->Frames = b->FrameNum + (m->hasCurrent ? 1 : 0);
    else
        b->Frames = std::max(m->estimate, b->FrameNum + 2);
}

// The order matters. The voice goes first because it reads the queued buffers, the format is
// closed before the I/O context it reads through, and the caller's file is closed last because
// that context uses it.
void FreeMovie(BinkMovie* m) {
    if (m->voice != nullptr) {
        FAudioSourceVoice_Stop(m->voice, 0, FAUDIO_COMMIT_NOW);
        FAudioSourceVoice_FlushSourceBuffers(m->voice);
        FAudioVoice_DestroyVoice(m->voice);
    }
    m->queued.clear();
    Ffmpeg().swr_free(&m->resampler);
    Ffmpeg().sws_freeContext(m->scaler);
    Ffmpeg().avcodec_free_context(&m->video);
    Ffmpeg().avcodec_free_context(&m->audio);
    Ffmpeg().av_frame_free(&m->current);
    Ffmpeg().av_frame_free(&m->next);
    Ffmpeg().av_frame_free(&m->audioFrame);
    Ffmpeg().av_packet_free(&m->packet);
    if (m->format != nullptr) Ffmpeg().avformat_close_input(&m->format);
    if (m->avio != nullptr) {
        Ffmpeg().av_freep(&m->avio->buffer);
        Ffmpeg().avio_context_free(&m->avio);
    }
    if (m->fileOpen && m->io.close != nullptr) m->io.close(m->file);
    delete m;
}

// While paused the time stands still at pausedAt. A clock reading before the start counts as 0
// rather than wrapping to a huge unsigned value.
uint64_t ElapsedMicros(const BinkMovie* m) {
    const uint64_t now = m->paused ? m->pausedAt : gClock();
    return now > m->startMicros ? now - m->startMicros : 0;
}

}  // namespace

bool BinkOpenDirectSound(uintptr_t) {
    return true;
}

// A null opener, or one that fails, switches sound off. The switch is read when a movie is opened,
// so movies already open keep the sound they have.
bool BinkSetSoundSystem(BinkSoundOpener opener, uintptr_t parameter) {
    gSoundSystem = opener != nullptr && opener(parameter);
    return gSoundSystem;
}

void BinkSetOSFileCallbacks(BinkOpenCallback open, BinkReadCallback read, BinkSeekCallback seek,
                            BinkCloseCallback close, BinkSizeCallback size) {
    gCallbacks = FileCallbacks{open, read, seek, close, size};
}

// The first picture is decoded here but waits in next: until BinkDoFrame there is no current
// picture, and converting or copying fails. Sound met on the way is queued, but the voice stays
// silent until the first BinkWait.
HBINK BinkOpen(const char* name, uint32_t) {
    if (name == nullptr || FfmpegLoad() == nullptr) return nullptr;
    // A damaged movie is the player's ordinary failure, not a stream of decoder notes.
    Ffmpeg().av_log_set_level(AV_LOG_FATAL);
    auto* m = new BinkMovie;
    m->io = gCallbacks;
    auto* b = new BINK{};
    b->movie = m;
    m->packet = Ffmpeg().av_packet_alloc();
    m->current = Ffmpeg().av_frame_alloc();
    m->next = Ffmpeg().av_frame_alloc();
    m->audioFrame = Ffmpeg().av_frame_alloc();
    const bool opened = m->packet != nullptr && m->current != nullptr && m->next != nullptr &&
                        m->audioFrame != nullptr && OpenContainer(m, name) && OpenVideo(m, b);
    if (opened) OpenSound(m);
    if (!opened || !(m->hasNext = DecodeNextPicture(m, m->next))) {
        BinkClose(b);
        return nullptr;
    }
    UpdateFrameCount(b);
    return b;
}

void BinkClose(HBINK bink) {
    if (bink == nullptr) return;
    FreeMovie(bink->movie);
    delete bink;
}

// A paused movie is never due, and a null handle also answers true, so a loop waiting for false
// must have another way out. At 33333 microseconds a frame, frame 2 is due 66666 after the start.
bool BinkWait(HBINK bink) {
    if (bink == nullptr) return true;
    BinkMovie* m = bink->movie;
    if (m->paused) return true;
    if (!m->started) {
        m->started = true;
        m->startMicros = gClock();
        // Started together with the clock, so that sound queued since BinkOpen begins with the
        // first picture.
        if (m->voice != nullptr) FAudioSourceVoice_Start(m->voice, 0, FAUDIO_COMMIT_NOW);
        return false;
    }
    return ElapsedMicros(m) < static_cast<uint64_t>(bink->FrameNum) * m->frameMicros;
}

// Returns false once no picture is left, with the last one still current, so it can go on being
// shown.
bool BinkDoFrame(HBINK bink) {
    if (bink == nullptr) return false;
    BinkMovie* m = bink->movie;
    if (!m->hasNext) return false;
    // Swapping the frames avoids copying a picture; the old one is released and its frame reused
    // for decoding ahead.
    std::swap(m->current, m->next);
    Ffmpeg().av_frame_unref(m->next);
    m->hasCurrent = true;
    m->hasNext = DecodeNextPicture(m, m->next);
    UpdateFrameCount(bink);
    return true;
}

// Belongs after each BinkDoFrame, shown or skipped, because due times and the frame count both
// rest on FrameNum. It stops at Frames, so extra calls at the end do not run past it.
void BinkNextFrame(HBINK bink) {
    if (bink == nullptr || !bink->movie->hasCurrent) return;
    if (bink->FrameNum < bink->Frames) ++bink->FrameNum;
}

// True from one whole frame time after the due time: with FrameNum 3 and 33333 microseconds a
// frame, the frame is due at 99999 and late enough at 133332. The last picture is never skipped,
// as nothing follows it.
bool BinkShouldSkip(HBINK bink) {
    if (bink == nullptr) return false;
    const BinkMovie* m = bink->movie;
    if (!m->hasNext || !m->started) return false;
    const uint64_t due = static_cast<uint64_t>(bink->FrameNum) * m->frameMicros;
    return ElapsedMicros(m) >= due + m->frameMicros;
}

const uint8_t* BinkConvertFrame(HBINK bink, uint32_t* pitch) {
    if (bink == nullptr || pitch == nullptr || !bink->movie->hasCurrent) return nullptr;
    BinkMovie* m = bink->movie;
    const AVFrame* frame = m->current;
    // The scaler is kept between calls and rebuilt only when the picture's size or pixel format
    // changes.
    m->scaler = Ffmpeg().sws_getCachedContext(m->scaler, frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format),
                                     static_cast<int>(bink->Width), static_cast<int>(bink->Height),
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m->scaler == nullptr) return nullptr;
    // The scaler writes whole pictures, and past the end of each row: its picture has
    // room behind every row and behind the last.
    const uint64_t rowSize = uint64_t{bink->Width} * 4;
    // At least 64 spare bytes behind the row, rounded up to a multiple of 64. A width of 100 gives
    // 400 bytes of pixels and a stride of 512; a width of 16 gives 64 and 128.
    const uint64_t stride = (rowSize + kScalerSlack + kScalerSlack - 1) / kScalerSlack * kScalerSlack;
    if (stride > UINT32_MAX) return nullptr;
    m->scaled.resize(stride * bink->Height + kScalerSlack);
    uint8_t* planes[4] = {m->scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (Ffmpeg().sws_scale(m->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return nullptr;
    *pitch = static_cast<uint32_t>(stride);
    return m->scaled.data();
}

// The picture must fit sideways or the copy is refused, but downwards it is cut: 720 rows into a
// buffer of 600 from y = 0 copy the first 600.
bool BinkCopyToBuffer(HBINK bink, void* destination, uint32_t pitch, uint32_t height, uint32_t x,
                      uint32_t y, uint32_t) {
    if (bink == nullptr || destination == nullptr || !bink->movie->hasCurrent) return false;
    // Computed in 64 bits, so that a large x cannot wrap around and pass the test against pitch.
    const uint64_t rowBytes = (static_cast<uint64_t>(x) + bink->Width) * 4;
    if (rowBytes > pitch || y >= height) return false;
    const uint32_t rows = std::min(bink->Height, height - y);
    // Only the rows that fit the destination are copied from the decoder's picture,
    // so that nothing outside pitch x height (nor beside the picture) is touched.
    uint32_t stride = 0;
    const uint8_t* picture = BinkConvertFrame(bink, &stride);
    if (picture == nullptr) return false;
    const uint64_t rowSize = uint64_t{bink->Width} * 4;
    uint8_t* base = static_cast<uint8_t*>(destination) + static_cast<uint64_t>(y) * pitch + x * 4ull;
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(base + static_cast<uint64_t>(row) * pitch, picture + uint64_t{row} * stride, rowSize);
    return true;
}

// Only track 0 exists. Negative volumes become 0, and 16384 plays at half the amplitude. The level
// is stored even when the movie has no voice.
void BinkSetVolume(HBINK bink, uint32_t track, int32_t volume) {
    if (bink == nullptr || track != 0) return;
    BinkMovie* m = bink->movie;
    m->volume = std::max(volume, 0);
    if (m->voice != nullptr)
        FAudioVoice_SetVolume(m->voice, static_cast<float>(m->volume) / 32768.0f, FAUDIO_COMMIT_NOW);
}

void BinkPause(HBINK bink, int32_t pause) {
    if (bink == nullptr) return;
    BinkMovie* m = bink->movie;
    const bool want = pause != 0;
    // Repeating the same request does nothing; a second pause would otherwise move pausedAt and
    // count part of the pause as played time.
    if (want == m->paused) return;
    if (want) {
        m->pausedAt = gClock();
        m->paused = true;
        if (m->voice != nullptr) FAudioSourceVoice_Stop(m->voice, 0, FAUDIO_COMMIT_NOW);
        return;
    }
    m->paused = false;
    if (m->started) {
        // With a start at 1000, a pause at 5000 and a resume at 9000, the start moves to 5000, so
        // 4000 have elapsed just as when the pause began. A movie not yet started needs no shift,
        // since BinkWait sets its start later.
        m->startMicros += gClock() - m->pausedAt;
        if (m->voice != nullptr) FAudioSourceVoice_Start(m->voice, 0, FAUDIO_COMMIT_NOW);
    }
}

// Takes effect for open movies at once, although their start and pause times came from the
// previous clock, so a clock is best installed before a movie starts.
void BinkSetClock(BinkClock clock) {
    gClock = clock != nullptr ? clock : SteadyMicroseconds;
}

int32_t BinkGetVolume(HBINK bink) {
    return bink != nullptr ? bink->movie->volume : 0;
}

// Tells whether a voice was created; it stays true while the movie is paused, not yet started or
// out of sound.
bool BinkHasSound(HBINK bink) {
    return bink != nullptr && bink->movie->voice != nullptr;
}
