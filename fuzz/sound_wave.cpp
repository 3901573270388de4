// Opens a WAV sound channel over the input (PCM in place, or compressed
// data converted) and fills a few halves through loops and a seek. Seeds:
// PCM WAVs of our writer and compressed ones of FFmpeg's encoders.
#include <string>
#include <vector>

#include "fuzz/sound_support.h"
#include "tools/sound_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void WriteSeeds(const std::string& folder) {
  vt::tools::PcmWave w;
  w.rate = 8000;
  w.data = vt::tools::RampBytes(6000, 16);
  fuzz::WriteSeed(folder, "ramp16", Bytes(vt::tools::WriteWave(w)));
  w.bits = 8;
  w.channels = 2;
  w.chunksBefore = {{"LIST", "odd"}};
  w.data = vt::tools::RampBytes(3001, 8);
  fuzz::WriteSeed(folder, "ramp8-odd", Bytes(vt::tools::WriteWave(w)));
  const std::vector<int16_t> tone = vt::tools::ToneSamples(440, 8000, 1, 4000, 0.5);
  const std::pair<vt::tools::WaveCodec, const char*> codecs[] = {{vt::tools::WaveCodec::IMA_ADPCM, "ima"},
                                                                 {vt::tools::WaveCodec::MS_ADPCM, "ms"},
                                                                 {vt::tools::WaveCodec::MULAW, "mulaw"},
                                                                 {vt::tools::WaveCodec::GSM, "gsm"},
                                                                 {vt::tools::WaveCodec::MP3, "mp3"}};
  for (const auto& [codec, name] : codecs) {
    const std::string wave = vt::tools::EncodeWave(codec, tone, 1, 8000);
    if (!wave.empty()) fuzz::WriteSeed(folder, name, Bytes(wave));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FillSoundChannel(data, size, vt::SOURCE_TYPE_WAV);
  return 0;
}
