// Feeds bytes as a pack file to the index build, then looks up and reads
// every indexed name (and a few that are not there). Writes seeds made with
// our pack writer into an empty corpus folder named on the command line.
#include <cstring>
#include <string>

#include "fuzz/pack_support.h"
#include "tools/pack_writer.h"

namespace {

void WriteSeeds(const std::string& folder) {
  using vt::tools::PackDescription;
  using vt::tools::PackEntry;
  auto entry = [](const char* name, std::string text, bool compress) {
    PackEntry e;
    e.name = name;
    e.data.assign(text.begin(), text.end());
    e.compress = compress;
    return e;
  };
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "line " + std::to_string(i % 13) + " of a script\n";

  PackDescription plain;
  plain.entries = {entry("vtbin\\vtcfg.vbn", "config", false), entry("image\\bg.png", long_text, false),
                   entry("empty.txt", "", false)};
  fuzz::WriteSeed(folder, "plain", vt::tools::BuildPack(plain));

  PackDescription packed;
  packed.entries = {entry("script\\a.txt", long_text, true), entry("b.ogg", "ogg", true)};
  fuzz::WriteSeed(folder, "compressed", vt::tools::BuildPack(packed));

  PackDescription damaged = packed;
  damaged.entries[0].damage.flipStoredBytes = {40};
  fuzz::WriteSeed(folder, "damaged", vt::tools::BuildPack(damaged));

  PackDescription duplicate;
  duplicate.entries = {entry("a", "1", false), entry("a", "2", false)};
  fuzz::WriteSeed(folder, "duplicate", vt::tools::BuildPack(duplicate));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::IndexBytes(data, size) != 0) return 0;
  const size_t count = vt::g_packIndex.size();
  for (size_t i = 0; i < count && i < 64; ++i) {
    const vt::PackIndexItem item = vt::g_packIndex[i];
    const std::string name(vt::g_packNames.data() + item.nameOffset, item.nameLength);
    vt::ResourceLocation location;
    if (vt::FindInPackIndex(&location, name.c_str()) == vt::SOURCE_PACK) fuzz::ReadAndFree(&location, name.c_str());
  }
  for (const char* name : {"vtbin\\vtcfg.vbn", "missing", ""}) {
    vt::ResourceLocation location;
    if (vt::FindInPackIndex(&location, name) == vt::SOURCE_PACK) fuzz::ReadAndFree(&location, name);
  }
  return 0;
}
