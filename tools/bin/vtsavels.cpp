// vtsavels: prints a save file (or a memory-slot image): its header and
// offset table, then every record with its item: variables with their
// values, layer sizes, groups, and the packed memory slots of entry 1024.
//
//   vtsavels <file.sd>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack_writer.h"
#include "tools/save_file_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtsavels <file.sd>\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!vt::tools::ReadFileBytes(argv[1], &bytes)) {
    std::fprintf(stderr, "vtsavels: cannot read %s\n", argv[1]);
    return 1;
  }
  vt::tools::SaveListing listing;
  if (!vt::tools::ReadSaveListing(bytes, &listing)) {
    std::fprintf(stderr, "vtsavels: %s: %s\n", argv[1], listing.problem.c_str());
    return 1;
  }
  std::fputs(vt::tools::DescribeSaveListing(listing).c_str(), stdout);
  return listing.problem.empty() ? 0 : 1;
}
