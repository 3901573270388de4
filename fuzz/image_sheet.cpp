// Loads the bytes as an image sheet into a layer and shows every frame.
// Seeds from our sheet writer: colour and grey frames of two sizes, alpha
// flags 0, 1 and 2, and each damage the writer knows.
#include "layers/image_sheet.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "data/resources.h"
#include "tools/image_sheet_writer.h"
#include "tools/image_writer.h"

namespace {

std::vector<uint8_t> Seed(int32_t alphaFlag, vt::tools::SheetDamage damage) {
  vt::tools::SheetDescription d;
  d.alphaFlag = alphaFlag;
  d.quality = 50;
  d.damage = damage;
  d.frames.push_back({9, 7, vt::tools::TestPatternBgra(9, 7, true, 1), false});
  d.frames.push_back({9, 7, vt::tools::TestPatternBgra(9, 7, true, 2), true});
  d.frames.push_back({4, 11, vt::tools::TestPatternBgra(4, 11, true, 3), false});
  return vt::tools::WriteImageSheet(d);
}

void WriteSeeds(const std::string& folder) {
  using vt::tools::SheetDamage;
  fuzz::WriteSeed(folder, "no-alpha", Seed(0, SheetDamage::NONE));
  fuzz::WriteSeed(folder, "alpha-1", Seed(1, SheetDamage::NONE));
  fuzz::WriteSeed(folder, "alpha-2", Seed(2, SheetDamage::NONE));
  fuzz::WriteSeed(folder, "alpha-other-size", Seed(1, SheetDamage::ALPHA_OTHER_SIZE));
  fuzz::WriteSeed(folder, "alpha-in-colour", Seed(1, SheetDamage::ALPHA_IN_COLOUR));
  fuzz::WriteSeed(folder, "damaged-colour", Seed(0, SheetDamage::DAMAGED_COLOUR));
  fuzz::WriteSeed(folder, "size-past-end", Seed(0, SheetDamage::SIZE_PAST_END));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  vt::ObjectNode node{};
  vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  if (layer == nullptr) return 0;
  vt::AddHandoverFile("f", data, static_cast<uint32_t>(size));
  if (vt::LoadImageSheet(&node, "f") == 0 && layer->imageSheet != nullptr) {
    const int32_t count = layer->imageSheet->count;
    // Past both ends too: the number is held to the frames.
    for (int64_t k = -1; k <= count; ++k) vt::SelectSheetFrame(&node, k);
  }
  vt::ReleaseLayerRecord(layer);
  vt::ResetResourceLocator();
  fuzz::ResetBetweenRuns();
  return 0;
}
