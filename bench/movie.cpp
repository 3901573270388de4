// The movie decoder: a 1280 x 720 clip of 300 frames (MPEG-1 in a program
// stream, MPEG-4 Part 2 in AVI, written by our movie writer) decoded and
// converted to BGRA by our decoder, beside FFmpeg's own plain loop
// (libavformat over the same bytes in memory, libavcodec with the same
// thread count, sws_scale to BGRA). Both count frames per second; a summary
// prints our speed against FFmpeg's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/summary_reporter.h"
#include "platform/media/movie_decoder.h"
#include "tools/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// One BGRA frame is 1280 × 720 × 4 = 3,686,400 bytes.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int FRAMES = 300;

// Writes each clip on first request and keeps it for the run; kind must be 0 (MPEG-1 program
// stream) or 1 (MPEG-4 AVI), the indexes of the static array.
const std::vector<uint8_t>& Clip(int kind) {
  static std::vector<uint8_t> clips[2];
  if (clips[kind].empty()) {
    vt::tools::MovieSpec spec;
    spec.kind = kind == 0 ? vt::tools::MovieKind::MPEG1_PS : vt::tools::MovieKind::MPEG4_AVI;
    spec.width = WIDTH;
    spec.height = HEIGHT;
    spec.frames = FRAMES;
    spec.sound = false;
    spec.pattern = true;
    clips[kind] = vt::tools::WriteMovieBytes(spec);
  }
  return clips[kind];
}

// Each iteration opens a new decoder on the same bytes and decodes the whole clip, so opening is
// timed too and one iteration yields 300 frames.
void BM_OurDecoder(benchmark::State& state) {
  const std::vector<uint8_t>& clip = Clip(static_cast<int>(state.range(0)));
  std::vector<uint8_t> bgra(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  int64_t frames = 0;
  for (auto _ : state) {
    plat::MovieDecoder d;
    if (d.OpenMemory(clip.data(), clip.size()) != plat::MovieOpenResult::OK) {
      state.SkipWithError("the clip does not open");
      return;
    }
    int64_t t = 0;
    while (d.NextFrame(bgra.data(), WIDTH, HEIGHT, &t)) ++frames;
    benchmark::DoNotOptimize(bgra.data());
  }
  // Frames summed over all iterations, so the items rate reads as frames per second.
  state.SetItemsProcessed(frames);
}
// Argument 0 selects the MPEG-1 clip and 1 the MPEG-4 clip.
BENCHMARK(BM_OurDecoder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read cursor over a clip for the AVIO callbacks; at counts bytes already handed out.
struct Memory {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// Hands out at most size bytes from the cursor. Example: with 1,000 bytes and at = 990, a
// 32,768-byte request copies 10; the next call gets 0 and returns AVERROR_EOF, which ends
// demuxing.
int ReadMemory(void* opaque, uint8_t* buffer, int size) {
  auto* m = static_cast<Memory*>(opaque);
  const size_t n = std::min(static_cast<size_t>(size), m->bytes->size() - m->at);
  if (n == 0) return AVERROR_EOF;
  std::memcpy(buffer, m->bytes->data() + m->at, n);
  m->at += n;
  return static_cast<int>(n);
}

// AVSEEK_FORCE is masked off before testing whence; AVSEEK_SIZE returns the clip's length without
// moving the cursor, and a negative target is refused with -1.
int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(opaque);
  if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return static_cast<int64_t>(m->bytes->size());
  int64_t target = offset;
  if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) target += static_cast<int64_t>(m->at);
  if ((whence & ~AVSEEK_FORCE) == SEEK_END) target += static_cast<int64_t>(m->bytes->size());
  if (target < 0) return -1;
  m->at = static_cast<size_t>(target);
  return target;
}

// FFmpeg's plain loop: demux, decode, sws_scale to BGRA.
void BM_FfmpegLoop(benchmark::State& state) {
  const std::vector<uint8_t>& clip = Clip(static_cast<int>(state.range(0)));
  std::vector<uint8_t> bgra(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  int64_t frames = 0;
  for (auto _ : state) {
    Memory memory{&clip, 0};
    // After this the buffer belongs to the AVIO context, so it is freed through io->buffer, since
    // the AVIO layer may replace it.
    auto* buffer = static_cast<uint8_t*>(av_malloc(32 * 1024));
    AVIOContext* io = avio_alloc_context(buffer, 32 * 1024, 0, &memory, ReadMemory, nullptr, SeekMemory);
    AVFormatContext* format = avformat_alloc_context();
    // With the custom I/O set, avformat_open_input gets no URL and probes the format from
    // ReadMemory.
    format->pb = io;
    avformat_open_input(&format, nullptr, nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
    // One decoding thread, set before avcodec_open2 takes effect.
    codec->thread_count = 1;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // One packed BGRA plane with a stride of 1280 × 4 = 5,120 bytes.
    uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {WIDTH * 4, 0, 0, 0};
    // Takes every frame the decoder has ready and converts it; the cached scaler is reused while
    // the frame's size and format stay the same.
    const auto drain = [&] {
      while (avcodec_receive_frame(codec, frame) == 0) {
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      WIDTH, HEIGHT, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        ++frames;
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // Packets of other streams are dropped unsent, but drain still runs after each read.
      if (packet->stream_index == index) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      drain();
    }
    // A null packet flushes the decoder so frames it still holds come out in this last drain.
    avcodec_send_packet(codec, nullptr);
    drain();
    benchmark::DoNotOptimize(bgra.data());
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FfmpegLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Exits with 1 on an argument the library does not know.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints FFmpeg's time over ours, so above 1 means ours is faster: ours 200 ms and FFmpeg's 300
  // ms print 1.500x. It prints nothing if either result is missing or ours is not positive.
  const auto ratio = [&](const char* what, const char* ours, const char* theirs) {
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0) return;
    std::printf("%s: our speed is %.3fx FFmpeg's loop\n", what, b->second / a->second);
  };
  // UseRealTime adds the "/real_time" suffix to the names the reporter records.
  ratio("MPEG-1, 1280 x 720", "BM_OurDecoder/0/real_time", "BM_FfmpegLoop/0/real_time");
  ratio("MPEG-4 Part 2, 1280 x 720", "BM_OurDecoder/1/real_time", "BM_FfmpegLoop/1/real_time");
  benchmark::Shutdown();
  return 0;
}
