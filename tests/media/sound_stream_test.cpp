// Streaming: the exact bytes of each half (carry, lead-in, loops and their
// latches, the last pass), seeks, the Ogg stream kept open between halves,
// the level, pan and frequency mappings, and fades.
#include "media/sound_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_lock.h"
#include "media/ogg_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "platform/media/audio.h"
#include "tests/media/sound_fixture.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

class SoundStreamTest : public SoundTest {
 protected:
  // 8 kHz 16-bit mono: 16,000 bytes a second, halves of 8,000 bytes.
  static constexpr uint32_t RATE = 8000;
  // A half is half a second: 8,000 bytes at 16,000 bytes a second.
  static constexpr uint32_t HALF = 8000;
  const std::vector<uint8_t> ramp_ = tools::RampBytes(32000, 16);  // two seconds

  // A loop end of 0 keeps the end set when the channel was opened; loops goes straight into
  // loopsLeft, where 0 loops for ever and 2 plays two passes.
  SoundChannel* RampChannel(int32_t loopStartMs = 0, int32_t loopEndMs = 0, int32_t loops = 0) {
    SoundChannel* c = ChannelOf(Channel("ramp", RampWave(RATE, 1, 16, 32000), SOURCE_TYPE_WAV));
    EXPECT_EQ(c->bufferBytes, 2 * HALF);
    c->loopStartMs = loopStartMs;
    if (loopEndMs != 0) c->loopEndMs = loopEndMs;
    c->loopsLeft = loops;
    return c;
  }
  // The ramp's bytes [from, to).
  std::vector<uint8_t> Ramp(size_t from, size_t to) const {
    return std::vector<uint8_t>(ramp_.begin() + static_cast<long>(from), ramp_.begin() + static_cast<long>(to));
  }
  // n halves, concatenated.
  static std::vector<uint8_t> Halves(SoundChannel* c, int n) {
    // The first half starts the channel, and each following half continues from where the last one
    // ended.
    std::vector<uint8_t> out = FirstHalf(c);
    for (int i = 1; i < n; ++i) {
      const std::vector<uint8_t> h = NextHalf(c);
      out.insert(out.end(), h.begin(), h.end());
    }
    return out;
  }
  static void Append(std::vector<uint8_t>* to, const std::vector<uint8_t>& bytes) {
    to->insert(to->end(), bytes.begin(), bytes.end());
  }
};

TEST_F(SoundStreamTest, HalvesFollowEachOtherThroughTheCarry) {
  SoundChannel* c = RampChannel();
  std::vector<uint8_t> expected = Ramp(0, 32000);
  // Six halves are 48,000 bytes: the whole 32,000-byte ramp, then its first 16,000 again.
  Append(&expected, Ramp(0, 16000));  // the end wraps to the start, for ever
  EXPECT_EQ(Halves(c, 6), expected);
  // Halves alternate between 1 and 2, so after the sixth half the current half is 2.
  EXPECT_EQ(c->half, 2);
}

TEST_F(SoundStreamTest, NegativeStartPlaysLeadInSilence) {
  SoundChannel* c = RampChannel();
  c->startMs = -250;
  // -250 ms at 16 bytes a millisecond is 4,000 bytes of silence before the ramp starts.
  std::vector<uint8_t> expected(4000, 0);
  Append(&expected, Ramp(0, 12000));
  EXPECT_EQ(Halves(c, 2), expected);
  // The position at the start is negative.
  c = RampChannel();
  c->startMs = -500;
  FirstHalf(c);
  // -500 ms is -8,000 bytes played, while the source stays at 0 until the lead-in is used up.
  EXPECT_EQ(c->playedBytes, -8000);
  EXPECT_EQ(c->sourcePos, 0);
}

TEST_F(SoundStreamTest, LoopsWrapToTheLoopStartAndLatchIt) {
  SoundChannel* c = RampChannel(100, 600);  // bytes 1,600 .. 9,600
  std::vector<uint8_t> expected = Ramp(0, 9600);
  // Three more passes of 8,000 bytes each follow the first 9,600; the resize keeps the 32,000
  // bytes that four halves hold.
  for (int i = 0; i < 3; ++i) Append(&expected, Ramp(1600, 9600));
  expected.resize(4 * HALF);
  EXPECT_EQ(FirstHalf(c), std::vector<uint8_t>(expected.begin(), expected.begin() + HALF));
  // The first half ends before byte 9,600, so the loop has not wrapped yet and nothing is latched.
  EXPECT_EQ(c->latchedLoopEnd, 0);
  std::vector<uint8_t> rest = NextHalf(c);
  EXPECT_EQ(c->latchedLoopEnd, 600);  // the decoder has wrapped: the tracker ends the pass there
  EXPECT_EQ(c->latchedLoopStart, 100);
  Append(&rest, NextHalf(c));
  Append(&rest, NextHalf(c));
  EXPECT_EQ(rest, std::vector<uint8_t>(expected.begin() + HALF, expected.end()));
}

TEST_F(SoundStreamTest, TheLastPassEndsInSilence) {
  SoundChannel* c = RampChannel(100, 600, 2);
  std::vector<uint8_t> expected = Ramp(0, 9600);
  Append(&expected, Ramp(1600, 9600));
  // Two passes give 9,600 + 8,000 = 17,600 bytes, and the rest of the four halves up to 32,000 is
  // zero.
  expected.resize(4 * HALF, 0);
  EXPECT_EQ(Halves(c, 4), expected);
}

TEST_F(SoundStreamTest, ALoopStartAtOrPastTheEndStartsOver) {
  SoundChannel* c = RampChannel(700, 600);
  std::vector<uint8_t> expected = Ramp(0, 9600);
  Append(&expected, Ramp(0, 9600));
  expected.resize(2 * HALF);
  EXPECT_EQ(Halves(c, 2), expected);
  // A loop start at 700 ms, past the 600 ms end, is reset to 0, and the second pass starts from
  // the beginning.
  EXPECT_EQ(c->loopStartMs, 0);
  EXPECT_EQ(c->latchedLoopStart, 0);
}

TEST_F(SoundStreamTest, ALoopEndBeforeThePositionWrapsAtOnce) {
  SoundChannel* c = RampChannel();
  FirstHalf(c);  // the decoder is at byte 8,192
  c->loopEndMs = 100;
  std::vector<uint8_t> expected = Ramp(8000, 8192);  // the carry
  while (expected.size() < HALF) Append(&expected, Ramp(0, 1600));
  expected.resize(HALF);
  EXPECT_EQ(NextHalf(c), expected);
}

TEST_F(SoundStreamTest, APassThatGivesNothingEndsTheHalfInSilence) {
  SoundChannel* c = RampChannel();
  FirstHalf(c);
  c->loopEndMs = 0;  // nothing to play, looping for ever
  std::vector<uint8_t> expected = Ramp(8000, 8192);
  expected.resize(HALF, 0);
  EXPECT_EQ(NextHalf(c), expected);
  EXPECT_EQ(NextHalf(c), std::vector<uint8_t>(HALF, 0));
}

TEST_F(SoundStreamTest, PcmCopiesStayInsideTheData) {
  // 16-bit stereo at 11,025 Hz: the lead-in cut to blocks and the stream
  // position disagree by a byte; the data is not a whole number of blocks.
  tools::PcmWave w;
  w.rate = 11025;
  w.channels = 2;
  // Stereo 16-bit has 4-byte blocks, so 44,101 bytes leaves one byte that is not a whole block.
  w.data = tools::RampBytes(44101, 16);
  SoundChannel* c = ChannelOf(Channel("odd", tools::WriteWave(w), SOURCE_TYPE_WAV));
  c->startMs = -10;
  const std::vector<uint8_t> all = Halves(c, 6);
  EXPECT_EQ(all.size(), 6u * (c->bufferBytes / 2));
  // 10 ms is 441 bytes at 44,100 bytes a second; the lead-in is cut to 440, a whole number of
  // blocks.
  EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 440), std::vector<uint8_t>(440, 0));
}

TEST_F(SoundStreamTest, SeekPositions) {
  SoundChannel* c = RampChannel();
  struct Case {
    int32_t ms;
    int64_t sourcePos;
    int64_t decoded;
    int64_t silence;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {250, 4000, 4000, 0},
      {1999, 31984, 31984, 0},
      {2000, 31840, 31840, 0},  // at or past the length: 10 ms before the end
      {5000, 31840, 31840, 0},
      {-500, 0, -8000, 8000},
  };
  for (const Case& k : cases) {
    // Cleared so that each case starts with no silence left over from the case before.
    c->silenceBytes = 0;
    EXPECT_EQ(SeekChannel(c, k.ms), 0);
    EXPECT_EQ(c->sourcePos, k.sourcePos) << k.ms;
    EXPECT_EQ(c->decodedBytes, k.decoded) << k.ms;
    EXPECT_EQ(c->silenceBytes, k.silence) << k.ms;
  }

  const std::vector<int16_t> tone = tools::ToneSamples(440, 44100, 2, 88200, 0.5);
  SoundChannel* o = ChannelOf(Channel("ogg", tools::EncodeOggVorbis(tone, 2, 44100), SOURCE_TYPE_OGG));
  // Ogg positions are counted in frames, so 500 ms at 44,100 Hz is frame 22,050, while
  // decodedBytes is counted at 176,400 bytes a second.
  const std::pair<int32_t, int64_t> oggCases[] = {{0, 0}, {500, 22050}, {1000, 44100}, {-200, 0}};
  for (const auto& [ms, sample] : oggCases) {
    EXPECT_EQ(SeekChannel(o, ms), 0);
    EXPECT_EQ(o->sourcePos, sample) << ms;
    EXPECT_EQ(o->decodedBytes, static_cast<int64_t>(ms) * 176400 / 1000) << ms;
  }
}

// The whole stream decoded straight through, as a reference.
std::vector<uint8_t> DecodeStraight(const std::string& ogg) {
  struct Memory {
    const std::string* bytes;
    size_t at = 0;
  } memory{&ogg};
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* p, size_t size, size_t count, void* source) -> size_t {
    auto* m = static_cast<Memory*>(source);
    // Clamped at the end of the string, so a read there returns 0, which ends the ov_read loop.
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(p, m->bytes->data() + m->at, n);
    m->at += n;
    return n;
  };
  callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int {
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at) : m->bytes->size();
    m->at = static_cast<size_t>(base + offset);
    return 0;
  };
  callbacks.tell_func = [](void* source) -> long { return static_cast<long>(static_cast<Memory*>(source)->at); };
  OggVorbis_File file;
  EXPECT_EQ(ov_open_callbacks(&memory, &file, nullptr, 0, callbacks), 0);
  std::vector<uint8_t> out;
  char buffer[4096];
  int bitstream = 0;
  // The arguments ask for little-endian, 16-bit, signed samples; the loop stops on 0 at the end of
  // the stream or on a negative error.
  for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0;)
    out.insert(out.end(), buffer, buffer + n);
  ov_clear(&file);
  return out;
}

TEST_F(SoundStreamTest, OggKeptOpenGivesTheBytesOfReopeningEveryHalf) {
  const std::vector<int16_t> tone = tools::ToneSamples(330, 44100, 2, 44100 * 2, 0.5);
  const std::string ogg = tools::EncodeOggVorbis(tone, 2, 44100);
  const auto run = [&](bool reopen) {
    g_reopenOggEveryHalf = reopen;
    SoundChannel* c = ChannelOf(Channel(reopen ? "reopen" : "kept", ogg, SOURCE_TYPE_OGG));
    c->loopStartMs = 300;
    c->loopEndMs = 1500;
    // Eight halves of 88,200 bytes, with the loop between 300 and 1,500 ms wrapping several times.
    std::vector<uint8_t> out = Halves(c, 8);
    c->startMs = 700;  // seeks elsewhere, as a resume does
    // The carry is dropped so that the next FirstHalf starts cleanly from the new start position,
    // as a resume would.
    c->carryBytes = 0;
    const std::vector<uint8_t> after = Halves(c, 6);
    out.insert(out.end(), after.begin(), after.end());
    return out;
  };
  const std::vector<uint8_t> reopened = run(true);
  const std::vector<uint8_t> kept = run(false);
  ASSERT_EQ(kept.size(), reopened.size());
  EXPECT_TRUE(kept == reopened);
  // The first pass is the stream as decoded straight through.
  const std::vector<uint8_t> straight = DecodeStraight(ogg);
  // Three halves are 264,600 bytes, exactly 1.5 s, the loop end, so this span has not looped yet.
  ASSERT_GE(straight.size(), 3u * 88200);
  EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + 3 * 88200, straight.begin()));
}

TEST_F(SoundStreamTest, ADecodeErrorEndsTheChannel) {
  // Noise: the sound's pages, not its headers, make up most of the file.
  std::vector<int16_t> noise(22050 * 2);
  uint32_t seed = 1;
  // The same linear congruential step on each sample gives noise that compresses poorly.
  for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::string ogg = tools::EncodeOggVorbis(noise, 1, 22050);
  ObjectNode* node = Channel("damaged", ogg, SOURCE_TYPE_OGG);
  SoundChannel* c = ChannelOf(node);
  Request(node, SOUND_START, 0);
  ASSERT_EQ(c->state, CHANNEL_FADING);
  // A damaged page in the middle: the read after it reports a hole.
  std::memset(c->fileImage + c->imageSize * 6 / 10, 0x5A, 16);
  Run(3000);
  EXPECT_EQ(c->state, CHANNEL_IDLE);  // the looping channel ended at the hole
  // The channel's scratch block is gone once it has ended.
  EXPECT_EQ(c->scratch, nullptr);
}

TEST(SoundMappingTest, LevelsPansAndFrequencies) {
  // Each halving of the level takes off 1,204: 64 gives -2,408, and 1, eight halvings down, gives
  // -9,632; 0 or less clamps to -10,000, and above 256 clamps to 0.
  const std::pair<int32_t, int32_t> levels[] = {{256, 0},    {128, -1204}, {2, -8428}, {1, -9632},
                                                {0, -10000}, {-5, -10000}, {300, 0},   {64, -2408}};
  for (const auto& [level, db] : levels) EXPECT_EQ(LevelToAttenuation(level), db) << level;
  const std::pair<int32_t, int32_t> pans[] = {{0, -10000},  {128, -1204}, {256, 0}, {384, 1204},
                                              {512, 10000}, {513, 0},     {-1, 0}};
  for (const auto& [pan, value] : pans) EXPECT_EQ(PanToBufferPan(pan), value) << pan;
  const std::pair<int32_t, int32_t> frequencies[] = {{0, 22050},   {128, 33075}, {256, 44100},
                                                     {512, 66150}, {600, 44100}, {-3, 44100}};
  for (const auto& [f, hz] : frequencies) EXPECT_EQ(FrequencyToHz(f, 44100), hz) << f;
}

class SoundFadeTest : public SoundTest {
 protected:
  // A playing channel fading from `from` to `to` over ms, started now.
  SoundChannel* Fading(int32_t from, int32_t to, int32_t ms) {
    node_ = Channel("f", RampWave(8000, 1, 16, 32000), SOURCE_TYPE_WAV);
    SoundChannel* c = ChannelOf(node_);
    if (c == nullptr) {
      ADD_FAILURE() << "no channel";
      return nullptr;
    }
    c->state = CHANNEL_FADING;
    c->level = c->fadeFrom = from;
    c->fadeTarget = to;
    c->fadeMs = ms;
    // The rate is level per millisecond in 1/1024 steps: 0 to 256 over 1,000 ms gives 262,144 /
    // 1,000 = 262; a fade of no time takes the whole change in one step.
    c->fadeRate = ms != 0 ? (to - from) * 1024 / ms : (to - from) * 1024;
    c->fadeStart = plat::TimeGetTime();
    return c;
  }
  void TickAt(uint32_t ms) {
    plat::SetVirtualTime(ms);
    TickSoundFades(g_soundRoot->firstChild);
  }
  ObjectNode* node_ = nullptr;
};

TEST_F(SoundFadeTest, AFadeInEndsOnTheMillisecondItsRateReaches) {
  SoundChannel* c = Fading(0, 256, 1000);
  EXPECT_EQ(c->fadeRate, 262);
  TickAt(500);
  // 262 × 500 / 1,024 = 127.9, truncated to 127.
  EXPECT_EQ(c->level, 127);
  TickAt(1000);
  // 262 × 1,000 / 1,024 = 255.9, so at 1,000 ms the fade has not finished; a millisecond later it
  // passes 256, is clamped to 256, and the channel plays.
  EXPECT_EQ(c->level, 255);
  EXPECT_EQ(c->state, CHANNEL_FADING);
  TickAt(1001);
  EXPECT_EQ(c->level, 256);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
}

TEST_F(SoundFadeTest, AFadeOfNoTimeEndsOnTheFirstTickAndALateTickDoesNotOverflow) {
  SoundChannel* c = Fading(0, 256, 0);
  TickAt(20);  // the first tick
  EXPECT_EQ(c->level, 256);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
  c = Fading(0, 256, 0);
  c->fadeStart = 0;
  TickAt(20000);  // 20 s x 262,144 does not fit 32 bits
  EXPECT_EQ(c->level, 256);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
}

TEST_F(SoundFadeTest, AFadeTooSlowForItsRateEndsWhenItsTimeIsUp) {
  SoundChannel* c = Fading(0, 1, 5000);
  // 1 × 1,024 / 5,000 truncates to 0, so the level stays put and only the time limit can end the
  // fade.
  EXPECT_EQ(c->fadeRate, 0);
  TickAt(4999);
  EXPECT_EQ(c->state, CHANNEL_FADING);
  EXPECT_EQ(c->level, 0);
  TickAt(5000);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
  EXPECT_EQ(c->level, 1);
}

TEST_F(SoundFadeTest, ARestartDuringAFadeTakesThePreviousTarget) {
  SoundChannel* c = Fading(0, 256, 1000);
  TickAt(400);
  c->level = 100;
  PushSoundCommand(node_, SOUND_SET_FADE_TARGET, 128);
  PushSoundCommand(node_, SOUND_START, 1000);
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    DrainSoundCommands();
  }
  // The rate runs from the previous target, 256, to 128 and not from the current level of 100:
  // −131,072 / 1,000 = −131.
  EXPECT_EQ(c->fadeRate, (128 - 256) * 1024 / 1000);
  TickAt(401);
  EXPECT_EQ(c->level, 128);
  EXPECT_EQ(c->state, CHANNEL_PLAYING);
}

TEST_F(SoundFadeTest, AFadeOutReleasesTheChannelAndResetsItsLevel) {
  SoundChannel* c = Fading(256, 256, 0);
  TickAt(0);
  PushSoundCommand(node_, SOUND_FADE_OUT_STOP, 2000);
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    DrainSoundCommands();
  }
  EXPECT_EQ(c->state, CHANNEL_FADING_OUT);
  TickAt(1000);
  // 256 − 131 × 1,000 / 1,024 = 256 − 127 = 129.
  EXPECT_EQ(c->level, 129);
  TickAt(2001);
  EXPECT_EQ(c->state, CHANNEL_FADING_OUT);
  TickAt(2002);
  EXPECT_EQ(c->state, CHANNEL_IDLE);
  // Once faded out, the channel is idle, its level is back at 256 for the next start, and its
  // image is freed.
  EXPECT_EQ(c->level, 256);
  EXPECT_EQ(c->fileImage, nullptr);
}

}  // namespace
}  // namespace vt::test
