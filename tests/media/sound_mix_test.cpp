// What would be heard: the headless device's recorded mix of channels the
// tests start and tick, and the device's buffers themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "platform/media/audio.h"
#include "tests/media/sound_fixture.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

constexpr uint32_t FRAMES_PER_MS = plat::MIX_RATE / 1000;

class SoundMixTest : public SoundTest {
 protected:
  SoundMixTest() : SoundTest(true) {}
  // A channel of 48 kHz mono 16-bit samples: mixed without resampling.
  ObjectNode* Samples(const char* name, const std::vector<int16_t>& samples) {
    tools::PcmWave w;
    w.rate = plat::MIX_RATE;
    w.data = tools::SampleBytes(samples);
    return Channel(name, tools::WriteWave(w), SOURCE_TYPE_WAV);
  }
  // The largest left and right magnitudes heard in [fromMs, toMs) after the
  // recording's start.
  static std::pair<int, int> Peak(uint32_t fromMs, uint32_t toMs) {
    const std::vector<int16_t> mix = plat::RecordedAudio();
    int left = 0;
    int right = 0;
    for (size_t f = size_t{fromMs} * FRAMES_PER_MS; f < size_t{toMs} * FRAMES_PER_MS && 2 * f + 1 < mix.size(); ++f) {
      left = std::max(left, std::abs(static_cast<int>(mix[2 * f])));
      right = std::max(right, std::abs(static_cast<int>(mix[2 * f + 1])));
    }
    return {left, right};
  }
  // Frames heard of a sound started at playAt (ms after the recording's
  // start, heard a period later): up to its last sounding frame.
  static size_t HeardFrames(uint32_t playAt) {
    const std::vector<int16_t> mix = plat::RecordedAudio();
    const size_t first = size_t{playAt} * FRAMES_PER_MS + plat::MIX_PERIOD_FRAMES;
    for (size_t f = mix.size() / 2; f > first; --f)
      if (mix[2 * (f - 1)] != 0) return f - first;
    return 0;
  }
  // Ticks every 10 ms until the channel has ended: the ms since start.
  static uint32_t RunUntilEnded(SoundChannel* c, uint32_t start) {
    for (int i = 0; i < 300 && c->state != CHANNEL_IDLE; ++i) Run(10, 10);
    EXPECT_EQ(c->state, CHANNEL_IDLE);
    return plat::TimeGetTime() - start;
  }
  static constexpr int FULL = 26214;  // 0.8 of full scale
  const std::vector<int16_t> tone_ = tools::ToneSamples(1000, plat::MIX_RATE, 1, plat::MIX_RATE, 0.8);
  const std::vector<int16_t> tone300_ = tools::ToneSamples(1000, plat::MIX_RATE, 1, 300 * FRAMES_PER_MS, 0.8);
};

TEST_F(SoundMixTest, LevelHalfIsAQuarterOfTheAmplitudeAndPanZeroIsSilentOnTheRight) {
  ObjectNode* quiet = Samples("quiet", tone_);
  Request(quiet, SOUND_SET_VOLUME, 128);
  Request(quiet, SOUND_START, 0);
  Run(400);
  auto [left, right] = Peak(200, 400);
  EXPECT_NEAR(left, FULL / 4, FULL / 400);
  EXPECT_EQ(left, right);

  Request(quiet, SOUND_RELEASE);
  ObjectNode* panned = Samples("left", tone_);
  Request(panned, SOUND_SET_PAN, 0);
  Request(panned, SOUND_START, 0);
  Run(400);
  std::tie(left, right) = Peak(600, 800);
  EXPECT_NEAR(left, FULL, FULL / 400);
  EXPECT_EQ(right, 0);
}

TEST_F(SoundMixTest, AFadeInOfHalfASecondIsHeardOnTime) {
  ObjectNode* node = Samples("fade", tone_);
  Request(node, SOUND_START, 500);
  Run(700);
  // Levels reach the buffer at the ticks and are heard one mixing period
  // later; the amplitude goes with the square of the level.
  const int atQuarter = Peak(240, 260).first;
  EXPECT_GT(atQuarter, FULL * 15 / 100);
  EXPECT_LT(atQuarter, FULL * 35 / 100);
  EXPECT_LT(Peak(470, 480).first, FULL * 9 / 10);
  EXPECT_GE(Peak(545, 600).first, FULL * 99 / 100);
}

TEST_F(SoundMixTest, ALoopRepeatsAtItsPoints) {
  std::vector<int16_t> pattern(plat::MIX_RATE / 2);
  for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = static_cast<int16_t>((k * 7919) % 20000 - 10000);
  ObjectNode* node = Samples("loop", pattern);
  SoundChannel* c = ChannelOf(node);
  Request(node, SOUND_SET_LOOP_START, 100);
  Request(node, SOUND_SET_LOOP_END, 300);
  const uint32_t playAt = plat::TimeGetTime() - plat::RecordedAudioStart();
  Request(node, SOUND_START, 0);
  Run(1200);
  // The stream as it should sound: 0..300 ms, then 100..300 ms for ever.
  std::vector<int16_t> expected(pattern.begin(), pattern.begin() + 300 * FRAMES_PER_MS);
  while (expected.size() < 1200 * FRAMES_PER_MS)
    expected.insert(expected.end(), pattern.begin() + 100 * FRAMES_PER_MS, pattern.begin() + 300 * FRAMES_PER_MS);
  const std::vector<int16_t> mix = plat::RecordedAudio();
  const size_t first = size_t{playAt} * FRAMES_PER_MS + plat::MIX_PERIOD_FRAMES;
  size_t mismatches = 0;
  // From the first tick's level on (silent before it), every frame.
  for (size_t k = 50 * FRAMES_PER_MS; k < 1100 * FRAMES_PER_MS; ++k)
    if (mix[2 * (first + k)] != expected[k]) ++mismatches;
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GE(c->passCount, 4);
}

// With the mix kept or not (unasked, nothing is mixed: the buffers only
// move on with the clock), a sound ends at the same time.
class SoundEndTest : public SoundTest, public testing::WithParamInterface<bool> {
 protected:
  SoundEndTest() : SoundTest(GetParam()) {}
};

TEST_P(SoundEndTest, TwoPassesReleaseTheChannelAtTheSecondEnd) {
  ObjectNode* node = Channel("twice", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  SoundChannel* c = ChannelOf(node);
  c->playLimit = 2;
  Request(node, SOUND_SET_LOOP_COUNT, 2);
  Request(node, SOUND_SET_LOOP_START, 100);
  Request(node, SOUND_SET_LOOP_END, 600);
  const uint32_t start = plat::TimeGetTime();
  Request(node, SOUND_START, 0);
  uint32_t endedAfter = 0;
  for (int i = 0; i < 200 && endedAfter == 0; ++i) {
    Run(10, 10);
    if (c->state == CHANNEL_IDLE) endedAfter = plat::TimeGetTime() - start;
  }
  // 600 ms and 500 ms, heard a period later.
  EXPECT_GE(endedAfter, 1100u);
  EXPECT_LE(endedAfter, 1140u);
  EXPECT_EQ(c->fileImage, nullptr);
  EXPECT_EQ(c->playLimit, 0);
  EXPECT_EQ(plat::RecordedAudio().empty(), !GetParam());
}

INSTANTIATE_TEST_SUITE_P(Mix, SoundEndTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Kept" : "NotKept"; });

// A new frequency while a 300 ms sound plays speeds up or slows down what
// is left of it; the play position follows, and the channel ends once its
// last pass has been heard.
TEST_F(SoundMixTest, AFrequencyChangeWhilePlayingChangesTheSpeedOfWhatIsLeft) {
  const struct {
    int32_t frequency;
    int32_t passes;
    double speed;  // of the file's own rate
  } cases[] = {{512, 1, 1.5}, {384, 1, 1.25}, {512, 2, 1.5}, {128, 1, 0.75}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "frequency " << k.frequency << ", passes " << k.passes);
    ObjectNode* node =
        Samples(("sped" + std::to_string(k.frequency) + "x" + std::to_string(k.passes)).c_str(), tone300_);
    SoundChannel* c = ChannelOf(node);
    c->playLimit = k.passes;
    Request(node, SOUND_SET_LOOP_COUNT, k.passes);
    const uint32_t start = plat::TimeGetTime();
    Request(node, SOUND_START, 0);
    Run(20, 20);  // 20 ms at the file's rate
    // The request and the walks in one tick, as the sound thread runs them.
    PushSoundCommand(node, SOUND_SET_FREQUENCY, k.frequency, nullptr);
    RunSoundTick();
    const uint32_t endedAfter = RunUntilEnded(c, start);
    const double heardMs = 20 + (300.0 * k.passes - 20) / k.speed;
    EXPECT_NEAR(static_cast<double>(HeardFrames(start - plat::RecordedAudioStart())), heardMs * FRAMES_PER_MS,
                FRAMES_PER_MS);
    // Released at the first tick after the end was heard.
    const double heardEnd = heardMs + plat::MIX_PERIOD_FRAMES / static_cast<double>(FRAMES_PER_MS);
    EXPECT_GE(endedAfter, heardEnd);
    EXPECT_LE(endedAfter, heardEnd + 10);
    Request(node, SOUND_RELEASE);
    Run(100);
  }
}

// A loop end beyond the length is the length; one of 0 or less is kept and
// gives passes of nothing, silent, that end as any pass does.
TEST_F(SoundMixTest, ALoopEndOfZeroOrLessIsKeptAndItsPassesAreSilent) {
  const struct {
    int32_t loopEnd;
    int32_t kept;
  } cases[] = {{-100, -100}, {0, 0}, {150, 150}, {300, 300}, {1000, 300}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.loopEnd);
    ObjectNode* node = Samples(("looped" + std::to_string(k.loopEnd)).c_str(), tone300_);
    SoundChannel* c = ChannelOf(node);
    c->playLimit = 2;
    Request(node, SOUND_SET_LOOP_COUNT, 2);
    Request(node, SOUND_SET_LOOP_END, k.loopEnd);
    EXPECT_EQ(c->loopEndMs, k.kept);
    const uint32_t start = plat::TimeGetTime();
    Request(node, SOUND_START, 0);
    RunUntilEnded(c, start);
    const size_t heard = HeardFrames(start - plat::RecordedAudioStart());
    EXPECT_NEAR(static_cast<double>(heard), 2.0 * std::max(k.kept, 0) * FRAMES_PER_MS, FRAMES_PER_MS);
    Request(node, SOUND_RELEASE);
    Run(100);
  }
}

TEST_F(SoundMixTest, DeviceBuffers) {
  plat::AudioFormat f;
  f.formatTag = plat::AUDIO_FORMAT_PCM;
  f.channels = 2;
  f.samplesPerSec = 48000;
  f.avgBytesPerSec = 192000;
  f.blockAlign = 4;
  f.bitsPerSample = 16;
  plat::AudioBuffer* b = nullptr;
  constexpr uint32_t BYTES = 48000;
  ASSERT_EQ(plat::CreateAudioBuffer(g_directSound, 0, BYTES, f, &b), plat::AUDIO_OK);
  // A lock that reaches the end goes on at the start.
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0;
  uint32_t n2 = 0;
  ASSERT_EQ(plat::LockAudioBuffer(b, BYTES - 1000, 1500, &p1, &n1, &p2, &n2), plat::AUDIO_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 500u);
  EXPECT_NE(p2, nullptr);
  // A write meanwhile is refused; after the unlock it wraps the same way,
  // and a lock gives back what it wrote.
  std::vector<uint8_t> bytes(1500);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(plat::WriteAudioBuffer(b, 0, 4, bytes.data()), plat::DSERR_INVALIDPARAM);
  plat::UnlockAudioBuffer(b, p1, n1, p2, n2);
  ASSERT_EQ(plat::WriteAudioBuffer(b, BYTES - 1000, 1500, bytes.data()), plat::AUDIO_OK);
  ASSERT_EQ(plat::LockAudioBuffer(b, BYTES - 1000, 1500, &p1, &n1, &p2, &n2), plat::AUDIO_OK);
  EXPECT_EQ(std::memcmp(p1, bytes.data(), 1000), 0);
  EXPECT_EQ(std::memcmp(p2, bytes.data() + 1000, 500), 0);
  plat::UnlockAudioBuffer(b, p1, n1, p2, n2);
  // Playing: the write cursor is one mixing period ahead of the play cursor.
  ASSERT_EQ(plat::PlayAudioBuffer(b, true), plat::AUDIO_OK);
  plat::AdvanceVirtualTime(50);
  uint32_t play = 0;
  uint32_t write = 0;
  plat::GetAudioBufferPosition(b, &play, &write);
  EXPECT_EQ(play, (50 * 48 - plat::MIX_PERIOD_FRAMES) * 4);
  EXPECT_EQ(write - play, plat::MIX_PERIOD_FRAMES * 4);
  // Stopped, the cursor stays where it was heard.
  plat::StopAudioBuffer(b);
  uint32_t stoppedPlay = 0;
  plat::GetAudioBufferPosition(b, &stoppedPlay, nullptr);
  plat::AdvanceVirtualTime(100);
  uint32_t later = 0;
  plat::GetAudioBufferPosition(b, &later, nullptr);
  EXPECT_EQ(stoppedPlay, play);
  EXPECT_EQ(later, play);
  // Formats and faults.
  plat::AudioFormat bad = f;
  bad.bitsPerSample = 24;
  bad.blockAlign = 6;
  plat::AudioBuffer* refused = nullptr;
  EXPECT_EQ(plat::CreateAudioBuffer(g_directSound, 0, BYTES, bad, &refused), plat::DSERR_INVALIDPARAM);
  plat::SetAudioFault(plat::AudioFault::LOCK, true);
  EXPECT_NE(plat::LockAudioBuffer(b, 0, 4, &p1, &n1, &p2, &n2), plat::AUDIO_OK);
  EXPECT_NE(plat::WriteAudioBuffer(b, 0, 4, bytes.data()), plat::AUDIO_OK);
  plat::SetAudioFault(plat::AudioFault::POSITION, true);
  EXPECT_NE(plat::GetAudioBufferPosition(b, &play, &write), plat::AUDIO_OK);
  plat::ReleaseAudioBuffer(b);
}

TEST_F(SoundMixTest, AFailingLockEndsTheChannelAndTheWalkGoesOn) {
  ObjectNode* first = Channel("first", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  ObjectNode* second = Channel("second", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  Request(first, SOUND_START, 0);
  Request(second, SOUND_START, 0);
  plat::SetAudioFault(plat::AudioFault::LOCK, true);
  Run(40);
  plat::SetAudioFault(plat::AudioFault::LOCK, false);
  EXPECT_EQ(ChannelOf(first)->state, CHANNEL_IDLE);
  EXPECT_EQ(ChannelOf(second)->state, CHANNEL_IDLE);
  // A failing cursor read holds the walks for that tick only.
  ObjectNode* third = Channel("third", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
  Request(third, SOUND_START, 0);
  plat::SetAudioFault(plat::AudioFault::POSITION, true);
  Run(40);
  EXPECT_EQ(ChannelOf(third)->half, 1);
  plat::SetAudioFault(plat::AudioFault::POSITION, false);
  Run(40);
  EXPECT_EQ(ChannelOf(third)->half, 2);
}

}  // namespace
}  // namespace vt::test
