// Hands the bytes to the loader's dispatch as a file of the PSD type,
// which is read and refused whatever it holds.
#include <string>
#include <vector>

#include "fuzz/image_support.h"

namespace {

void WriteSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "signature", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3});
  fuzz::WriteSeed(folder, "empty", {});
}

int32_t DispatchAsPsd(vt::ResourceLocation* location, vt::LayerRecord* layer, const char* name) {
  location->type = vt::FILE_TYPE_PSD;
  return vt::DecodeLocatedImage(location, layer, name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DecodeFromMemory(DispatchAsPsd, data, size);
  return 0;
}
