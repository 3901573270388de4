// Decodes the bytes as a VCG file with two workers, so the two parts go
// through the workers' path. Seeds from our VCG writer: raw, compressed
// with splits inside a pixel and at the ends, and each damage it knows.
#include <string>
#include <vector>

#include "common/system_facts.h"
#include "fuzz/image_support.h"
#include "images/vcg_decoder.h"
#include "tools/image_writer.h"
#include "tools/vcg_writer.h"

namespace {

std::vector<uint8_t> Seed(bool compressed, size_t split, vt::tools::VcgDamage damage) {
  vt::tools::VcgDescription d;
  d.width = 7;
  d.height = 5;
  d.bgra = vt::tools::TestPatternBgra(7, 5, true, 3);
  d.compressed = compressed;
  d.splitAt = split;
  d.damage = damage;
  return vt::tools::WriteVcg(d);
}

void WriteSeeds(const std::string& folder) {
  using vt::tools::VcgDamage;
  fuzz::WriteSeed(folder, "raw", Seed(false, 0, VcgDamage::NONE));
  fuzz::WriteSeed(folder, "split-in-pixel", Seed(true, 37, VcgDamage::NONE));
  fuzz::WriteSeed(folder, "split-at-start", Seed(true, 0, VcgDamage::NONE));
  fuzz::WriteSeed(folder, "split-at-end", Seed(true, 140, VcgDamage::NONE));
  fuzz::WriteSeed(folder, "bad-magic", Seed(true, 60, VcgDamage::BAD_MAGIC));
  fuzz::WriteSeed(folder, "damaged-part1", Seed(true, 60, VcgDamage::DAMAGED_PART1));
  fuzz::WriteSeed(folder, "damaged-part2", Seed(true, 60, VcgDamage::DAMAGED_PART2));
  fuzz::WriteSeed(folder, "parts-do-not-add-up", Seed(true, 60, VcgDamage::PARTS_DO_NOT_ADD_UP));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::g_workerCount = 2;
  fuzz::DecodeFromMemory(vt::DecodeVcg, data, size);
  return 0;
}
