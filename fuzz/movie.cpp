// Opens movie bytes from memory and decodes a bounded number of frames and
// some of the sound. Seeds: our writer's movies of every kind.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/media/movie_decoder.h"
#include "tools/movie_writer.h"

namespace {

// Caps the decode loop at 16 frames, however many frames the input's stream holds.
constexpr int FRAME_LIMIT = 16;

void WriteSeeds(const std::string& folder) {
  const std::pair<vt::tools::MovieKind, const char*> kinds[] = {{vt::tools::MovieKind::MPEG1_PS, "mpeg1"},
                                                                {vt::tools::MovieKind::MPEG2_PS, "mpeg2"},
                                                                {vt::tools::MovieKind::MPEG4_AVI, "mpeg4-pcm"},
                                                                {vt::tools::MovieKind::MPEG4_MP3, "mpeg4-mp3"}};
  for (const auto& [kind, name] : kinds) {
    vt::tools::MovieSpec spec;
    spec.kind = kind;
    spec.width = 32;
    spec.height = 16;
    spec.frames = 4;
    // Each seed is 32x16 with 4 frames; an empty result is skipped, so a kind the writer cannot
    // produce gets no seed.
    const std::vector<uint8_t> bytes = vt::tools::WriteMovieBytes(spec);
    if (!bytes.empty()) fuzz::WriteSeed(folder, name, bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  plat::MovieDecoder decoder;
  // Input that fails to open ends the run here, before any buffer is made.
  if (decoder.OpenMemory(data, size) != plat::MovieOpenResult::OK) return 0;
  // 24x16 pixels at 4 bytes each is 1536 bytes, a size different from the seeds' 32x16.
  std::vector<uint8_t> picture(24 * 16 * 4);
  int64_t timeMs = 0;
  // Stops after 16 frames or as soon as NextFrame returns false.
  for (int i = 0; i < FRAME_LIMIT && decoder.NextFrame(picture.data(), 24, 16, &timeMs); ++i) {
    decoder.DecodeSoundAhead(4096);
    // Room for two samples for each of the 4096 asked for.
    std::vector<int16_t> sound(2 * 4096);
    decoder.TakeSound(sound.data(), 4096);
  }
  return 0;
}
