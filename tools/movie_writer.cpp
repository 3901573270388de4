/*
 * Produces small test movies with FFmpeg. Open maps the MovieKind to a muxer and encoders,
 * configures and opens them, adds the streams and writes the header. WriteMovieFile then encodes
 * picture by picture, adding sound chunks after each picture until the sound reaches that
 * picture's end time, drains both encoders and writes the trailer. Writer owns every FFmpeg object
 * and frees them in its destructor, so each early error return releases them. A single AVFrame is
 * reused for pictures and sound and is unreferenced before each refill.
 */
#include "tools/movie_writer.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace vt::tools {

namespace {

// Also the sound codec's time base, so sound pts count samples.
constexpr int SOUND_RATE = 44100;

struct Layout {
  const char* muxer;
  const char* video;
  const char* audio;
};

// Gives the muxer, video encoder and audio encoder names for a kind; the trailing return covers a
// value outside the enumerators by using the MPEG-1 set.
Layout LayoutOf(MovieKind kind) {
  switch (kind) {
    case MovieKind::MPEG1_PS:
      return {"mpeg", "mpeg1video", "mp2"};
    case MovieKind::MPEG2_PS:
      return {"vob", "mpeg2video", "mp2"};
    case MovieKind::MPEG4_AVI:
      return {"avi", "mpeg4", "pcm_s16le"};
    case MovieKind::MPEG4_MP3:
      return {"avi", "mpeg4", "libmp3lame"};
  }
  return {"mpeg", "mpeg1video", "mp2"};
}

struct Writer {
  AVFormatContext* out = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;

  // Runs on every exit of WriteMovieFile, including after a partial Open; the FFmpeg free
  // functions accept fields that are still null.
  ~Writer() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (out != nullptr) {
      // avformat_free_context does not close pb, so the output file is closed here first.
      if (out->pb != nullptr) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }

  // Sends a frame (null: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* f) {
    if (avcodec_send_frame(codec, f) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input, and EOF that it is drained after a null frame;
      // both end the call as success.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Packets carry the codec's time base (1/fps or 1/44100) and are rescaled to the stream's,
      // which the muxer may have changed while writing the header.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
  }
};

// Flat mode fills the frame with the YUV of MovieFrameColour(k). Pattern mode writes values that
// shift with k, so each frame differs. The chroma planes are half size in both directions for
// YUV420P.
void FillPicture(AVFrame* f, const MovieSpec& spec, int k) {
  const uint32_t c = MovieFrameColour(k);
  const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  const auto clip = [](double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  // BT.601 limited range, as the decoders read it.
  const uint8_t y = clip(16 + 0.257 * r + 0.504 * g + 0.098 * b);
  const uint8_t u = clip(128 - 0.148 * r - 0.291 * g + 0.439 * b);
  const uint8_t v = clip(128 + 0.439 * r - 0.368 * g - 0.071 * b);
  // Rows are addressed through linesize rather than width, because av_frame_get_buffer may pad
  // each row.
  for (int row = 0; row < f->height; ++row)
    for (int col = 0; col < f->width; ++col)
      f->data[0][row * f->linesize[0] + col] =
          spec.pattern ? static_cast<uint8_t>((col * 3 + row * 2 + k * 5) ^ (row * col / 7 + k)) : y;
  for (int row = 0; row < f->height / 2; ++row)
    for (int col = 0; col < f->width / 2; ++col) {
      f->data[1][row * f->linesize[1] + col] = spec.pattern ? static_cast<uint8_t>(128 + ((col + k) & 31)) : u;
      f->data[2][row * f->linesize[2] + col] = spec.pattern ? static_cast<uint8_t>(128 - ((row + k) & 31)) : v;
    }
}

// Computes the tone from the absolute sample index first, so consecutive chunks continue the sine
// without a jump; e.g. first 1024 gives t ≈ 0.0232 s for i 0. Every channel gets the same value.
// S16 is interleaved; S16P, S32P and FLTP use one plane per channel, scaled by 65536 or 1/32768 to
// keep the same level.
void FillSound(AVFrame* f, const MovieSpec& spec, int64_t first) {
  const int channels = f->ch_layout.nb_channels;
  const auto format = static_cast<AVSampleFormat>(f->format);
  for (int i = 0; i < f->nb_samples; ++i) {
    const double t = static_cast<double>(first + i) / SOUND_RATE;
    const double s = spec.amplitude * std::sin(2 * M_PI * spec.toneHz * t);
    for (int ch = 0; ch < channels; ++ch) {
      switch (format) {
        case AV_SAMPLE_FMT_S16:
          reinterpret_cast<int16_t*>(f->data[0])[i * channels + ch] = static_cast<int16_t>(s);
          break;
        case AV_SAMPLE_FMT_S16P:
          reinterpret_cast<int16_t*>(f->extended_data[ch])[i] = static_cast<int16_t>(s);
          break;
        case AV_SAMPLE_FMT_S32P:
          reinterpret_cast<int32_t*>(f->extended_data[ch])[i] = static_cast<int32_t>(s * 65536);
          break;
        case AV_SAMPLE_FMT_FLTP:
          reinterpret_cast<float*>(f->extended_data[ch])[i] = static_cast<float>(s / 32768.0);
          break;
        default:
          break;
      }
    }
  }
}

// Returns empty on success, otherwise the failing step, and leaves the partial Writer for its
// destructor. Each stream is added only after its encoder opened, video first, so video is stream
// 0.
std::string Open(Writer& w, const std::string& path, const MovieSpec& spec) {
  const Layout layout = LayoutOf(spec.kind);
  if (avformat_alloc_output_context2(&w.out, nullptr, layout.muxer, path.c_str()) < 0 || w.out == nullptr)
    return std::string("no muxer ") + layout.muxer;
  const AVCodec* ve = avcodec_find_encoder_by_name(layout.video);
  if (ve == nullptr) return std::string("no encoder ") + layout.video;
  w.video = avcodec_alloc_context3(ve);
  w.video->width = spec.width;
  w.video->height = spec.height;
  w.video->time_base = AVRational{1, spec.fps};
  w.video->framerate = AVRational{spec.fps, 1};
  w.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // A key frame every 12 pictures and no B-frames, so packets leave in the order the frames were
  // sent.
  w.video->gop_size = 12;
  w.video->max_b_frames = 0;
  // Pattern clips get ten times the bit rate. Flat clips switch to a fixed quantiser: with
  // AV_CODEC_FLAG_QSCALE the encoder uses global_quality, here quantiser 2 in lambda units.
  w.video->bit_rate = spec.pattern ? 4000000 : 400000;
  if (!spec.pattern) {
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
  }
  // Containers that want codec headers out of band need them in the encoder's extradata, which
  // avcodec_parameters_from_context copies to the stream.
  if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.video, ve, nullptr) < 0) return std::string("cannot open encoder ") + layout.video;
  w.videoStream = avformat_new_stream(w.out, nullptr);
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;
  if (spec.sound) {
    const AVCodec* ae = avcodec_find_encoder_by_name(layout.audio);
    if (ae == nullptr) return std::string("no encoder ") + layout.audio;
    w.audio = avcodec_alloc_context3(ae);
    AVSampleFormat format = AV_SAMPLE_FMT_S16;
    // Starts from the encoder's first listed format, then prefers S16 or S16P if either is listed,
    // the later of the two winning; with no list, S16 is used.
    if (ae->sample_fmts != nullptr) {
      format = ae->sample_fmts[0];
      for (const AVSampleFormat* f = ae->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) format = *f;
    }
    w.audio->sample_fmt = format;
    w.audio->sample_rate = SOUND_RATE;
    av_channel_layout_default(&w.audio->ch_layout, 2);
    w.audio->bit_rate = 128000;
    w.audio->time_base = AVRational{1, SOUND_RATE};
    if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.audio, ae, nullptr) < 0) return std::string("cannot open encoder ") + layout.audio;
    w.audioStream = avformat_new_stream(w.out, nullptr);
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  // avformat_write_header writes into this pb, so pb has to be opened before it.
  if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot write " + path;
  if (avformat_write_header(w.out, nullptr) < 0) return "cannot write the header";
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  return {};
}

}  // namespace

uint32_t MovieFrameColour(int k) {
  const uint32_t r = 210 - 7 * static_cast<uint32_t>(k % 20);
  const uint32_t g = 40 + 9 * static_cast<uint32_t>(k % 20);
  const uint32_t b = 40 + 5 * static_cast<uint32_t>((k / 20) % 10);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

std::string WriteMovieFile(const std::string& path, const MovieSpec& spec) {
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  std::string error = Open(w, path, spec);
  if (!error.empty()) return error;
  // Sound length matching the picture duration: 10 frames at 25 fps give 10 * 44100 / 25 = 17640
  // samples.
  const int64_t soundSamples = static_cast<int64_t>(spec.frames) * SOUND_RATE / spec.fps;
  int64_t soundAt = 0;
  // An encoder reporting frame_size 0 accepts any size, and 1024 is used then; otherwise each
  // frame must hold exactly frame_size samples.
  const int chunk = w.audio != nullptr && w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
  for (int k = 0; k < spec.frames; ++k) {
    // Unreferencing lets av_frame_get_buffer allocate a fresh buffer while the encoder may still
    // hold the previous one.
    av_frame_unref(w.frame);
    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = spec.width;
    w.frame->height = spec.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return "no memory";
    FillPicture(w.frame, spec, k);
    w.frame->pts = k;
    if (!w.Encode(w.video, w.videoStream, w.frame)) return "video encoding failed";
    // Sound up to the end of this frame, in the encoder's frame size.
    const int64_t until = static_cast<int64_t>(k + 1) * SOUND_RATE / spec.fps;
    // Chunks are always whole, so the sound may run up to one chunk past soundSamples.
    while (w.audio != nullptr && soundAt < until && soundAt < soundSamples) {
      av_frame_unref(w.frame);
      w.frame->format = w.audio->sample_fmt;
      w.frame->sample_rate = SOUND_RATE;
      av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout);
      w.frame->nb_samples = chunk;
      if (av_frame_get_buffer(w.frame, 0) < 0) return "no memory";
      FillSound(w.frame, spec, soundAt);
      // The encoder's own delay comes off its packets' times again.
      w.frame->pts = soundAt + w.audio->initial_padding;
      soundAt += chunk;
      if (!w.Encode(w.audio, w.audioStream, w.frame)) return "sound encoding failed";
    }
  }
  // A null frame drains each encoder, so held-back packets are written before the trailer.
  if (!w.Encode(w.video, w.videoStream, nullptr)) return "video encoding failed";
  if (w.audio != nullptr && !w.Encode(w.audio, w.audioStream, nullptr)) return "sound encoding failed";
  if (av_write_trailer(w.out) < 0) return "cannot write the trailer";
  return {};
}

// mkstemp creates the file and fills in the X's. The descriptor is closed at once, because
// WriteMovieFile opens the path itself. The file is removed whether writing succeeded or not; on
// failure the bytes stay empty and error, when given, holds the reason.
std::vector<uint8_t> WriteMovieBytes(const MovieSpec& spec, std::string* error) {
  char path[] = "/tmp/vt-movie-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    if (error) *error = "no temporary file";
    return {};
  }
  close(fd);
  const std::string e = WriteMovieFile(path, spec);
  std::vector<uint8_t> bytes;
  if (e.empty()) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path);
  if (error) *error = e;
  return bytes;
}

}  // namespace vt::tools
