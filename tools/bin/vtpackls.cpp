// vtpackls: prints the index of a pack file, one entry a line: name, type
// code, compression, size, stored size, data offset and checksum.
//
//   vtpackls <pack.vpf>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/cp932.h"
#include "tools/pack_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtpackls <pack.vpf>\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!vt::tools::ReadFileBytes(argv[1], &bytes)) {
    std::fprintf(stderr, "vtpackls: cannot read %s\n", argv[1]);
    return 1;
  }
  vt::tools::PackListing listing;
  std::string error;
  if (!vt::tools::ReadPackListing(bytes, &listing, &error)) {
    std::fprintf(stderr, "vtpackls: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("version %u, %zu entries\n", listing.version, listing.entries.size());
  std::printf("%-40s %4s %-6s %10s %10s %12s %10s\n", "name", "type", "stored", "size", "packed", "offset", "checksum");
  for (const vt::tools::PackListingEntry& e : listing.entries) {
    const char* how = e.compression == 0 ? "plain" : e.compression == 1 ? "zlib" : "?";
    std::printf("%-40s %4u %-6s %10u %10u %12" PRIu64 " 0x%08x\n", plat::Cp932ToUtf8(e.name).c_str(), e.type, how,
                e.size, e.compression == 1 ? e.storedSize : e.size, e.dataOffset, e.checksum);
  }
  return 0;
}
