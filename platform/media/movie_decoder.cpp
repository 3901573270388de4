/*
 * Decodes a movie's pictures and sound through FFmpeg, reading bytes through two callbacks (Read,
 * Seek) from either an open file handle or a block of memory held in State. OpenFile or OpenMemory
 * makes a fresh State, and Open then loads FFmpeg, opens the container under a deadline, and picks
 * a video stream and, when one decodes, a sound stream. Both streams share one demuxer, so reading
 * ahead for one stream queues packets for the other in its own queue. NextFrame pulls pictures and
 * scales them to BGRA. DecodeSoundAhead fills an interleaved 48 kHz stereo buffer, and TakeSound
 * drains it. Before a successful open, NextFrame returns false and the sound calls yield nothing.
 */
#include "platform/media/movie_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>

#include "platform/files/files.h"
#include "platform/media/ffmpeg.h"

namespace plat {

namespace {

// The AVIO buffer is allocated in Open and, once the AVIO context owns it, freed in ~State through
// io->buffer.
constexpr int IO_BUFFER_SIZE = 32 * 1024;
// This is the probe limit: 4 << 20 = 4194304 bytes read at most while the container is identified.
constexpr int64_t PROBE_BYTES = 4 << 20;
// Stream analysis is capped at five seconds in AV_TIME_BASE units (microseconds): 5 * 1000000 =
// 5000000.
constexpr int64_t ANALYZE_US = 5 * int64_t{AV_TIME_BASE};
// Packets kept waiting for the other stream before reading ahead stops.
constexpr size_t QUEUE_LIMIT = 512;
// Damaged packets in a row after which the movie counts as failed.
constexpr int DAMAGED_PACKET_LIMIT = 16;
// This is the resampler's output rate. Each output frame is two int16 samples, left then right.
constexpr int OUT_RATE = 48000;
// The containers the player reads; none of them opens other files once
// nested opens are refused.
constexpr const char* FORMATS = "mpeg,mpegvideo,mpegts,avi,mov,matroska,asf,flv,m4v,ogg,mp3";

using Clock = std::chrono::steady_clock;

}  // namespace

// Every FFmpeg object of one opened movie lives here. Each open replaces the whole State, so the
// previous movie's objects are released by ~State.
struct MovieDecoder::State {
  const Ffmpeg* av = nullptr;  // set once FFmpeg is loaded: nothing of it is held before

  // The source: a file handle, or bytes in memory.
  int file = 0;
  // These fields are the memory source, used only while file is 0. position is the read offset
  // shared by Read and Seek for either source.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  int64_t position = 0;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  // The index stays -1 when no stream is chosen. Demux then queues no packets for that stream.
  int videoIndex = -1;
  int audioIndex = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  // Resample compares each frame's format, rate and channel count with these three fields to
  // decide whether the resampler must be rebuilt.
  int resamplerFormat = -1;  // the sound the resampler was made for
  int resamplerRate = 0;
  int resamplerChannels = 0;
  // This one frame serves both the video and the audio decoder. Each user unrefs it before
  // returning control.
  AVFrame* frame = nullptr;
  // av_read_frame fills this scratch packet. Its reference is then moved into a newly allocated
  // packet for the queue.
  AVPacket* packet = nullptr;
  // The queues own their packets: Feed frees each one after sending it, and ~State frees what is
  // left.
  std::deque<AVPacket*> videoPackets;
  std::deque<AVPacket*> audioPackets;
  std::vector<int16_t> sound;  // waiting interleaved stereo samples
  size_t soundRead = 0;        // samples of `sound` already taken
  bool demuxEnded = false;
  // The flushed flags record that the null end-of-stream packet was already sent, so each decoder
  // is flushed once.
  bool videoFlushed = false;
  bool videoEnded = false;
  bool audioFlushed = false;
  // This starts true so DecodeSoundAhead does nothing until Open finds a sound decoder.
  bool soundEnded = true;
  bool failed = false;
  // This counts video packets the decoder rejected in a row. A received picture resets it to zero.
  int damagedInRow = 0;
  // Starting at -1 lets the first picture have time 0, because NextFrame keeps each time at least
  // lastTimeMs + 1.
  int64_t lastTimeMs = -1;
  // This is the gap given to a picture without a time. For example, an untimed first picture gets
  // -1 + 40 = 39 ms. After that, the gap is learned from the last two pictures.
  int64_t lastIntervalMs = 40;
  // The default (zero) time point means no deadline; Interrupt then never aborts.
  Clock::time_point deadline{};

  // The file is closed even if FFmpeg never loaded, since nothing from FFmpeg exists before av is
  // set. The format context is closed before the AVIO context it points to is freed. The buffer is
  // taken from io->buffer, which the context may have replaced since Open.
  ~State() {
    if (file != 0) CloseFile(file);
    if (av == nullptr) return;
    for (AVPacket* p : videoPackets) av->av_packet_free(&p);
    for (AVPacket* p : audioPackets) av->av_packet_free(&p);
    av->av_packet_free(&packet);
    av->av_frame_free(&frame);
    av->sws_freeContext(scaler);
    av->swr_free(&resampler);
    av->avcodec_free_context(&video);
    av->avcodec_free_context(&audio);
    av->avformat_close_input(&format);
    if (io != nullptr) {
      av->av_freep(&io->buffer);
      av->avio_context_free(&io);
    }
  }

  // This is the AVIO read callback. It returns AVERROR_EOF instead of 0 at the end. For example,
  // with a memory size of 100, a position of 90 and a length of 32768, it copies 10 bytes; the
  // next call finds 0 left and returns EOF.
  static int Read(void* opaque, uint8_t* buffer, int length) {
    auto* s = static_cast<State*>(opaque);
    if (length <= 0) return 0;
    int64_t got = 0;
    if (s->file != 0) {
      got = ReadFile(s->file, buffer, length);
      if (got < 0) return AVERROR(EIO);
    } else {
      // Seek may have placed position past the end, which makes left negative; the clamp turns
      // that into 0 bytes and EOF.
      const int64_t left = static_cast<int64_t>(s->size) - s->position;
      got = std::clamp<int64_t>(left, 0, length);
      if (got > 0) std::memcpy(buffer, s->bytes + s->position, static_cast<size_t>(got));
    }
    s->position += got;
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }

  // This is the AVIO seek callback. AVSEEK_SIZE asks only for the total size. For example,
  // SEEK_END with offset -10 on 100 bytes moves position to 90. A target past the end is accepted
  // and then reads as EOF.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    const int64_t total = s->file != 0 ? FileSizeOf(s->file) : static_cast<int64_t>(s->size);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return total;
    int64_t target = offset;
    if (whence == SEEK_CUR) target = s->position + offset;
    if (whence == SEEK_END) target = total + offset;
    if (target < 0) return AVERROR(EINVAL);
    if (s->file != 0 && !SeekFile(s->file, target)) return AVERROR(EIO);
    s->position = target;
    return target;
  }

  // Nested opens (playlists, other files, URLs) are refused.
  static int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

  // Returning 1 makes FFmpeg abort the blocking call in progress. Open sets the deadline before
  // probing and clears it afterwards.
  static int Interrupt(void* opaque) {
    auto* s = static_cast<State*>(opaque);
    return s->deadline != Clock::time_point{} && Clock::now() > s->deadline ? 1 : 0;
  }

  // Reads one packet into its stream's queue; false at the end or after an
  // error (the demuxer then counts as ended).
  bool Demux() {
    if (demuxEnded) return false;
    // packet is reused for every read: after move_ref or unref it is blank again.
    const int r = av->av_read_frame(format, packet);
    if (r < 0) {
      demuxEnded = true;
      // Only AVERROR_EOF is a normal end; any other read error also marks the movie failed.
      if (r != AVERROR_EOF) failed = true;
      return false;
    }
    // Packets of other streams are dropped here. Open also marks those streams discarded, so few
    // arrive at all.
    if (packet->stream_index == videoIndex || packet->stream_index == audioIndex) {
      AVPacket* copy = av->av_packet_alloc();
      if (copy == nullptr) {
        av->av_packet_unref(packet);
        demuxEnded = failed = true;
        return false;
      }
      av->av_packet_move_ref(copy, packet);
      (copy->stream_index == videoIndex ? videoPackets : audioPackets).push_back(copy);
    } else {
      av->av_packet_unref(packet);
    }
    return true;
  }

  // Feeds the next packet of a stream to its decoder (the end: a flush
  // once); false when there is nothing more to feed.
  // The picture comes first: reading ahead for it drops the oldest sound
  // packets beyond the limit, while reading ahead for sound stops there
  // (*full set).
  bool Feed(AVCodecContext* codec, std::deque<AVPacket*>& queue, std::deque<AVPacket*>& other, bool* flushed,
            bool* full = nullptr) {
    // The loop reads until this stream has a packet, so packets of the other stream pile up in its
    // queue meanwhile.
    while (queue.empty()) {
      // The video caller passes no full pointer and drops the oldest sound packet instead. For
      // example, with 512 video packets waiting, a sound read sets *full and returns false, and
      // DecodeSoundAhead stops without ending the sound.
      if (other.size() >= QUEUE_LIMIT) {
        if (full != nullptr) {
          *full = true;
          return false;
        }
        AVPacket* oldest = other.front();
        other.pop_front();
        av->av_packet_free(&oldest);
      }
      if (!Demux()) break;
    }
    // At the demuxer's end, the null packet is sent once so the decoder gives up its buffered
    // frames. The next call returns false.
    if (queue.empty()) {
      if (*flushed) return false;
      *flushed = true;
      av->avcodec_send_packet(codec, nullptr);
      return true;
    }
    AVPacket* p = queue.front();
    queue.pop_front();
    const int r = av->avcodec_send_packet(codec, p);
    av->av_packet_free(&p);
    // Only video rejections count toward failure; sound packets the decoder rejects are dropped
    // silently.
    if (r < 0 && r != AVERROR(EAGAIN)) {
      if (codec == video && ++damagedInRow >= DAMAGED_PACKET_LIMIT) {
        failed = true;
        return false;
      }
    }
    return true;
  }

  // The resampler converts the frame's layout, format and rate to stereo S16 at 48000 Hz. A frame
  // without a channel count is taken as default stereo. A layout whose order is unspecified is
  // replaced by the default layout for the same channel count.
  bool SetUpResampler(const AVFrame* f) {
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in;
    if (f->ch_layout.nb_channels > 0) {
      if (av->av_channel_layout_copy(&in, &f->ch_layout) < 0) return false;
    } else {
      av->av_channel_layout_default(&in, 2);
    }
    if (in.order == AV_CHANNEL_ORDER_UNSPEC) {
      const int n = in.nb_channels;
      av->av_channel_layout_uninit(&in);
      av->av_channel_layout_default(&in, n);
    }
    const int r = av->swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, OUT_RATE, &in,
                                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    // The copied input layout is released whether setup succeeded or not.
    av->av_channel_layout_uninit(&in);
    return r >= 0 && av->swr_init(resampler) >= 0;
  }

  // Converted samples are appended to sound, which always grows by whole stereo frames (two
  // samples each).
  void Resample(const AVFrame* f) {
    const int channels = f->ch_layout.nb_channels;
    if (f->sample_rate <= 0 || f->nb_samples <= 0 || channels <= 0 || f->extended_data == nullptr) return;
    // A damaged stream can change its sound's format on the way: a frame
    // without all its planes is skipped, and a frame of another format,
    // rate or channel count gets a resampler made for it.
    const int planes = av->av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format)) ? channels : 1;
    for (int i = 0; i < planes; ++i) {
      if (f->extended_data[i] == nullptr) return;
    }
    if (resampler != nullptr &&
        (f->format != resamplerFormat || f->sample_rate != resamplerRate || channels != resamplerChannels)) {
      av->swr_free(&resampler);
    }
    if (resampler == nullptr) {
      // A resampler that cannot be built ends the sound only; the pictures go on.
      if (!SetUpResampler(f)) {
        soundEnded = true;
        return;
      }
      resamplerFormat = f->format;
      resamplerRate = f->sample_rate;
      resamplerChannels = channels;
    }
    // swr_get_out_samples gives an upper bound that includes samples held inside the resampler.
    // For example, a room of 1200 frames grows sound by 2400 samples; if 1115 frames come out, it
    // shrinks back to at + 2230.
    const int room = av->swr_get_out_samples(resampler, f->nb_samples);
    if (room <= 0) return;
    const size_t at = sound.size();
    sound.resize(at + static_cast<size_t>(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(sound.data() + at);
    const int got =
        av->swr_convert(resampler, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    sound.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
    if (got < 0) soundEnded = true;
  }
};

// An empty State lets the accessors answer (zero, no sound) before any open.
MovieDecoder::MovieDecoder() : s_(std::make_unique<State>()) {}
MovieDecoder::~MovieDecoder() = default;

MovieOpenResult MovieDecoder::OpenFile(std::string_view gamePath, int threads) {
  // Replacing State releases everything from a previous open, including its file handle.
  s_ = std::make_unique<State>();
  s_->file = OpenFileRead(gamePath);
  if (s_->file == 0) return MovieOpenResult::NO_FILE;
  return Open(threads);
}

MovieOpenResult MovieDecoder::OpenMemory(const uint8_t* bytes, size_t size, int threads) {
  s_ = std::make_unique<State>();
  s_->bytes = bytes;
  // A null pointer is treated as zero bytes, so Read reports EOF at once.
  s_->size = bytes != nullptr ? size : 0;
  return Open(threads);
}

MovieOpenResult MovieDecoder::Open(int threads) {
  State& s = *s_;
  // When LoadFfmpeg returns null, the result is NO_DECODER and State holds no FFmpeg objects.
  s.av = LoadFfmpeg();
  if (s.av == nullptr) return MovieOpenResult::NO_DECODER;
  const Ffmpeg* av = s.av;
  s.frame = av->av_frame_alloc();
  s.packet = av->av_packet_alloc();
  auto* buffer = static_cast<uint8_t*>(av->av_malloc(IO_BUFFER_SIZE));
  // The buffer is freed here because no AVIO context owns it yet. frame and packet are left for
  // ~State.
  if (s.frame == nullptr || s.packet == nullptr || buffer == nullptr) {
    av->av_free(buffer);
    return MovieOpenResult::NOT_A_MOVIE;
  }
  // The opaque pointer is the State, which the unique_ptr keeps at a fixed address for Read, Seek
  // and Interrupt. The context is read-only, with no write callback.
  s.io = av->avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, &s, State::Read, nullptr, State::Seek);
  if (s.io == nullptr) {
    av->av_free(buffer);
    return MovieOpenResult::NOT_A_MOVIE;
  }
  s.format = av->avformat_alloc_context();
  if (s.format == nullptr) return MovieOpenResult::NOT_A_MOVIE;
  s.format->pb = s.io;
  // With the custom IO flag, avformat_close_input leaves pb alone, and ~State frees it itself.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->io_open = State::RefuseOpen;
  s.format->probesize = PROBE_BYTES;
  s.format->max_analyze_duration = ANALYZE_US;
  s.format->interrupt_callback = {State::Interrupt, &s};
  // The deadline covers both avformat_open_input and avformat_find_stream_info, and it is cleared
  // afterwards so later reads have no time limit.
  s.deadline = Clock::now() + std::chrono::milliseconds(MOVIE_OPEN_DEADLINE_MS);
  AVDictionary* options = nullptr;
  // Only the listed demuxers may be chosen, and no protocol may be opened.
  av->av_dict_set(&options, "format_whitelist", FORMATS, 0);
  av->av_dict_set(&options, "protocol_whitelist", "none", 0);
  const int opened = av->avformat_open_input(&s.format, nullptr, nullptr, &options);
  av->av_dict_free(&options);
  if (opened < 0) return MovieOpenResult::NOT_A_MOVIE;  // the context is freed by the failure
  if (av->avformat_find_stream_info(s.format, nullptr) < 0) return MovieOpenResult::NOT_A_MOVIE;
  s.deadline = {};

  const AVCodec* decoder = nullptr;
  s.videoIndex = av->av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s.videoIndex < 0 || decoder == nullptr) return MovieOpenResult::NOT_A_MOVIE;
  const AVCodecParameters* vp = s.format->streams[s.videoIndex]->codecpar;
  // The coded size is checked before a decoder is allocated. NextFrame checks each decoded picture
  // again, since the size can change mid-stream.
  if (vp->width <= 0 || vp->height <= 0 || vp->width > MOVIE_MAX_SIDE || vp->height > MOVIE_MAX_SIDE)
    return MovieOpenResult::NOT_A_MOVIE;
  s.video = av->avcodec_alloc_context3(decoder);
  if (s.video == nullptr || av->avcodec_parameters_to_context(s.video, vp) < 0) return MovieOpenResult::NOT_A_MOVIE;
  s.video->thread_count = threads;
  s.video->pkt_timebase = s.format->streams[s.videoIndex]->time_base;
  if (av->avcodec_open2(s.video, decoder, nullptr) < 0) return MovieOpenResult::NOT_A_MOVIE;

  const AVCodec* soundDecoder = nullptr;
  // The sound stream is chosen as the one related to the chosen video stream.
  s.audioIndex = av->av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, s.videoIndex, &soundDecoder, 0);
  if (s.audioIndex >= 0 && soundDecoder != nullptr) {
    s.audio = av->avcodec_alloc_context3(soundDecoder);
    if (s.audio == nullptr ||
        av->avcodec_parameters_to_context(s.audio, s.format->streams[s.audioIndex]->codecpar) < 0 ||
        av->avcodec_open2(s.audio, soundDecoder, nullptr) < 0) {
      // If the sound decoder fails, it is freed and the movie plays as picture only.
      av->avcodec_free_context(&s.audio);
    } else {
      s.audio->pkt_timebase = s.format->streams[s.audioIndex]->time_base;
    }
  }
  // Setting audioIndex to -1 makes Demux drop sound packets. soundEnded then keeps
  // DecodeSoundAhead idle.
  if (s.audio == nullptr) s.audioIndex = -1;
  s.soundEnded = s.audio == nullptr;
  // Every other stream is discarded, so the demuxer skips its packets.
  for (unsigned i = 0; i < s.format->nb_streams; ++i)
    if (static_cast<int>(i) != s.videoIndex && static_cast<int>(i) != s.audioIndex)
      s.format->streams[i]->discard = AVDISCARD_ALL;
  return MovieOpenResult::OK;
}

int32_t MovieDecoder::Width() const { return s_->video != nullptr ? s_->video->width : 0; }
int32_t MovieDecoder::Height() const { return s_->video != nullptr ? s_->video->height : 0; }
bool MovieDecoder::HasSound() const { return s_->audio != nullptr; }
bool MovieDecoder::Failed() const { return s_->failed; }

// The loop alternates receiving and feeding: EAGAIN feeds one more packet, and a received picture
// is scaled into bgra and timed.
bool MovieDecoder::NextFrame(uint8_t* bgra, int32_t width, int32_t height, int64_t* timeMs) {
  State& s = *s_;
  const Ffmpeg* av = s.av;
  if (s.video == nullptr || s.videoEnded || bgra == nullptr || width <= 0 || height <= 0) return false;
  for (;;) {
    const int r = av->avcodec_receive_frame(s.video, s.frame);
    if (r == AVERROR(EAGAIN)) {
      // Once the movie is marked failed, feeding stops and the picture stream ends.
      if (s.failed || !s.Feed(s.video, s.videoPackets, s.audioPackets, &s.videoFlushed)) break;
      continue;
    }
    // Any later call returns false at once, because videoEnded is set below.
    if (r < 0) break;  // the end, or a decoder that gave up
    s.damagedInRow = 0;
    const AVFrame* f = s.frame;
    if (f->width <= 0 || f->height <= 0 || f->width > MOVIE_MAX_SIDE || f->height > MOVIE_MAX_SIDE) {
      s.failed = true;
      break;
    }
    // The scaler is rebuilt only when the source size or format, or the requested size, changes.
    s.scaler = av->sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                        height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
      s.failed = true;
      break;
    }
    uint8_t* planes[4] = {bgra, nullptr, nullptr, nullptr};
    // Rows are packed at width * 4 bytes with no padding.
    int strides[4] = {width * 4, 0, 0, 0};
    av->sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
    const AVStream* stream = s.format->streams[s.videoIndex];
    int64_t t = f->best_effort_timestamp;
    if (t != AV_NOPTS_VALUE) {
      // Times count from the stream's start. For example, with start 900, time base 1/90000 and
      // time 90900, the result is 90000 ticks, which is 1000 ms.
      if (stream->start_time != AV_NOPTS_VALUE) t -= stream->start_time;
      t = av->av_rescale_q(t, stream->time_base, AVRational{1, 1000});
    } else {
      t = s.lastTimeMs + s.lastIntervalMs;  // a frame without a time follows the last one
    }
    // For example, two pictures both at 1000 ms are given 1000 and 1001.
    t = std::max<int64_t>(t, s.lastTimeMs + 1);  // shown in order, each once
    // For example, times of 1000 then 1040 make the next untimed picture's gap 40 ms.
    if (s.lastTimeMs >= 0) s.lastIntervalMs = t - s.lastTimeMs;
    s.lastTimeMs = t;
    av->av_frame_unref(s.frame);
    *timeMs = t;
    return true;
  }
  av->av_frame_unref(s.frame);
  s.videoEnded = true;
  return false;
}

void MovieDecoder::DecodeSoundAhead(size_t frames) {
  State& s = *s_;
  const Ffmpeg* av = s.av;
  // Taken samples are erased once they are at least half the buffer. For example, with 4000
  // samples of which 2000 are read, all 2000 are erased and soundRead returns to 0.
  if (s.soundRead > 0 && s.soundRead * 2 >= s.sound.size()) {
    s.sound.erase(s.sound.begin(), s.sound.begin() + static_cast<ptrdiff_t>(s.soundRead));
    s.soundRead = 0;
  }
  // The size difference counts waiting samples; halving it gives stereo frames.
  while (!s.soundEnded && (s.sound.size() - s.soundRead) / 2 < frames) {
    const int r = av->avcodec_receive_frame(s.audio, s.frame);
    if (r == 0) {
      s.Resample(s.frame);
      av->av_frame_unref(s.frame);
      continue;
    }
    bool full = false;
    // Any result other than a frame or EAGAIN (such as the end after the flush) ends the sound. So
    // does a failed Feed, unless it only found the video queue full.
    if (r != AVERROR(EAGAIN) || !s.Feed(s.audio, s.audioPackets, s.videoPackets, &s.audioFlushed, &full)) {
      // A full video queue pauses the sound; a later call retries after NextFrame has drained that
      // queue.
      if (full) break;
      s.soundEnded = true;
    }
  }
}

size_t MovieDecoder::TakeSound(int16_t* out, size_t frames) {
  State& s = *s_;
  // Each frame copied is 4 bytes: 2 samples of 2 bytes. The space is reclaimed later by
  // DecodeSoundAhead.
  const size_t n = std::min(frames, (s.sound.size() - s.soundRead) / 2);
  if (n > 0) std::memcpy(out, s.sound.data() + s.soundRead, n * 4);
  s.soundRead += n * 2;
  return n;
}

}  // namespace plat
