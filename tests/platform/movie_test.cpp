#include "platform/media/movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/windows.h"
#include "platform/media/audio.h"
#include "platform/media/movie_decoder.h"
#include "tests/support/project_folder.h"
#include "tools/movie_writer.h"

namespace {

using vt::tools::MovieKind;
using vt::tools::MovieSpec;

std::vector<uint8_t> Movie(const MovieSpec& spec) {
  std::string error;
  std::vector<uint8_t> bytes = vt::tools::WriteMovieBytes(spec, &error);
  EXPECT_EQ(error, "") << "the movie writer needs this encoder or muxer";
  return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Distance of a BGRA pixel from frame k's colour, the largest of the three.
int ColourError(uint32_t bgra, int k) {
  const uint32_t want = vt::tools::MovieFrameColour(k);
  int worst = 0;
  for (int shift : {0, 8, 16})
    worst =
        std::max(worst, std::abs(static_cast<int>((bgra >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
  return worst;
}

constexpr int COLOUR_TOLERANCE = 10;

struct KindCase {
  const char* name;
  MovieKind kind;
};
const KindCase KINDS[] = {
    {"MPEG-1 program stream", MovieKind::MPEG1_PS},
    {"MPEG-2 program stream", MovieKind::MPEG2_PS},
    {"MPEG-4 in AVI with PCM", MovieKind::MPEG4_AVI},
    {"MPEG-4 in AVI with MP3", MovieKind::MPEG4_MP3},
};

TEST(MovieDecoderTest, EveryKindGivesEachFrameInOrderAtItsTimeWithItsColourAndTheTone) {
  for (const KindCase& c : KINDS) {
    SCOPED_TRACE(c.name);
    MovieSpec spec;
    spec.kind = c.kind;
    spec.frames = 12;
    const std::vector<uint8_t> bytes = Movie(spec);
    plat::MovieDecoder d;
    ASSERT_EQ(d.OpenMemory(bytes.data(), bytes.size()), plat::MovieOpenResult::OK);
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(d.Height(), 48);
    EXPECT_TRUE(d.HasSound());
    // Asked at another size: the picture is scaled to it.
    std::vector<uint32_t> picture(32 * 20);
    int64_t t = 0;
    int k = 0;
    while (d.NextFrame(reinterpret_cast<uint8_t*>(picture.data()), 32, 20, &t)) {
      EXPECT_EQ(t, k * 40) << "frame " << k;
      EXPECT_LE(ColourError(picture[10 * 32 + 16], k), COLOUR_TOLERANCE) << "frame " << k;
      EXPECT_EQ(picture[0] >> 24, 0xFFu);
      ++k;
    }
    EXPECT_EQ(k, spec.frames);
    EXPECT_FALSE(d.Failed());
    // The tone at about its amplitude, in both channels.
    d.DecodeSoundAhead(48000);
    std::vector<int16_t> sound(2 * 12000);
    const size_t got = d.TakeSound(sound.data(), 12000);
    EXPECT_GE(got, 12000u * 9 / 10);
    int peak = 0;
    for (size_t i = 4000; i < got * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(sound[i])));
    EXPECT_NEAR(peak, spec.amplitude, spec.amplitude / 8);
  }
}

TEST(MovieDecoderTest, BadBytesDoNotOpenOrEndEarlyWithoutHarm) {
  MovieSpec spec;
  spec.frames = 20;
  const std::vector<uint8_t> good = Movie(spec);
  std::vector<uint8_t> damaged = good;
  for (size_t i = good.size() / 3; i < good.size(); i += 97) damaged[i] ^= 0x5A;
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nmovie.mpg\n#EXT-X-ENDLIST\n";
  const std::string concat = "ffconcat version 1.0\nfile 'movie.mpg'\n";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
  } cases[] = {
      {"empty", {}, false},
      {"text", {'h', 'e', 'l', 'l', 'o'}, false},
      {"a playlist naming another file", {playlist.begin(), playlist.end()}, false},
      {"a concatenation list", {concat.begin(), concat.end()}, false},
      {"truncated mid-stream", {good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)}, true},
      {"damaged frames", damaged, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::MovieDecoder d;
    const plat::MovieOpenResult r = d.OpenMemory(c.bytes.data(), c.bytes.size());
    if (!c.opens) {
      EXPECT_EQ(r, plat::MovieOpenResult::NOT_A_MOVIE);
      continue;
    }
    ASSERT_EQ(r, plat::MovieOpenResult::OK);
    std::vector<uint32_t> picture(16 * 16);
    int64_t t = 0;
    int frames = 0;
    while (frames < 1000 && d.NextFrame(reinterpret_cast<uint8_t*>(picture.data()), 16, 16, &t)) ++frames;
    EXPECT_LT(frames, 1000);
    d.DecodeSoundAhead(100000);
  }
}

class MoviePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    plat::ResetHeadless();
    plat::MarkMainThread();
    plat::WindowCreateParams p;
    p.clientWidth = 160;
    p.clientHeight = 120;
    window_ = plat::CreateWindow(p);
    plat::SetCanvasSize(window_, 160, 120);
  }
  void TearDown() override { plat::ResetHeadless(); }

  // Steps the virtual clock 10 ms at a time, reading messages, until the
  // end message comes or the limit passes; the time it came, or -1.
  int64_t RunUntilEnd(uint32_t limitMs) {
    for (uint32_t t = 0; t <= limitMs; t += 10) {
      plat::Message m;
      while (plat::PeekMessage(&m, true))
        if (m.id == plat::WM_APP + 1) return plat::TimeGetTime();
      plat::AdvanceVirtualTime(10);
    }
    return -1;
  }

  std::vector<std::string> Frames() {
    std::vector<std::string> out;
    for (const plat::RecordedCall& c : plat::RecordedCalls())
      if (c.what == "MovieFrame") out.push_back(c.detail);
    return out;
  }

  vt::test::ProjectFolder folder_;
  plat::WindowHandle window_ = 0;
};

TEST_F(MoviePlayerTest, FramesShowOverTheCanvasAtTheirTimesAndTheEndIsPostedOnce) {
  MovieSpec spec;
  spec.frames = 8;
  spec.sound = false;
  folder_.WriteHostFile("movie/Intro.MPG", AsText(Movie(spec)));
  plat::MovieParams params;
  params.owner = window_;
  params.x = 150;  // half outside the client area: clipped
  params.y = 10;
  params.width = 20;
  params.height = 10;
  params.endMessage = plat::WM_APP + 1;
  plat::SetVirtualTime(1000);
  plat::MoviePlayer* player = nullptr;
  ASSERT_EQ(plat::OpenMovie("MOVIE\\intro.mpg", params, &player), plat::MovieOpenResult::OK);
  EXPECT_EQ(RunUntilEnd(2000), 1000 + 8 * 40);
  const std::vector<std::string> frames = Frames();
  ASSERT_EQ(frames.size(), 8u);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(frames[k].substr(0, frames[k].rfind(' ')), std::to_string(k) + " " + std::to_string(k * 40));
  // The last frame lies over the canvas, clipped to it.
  const std::vector<uint32_t> pixels = plat::CanvasPixels(window_);
  EXPECT_LE(ColourError(pixels[15 * 160 + 155], 7), COLOUR_TOLERANCE);
  EXPECT_EQ(pixels[15 * 160 + 149], 0u);
  EXPECT_TRUE(plat::TakeMovieEnd(player));
  EXPECT_FALSE(plat::TakeMovieEnd(player));
  EXPECT_EQ(RunUntilEnd(200), -1);
  plat::ReleaseMovie(player);
  EXPECT_EQ(plat::CanvasPixels(window_)[15 * 160 + 155], 0u);
  EXPECT_EQ(plat::MovieCount(), 0u);
}

// With the decode thread the frames show at the same virtual times as when
// the pump decodes them, however slow the thread is: a frame the pump needs
// waits for its decoding, as real time would pass meanwhile. Frame 5 is
// held here until the pump waits for it (or, were the pump not to wait,
// until its time is past, which would show it late).
TEST_F(MoviePlayerTest, TheDecodeThreadGivesTheSameFramesAtTheSameTimes) {
  MovieSpec spec;
  spec.frames = 12;
  folder_.WriteHostFile("m.mpg", AsText(Movie(spec)));
  plat::AudioDevice* device = nullptr;
  ASSERT_EQ(plat::CreateAudioDevice(&device), plat::AUDIO_OK);
  constexpr uint32_t START_MS = 1000;
  constexpr int32_t HELD_FRAME = 5;
  std::vector<std::string> shown[2];
  int64_t ends[2] = {};
  for (const plat::HeadlessMovieThread mode : {plat::HeadlessMovieThread::NONE, plat::HeadlessMovieThread::WAITED}) {
    const bool threaded = mode == plat::HeadlessMovieThread::WAITED;
    SCOPED_TRACE(threaded ? "decode thread" : "in the pump");
    plat::ClearRecorded();
    plat::SetHeadlessMovieThread(mode);
    plat::SetMovieDecodeHook([&](int32_t frame) {
      if (frame != HELD_FRAME) return;
      const uint32_t due = START_MS + HELD_FRAME * 40;
      const std::string waitedFor = std::to_string(HELD_FRAME);
      for (;;) {
        for (const plat::RecordedCall& c : plat::RecordedCalls())
          if (c.what == "MovieDecodeWait" && c.detail == waitedFor) return;
        if (static_cast<int32_t>(plat::TimeGetTime() - due) > 0) return;
        std::this_thread::yield();
      }
    });
    plat::SetVirtualTime(START_MS);
    plat::MovieParams params;
    params.owner = window_;
    params.width = 24;
    params.height = 16;
    params.sound = device;
    params.endMessage = plat::WM_APP + 1;
    plat::MoviePlayer* player = nullptr;
    ASSERT_EQ(plat::OpenMovie("m.mpg", params, &player), plat::MovieOpenResult::OK);
    // A move while it plays: later frames come at the new size.
    plat::AdvanceVirtualTime(100);
    plat::PumpMovies();
    EXPECT_TRUE(plat::SetMovieRect(player, 4, 4, 32, 20));
    ends[threaded] = RunUntilEnd(3000);
    EXPECT_GE(ends[threaded], 0);
    // Each frame's number and time (the pictures may differ in size: the
    // thread decodes ahead at the size asked for before the move).
    for (const std::string& f : Frames()) shown[threaded].push_back(f.substr(0, f.rfind(' ')));
    ASSERT_EQ(shown[threaded].size(), 12u);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(shown[threaded][k], std::to_string(k) + " " + std::to_string(k * 40));
    plat::ReleaseMovie(player);
  }
  EXPECT_EQ(ends[1], ends[0]);
  EXPECT_EQ(shown[1], shown[0]);
  plat::ReleaseAudioDevice(device);
}

// As in the real back end, the pump shows only frames already decoded: a
// movie whose decoding falls behind its clock shows each frame once it is
// there, the last one too, for its time, and then posts its end, so that a
// game waiting for the end goes on.
TEST_F(MoviePlayerTest, AMovieWhoseDecodingFallsBehindStillShowsItsLastFrameAndEnds) {
  MovieSpec spec;
  spec.frames = 8;
  spec.sound = false;
  folder_.WriteHostFile("m.mpg", AsText(Movie(spec)));
  plat::SetHeadlessMovieThread(plat::HeadlessMovieThread::UNWAITED);
  // Frame 3's decoding waits until the test lets it go.
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool held = false;
  bool released = false;
  plat::SetMovieDecodeHook([&](int32_t frame) {
    if (frame != 3) return;
    std::unique_lock<std::mutex> lock(gateMutex);
    held = true;
    gateChanged.notify_all();
    gateChanged.wait(lock, [&] { return released; });
  });
  plat::MovieParams params;
  params.owner = window_;
  params.width = 20;
  params.height = 10;
  params.endMessage = plat::WM_APP + 1;
  plat::SetVirtualTime(1000);
  plat::MoviePlayer* player = nullptr;
  ASSERT_EQ(plat::OpenMovie("m.mpg", params, &player), plat::MovieOpenResult::OK);
  // The clock runs far past the movie's end while frame 3 is not decoded:
  // the pump goes on without it, and no end comes. The frames before it
  // show once they are decoded.
  EXPECT_EQ(RunUntilEnd(1000), -1);
  auto isHeld = [&] {
    std::lock_guard<std::mutex> lock(gateMutex);
    return held;
  };
  while (!isHeld() || Frames().size() < 3) {
    plat::PumpMovies();
    std::this_thread::yield();
  }
  EXPECT_EQ(RunUntilEnd(100), -1);
  EXPECT_EQ(Frames().size(), 3u);
  EXPECT_FALSE(plat::TakeMovieEnd(player));
  {
    std::lock_guard<std::mutex> lock(gateMutex);
    released = true;
  }
  gateChanged.notify_all();
  // The late frames show as they come, on a clock that stands still, and
  // the decoding finds the end.
  while (Frames().size() < 8 || plat::CountRecorded("MovieDecodeEnd") == 0) {
    plat::PumpMovies();
    std::this_thread::yield();
  }
  const uint32_t lastShownAt = plat::TimeGetTime();
  const std::vector<std::string> frames = Frames();
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(frames[k].substr(0, frames[k].rfind(' ')), std::to_string(k) + " " + std::to_string(k * 40));
  EXPECT_LE(ColourError(plat::CanvasPixels(window_)[5 * 160 + 10], 7), COLOUR_TOLERANCE);
  // The last frame stays its 40 ms, then the end is posted once.
  EXPECT_EQ(RunUntilEnd(1000), lastShownAt + 40);
  EXPECT_TRUE(plat::TakeMovieEnd(player));
  EXPECT_FALSE(plat::TakeMovieEnd(player));
  plat::ReleaseMovie(player);
}

TEST_F(MoviePlayerTest, SoundPlaysInOneBufferAtTheVolumeGiven) {
  plat::KeepRecordedAudio(true);
  plat::AudioDevice* device = nullptr;
  ASSERT_EQ(plat::CreateAudioDevice(&device), plat::AUDIO_OK);
  MovieSpec spec;
  spec.frames = 25;
  folder_.WriteHostFile("m.avi", AsText(Movie([&] {
                          MovieSpec s = spec;
                          s.kind = MovieKind::MPEG4_AVI;
                          return s;
                        }())));
  plat::MovieParams params;
  params.owner = window_;
  params.width = 16;
  params.height = 16;
  params.sound = device;
  params.volume = -600;  // half the amplitude
  plat::MoviePlayer* player = nullptr;
  ASSERT_EQ(plat::OpenMovie("m.avi", params, &player), plat::MovieOpenResult::OK);
  EXPECT_EQ(plat::AudioBufferCount(), 1u);
  EXPECT_EQ(RunUntilEnd(1500), -1);  // no end message was asked for
  EXPECT_TRUE(plat::TakeMovieEnd(player));
  const std::vector<int16_t> heard = plat::RecordedAudio();
  int peak = 0;
  for (size_t i = 0; i < std::min<size_t>(heard.size(), 2 * 48000); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(heard[i])));
  EXPECT_NEAR(peak, spec.amplitude * std::pow(10.0, -600 / 2000.0), spec.amplitude / 10);
  plat::ReleaseMovie(player);
  EXPECT_EQ(plat::AudioBufferCount(), 0u);
  plat::ReleaseAudioDevice(device);
}

TEST_F(MoviePlayerTest, MissingFilesAndNonMoviesDoNotOpen) {
  folder_.WriteHostFile("note.txt", "not a movie at all");
  plat::MovieParams params;
  params.owner = window_;
  plat::MoviePlayer* player = nullptr;
  EXPECT_EQ(plat::OpenMovie("none.mpg", params, &player), plat::MovieOpenResult::NO_FILE);
  EXPECT_EQ(plat::OpenMovie("note.txt", params, &player), plat::MovieOpenResult::NOT_A_MOVIE);
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(plat::MovieCount(), 0u);
}

}  // namespace
