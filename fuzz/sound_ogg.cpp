// Opens an Ogg Vorbis sound channel over the input and fills a few halves
// through loops and a seek. Seeds: short streams of our encoder, one
// chained.
#include <string>
#include <vector>

#include "fuzz/sound_support.h"
#include "tools/sound_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void WriteSeeds(const std::string& folder) {
  const std::vector<int16_t> mono = vt::tools::ToneSamples(440, 8000, 1, 6000, 0.5);
  const std::vector<int16_t> stereo = vt::tools::ToneSamples(330, 11025, 2, 8000, 0.5);
  const std::string a = vt::tools::EncodeOggVorbis(mono, 1, 8000, 0.0f);
  fuzz::WriteSeed(folder, "mono", Bytes(a));
  fuzz::WriteSeed(folder, "stereo", Bytes(vt::tools::EncodeOggVorbis(stereo, 2, 11025, 0.0f)));
  fuzz::WriteSeed(folder, "chained", Bytes(a + vt::tools::EncodeOggVorbis(mono, 1, 8000, 0.0f, 2)));
}

}  // namespace

// vorbisfile itself keeps a few bytes of some damaged streams it refuses;
// leaks whose allocation it made are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FillSoundChannel(data, size, vt::SOURCE_TYPE_OGG);
  return 0;
}
