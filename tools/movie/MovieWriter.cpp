/*
 * Encodes generated pictures and a sine tone through FFmpeg into a container file, and reads a
 * picture's number back from its pixels. WriteMovie sets up the muxer, the encoders and their
 * frames in that order, then for each picture first brings the sound up to the picture's end and
 * then draws, converts and encodes it. Both streams pass through Encode and Drain, which share one
 * packet, and are flushed before the trailer is written. A Writer owns every FFmpeg object, so a
 * failing step only records its message and returns false. Drawing and reading back must agree on
 * block layout and colours.
 */
#include "movie/MovieWriter.h"

#include "common/ToolFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Samples per audio frame when the encoder reports a frame size of 0, as PCM does because it takes
// any length. AllocateFrames sizes the buffer by the same choice that WriteAudioUntil fills it by,
// so the two must stay alike.
constexpr int kPcmFrameSamples = 1024;

// The stream belongs to the muxer's format context and is freed with it; the context and the frame
// are freed by Writer.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
};

// Holds the spec by reference, so the spec must outlive it. Pointers start null and the free
// functions accept null, which lets the destructor run after a failure at any step.
struct Writer {
    const MovieSpec& spec;
    AVFormatContext* format = nullptr;
    Encoder video, audio;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    // Samples per channel sent so far. With a time base of one sample this is also the next audio
    // frame's timestamp, and it keeps the tone's phase continuous across frames.
    int64_t samplesWritten = 0;
    std::string error;

    explicit Writer(const MovieSpec& s) : spec(s) {}
    ~Writer() {
        for (Encoder* e : {&video, &audio}) {
            avcodec_free_context(&e->context);
            av_frame_free(&e->frame);
        }
        sws_freeContext(scaler);
        av_packet_free(&packet);
        // Closing the output comes before freeing the format context that holds its pointer, and
        // it also flushes what is still buffered to the file.
        if (format != nullptr) {
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    // Returns false so that a caller can record the reason and leave in one statement, or append
    // it to a condition with ||.
    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
};

AVCodecID VideoId(MovieVideoCodec codec) {
    switch (codec) {
        case MovieVideoCodec::Mjpeg: return AV_CODEC_ID_MJPEG;
        case MovieVideoCodec::Wmv2: return AV_CODEC_ID_WMV2;
        default: return AV_CODEC_ID_MPEG4;
    }
}
// None would fall into the PCM default, so WriteMovie asks for an id only when there is a sound
// track.
AVCodecID AudioId(MovieAudioCodec codec) {
    switch (codec) {
        case MovieAudioCodec::Flac: return AV_CODEC_ID_FLAC;
        case MovieAudioCodec::Wma2: return AV_CODEC_ID_WMAV2;
        default: return AV_CODEC_ID_PCM_S16LE;
    }
}

// An encoder with its stream, opened; the global-header flag follows the muxer.
bool OpenEncoder(Writer& w, Encoder& e, const AVCodec* codec, void (*configure)(Writer&, AVCodecContext*)) {
    e.stream = avformat_new_stream(w.format, nullptr);
    e.context = avcodec_alloc_context3(codec);
    if (e.stream == nullptr || e.context == nullptr) return w.Fail("out of memory");
    configure(w, e.context);
    // Must be set before the encoder is opened: such containers keep the codec headers once in the
    // file header instead of in the key frames.
    if ((w.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        e.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.context, codec, nullptr) < 0) return w.Fail(std::string("cannot open ") + codec->name);
    // Copied only after opening, when the encoder has filled in its headers and final settings.
    if (avcodec_parameters_from_context(e.stream->codecpar, e.context) < 0) return w.Fail("stream parameters");
    // Only a wish: the muxer may choose another time base when it writes the header, which is why
    // Drain rescales each packet.
    e.stream->time_base = e.context->time_base;
    e.frame = av_frame_alloc();
    return e.frame != nullptr || w.Fail("out of memory");
}

void ConfigureVideo(Writer& w, AVCodecContext* c) {
    c->width = static_cast<int>(w.spec.width);
    c->height = static_cast<int>(w.spec.height);
    c->time_base = AVRational{1, static_cast<int>(w.spec.fps)};
    c->framerate = AVRational{static_cast<int>(w.spec.fps), 1};
    c->pix_fmt = w.spec.video == MovieVideoCodec::Mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // One second of pictures at most between key frames.
    c->gop_size = static_cast<int>(w.spec.fps);
    // An eighth of a bit per pixel: 320 x 180 at 30 fps gives 216000 bits per second. The cast
    // comes first so that the whole product is computed in 64 bits.
    c->bit_rate = static_cast<int64_t>(w.spec.width) * w.spec.height * w.spec.fps / 8;
    // Caps the quantiser, so the flat block colours stay close to the values that
    // MovieReadFrameNumber tests for.
    c->qmax = 8;
}

void ConfigureAudio(Writer& w, AVCodecContext* c) {
    c->sample_rate = static_cast<int>(w.spec.sampleRate);
    c->time_base = AVRational{1, c->sample_rate};
    c->sample_fmt = w.spec.audio == MovieAudioCodec::Wma2 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = 128000;
}

// Hands the encoder's finished packets to the muxer.
bool Drain(Writer& w, Encoder& e) {
    for (;;) {
        const int got = avcodec_receive_packet(e.context, w.packet);
        // EAGAIN means the encoder wants more input, EOF that a flush is complete; both end the
        // loop normally.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return w.Fail("encode");
        // From encoder ticks to stream ticks: with a stream in milliseconds, picture 1 at 30 fps
        // moves from 1 to 33.
        av_packet_rescale_ts(w.packet, e.context->time_base, e.stream->time_base);
        w.packet->stream_index = e.stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next receive.
        if (av_interleaved_write_frame(w.format, w.packet) < 0) return w.Fail("write");
    }
}

// A null frame starts the flush: the encoder then gives out the packets it held back and accepts
// no more frames.
bool Encode(Writer& w, Encoder& e, AVFrame* frame) {
    if (avcodec_send_frame(e.context, frame) < 0) return w.Fail("encode");
    return Drain(w, e);
}

// Fills x0 to x1 and y0 to y1, ends excluded, without clipping, so callers must keep the rectangle
// inside the picture.
void Fill(std::vector<uint8_t>& rgb, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
          const uint8_t* colour) {
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = colour[c];
}

// The picture of frame n in RGB.
void DrawFrame(std::vector<uint8_t>& rgb, const MovieSpec& spec, uint32_t n) {
    Fill(rgb, spec.width, 0, 0, spec.width, spec.height, kMovieBackground);
    const uint32_t blockW = spec.width / kMovieFrameBits;
    for (uint32_t bit = 0; bit < kMovieFrameBits; ++bit) {
        const uint8_t* colour = ((n >> bit) & 1) != 0 ? kMovieBitSet : kMovieBitClear;
        // An eighth of the block stays background on each side. At 320 x 180 a block is 32 wide,
        // so bit 0 covers x 4 to 27 and y 45 to 134.
        Fill(rgb, spec.width, bit * blockW + blockW / 8, spec.height / 4, (bit + 1) * blockW - blockW / 8,
             spec.height * 3 / 4, colour);
    }
}

bool WriteVideoFrame(Writer& w, std::vector<uint8_t>& rgb, uint32_t n) {
    AVFrame* f = w.video.frame;
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(f) < 0) return w.Fail("frame");
    DrawFrame(rgb, w.spec, n);
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {static_cast<int>(w.spec.width * 3)};
    sws_scale(w.scaler, planes, strides, 0, static_cast<int>(w.spec.height), f->data, f->linesize);
    f->pts = n;
    return Encode(w, w.video, f);
}

// Sound up to the time of frame n, in the encoder's frame size.
bool WriteAudioUntil(Writer& w, int64_t untilSample) {
    AVCodecContext* c = w.audio.context;
    const int frameSamples = c->frame_size > 0 ? c->frame_size : kPcmFrameSamples;
    // Whole frames only, so the sound may run ahead by less than one frame. For picture 0 at 30
    // fps and 48000 Hz the target is 1600, and two frames of 1024 reach 2048.
    while (w.samplesWritten < untilSample) {
        AVFrame* f = w.audio.frame;
        if (av_frame_make_writable(f) < 0) return w.Fail("frame");
        for (int i = 0; i < frameSamples; ++i) {
            const double t = static_cast<double>(w.samplesWritten + i) / w.spec.sampleRate;
            const double v = w.spec.toneAmplitude * std::sin(2.0 * M_PI * w.spec.toneHz * t);
            // Planar float has a plane per channel, while 16-bit samples alternate left and right
            // in one plane. The amplitude must not exceed 1, or the scaled value no longer fits 16
            // bits.
            if (c->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                for (int ch = 0; ch < 2; ++ch) reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(v);
            } else {
                auto* s = reinterpret_cast<int16_t*>(f->data[0]);
                s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767.0));
            }
        }
        f->pts = w.samplesWritten;
        w.samplesWritten += frameSamples;
        if (!Encode(w, w.audio, f)) return false;
    }
    return true;
}

bool AllocateFrames(Writer& w) {
    AVFrame* v = w.video.frame;
    v->format = w.video.context->pix_fmt;
    v->width = w.video.context->width;
    v->height = w.video.context->height;
    if (av_frame_get_buffer(v, 0) < 0) return w.Fail("frame buffer");
    // Source and target sizes are equal, so only the pixel format changes.
    w.scaler = sws_getContext(v->width, v->height, AV_PIX_FMT_RGB24, v->width, v->height,
                              w.video.context->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    if (w.scaler == nullptr) return w.Fail("scaler");
    if (w.audio.context == nullptr) return true;
    AVFrame* a = w.audio.frame;
    a->format = w.audio.context->sample_fmt;
    a->nb_samples = w.audio.context->frame_size > 0 ? w.audio.context->frame_size : kPcmFrameSamples;
    av_channel_layout_copy(&a->ch_layout, &w.audio.context->ch_layout);
    a->sample_rate = w.audio.context->sample_rate;
    return av_frame_get_buffer(a, 0) >= 0 || w.Fail("audio buffer");
}

}  // namespace

bool WriteMovie(const MovieSpec& spec, const std::string& path, std::string* error) {
    Writer w(spec);
    const bool ok = [&] {
        // Gives each block at least two pixels of width and the band at least two rows, and keeps
        // fps from being a zero divisor.
        if (spec.width < kMovieFrameBits * 2 || spec.height < 4 || spec.fps == 0) return w.Fail("bad size");
        if (avformat_alloc_output_context2(&w.format, nullptr, spec.container, path.c_str()) < 0)
            return w.Fail("no muxer");
        w.packet = av_packet_alloc();
        const AVCodec* video = avcodec_find_encoder(VideoId(spec.video));
        if (w.packet == nullptr || video == nullptr) return w.Fail("no video encoder");
        if (!OpenEncoder(w, w.video, video, ConfigureVideo)) return false;
        if (spec.audio != MovieAudioCodec::None) {
            const AVCodec* audio = avcodec_find_encoder(AudioId(spec.audio));
            if (audio == nullptr) return w.Fail("no audio encoder");
            if (!OpenEncoder(w, w.audio, audio, ConfigureAudio)) return false;
        }
        if (!AllocateFrames(w)) return false;
        // Opened only after the encoders are ready, so an unsupported codec leaves no file behind.
        if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return w.Fail("cannot create " + path);
        if (avformat_write_header(w.format, nullptr) < 0) return w.Fail("header");
        std::vector<uint8_t> rgb(static_cast<size_t>(spec.width) * spec.height * 3);
        for (uint32_t n = 0; n < spec.frames; ++n) {
            if (w.audio.context != nullptr &&
                !WriteAudioUntil(w, static_cast<int64_t>(n + 1) * spec.sampleRate / spec.fps))
                return false;
            if (!WriteVideoFrame(w, rgb, n)) return false;
        }
        if (!Encode(w, w.video, nullptr)) return false;
        if (w.audio.context != nullptr && !Encode(w, w.audio, nullptr)) return false;
        return av_write_trailer(w.format) >= 0 || w.Fail("trailer");
    }();
    if (!ok && error != nullptr) *error = w.error;
    return ok;
}

bool WriteMovieBytes(const MovieSpec& spec, std::vector<uint8_t>* bytes, std::string* error) {
    char folder[] = "/tmp/velmora-movie-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        if (error) *error = "no temporary folder";
        return false;
    }
    // The container needs a name that says which muxer a reader should expect.
    const std::string path = std::string(folder) + "/movie." + spec.container;
    bool done = WriteMovie(spec, path, error);
    // WriteMovie's Writer is destroyed by now, so the file is closed and complete.
    if (done && !ReadWholeFile(path, bytes)) {
        if (error) *error = "cannot read the written movie back";
        done = false;
    }
    // Runs after failures too, and before rmdir, which removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
    return done;
}

std::string MovieLowPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/clip" becomes "a.b/clip_Low", while
    // "a/clip.mkv" becomes "a/clip_Low.mkv".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "_Low";
    return path.substr(0, dot) + "_Low" + path.substr(dot);
}

void MovieBlockCentre(uint32_t bit, uint32_t width, uint32_t height, uint32_t* x, uint32_t* y) {
    const uint32_t blockW = width / kMovieFrameBits;
    *x = bit * blockW + blockW / 2;
    *y = height / 2;
}

// Ten blocks hold 0 to 1023, so picture 1024 reads as 0 again. The pitch is in bytes and may
// exceed four times the width.
int32_t MovieReadFrameNumber(const uint8_t* bgra, uint32_t pitch, uint32_t width, uint32_t height) {
    int32_t n = 0;
    for (uint32_t bit = 0; bit < kMovieFrameBits; ++bit) {
        uint32_t x = 0, y = 0;
        MovieBlockCentre(bit, width, height, &x, &y);
        const uint8_t* p = bgra + static_cast<size_t>(y) * pitch + x * 4;
        const int r = p[2], g = p[1], b = p[0];
        // The limits leave room for coding loss around yellow (255, 255, 0) and green (0, 160, 0).
        // The background's green of 0 fails both tests and gives -1.
        if (r > 160 && g > 160 && b < 96) n |= 1 << bit;
        else if (!(r < 96 && g > 96 && b < 96)) return -1;
    }
    return n;
}
