// Opening sound channels: the WAV reader and its refusals, conversion of
// compressed WAV data, Ogg Vorbis from memory, the silent wave and the
// stream buffer's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "media/sound_channel.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/media/audio_convert.h"
#include "tests/media/sound_fixture.h"
#include "tests/support/project_folder.h"
#include "tools/sound_writer.h"

namespace vt::test {
namespace {

using tools::PcmWave;
using tools::WriteWave;

// Adds nothing to SoundTest; the Channel and ChannelOf helpers used below come from it.
class SoundOpenTest : public SoundTest {};

// Returns a copy of bytes with v written little-endian into the four bytes starting at `at`, so
// 0x12345678 at 4 puts 0x78 at offset 4 and 0x12 at offset 7; `at + 4` must not exceed the size,
// since operator[] does not check.
std::string Patch32(std::string bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return bytes;
}

TEST_F(SoundOpenTest, PcmWaveKeepsItsSamplesInTheImage) {
  // Chunks before and between, one of odd size: the walk pads them.
  PcmWave w;
  w.rate = 44100;
  w.channels = 2;
  w.bits = 16;
  w.data = tools::RampBytes(1000000, 16);
  // Both chunk bodies, 3 and 5 bytes, have odd sizes, so the walk has to skip a pad byte after
  // each to land on "fmt " and "data".
  w.chunksBefore = {{"LIST", "abc"}};
  w.chunksBetween = {{"junk", std::string(5, 'x')}};
  ObjectNode* node = Channel("a", WriteWave(w), SOURCE_TYPE_WAV);
  SoundChannel* c = ChannelOf(node);
  ASSERT_EQ(c->state, CHANNEL_LOADED);
  EXPECT_EQ(c->sourceFormat, SOURCE_FORMAT_PCM);
  // The samples are read in place from the loaded file image rather than copied out, so pcmData
  // must point inside it.
  EXPECT_GE(c->pcmData, c->fileImage);
  EXPECT_LT(c->pcmData, c->fileImage + c->imageSize);
  EXPECT_EQ(c->pcmSize, 1000000u);
  EXPECT_EQ(std::memcmp(c->pcmData, w.data.data(), w.data.size()), 0);
  // 1,000,000 bytes at 176,400 bytes a second is 5.6689 s, and the length is truncated to 5,668 ms
  // rather than rounded.
  EXPECT_EQ(c->lengthMs, 5668);
  EXPECT_EQ(c->loopEndMs, 5668);
  // The buffer holds one second: 44,100 frames × 2 channels × 2 bytes = 176,400.
  EXPECT_EQ(c->bufferBytes, 176400u);
  EXPECT_EQ(c->bytesPerSecond, 176400);
  ASSERT_NE(c->buffer, nullptr);
  // The scratch block is half a buffer and 4096 bytes: the last byte is ours.
  c->scratch[88200 + 4096 - 1] = 1;
}

TEST_F(SoundOpenTest, WaveRefusals) {
  PcmWave good;
  good.rate = 8000;
  good.data = tools::RampBytes(1600, 16);
  const std::string ok = WriteWave(good);
  PcmWave noData = good;
  PcmWave shortData = good;
  shortData.data = {1};  // less than one block
  PcmWave noRate = good;
  noRate.rate = 0;
  // A WAV header is 12 bytes of RIFF, size and WAVE, then 8 bytes of chunk header and a 16-byte
  // PCM format body.
  std::string formatOnly = ok.substr(0, 12 + 8 + 16);  // RIFF, WAVE, "fmt " only
  // The RIFF size is rewritten to 28, the 36-byte cut less its 8-byte header, so the only fault
  // left is the missing data chunk.
  formatOnly = Patch32(formatOnly, 4, static_cast<uint32_t>(formatOnly.size() - 8));
  std::string tinyFormat = ok;
  tinyFormat = Patch32(tinyFormat, 16, 12);  // "fmt " of 12 bytes: the walk then meets "data" inside it
  struct Case {
    const char* what;
    std::string bytes;
    int32_t result;
  };
  // Each refusal has its own code; a RIFF size past the image is accepted (result 0), while a data
  // or format size past it is refused like a missing chunk.
  const Case cases[] = {
      {"not RIFF", "RIFX" + ok.substr(4), -10040},
      {"too short", "RIFF", -10040},
      {"not WAVE", ok.substr(0, 8) + "AVI " + ok.substr(12), -10050},
      {"no format", ok.substr(0, 12), -10060},
      {"no data", formatOnly, -10080},
      {"data shorter than a block", WriteWave(shortData), -10090},
      {"rate 0", WriteWave(noRate), -10090},
      {"RIFF size past the image", Patch32(ok, 4, 0xFFFFFFF0u), 0},
      {"data size past the image", Patch32(ok, 40, 0x7FFFFFFFu), -10080},
      {"chunk size near 2^32", Patch32(ok, 16, 0xFFFFFFF8u), -10060},
      {"format chunk too short for a format", tinyFormat, -10080},
  };
  for (const Case& c : cases) {
    // Starts at 1, which no case expects, so a Channel that never writes a result fails the
    // comparison.
    int32_t result = 1;
    ObjectNode* node = Channel(c.what, c.bytes, SOURCE_TYPE_WAV, &result);
    EXPECT_EQ(result, c.result) << c.what;
    // Every case, the accepted one too, is torn down here; ChannelOf reads the node, so it has to
    // run before FreeNodeShell.
    UnlinkNode(node);
    FreeSoundChannel(ChannelOf(node));
    FreeNodeShell(node);
  }
}

TEST_F(SoundOpenTest, FindWaveChunksStaysInsideTheImage) {
  PcmWave w;
  w.rate = 8000;
  w.data = tools::RampBytes(100, 16);
  const std::string ok = WriteWave(w);
  const auto* image = reinterpret_cast<const uint8_t*>(ok.data());
  const uint8_t* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t formatBytes = 0;
  uint32_t dataBytes = 0;
  // A result of 1 means both chunks were found, with their body pointers and sizes written out.
  ASSERT_EQ(FindWaveChunks(image, ok.size(), &format, &formatBytes, &data, &dataBytes), 1);
  EXPECT_EQ(formatBytes, 16u);
  EXPECT_EQ(dataBytes, 100u);
  // Every cut of the image either finds both chunks inside it or neither.
  for (size_t size = 0; size < ok.size(); ++size)
    EXPECT_EQ(FindWaveChunks(image, size, &format, &formatBytes, &data, &dataBytes), 0) << size;
}

TEST_F(SoundOpenTest, CompressedWaveIsConvertedOnceAndKeepsAPcmImage) {
  // One second of a 440 Hz tone, mono at 22,050 Hz, at half of full scale.
  const std::vector<int16_t> tone = tools::ToneSamples(440, 22050, 1, 22050, 0.5);
  struct Case {
    tools::WaveCodec codec;
    const char* name;
    // 0.05 of full scale is about 1,638 of 32,768; the ADPCM codecs are held to this looser bound
    // and mu-law and A-law to 0.02.
    double tolerance;  // the largest difference from the tone, of full scale
  };
  const Case cases[] = {{tools::WaveCodec::IMA_ADPCM, "ima", 0.05},
                        {tools::WaveCodec::MS_ADPCM, "ms", 0.05},
                        {tools::WaveCodec::MULAW, "mulaw", 0.02},
                        {tools::WaveCodec::ALAW, "alaw", 0.02}};
  for (const Case& k : cases) {
    const std::string wave = tools::EncodeWave(k.codec, tone, 1, 22050);
    // An empty string means the encoder failed, and the assertion ends the test before the empty
    // bytes are opened.
    ASSERT_FALSE(wave.empty()) << k.name;
    int32_t result = 1;
    SoundChannel* c = ChannelOf(Channel(k.name, wave, SOURCE_TYPE_WAV, &result));
    ASSERT_EQ(result, 0) << k.name;
    EXPECT_EQ(c->sourceFormat, SOURCE_FORMAT_CONVERTED) << k.name;
    EXPECT_EQ(c->format.bitsPerSample, 16);
    EXPECT_EQ(c->format.samplesPerSec, 22050u);
    // The image is a PCM WAV of the converted samples.
    const uint8_t* format = nullptr;
    const uint8_t* data = nullptr;
    uint32_t formatBytes = 0;
    uint32_t dataBytes = 0;
    ASSERT_EQ(FindWaveChunks(c->fileImage, static_cast<size_t>(c->imageSize), &format, &formatBytes, &data, &dataBytes),
              1);
    // A format tag of 1 is plain PCM, so the rebuilt image is a WAV any reader can take.
    EXPECT_EQ(ReadLe16(format), 1);
    // The data chunk the walk finds in the rebuilt image is exactly where the channel reads its
    // samples.
    EXPECT_EQ(data, c->pcmData);
    ASSERT_GE(c->pcmSize, 2u * 20000);
    double worst = 0;
    // Compares samples 2,000 to 19,999 with the tone; a difference of 1,000 gives 0.0305, which
    // passes for ADPCM but fails for mu-law and A-law.
    for (size_t i = 2000; i < 20000; ++i) {
      const auto v = static_cast<int16_t>(ReadLe16(c->pcmData + 2 * i));
      worst = std::max(worst, std::abs(v - tone[i]) / 32768.0);
    }
    EXPECT_LT(worst, k.tolerance) << k.name;
  }
}

TEST_F(SoundOpenTest, Mp3AndGsmWaveConvertWhenTheirEncodersExist) {
  const std::vector<int16_t> tone = tools::ToneSamples(440, 8000, 1, 8000, 0.5);
  const std::pair<tools::WaveCodec, const char*> codecs[] = {{tools::WaveCodec::GSM, "gsm"},
                                                             {tools::WaveCodec::MP3, "mp3"}};
  for (const auto& [codec, name] : codecs) {
    const std::string wave = tools::EncodeWave(codec, tone, 1, 8000);
    // An empty result skips that codec, so this test passes with neither encoder present.
    if (wave.empty()) continue;  // that encoder is not on this machine
    int32_t result = 1;
    SoundChannel* c = ChannelOf(Channel(name, wave, SOURCE_TYPE_WAV, &result));
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(c->sourceFormat, SOURCE_FORMAT_CONVERTED) << name;
    // Only requires more than 8,000 bytes of converted PCM; exact samples are checked for the
    // other codecs above.
    EXPECT_GT(c->pcmSize, 8000u) << name;
  }
}

TEST_F(SoundOpenTest, UnknownFormatTagOrAbsurdHeaderIsNotConvertible) {
  // An unknown tag; A-law claiming a rate of 1.76 GHz (the resampler would
  // ask for gigabytes) or nine channels.
  const struct {
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
  } cases[] = {{0x1234, 8000, 1}, {6, 1761615662, 1}, {6, 384001, 1}, {6, 8000, 9}};
  for (const auto& k : cases) {
    PcmWave w;
    w.rate = k.rate;
    w.channels = k.channels;
    // A-law takes 8 bits a sample; the unknown tag gets 16.
    w.bits = k.tag == 6 ? 8 : 16;
    w.formatTag = k.tag;
    w.formatExtra = "xy";
    w.data = tools::RampBytes(800, w.bits);
    int32_t result = 1;
    SoundChannel* c = ChannelOf(Channel("x", WriteWave(w), SOURCE_TYPE_WAV, &result));
    EXPECT_EQ(result, -10310) << k.tag << " " << k.rate << " " << k.channels;
    EXPECT_EQ(c->state, CHANNEL_IDLE);
  }
}

TEST_F(SoundOpenTest, MapAcmErrorTable) {
  const std::pair<int32_t, int32_t> table[] = {{5, -10330},   {7, -10350}, {10, -10320}, {11, -10340},
                                               {512, -10310}, {0, 0},      {3, 0}};
  for (const auto& [in, out] : table) EXPECT_EQ(MapAcmError(in), out) << in;
}

TEST_F(SoundOpenTest, OggOpensAndRefusesChainedStreams) {
  // 1.5 seconds of stereo at 44,100 Hz, which gives the 1,500 ms length checked below.
  const std::vector<int16_t> tone = tools::ToneSamples(440, 44100, 2, 44100 * 3 / 2, 0.5);
  const std::string ogg = tools::EncodeOggVorbis(tone, 2, 44100);
  int32_t result = 1;
  SoundChannel* c = ChannelOf(Channel("o", ogg, SOURCE_TYPE_OGG, &result));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(c->sourceFormat, SOURCE_FORMAT_OGG);
  EXPECT_EQ(c->lengthMs, 1500);
  EXPECT_EQ(c->bufferBytes, 176400u);
  EXPECT_EQ(c->format.channels, 2);
  EXPECT_EQ(c->format.bitsPerSample, 16);

  // A second logical stream appended after the first makes the data chained, and that is refused
  // with its own code.
  const std::string chained = ogg + tools::EncodeOggVorbis(tone, 2, 44100, 0.4f, 2);
  Channel("chained", chained, SOURCE_TYPE_OGG, &result);
  EXPECT_EQ(result, -1045);
  Channel("garbage", std::string(3000, 'x'), SOURCE_TYPE_OGG, &result);
  EXPECT_EQ(result, -1030);
  // A 200-byte cut only has to fail; no particular code is expected.
  Channel("cut", ogg.substr(0, 200), SOURCE_TYPE_OGG, &result);
  EXPECT_LT(result, 0);
}

TEST_F(SoundOpenTest, TheRootChannelPlaysTheSilentWaveWhateverItsName) {
  uint8_t wave[SILENT_WAVE_BYTES];
  BuildSilentWave(wave);
  EXPECT_EQ(std::memcmp(wave, "RIFF", 4), 0);
  // 4,036 is the size after the 8-byte RIFF header: a 44-byte header plus 4,000 data bytes, 4,044
  // in all.
  EXPECT_EQ(ReadLe32(wave + 4), 4036u);
  EXPECT_EQ(ReadLe32(wave + 24), 8000u);
  // 4,000 bytes of 8-bit mono at 8,000 Hz is half a second, the 500 ms length checked further
  // down.
  EXPECT_EQ(ReadLe32(wave + 40), 4000u);
  // 0x80 is the midpoint of unsigned 8-bit PCM, so every sample is silence.
  for (size_t i = 44; i < SILENT_WAVE_BYTES; ++i) ASSERT_EQ(wave[i], 0x80);

  ObjectNode* node = CreateNode(g_soundRoot, "ROOT", ROOT_CHANNEL_ID, 0);
  SoundChannel* c = CreateSoundChannel(node);
  // The file name cannot be found, so a successful open has to come from the built-in silent wave
  // given to the root channel ID.
  std::strcpy(c->fileName, "no such file");
  c->sourceType = SOURCE_TYPE_WAV;
  EXPECT_EQ(OpenSoundFile(c, ROOT_CHANNEL_ID), 0);
  EXPECT_EQ(c->imageSize, static_cast<int32_t>(SILENT_WAVE_BYTES));
  EXPECT_EQ(c->lengthMs, 500);
  EXPECT_EQ(c->format.samplesPerSec, 8000u);
  EXPECT_EQ(c->format.bitsPerSample, 8);
  EXPECT_EQ(OpenSoundFile(c, ROOT_CHANNEL_ID), -1010);  // the image is set
}

TEST_F(SoundOpenTest, FilesAreFoundByTheLocatorAndAFailedOpenLeavesNothing) {
  ProjectFolder folder;
  // 3,200 bytes at 16,000 bytes a second is the 200 ms length checked at the end.
  folder.WriteHostFile("snd/ramp.wav", RampWave(8000, 1, 16, 3200));
  // It has the RIFF and WAVE tags but no format chunk, so it is refused with the "no format" code
  // seen in the refusal table.
  folder.WriteHostFile("snd/bad.wav", "RIFF....WAVEnothing");
  ObjectNode* node = CreateNode(g_soundRoot, "S0/a", 1, 0);
  SoundChannel* c = CreateSoundChannel(node);
  c->sourceType = SOURCE_TYPE_WAV;
  // The name uses backslashes while the host file was written with a slash; the locator has to
  // match the two.
  std::strcpy(c->fileName, "snd\\missing.wav");
  EXPECT_EQ(OpenSoundFile(c, 1), -1020);
  std::strcpy(c->fileName, "snd\\bad.wav");
  EXPECT_EQ(OpenSoundFile(c, 1), -10060);
  EXPECT_EQ(c->fileImage, nullptr);  // so a later load can open the channel
  std::strcpy(c->fileName, "snd\\ramp.wav");
  EXPECT_EQ(OpenSoundFile(c, 1), 0);
  EXPECT_EQ(c->lengthMs, 200);
}

TEST_F(SoundOpenTest, OddSecondsAreCutToWholeBlocksPerHalf) {
  // 8-bit mono at 11,025 Hz: one second is an odd number of bytes.
  int32_t result = 1;
  SoundChannel* c = ChannelOf(Channel("odd", RampWave(11025, 1, 8, 11025), SOURCE_TYPE_WAV, &result));
  ASSERT_EQ(result, 0);
  // 11,025 bytes a second is odd, so the buffer is cut to 11,024 and each half holds 5,512 whole
  // bytes instead of 5,512.5.
  EXPECT_EQ(c->bufferBytes, 11024u);
  EXPECT_EQ(c->bytesPerSecond, 11025);
}

TEST_F(SoundOpenTest, FormatsTheDeviceRefusesFailTheBuffer) {
  int32_t result = 1;
  Channel("24bit", RampWave(8000, 1, 24, 2400), SOURCE_TYPE_WAV, &result);
  // 24-bit and six-channel WAVs both parse but fail with -1120 when their buffer is made.
  EXPECT_EQ(result, -1120);
  Channel("6ch", RampWave(8000, 6, 16, 9600), SOURCE_TYPE_WAV, &result);
  EXPECT_EQ(result, -1120);
}

}  // namespace
}  // namespace vt::test
