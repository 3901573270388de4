// FFmpeg's libraries, opened at their first use rather than bound by the
// loader at start-up: most games play no movie for a long time, some never.
// The movie decoder and the compressed-WAV conversion call FFmpeg only
// through the table LoadFfmpeg gives. Its headers give the types and the
// sonames (the major versions built against); nothing links the libraries.
#pragma once
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

// Every FFmpeg function we call, by the library that exports it.
#define FFMPEG_FUNCTIONS(X)               \
  X(UTIL, av_channel_layout_compare)      \
  X(UTIL, av_channel_layout_copy)         \
  X(UTIL, av_channel_layout_default)      \
  X(UTIL, av_channel_layout_uninit)       \
  X(UTIL, av_dict_free)                   \
  X(UTIL, av_dict_set)                    \
  X(UTIL, av_frame_alloc)                 \
  X(UTIL, av_frame_free)                  \
  X(UTIL, av_frame_unref)                 \
  X(UTIL, av_free)                        \
  X(UTIL, av_freep)                       \
  X(UTIL, av_log_set_level)               \
  X(UTIL, av_malloc)                      \
  X(UTIL, av_mallocz)                     \
  X(UTIL, av_rescale_q)                   \
  X(UTIL, av_sample_fmt_is_planar)        \
  X(CODEC, av_new_packet)                 \
  X(CODEC, av_packet_alloc)               \
  X(CODEC, av_packet_free)                \
  X(CODEC, av_packet_move_ref)            \
  X(CODEC, av_packet_unref)               \
  X(CODEC, av_parser_close)               \
  X(CODEC, av_parser_init)                \
  X(CODEC, av_parser_parse2)              \
  X(CODEC, avcodec_alloc_context3)        \
  X(CODEC, avcodec_find_decoder)          \
  X(CODEC, avcodec_free_context)          \
  X(CODEC, avcodec_open2)                 \
  X(CODEC, avcodec_parameters_to_context) \
  X(CODEC, avcodec_receive_frame)         \
  X(CODEC, avcodec_send_packet)           \
  X(FORMAT, av_find_best_stream)          \
  X(FORMAT, av_read_frame)                \
  X(FORMAT, avformat_alloc_context)       \
  X(FORMAT, avformat_close_input)         \
  X(FORMAT, avformat_find_stream_info)    \
  X(FORMAT, avformat_open_input)          \
  X(FORMAT, avio_alloc_context)           \
  X(FORMAT, avio_context_free)            \
  X(RESAMPLE, swr_alloc_set_opts2)        \
  X(RESAMPLE, swr_convert)                \
  X(RESAMPLE, swr_free)                   \
  X(RESAMPLE, swr_get_out_samples)        \
  X(RESAMPLE, swr_init)                   \
  X(SCALE, sws_freeContext)               \
  X(SCALE, sws_getCachedContext)          \
  X(SCALE, sws_scale)

struct Ffmpeg {
#define FFMPEG_DECLARE(library, name) decltype(&::name) name = nullptr;
  FFMPEG_FUNCTIONS(FFMPEG_DECLARE)
#undef FFMPEG_DECLARE
};

// The functions, the libraries opened (and FFmpeg's own logging silenced)
// at the first call. Null when a library does not open or lacks a function:
// the first such call writes one line on the console saying which, and the
// later ones fail quietly. Safe from any thread.
const Ffmpeg* LoadFfmpeg();

// Headless only (a test resets it with ResetFfmpeg): LoadFfmpeg opens
// this file in place of each of FFmpeg's libraries, as if none had been
// loaded yet ("" again: the sonames and what they loaded).
void ScriptFfmpegLibrary(std::string_view path);
// Forgets the script and a failed load (libraries once opened stay open).
void ResetFfmpeg();

}  // namespace plat
