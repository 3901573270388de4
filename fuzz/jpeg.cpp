// Decodes the bytes as a JPEG file. Seeds from our JPEG writer: grey,
// colour at each chroma sampling, progressive, restart intervals, CMYK.
#include <string>
#include <vector>

#include "fuzz/image_support.h"
#include "images/jpeg_decoder.h"
#include "tools/image_writer.h"

namespace {

// 19 by 13 is not a multiple of 8 in either direction, so the last blocks of each row and column
// are partial.
std::vector<uint8_t> Seed(int components, int h, int v, bool progressive, int restartRows) {
  vt::tools::JpegDescription d;
  d.width = 19;
  d.height = 13;
  d.components = components;
  d.hSampling = h;
  d.vSampling = v;
  d.progressive = progressive;
  d.restartRows = restartRows;
  d.quality = 75;
  // One sample per component per pixel; with three components that is 19 * 13 * 3 = 741 samples.
  const size_t count = static_cast<size_t>(d.width * d.height * components);
  // The i / 19 * 3 term changes the pattern from one row to the next.
  for (size_t i = 0; i < count; ++i) d.samples.push_back(static_cast<uint8_t>(i * 7 + i / 19 * 3));
  return vt::tools::WriteJpeg(d);
}

void WriteSeeds(const std::string& folder) {
  using namespace vt::tools;
  fuzz::WriteSeed(folder, "grey", Seed(JPEG_GREY, 1, 1, false, 0));
  // Each seed is named by its sampling: 2 by 2 gives 420, 2 by 1 gives 422, and 1 by 1 gives 444.
  fuzz::WriteSeed(folder, "420", Seed(JPEG_RGB, 2, 2, false, 0));
  fuzz::WriteSeed(folder, "422", Seed(JPEG_RGB, 2, 1, false, 0));
  fuzz::WriteSeed(folder, "444", Seed(JPEG_RGB, 1, 1, false, 0));
  fuzz::WriteSeed(folder, "progressive", Seed(JPEG_RGB, 2, 2, true, 0));
  // A restart interval of one row, at 2 by 2 sampling.
  fuzz::WriteSeed(folder, "restart", Seed(JPEG_RGB, 2, 2, false, 1));
  fuzz::WriteSeed(folder, "cmyk", Seed(JPEG_CMYK, 1, 1, false, 0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes are decoded through the shared hand-over file and a layer record that persists
  // between runs.
  fuzz::DecodeFromMemory(vt::DecodeJpeg, data, size);
  return 0;
}
