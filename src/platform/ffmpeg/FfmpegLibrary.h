// The FFmpeg functions the movie players call, taken from FFmpeg's shared libraries
// the first time a movie is opened rather than when the program starts: those
// libraries bring over a hundred codec libraries with them, and loading them all
// before the window opens makes every start slower, also the many that never reach
// a movie. The headers still give the types, constants and inline helpers.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#define VELMORA_FFMPEG_FUNCTIONS(X)                                                          \
    X(av_codec_get_tag)                                                                      \
    X(av_find_best_stream)                                                                   \
    X(av_find_input_format)                                                                  \
    X(av_frame_alloc)                                                                        \
    X(av_frame_free)                                                                         \
    X(av_frame_unref)                                                                        \
    X(av_free)                                                                               \
    X(av_freep)                                                                              \
    X(av_log_set_level)                                                                      \
    X(av_malloc)                                                                             \
    X(av_packet_alloc)                                                                       \
    X(av_packet_free)                                                                        \
    X(av_packet_unref)                                                                       \
    X(av_read_frame)                                                                         \
    X(av_rescale)                                                                            \
    X(av_rescale_q)                                                                          \
    X(av_rescale_q_rnd)                                                                      \
    X(av_seek_frame)                                                                         \
    X(avcodec_alloc_context3)                                                                \
    X(avcodec_find_decoder)                                                                  \
    X(avcodec_free_context)                                                                  \
    X(avcodec_open2)                                                                         \
    X(avcodec_parameters_to_context)                                                         \
    X(avcodec_receive_frame)                                                                 \
    X(avcodec_send_packet)                                                                   \
    X(avformat_alloc_context)                                                                \
    X(avformat_close_input)                                                                  \
    X(avformat_find_stream_info)                                                             \
    X(avformat_get_riff_audio_tags)                                                          \
    X(avformat_get_riff_video_tags)                                                          \
    X(avformat_open_input)                                                                   \
    X(avformat_seek_file)                                                                    \
    X(avio_alloc_context)                                                                    \
    X(avio_context_free)                                                                     \
    X(avio_feof)                                                                             \
    X(swr_alloc_set_opts2)                                                                   \
    X(swr_convert)                                                                           \
    X(swr_free)                                                                              \
    X(swr_get_out_samples)                                                                   \
    X(swr_init)                                                                              \
    X(sws_freeContext)                                                                       \
    X(sws_getCachedContext)                                                                  \
    X(sws_scale)

struct FfmpegLibrary {
#define VELMORA_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    VELMORA_FFMPEG_FUNCTIONS(VELMORA_FFMPEG_MEMBER)
#undef VELMORA_FFMPEG_MEMBER
};

// Loads the libraries and takes their functions, once: later calls give the first
// answer at once, from any thread. Null when a library or one of the functions is
// missing (the reason goes to standard error once); a movie then fails to open.
const FfmpegLibrary* FfmpegLoad();

// Starts FfmpegLoad() on a thread of its own (the first call only) and returns at once,
// so that the loading overlaps what comes before the first movie; that movie waits only
// for what is left.
void FfmpegLoadInBackground();

// The loaded functions. Only for code that has had a non-null FfmpegLoad() (a movie
// that opened): it is the same table.
const FfmpegLibrary& Ffmpeg();
