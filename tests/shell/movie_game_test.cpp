// Movies in packed games written by our tools, run through the main loop
// headless with the main window's procedure, in both movie settings: the
// script plays a movie our movie writer made, waits on the status and goes
// on. The platform's log shows every movie frame, the frames the engine
// presented, the sound heard and what the window got.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/windows.h"
#include "media/commands/movie_commands.h"
#include "media/flash_host.h"
#include "media/movie.h"
#include "media/sound_thread.h"
#include "pixels/blend.h"
#include "platform/core/record.h"
#include "platform/desktop/host_rects.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/windows.h"
#include "platform/media/audio.h"
#include "platform/media/ffmpeg.h"
#include "platform/media/movie.h"
#include "script/command_arguments.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/harness.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/movie_command_writer.h"
#include "tools/movie_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::MoviePlayCall;
using tools::MovieSpec;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

constexpr uint16_t R = 1000;  // results
// R[k] as a destination, and its value.
ExpressionBuilder At(int64_t k) { return X().Element(R, {I(k)}, tools::SIGIL_BYTE_BACKQUOTE); }
ExpressionBuilder Val(int64_t k) { return X().Element(R, {I(k)}); }

constexpr int SCREEN_W = 160;
constexpr int SCREEN_H = 120;
constexpr int MOVIE_FRAMES = 10;

// Waits a frame at a time while the movie plays; R[k] counts the frames.
void WaitForMovie(FlowWriter& w, const std::string& label, int k) {
  w.Label(label);
  tools::WriteMovieStatus(w, MOVIE_INFO_PLAYING, At(0));
  w.If(Val(0).Int(0).Op('='));
  w.Goto(label + "_DONE");
  w.EndIf();
  w.Let(Val(k), Val(k).Int(1).Op('+'));
  w.WaitFrames(I(1));
  w.Goto(label);
  w.Label(label + "_DONE");
}

class MovieGameTest : public test::ShellTest {
 protected:
  void TearDown() override {
    ShutDownEngine();
    test::ShellTest::TearDown();
  }

  // Starts a packed game whose script is `body` (then the end), with a
  // background picture, the movies beside the pack and the sound system.
  void Start(const std::function<void(FlowWriter&)>& body, int32_t backend) {
    FlowWriter w;
    w.Label("SYSTEM_START");
    w.DeclareInteger(X().Element(R, {I(32)}));
    tools::WriteLayerSet(w, tools::LayerSetCall(T("bg")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\bg")));
    w.WaitFrames(I(2));
    body(w);
    w.WaitFrames(I(2));
    tools::WriteEndProgram(w);
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    project.settings.screenWidth = SCREEN_W;
    project.settings.screenHeight = SCREEN_H;
    project.settings.soundEnabled = 1;
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    tools::ProjectFiles files;
    files["cg\\bg.png"] =
        tools::WritePngFromBgra(SCREEN_W, SCREEN_H, tools::TestPatternBgra(SCREEN_W, SCREEN_H, false, 3), false);
    ASSERT_EQ(harness_.Start(project, true, files), 0);
    BuildBlendTables();
    g_movieBackend = backend;
    MainWindow().visible = 1;
    plat::WindowCreateParams p;
    p.clientWidth = SCREEN_W;
    p.clientHeight = SCREEN_H;
    MainWindow().handle = plat::CreateWindow(p);
    plat::SetWindowProc(MainWindow().handle, EngineWindowProc);
    ResetWindowRecord(&MainWindow(), "");
    g_windowSlots[0] = 1;
    plat::SetCanvasSize(MainWindow().handle, SCREEN_W, SCREEN_H);
    g_clientWidth = g_drawnWidth = SCREEN_W;
    g_clientHeight = g_drawnHeight = SCREEN_H;
    g_drawnOffsetX = g_drawnOffsetY = 0;
    ASSERT_EQ(ResizeFrameBuffer(), 0);
    plat::KeepRecordedAudio(true);  // the movie's sound is listened to
    ASSERT_EQ(StartSoundSystem(), 0);
  }

  // Writes a movie file into the game folder (the working folder).
  void WriteMovie(const std::string& name, const MovieSpec& spec) {
    std::string error;
    const std::vector<uint8_t> bytes = tools::WriteMovieBytes(spec, &error);
    ASSERT_EQ(error, "") << "the movie writer needs this encoder or muxer";
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  void Run() {
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_TRUE(harness_.Errors().empty() || expectErrors_);
  }

  // The log from the first record named `from` on: names of the movie
  // records and the blits, in order.
  static std::vector<plat::RecordedCall> Log() { return plat::RecordedCalls(); }
  static std::vector<std::string> Details(const std::string& what) {
    std::vector<std::string> out;
    for (const plat::RecordedCall& c : plat::RecordedCalls())
      if (c.what == what) out.push_back(c.detail);
    return out;
  }
  // Index in the log of the first call named `what` after `after`; -1.
  static int Find(const std::string& what, int after = -1) {
    const std::vector<plat::RecordedCall> log = plat::RecordedCalls();
    for (int i = after + 1; i < static_cast<int>(log.size()); ++i)
      if (log[static_cast<size_t>(i)].what == what) return i;
    return -1;
  }
  static int CountBetween(const std::string& what, int from, int to) {
    const std::vector<plat::RecordedCall> log = plat::RecordedCalls();
    int n = 0;
    for (int i = from + 1; i < to && i < static_cast<int>(log.size()); ++i)
      if (log[static_cast<size_t>(i)].what == what) ++n;
    return n;
  }

  test::ScriptHarness harness_;
  bool expectErrors_ = false;
};

struct SettingCase {
  const char* name;
  int32_t backend;
  tools::MovieKind kind;
};
const SettingCase SETTINGS[] = {
    {"DirectShow, MPEG-1", MOVIE_DIRECTSHOW, tools::MovieKind::MPEG1_PS},
    {"DirectShow, MPEG-4 with MP3", MOVIE_DIRECTSHOW, tools::MovieKind::MPEG4_MP3},
    {"MCI, MPEG-2", MOVIE_MCI, tools::MovieKind::MPEG2_PS},
    {"MCI, MPEG-4 with PCM", MOVIE_MCI, tools::MovieKind::MPEG4_AVI},
};

class MoviePlaysTest : public MovieGameTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(MoviePlaysTest, EveryFrameShowsOnceInOrderOverAPausedFrameWithItsSound) {
  const SettingCase& c = GetParam();
  const bool mci = c.backend == MOVIE_MCI;
  Start(
      [&](FlowWriter& w) {
        tools::WriteMoviePlay(
            w, {.file = T("Movie/Intro.MPG"), .play = 1, .x = 16, .y = 8, .width = 64, .height = 48, .volume = 128});
        WaitForMovie(w, "WAIT", 1);
        w.WaitFrames(I(3));  // the last frame stays with MCI until the stop
        if (mci) tools::WriteMovieStop(w);
      },
      c.backend);
  MovieSpec spec;
  spec.kind = c.kind;
  spec.frames = MOVIE_FRAMES;
  std::system("mkdir -p movie");
  WriteMovie("movie/intro.mpg", spec);
  Run();
  // Both settings lay the movie at (16, 8), 64 x 48 (MCI too takes the
  // width and height, not the far corner).
  ASSERT_EQ(Details("MovieOpen").size(), 1u);
  EXPECT_NE(Details("MovieOpen")[0].find(" 0 16 8 64 48 "), std::string::npos) << Details("MovieOpen")[0];
  // Each frame once, in order, at its time.
  const std::vector<std::string> frames = Details("MovieFrame");
  ASSERT_EQ(frames.size(), static_cast<size_t>(MOVIE_FRAMES));
  for (int k = 0; k < MOVIE_FRAMES; ++k)
    EXPECT_EQ(frames[k].substr(0, frames[k].rfind(' ')), std::to_string(k) + " " + std::to_string(k * 40));
  // The script waited about the movie's length (frames of 16 ms).
  EXPECT_NEAR(harness_.Int(R, 1), MOVIE_FRAMES * 40 / 16, 3);
  // Nothing is composed while the movie has the window; afterwards the
  // picture is repainted.
  const int open = Find("MovieOpen");
  const int release = Find("MovieRelease");
  ASSERT_GE(open, 0);
  ASSERT_GT(release, open);
  EXPECT_EQ(CountBetween("StretchDIBits", open, release), 0);
  EXPECT_GT(CountBetween("StretchDIBits", release, 1 << 30), 0);
  if (mci) {
    // The end came while the movie stayed until the stop command.
    const int end = Find("MovieEnd");
    EXPECT_GT(end, open);
    EXPECT_LT(end, release);
    EXPECT_EQ(CountBetween("MovieFrame", end, release), 0);
  }
  // The sound at the mapped volume (128 of 256).
  const int32_t attenuation = mci ? MciAttenuation(128) : DirectShowAttenuation(128);
  const std::vector<int16_t> heard = plat::RecordedAudio();
  int peak = 0;
  for (int16_t s : heard) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_NEAR(peak, spec.amplitude * std::pow(10.0, attenuation / 2000.0), spec.amplitude / 10) << c.name;
  EXPECT_EQ(plat::MovieCount(), 0u);
}

TEST_F(MovieGameTest, ReplayMoveAndStatusAnswerAsTheScriptAsks) {
  Start(
      [&](FlowWriter& w) {
        tools::WriteMoviePlay(
            w, {.file = T("m1.mpg"), .play = 1, .x = 16, .y = 8, .width = 64, .height = 48, .volume = 64});
        WaitForMovie(w, "FIRST", 1);
        // Only id 1: the same file, rectangle and volume again.
        tools::WriteMoviePlay(w, {.play = 1});
        WaitForMovie(w, "SECOND", 1);
        // The add operator moves it 10 pixels right of its last place.
        tools::WriteMoviePlay(w, {.play = 1, .x = 10, .xOperator = ASSIGN_ADD});
        tools::WriteMovieStatus(w, MOVIE_INFO_X, At(3));
        tools::WriteMovieStatus(w, MOVIE_INFO_Y, At(4));
        tools::WriteMovieStatus(w, MOVIE_INFO_WIDTH, At(5));
        tools::WriteMovieStatus(w, MOVIE_INFO_HEIGHT, At(6));
        tools::WriteMovieStatus(w, MOVIE_INFO_VOLUME, At(7));
        // Stopped with id 1 = 0: it stays, stopped, until the stop command.
        w.WaitFrames(I(3));
        tools::WriteMoviePlay(w, {.play = 0});
        tools::WriteMovieStatus(w, MOVIE_INFO_PLAYING, At(8));
        tools::WriteMovieStop(w);
        tools::WriteMovieStatus(w, MOVIE_INFO_VOLUME, At(9));
        // The MPEG probe.
        const char* probes[] = {"p2.bin", "p1.bin", "es.bin", "none.bin", "m1.mpg", "m2.mpg", "m4.avi"};
        for (int k = 0; k < 7; ++k) tools::WriteMovieProbe(w, T(probes[k]), At(10 + k));
      },
      MOVIE_DIRECTSHOW);
  MovieSpec spec;
  spec.frames = 4;
  WriteMovie("m1.mpg", spec);
  spec.kind = tools::MovieKind::MPEG2_PS;
  WriteMovie("m2.mpg", spec);
  spec.kind = tools::MovieKind::MPEG4_AVI;
  WriteMovie("m4.avi", spec);
  WriteFile("p2.bin", std::string("\x00\x00\x01\xBA\x44", 5));
  WriteFile("p1.bin", std::string("\x00\x00\x01\xBA\x21", 5));
  WriteFile("es.bin", std::string("\x00\x00\x01\xB3\x44", 5));
  Run();
  const std::vector<std::string> opens = Details("MovieOpen");
  ASSERT_EQ(opens.size(), 3u);
  const std::string volume = std::to_string(DirectShowAttenuation(64));
  EXPECT_EQ(opens[0], "m1.mpg 0 16 8 64 48 " + volume);
  EXPECT_EQ(opens[1], opens[0]);
  EXPECT_EQ(opens[2], "m1.mpg 0 26 8 64 48 " + volume);
  EXPECT_EQ(harness_.Int(R, 3), 26);
  EXPECT_EQ(harness_.Int(R, 4), 8);
  EXPECT_EQ(harness_.Int(R, 5), 64);
  EXPECT_EQ(harness_.Int(R, 6), 48);
  EXPECT_EQ(harness_.Int(R, 7), 64);
  EXPECT_EQ(harness_.Int(R, 8), 0);
  EXPECT_EQ(harness_.Int(R, 9), MOVIE_FULL_VOLUME);  // the stop command resets it
  EXPECT_EQ(Details("MovieStop").size(), 1u);
  const int64_t probes[] = {2, 1, 255, 0, 1, 2, 255};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(harness_.Int(R, 10 + k), probes[k]) << "probe " << k;
  EXPECT_EQ(plat::MovieCount(), 0u);
}

// The AVI's sound stream said to be of a format no decoder knows.
std::string WithUnknownSoundFormat(std::string avi) {
  const size_t auds = avi.find("auds");
  const size_t strf = auds == std::string::npos ? auds : avi.find("strf", auds);
  if (strf == std::string::npos) return {};
  avi[strf + 8] = '\x34';
  avi[strf + 9] = '\x12';
  return avi;
}

struct BadMovie {
  const char* name;
  int32_t backend;
  int32_t error;  // the report, or 0
  bool plays;     // frames are shown
};
const BadMovie BAD_MOVIES[] = {
    {"missing", MOVIE_DIRECTSHOW, ERROR_FILE_NOT_FOUND, false},
    {"missing", MOVIE_MCI, ERROR_FILE_NOT_FOUND, false},
    {"no name", MOVIE_DIRECTSHOW, ERROR_MOVIE_NO_NAME, false},
    {"no name", MOVIE_MCI, 0, false},
    {"not a movie", MOVIE_DIRECTSHOW, ERROR_MOVIE_NOT_PLAYED, false},
    {"not a movie", MOVIE_MCI, 0, false},
    {"truncated", MOVIE_DIRECTSHOW, 0, true},
    {"truncated", MOVIE_MCI, 0, true},
    {"damaged frames", MOVIE_DIRECTSHOW, 0, true},
    {"damaged frames", MOVIE_MCI, 0, true},
    {"undecodable sound", MOVIE_DIRECTSHOW, 0, true},
    {"undecodable sound", MOVIE_MCI, 0, true},
    // FFmpeg's libraries missing when the first movie plays: the open fails
    // as a file no decoder reads does.
    {"no decoder library", MOVIE_DIRECTSHOW, ERROR_MOVIE_NOT_PLAYED, false},
    {"no decoder library", MOVIE_MCI, 0, false},
};

class BadMovieTest : public MovieGameTest, public testing::WithParamInterface<BadMovie> {};

TEST_P(BadMovieTest, GivesItsReportOrNoneAndTheScriptGoesOn) {
  const BadMovie& c = GetParam();
  MovieSpec spec;
  spec.frames = 25;
  spec.kind = tools::MovieKind::MPEG4_AVI;
  std::string error;
  const std::vector<uint8_t> good = tools::WriteMovieBytes(spec, &error);
  ASSERT_EQ(error, "");
  const std::string goodText(good.begin(), good.end());
  {
    const std::string name = std::string(c.name) == "missing" ? "gone.avi" : "bad.avi";
    Start(
        [&](FlowWriter& w) {
          if (std::string(c.name) == "no name") {
            tools::WriteMoviePlay(w, {.file = T("bad.avi")});
            tools::WriteMovieStop(w);  // forgets the name
            tools::WriteMoviePlay(w, {.play = 1});
          } else {
            tools::WriteMoviePlay(w, {.file = T(name), .play = 1});
          }
          WaitForMovie(w, "WAIT", 1);
          w.Let(Val(2), I(1));
          if (c.backend == MOVIE_MCI) tools::WriteMovieStop(w);
        },
        c.backend);
    std::string bytes = goodText;
    if (std::string(c.name) == "not a movie") bytes = "This is a text, not a movie.";
    if (std::string(c.name) == "truncated") bytes.resize(bytes.size() / 2);
    if (std::string(c.name) == "damaged frames")
      for (size_t i = bytes.size() / 4; i < bytes.size(); i += 61) bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
    if (std::string(c.name) == "undecodable sound") bytes = WithUnknownSoundFormat(bytes);
    ASSERT_FALSE(bytes.empty());
    WriteFile("bad.avi", bytes);
    expectErrors_ = c.error != 0;
    const bool noLibrary = std::string(c.name) == "no decoder library";
    if (noLibrary) {
      plat::ScriptFfmpegLibrary("/nonexistent/libavcodec.so");
      testing::internal::CaptureStderr();
    }
    EXPECT_EQ(RunMainLoop(), 0);
    if (noLibrary) {
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_NE(said.find("/nonexistent/libavcodec.so cannot be opened; movies"), std::string::npos) << said;
    }
    const std::vector<int32_t> codes = harness_.ErrorCodes();
    if (c.error != 0) {
      ASSERT_EQ(codes.size(), 1u);
      EXPECT_EQ(codes[0], c.error);
    } else {
      EXPECT_TRUE(codes.empty());
    }
    // 104060 ends the program; otherwise the script went on past the movie.
    EXPECT_EQ(harness_.Int(R, 2), c.error == ERROR_FILE_NOT_FOUND ? 0 : 1);
    EXPECT_LE(harness_.Int(R, 1), 25 * 40 / 16 + 3);
    EXPECT_EQ(Details("MovieFrame").empty(), !c.plays);
    EXPECT_EQ(plat::MovieCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMovieTest, testing::ValuesIn(BAD_MOVIES),
                         [](const testing::TestParamInfo<BadMovie>& info) {
                           std::string name = std::string(info.param.name) +
                                              (info.param.backend == MOVIE_MCI ? "_MCI" : "_DirectShow");
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The vantir program just started (no reset has run in it) answers the
// full movie volume before any movie command, so the first movie played
// without a volume is heard.
TEST(MovieProcessTest, AProgramJustStartedHasTheFullMovieVolume) {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Element(R, {I(1)}));
  tools::WriteMovieStatus(w, MOVIE_INFO_VOLUME, At(0));
  tools::MessageBoxCall box;
  box.caption = T("volume");
  box.text = Val(0).Op('s');
  tools::WriteMessageBox(w, box);
  tools::WriteEndProgram(w);
  tools::ProjectDescription project = test::LoadableProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  test::ProjectFolder folder;
  test::WritePackedProject(folder.path(), project);
  const test::ProgramRun run = test::RunVantir({"--game", folder.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "[message box] volume\n256\n");
}

TEST_F(MovieGameTest, ThreadedFramesPlayThroughTheMainThread) {
  Start(
      [&](FlowWriter& w) {
        tools::WriteMoviePlay(w, {.file = T("m.mpg"), .play = 1, .x = 8, .y = 8, .width = 32, .height = 32});
        WaitForMovie(w, "WAIT", 1);
      },
      MOVIE_DIRECTSHOW);
  MovieSpec spec;
  spec.frames = MOVIE_FRAMES;
  WriteMovie("m.mpg", spec);
  g_projectConfig.framesOnOwnThread = 1;
  plat::SetHeadlessMovieThread(plat::HeadlessMovieThread::WAITED);  // and the player decodes on its own thread
  StartScriptThread();
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(Details("MovieFrame").size(), static_cast<size_t>(MOVIE_FRAMES));
  EXPECT_EQ(Details("MovieRelease").size(), 1u);
  EXPECT_EQ(plat::MovieCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, MoviePlaysTest, testing::ValuesIn(SETTINGS),
                         [](const testing::TestParamInfo<SettingCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace vt
