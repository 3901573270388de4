// The sound commands in scripts written by our tools, with the sound
// thread running beside the frames: a packed game end to end, and the
// commands' edge cases.
#include "media/commands/sound_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_lock.h"
#include "media/sound_thread.h"
#include "platform/media/audio.h"
#include "tests/media/script_command_fixture.h"
#include "tools/sound_command_writer.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

using tools::SoundControlCall;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class SoundCommandsTest : public ScriptCommandFixture {
 protected:
  SoundCommandsTest() : ScriptCommandFixture(16) {}
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    const std::vector<int16_t> tone = tools::ToneSamples(440, 22050, 2, 22050 * 2, 0.5);
    files_["sound\\tone.ogg"] = Bytes(tools::EncodeOggVorbis(tone, 2, 22050));
    files_["sound\\beep.wav"] = Bytes(tools::WriteWave(Wave(tools::ToneSamples(880, 22050, 1, 22050, 0.5), 1, 22050)));
  }

  static tools::PcmWave Wave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    tools::PcmWave w;
    w.channels = channels;
    w.rate = rate;
    w.data = tools::SampleBytes(samples);
    return w;
  }
  // Ends the script, starts the game (packed or loose) with its sounds and
  // the sound thread, and runs it to its end.
  void Run(bool packed = false, uint8_t soundMode = 1) {
    tools::ProjectDescription project = EndProject();
    project.settings.soundEnabled = soundMode;
    ASSERT_EQ(h_->Start(project, packed, files_), 0);
    plat::KeepRecordedAudio(true);  // for the tests that listen to the mix
    ASSERT_EQ(StartSoundSystem(), 0);
    h_->Run(2000);
    EXPECT_TRUE(h_->Finished());
  }
  static SoundChannel* Find(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    return ChannelOf(FindNodeByPath(g_soundRoot, path, 0));
  }
  int64_t Result(int64_t k) const { return h_->Int(R, k); }

  tools::ProjectFiles files_;
};

TEST_F(SoundCommandsTest, APackedGameLoadsFadesInQueriesFadesOutAndDeletesASound) {
  tools::WriteSoundControl(w_, {.path = T("bgm"), .file = T("sound\\tone"), .play = 1, .fadeMs = 500, .level = I(200)});
  w_.WaitMs(I(700));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_LEVEL, At(0));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_SOUNDING, At(1));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_LENGTH_MS, At(2));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_SOURCE_TYPE, At(3));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_POSITION_MS, At(4));
  tools::WriteSoundControl(w_, {.path = T("bgm"), .play = 0, .fadeMs = 500});
  w_.WaitMs(I(800));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_SOUNDING, At(5));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_LEVEL, At(6));
  tools::WriteSoundDelete(w_, T("bgm"));
  w_.Let(At(7), I(7));
  tools::WriteSoundStatus(w_, T("bgm"), SOUND_INFO_HAS_FILE, At(7));
  Run(true);
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(Result(0), 200);
  EXPECT_EQ(Result(1), 1);
  EXPECT_EQ(Result(2), 2000);
  EXPECT_EQ(Result(3), SOURCE_TYPE_OGG);
  EXPECT_GT(Result(4), 500);
  EXPECT_EQ(Result(5), 0);
  EXPECT_EQ(Result(6), 256);  // a fade-out stop leaves the level at 256
  EXPECT_EQ(Result(7), 0);    // gone: the element is reset
  EXPECT_EQ(Find("S0/bgm"), nullptr);
  // What was heard: the tone, rising, then quiet again.
  const std::vector<int16_t> mix = plat::RecordedAudio();
  int loudest = 0;
  for (int16_t v : mix) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_GT(loudest, 3000);
}

TEST_F(SoundCommandsTest, ControlEdgeCases) {
  // A channel that does not exist, without a file: nothing is made.
  tools::WriteSoundControl(w_, {.path = T("none"), .level = I(100)});
  // A new file for a playing channel: the old one stops, the new one fades
  // in from 0 to 128 over 500 ms.
  tools::WriteSoundControl(w_, {.path = T("a"), .file = T("sound\\tone"), .play = 1});
  w_.WaitMs(I(300));
  tools::WriteSoundControl(w_, {.path = T("a"), .file = T("sound\\beep"), .play = 1, .fadeMs = 500, .level = I(128)});
  w_.WaitMs(I(250));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_LEVEL, At(0));
  w_.WaitMs(I(400));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_LEVEL, At(1));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_FILE_NAME, X().Var(S, tools::SIGIL_BYTE_BACKQUOTE));
  // Fading out over 2 s: still sounding after one, released after two.
  tools::WriteSoundControl(w_, {.path = T("a"), .play = 0, .fadeMs = 2000});
  w_.WaitMs(I(1000));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_SOUNDING, At(2));
  w_.WaitMs(I(1200));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_SOUNDING, At(3));
  tools::WriteSoundStatus(w_, T("a"), SOUND_INFO_LEVEL, At(4));
  // A missing file after a playing one: the old sound stops anyway.
  tools::WriteSoundControl(w_, {.path = T("b"), .file = T("sound\\tone"), .play = 1});
  tools::WriteSoundControl(w_, {.path = T("b"), .file = T("sound\\missing"), .play = 1});
  tools::WriteSoundStatus(w_, T("b"), SOUND_INFO_SOUNDING, At(5));
  // A name longer than a request holds is not found.
  tools::WriteSoundControl(w_, {.path = T("c"), .file = T("sound\\" + std::string(300, 'x')), .play = 1});
  tools::WriteSoundStatus(w_, T("c"), SOUND_INFO_SOUNDING, At(6));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(Find("S0/none"), nullptr);
  EXPECT_GT(Result(0), 40);
  EXPECT_LT(Result(0), 90);
  EXPECT_EQ(Result(1), 128);
  EXPECT_EQ(h_->Text(S), "sound\\beep.wav");
  EXPECT_EQ(Result(2), 1);
  EXPECT_EQ(Result(3), 0);
  EXPECT_EQ(Result(4), 256);
  EXPECT_EQ(Result(5), 0);
  EXPECT_EQ(Result(6), 0);
}

TEST_F(SoundCommandsTest, EnabledFoldersAndDeletion) {
  tools::WriteSoundControl(w_, {.path = T("grp/")});
  tools::WriteSoundControl(w_, {.path = T("grp/x"), .file = T("sound\\tone"), .play = 1});
  tools::WriteSoundControl(w_, {.path = T("y"), .file = T("sound\\tone"), .play = 1});
  w_.WaitMs(I(100));
  tools::WriteSoundControl(w_, {.path = T("grp/"), .enabled = 0});
  tools::WriteSoundControl(w_, {.path = T("y"), .enabled = 0});
  w_.WaitMs(I(100));
  // Nested folders go depth first.
  tools::WriteSoundControl(w_, {.path = T("f/")});
  tools::WriteSoundControl(w_, {.path = T("f/g/")});
  tools::WriteSoundControl(w_, {.path = T("f/g/x"), .file = T("sound\\beep"), .play = 1});
  tools::WriteSoundControl(w_, {.path = T("f/y"), .file = T("sound\\beep")});
  tools::WriteSoundDelete(w_, T("f/"));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  SoundChannel* x = Find("S0/grp/x");
  SoundChannel* y = Find("S0/y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    EXPECT_EQ(plat::GetAudioBufferState(x->buffer).volume, plat::AUDIO_VOLUME_SILENT);
    EXPECT_EQ(plat::GetAudioBufferState(y->buffer).volume, 0);  // a plain channel's own switch leaves it audible
  }
  EXPECT_EQ(FindNodeByPath(g_soundRoot, "S0/f", 1), nullptr);
  EXPECT_EQ(Find("S0/f/g/x"), nullptr);
}

TEST_F(SoundCommandsTest, StatusAnswers) {
  const std::vector<int16_t> frame = {1000, -2000};
  std::vector<int16_t> stereo;
  for (int i = 0; i < 22050; ++i) stereo.insert(stereo.end(), frame.begin(), frame.end());
  files_["sound\\lr.wav"] = Bytes(tools::WriteWave(Wave(stereo, 2, 22050)));
  tools::PcmWave eight;
  eight.bits = 8;
  eight.rate = 22050;
  eight.data.assign(22050, 100);
  files_["sound\\eight.wav"] = Bytes(tools::WriteWave(eight));
  tools::WriteSoundControl(w_, {.path = T("lr"), .file = T("sound\\lr"), .play = 1});
  tools::WriteSoundControl(w_, {.path = T("eight"), .file = T("sound\\eight"), .play = 1});
  w_.WaitMs(I(200));
  tools::WriteSoundStatus(w_, T("lr"), SOUND_INFO_LEFT_LEVEL, At(0));
  tools::WriteSoundStatus(w_, T("lr"), SOUND_INFO_RIGHT_LEVEL, At(1));
  tools::WriteSoundStatus(w_, T("eight"), SOUND_INFO_LEFT_LEVEL, At(2));
  tools::WriteSoundStatus(w_, T("eight"), SOUND_INFO_RIGHT_LEVEL, At(3));
  // Ids 16 and 17 both given: the later one stands (the channel count).
  w_.Add(SLOT_SOUND_STATUS, {tools::Argument(0, T("lr"), KIND_TEXT), tools::Argument(16, I(1)),
                             tools::Argument(17, I(1)), tools::Argument(23, At(4))});
  // One of ids 1..7 is answered alone.
  w_.Add(SLOT_SOUND_STATUS, {tools::Argument(0, T("lr"), KIND_TEXT), tools::Argument(5, I(1)), tools::Argument(2, I(1)),
                             tools::Argument(16, I(1)), tools::Argument(23, At(5))});
  tools::WriteSoundStatus(w_, T("lr"), SOUND_INFO_RATE, At(6));
  tools::WriteSoundStatus(w_, T("lr"), SOUND_INFO_BITS, At(7));
  // A missing channel resets the element by its type.
  tools::WriteSoundStatus(w_, T("gone"), SOUND_INFO_LEVEL, X().Var(D, tools::SIGIL_BYTE_BACKQUOTE));
  tools::WriteSoundStatus(w_, T("gone"), SOUND_INFO_FILE_NAME, X().Var(S, tools::SIGIL_BYTE_BACKQUOTE));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(Result(0), 1000);
  EXPECT_EQ(Result(1), 2000);
  EXPECT_EQ(Result(2), 28);
  EXPECT_EQ(Result(3), 28);
  EXPECT_EQ(Result(4), 2);
  EXPECT_EQ(Result(5), 1);  // enabled, the first of 1..7 given
  EXPECT_EQ(Result(6), 22050);
  EXPECT_EQ(Result(7), 16);
  EXPECT_EQ(h_->Decimal(D), 0.0);
  EXPECT_EQ(h_->Text(S), "");
}

TEST_F(SoundCommandsTest, ReportedErrors) {
  tools::WriteSoundControl(w_, {.path = T("fold/"), .file = T("sound\\tone")});
  ASSERT_EQ(h_->Start(EndProject(), false, files_), 0);
  ASSERT_EQ(StartSoundSystem(), 0);
  h_->Run(50);
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_SOUND_FILE_FOR_FOLDER});
}

TEST_F(SoundCommandsTest, WithoutSoundTheCommandsDoNothing) {
  tools::WriteSoundControl(w_, {.path = T("a"), .file = T("sound\\tone"), .play = 1});
  Run(false, 0);
  EXPECT_EQ(Find("S0/a"), nullptr);
  EXPECT_TRUE(h_->Errors().empty());
}

}  // namespace
}  // namespace vt::test
