// vtpack: packs the files of a folder (and its sub-folders) into one pack
// file. Names are the relative paths as the runtime asks for them (lower
// case, '\' between folders); the type comes from the extension; an entry is
// compressed when that makes it smaller.
//
//   vtpack [-0] <folder> <pack.vpf>     (-0: store every entry uncompressed)
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/pack_writer.h"

namespace fs = std::filesystem;

// "-0" may appear anywhere; the remaining two arguments are taken as the folder, then the output,
// in that order.
int main(int argc, char** argv) {
  bool store = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-0") == 0)
      store = true;
    else
      args.push_back(argv[i]);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: vtpack [-0] <folder> <pack.vpf>\n");
    return 2;
  }
  const fs::path folder(args[0]);
  const fs::path output(args[1]);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "vtpack: %s is not a folder\n", args[0].c_str());
    return 1;
  }
  // weakly_canonical also works for an output that does not exist yet. This lets an output path
  // inside the folder be matched and skipped below, which keeps an existing pack out of the new
  // one.
  const fs::path outputFull = fs::weakly_canonical(output, error);

  std::vector<fs::path> files;
  // The error_code overloads throw nothing. A failure while opening or advancing stops the loop
  // and is reported after it.
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    // Only regular files are packed; folders and other entries are skipped.
    if (!it->is_regular_file(error)) continue;
    if (fs::weakly_canonical(it->path(), error) == outputFull) continue;
    files.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "vtpack: cannot list %s: %s\n", args[0].c_str(), error.message().c_str());
    return 1;
  }

  vt::tools::PackDescription pack;
  pack.compressionLevel = Z_BEST_COMPRESSION;
  std::set<std::string> names;
  for (const fs::path& file : files) {
    // The relative path uses '/' separators; PackNameFromPath turns it into the name the pack
    // index holds.
    const std::string relative = fs::relative(file, folder, error).generic_string();
    vt::tools::PackEntry entry;
    entry.name = vt::tools::PackNameFromPath(relative);
    if (entry.name.size() > 255) {
      std::fprintf(stderr, "vtpack: name too long (at most 255 bytes): %s\n", relative.c_str());
      return 1;
    }
    // Two paths that map to one pack name, such as "Map.txt" and "map.txt", stop the run rather
    // than keeping either file.
    if (!names.insert(entry.name).second) {
      std::fprintf(stderr, "vtpack: two files have the name %s once lower-cased\n", relative.c_str());
      return 1;
    }
    if (!vt::tools::ReadFileBytes(file.string(), &entry.data)) {
      std::fprintf(stderr, "vtpack: cannot read %s\n", file.string().c_str());
      return 1;
    }
    // Compression here only measures the result: the compressed bytes are thrown away, and
    // compress is set only when they are strictly smaller. So 1000 bytes that compress to 1000
    // stay stored. Empty files, -0 and a failed compress2 also leave the entry stored.
    if (!store && !entry.data.empty()) {
      uLongf room = compressBound(static_cast<uLong>(entry.data.size()));
      std::vector<uint8_t> stream(room);
      if (compress2(stream.data(), &room, entry.data.data(), static_cast<uLong>(entry.data.size()),
                    Z_BEST_COMPRESSION) == Z_OK)
        entry.compress = room < entry.data.size();
    }
    pack.entries.push_back(std::move(entry));
  }
  // Sorted by the byte order of the names, so the pack does not depend on the order the folder
  // walk returned.
  std::sort(pack.entries.begin(), pack.entries.end(),
            [](const vt::tools::PackEntry& a, const vt::tools::PackEntry& b) { return a.name < b.name; });
  if (!vt::tools::WritePack(pack, output.string())) {
    std::fprintf(stderr, "vtpack: cannot write %s\n", args[1].c_str());
    return 1;
  }
  std::printf("%zu entries written to %s\n", pack.entries.size(), args[1].c_str());
  return 0;
}
