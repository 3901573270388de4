// Feeds bytes as one pack entry and its repair record to the entry reader.
// Input: a flag byte (bit 0: compressed; bits 1-2: the checksum is right,
// 0, or the fuzz build's "any" value), the content size (u32), the stored
// length (u16), the stored bytes, then the repair record. The harness wraps
// them in a pack of one entry "f".
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/hash.h"
#include "data/loader_constants.h"
#include "fuzz/pack_support.h"
#include "tools/pack_writer.h"

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> SeedInput(uint8_t flags, uint32_t size, const std::vector<uint8_t>& stored,
                               const std::vector<uint8_t>& repair) {
  std::vector<uint8_t> in = {flags};
  Put32(&in, size);
  in.push_back(static_cast<uint8_t>(stored.size()));
  in.push_back(static_cast<uint8_t>(stored.size() >> 8));
  in.insert(in.end(), stored.begin(), stored.end());
  in.insert(in.end(), repair.begin(), repair.end());
  return in;
}

void WriteSeeds(const std::string& folder) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "entry line " + std::to_string(i % 9) + "\n";
  const std::vector<uint8_t> content(text.begin(), text.end());
  uLongf room = compressBound(static_cast<uLong>(content.size()));
  std::vector<uint8_t> stream(room);
  compress2(stream.data(), &room, content.data(), static_cast<uLong>(content.size()), 6);
  stream.resize(room);
  const auto size = static_cast<uint32_t>(content.size());

  fuzz::WriteSeed(folder, "stored", SeedInput(0, size, content, vt::tools::BuildRepairRecord(content)));
  fuzz::WriteSeed(folder, "compressed", SeedInput(1, size, stream, vt::tools::BuildRepairRecord(stream)));
  std::vector<uint8_t> damaged = stream;
  damaged[damaged.size() / 2] ^= 0x55;
  fuzz::WriteSeed(folder, "damaged", SeedInput(1, size, damaged, vt::tools::BuildRepairRecord(stream)));
  fuzz::WriteSeed(folder, "any", SeedInput(1 | 4, size, damaged, vt::tools::BuildRepairRecord(stream)));
  std::vector<uint8_t> broken = content;
  broken[5] ^= 1;
  fuzz::WriteSeed(folder, "stored-damaged", SeedInput(0, size, broken, vt::tools::BuildRepairRecord(content)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint8_t flags = data[0];
  uint32_t contentSize = 0;
  std::memcpy(&contentSize, data + 1, 4);  // host order is fine for a fuzz input
  size_t storedLength = data[5] | data[6] << 8;
  const uint8_t* rest = data + 7;
  const size_t restLength = size - 7;
  if (storedLength > restLength) storedLength = restLength;
  const bool compressed = (flags & 1) != 0;
  if (!compressed) contentSize = static_cast<uint32_t>(storedLength);

  uint32_t checksum = vt::MurmurHash2(rest, storedLength, 0);
  switch ((flags >> 1) & 3) {
    case 1:
      checksum = 0;
      break;
    case 2:
#ifdef VANTIR_FUZZING
      checksum = vt::FUZZ_ANY_CHECKSUM;
#endif
      break;
    default:
      break;
  }

  // Header, one record "f", then the stored bytes and the repair record.
  std::vector<uint8_t> pack = {'V', 'P', 'F', 0};
  Put32(&pack, 494);
  Put32(&pack, 1);
  Put32(&pack, 28);
  pack.resize(32, 0);
  Put32(&pack, vt::MurmurHash2("f", 1, 0));
  pack.push_back(vt::PackNameLengthCode(1));
  pack.push_back(static_cast<uint8_t>(~'f'));
  pack.push_back(0);
  pack.push_back(compressed ? 1 : 0);
  Put32(&pack, contentSize);
  Put32(&pack, static_cast<uint32_t>(storedLength));
  Put32(&pack, 60);
  Put32(&pack, 0);
  Put32(&pack, checksum);
  pack.insert(pack.end(), rest, rest + restLength);

  if (fuzz::IndexBytes(pack.data(), pack.size()) != 0) return 0;
  vt::ResourceLocation location;
  if (vt::FindInPackIndex(&location, "f") == vt::SOURCE_PACK) fuzz::ReadAndFree(&location, "f");
  return 0;
}
