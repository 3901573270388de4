// vtimage: writes a VCG picture or an image sheet from PNG files.
//
//   vtimage vcg [--raw] [--split BYTES] [--level 0-9] [--header-size W,H]
//               [--damage NAME] <in.png> <out.vcg>
//   vtimage sheet [--alpha FLAG] [--info A,B,C] [--quality 1-100] [--grey]
//                 [--damage NAME] <out.sheet> <frame.png>...
//
// VCG damages: bad-magic, compression-2, parts-do-not-add-up, damaged-part1,
// damaged-part2, truncated-part2, part-past-end, raw-short. Sheet damages:
// count-past-end, offset-past-end, size-past-end, alpha-other-size,
// alpha-in-colour, damaged-colour.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/image_sheet_writer.h"
#include "tools/pack_writer.h"
#include "tools/vcg_writer.h"

namespace {

using vt::tools::SheetDamage;
using vt::tools::VcgDamage;

// Every argument error ends here, so bad usage always exits with 2 after both command forms are
// printed.
int Usage() {
  std::fprintf(stderr,
               "usage: vtimage vcg [--raw] [--split BYTES] [--level 0-9] [--header-size W,H] [--damage NAME] "
               "<in.png> <out.vcg>\n"
               "       vtimage sheet [--alpha FLAG] [--info A,B,C] [--quality 1-100] [--grey] [--damage NAME] "
               "<out.sheet> <frame.png>...\n");
  return 2;
}

// A decoded PNG: width * height pixels of four bytes each, in blue, green, red, alpha order, top
// row first with no row padding.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;
};

// The header read fills in width and height. The format must be set to BGRA before PNG_IMAGE_SIZE
// sizes the buffer, because that size depends on the format. Row stride 0 asks for tightly packed
// rows. Each failure prints libpng's message and returns false.
bool ReadPng(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    std::fprintf(stderr, "vtimage: cannot read %s: %s\n", path.c_str(), image.message);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  out->width = static_cast<int32_t>(image.width);
  out->height = static_cast<int32_t>(image.height);
  out->bgra.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out->bgra.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "vtimage: cannot decode %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

// Options "--name value" and "--flag" before the file names.
struct Options {
  // Option values by name, without the leading dashes; a flag holds "1", and an option given twice
  // keeps the later value.
  std::map<std::string, std::string> values;
  // Every argument not starting with "--", in order; options and file names may be mixed in any
  // order.
  std::vector<std::string> files;
};

// Starts at argv[2], since argv[1] is the subcommand. Names listed in flags take no value; any
// other option takes the next argument as its value even if that begins with "--". Fails only when
// a valued option comes last, as in "vtimage vcg a.png --level".
bool ParseOptions(int argc, char** argv, const std::vector<std::string>& flags, Options* out) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      out->files.push_back(a);
      continue;
    }
    const std::string name = a.substr(2);
    bool flag = false;
    for (const std::string& f : flags) flag = flag || f == name;
    if (flag) {
      out->values[name] = "1";
    } else {
      if (i + 1 >= argc) return false;
      out->values[name] = argv[++i];
    }
  }
  return true;
}

int WriteVcgFile(const Options& o) {
  static const std::map<std::string, VcgDamage> DAMAGES = {
      {"bad-magic", VcgDamage::BAD_MAGIC},
      {"compression-2", VcgDamage::COMPRESSION_2},
      {"parts-do-not-add-up", VcgDamage::PARTS_DO_NOT_ADD_UP},
      {"damaged-part1", VcgDamage::DAMAGED_PART1},
      {"damaged-part2", VcgDamage::DAMAGED_PART2},
      {"truncated-part2", VcgDamage::TRUNCATED_PART2},
      {"part-past-end", VcgDamage::PART_PAST_END},
      {"raw-short", VcgDamage::RAW_SHORT},
  };
  // Exactly two names are needed: the input PNG, then the output file.
  if (o.files.size() != 2) return Usage();
  Picture picture;
  if (!ReadPng(o.files[0], &picture)) return 1;
  vt::tools::VcgDescription d;
  d.width = picture.width;
  d.height = picture.height;
  d.bgra = std::move(picture.bgra);
  // Compressed unless --raw was given.
  d.compressed = o.values.count("raw") == 0;
  if (auto it = o.values.find("split"); it != o.values.end())
    d.splitAt = std::strtoull(it->second.c_str(), nullptr, 10);
  if (auto it = o.values.find("level"); it != o.values.end()) d.level = std::atoi(it->second.c_str());
  if (auto it = o.values.find("header-size"); it != o.values.end()) {
    int w = 0;
    int h = 0;
    // Needs two integers joined by a comma, such as "320,240"; anything else is a usage error.
    if (std::sscanf(it->second.c_str(), "%d,%d", &w, &h) != 2) return Usage();
    d.headerWidth = w;
    d.headerHeight = h;
  }
  if (auto it = o.values.find("damage"); it != o.values.end()) {
    const auto found = DAMAGES.find(it->second);
    // An unknown damage name is a usage error rather than being ignored.
    if (found == DAMAGES.end()) return Usage();
    d.damage = found->second;
  }
  // WriteVcg builds all the bytes in memory; only then is the output file written.
  if (!vt::tools::WriteFileBytes(o.files[1], vt::tools::WriteVcg(d))) {
    std::fprintf(stderr, "vtimage: cannot write %s\n", o.files[1].c_str());
    return 1;
  }
  return 0;
}

int WriteSheetFile(const Options& o) {
  static const std::map<std::string, SheetDamage> DAMAGES = {
      {"count-past-end", SheetDamage::COUNT_PAST_END},   {"offset-past-end", SheetDamage::OFFSET_PAST_END},
      {"size-past-end", SheetDamage::SIZE_PAST_END},     {"alpha-other-size", SheetDamage::ALPHA_OTHER_SIZE},
      {"alpha-in-colour", SheetDamage::ALPHA_IN_COLOUR}, {"damaged-colour", SheetDamage::DAMAGED_COLOUR},
  };
  // The first name is the output sheet and the rest are frames in order, so at least one frame is
  // required.
  if (o.files.size() < 2) return Usage();
  vt::tools::SheetDescription d;
  if (auto it = o.values.find("alpha"); it != o.values.end()) d.alphaFlag = std::atoi(it->second.c_str());
  if (auto it = o.values.find("quality"); it != o.values.end()) d.quality = std::atoi(it->second.c_str());
  if (auto it = o.values.find("info"); it != o.values.end()) {
    // All three integers must parse, or the command fails with usage.
    if (std::sscanf(it->second.c_str(), "%d,%d,%d", &d.info1, &d.info2, &d.info3) != 3) return Usage();
  }
  if (auto it = o.values.find("damage"); it != o.values.end()) {
    const auto found = DAMAGES.find(it->second);
    if (found == DAMAGES.end()) return Usage();
    d.damage = found->second;
  }
  for (size_t i = 1; i < o.files.size(); ++i) {
    Picture picture;
    if (!ReadPng(o.files[i], &picture)) return 1;
    // --grey applies to every frame alike; each frame keeps its own PNG size and pixels.
    d.frames.push_back({picture.width, picture.height, std::move(picture.bgra), o.values.count("grey") != 0});
  }
  // The sheet is written only after every frame has decoded, so a bad PNG leaves no output file
  // behind.
  if (!vt::tools::WriteFileBytes(o.files[0], vt::tools::WriteImageSheet(d))) {
    std::fprintf(stderr, "vtimage: cannot write %s\n", o.files[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string kind = argv[1];
  Options options;
  // raw and grey are the only options without a value, for both kinds. Options are parsed before
  // the kind is checked, so either failure gives usage and exit 2.
  if (!ParseOptions(argc, argv, {"raw", "grey"}, &options)) return Usage();
  if (kind == "vcg") return WriteVcgFile(options);
  if (kind == "sheet") return WriteSheetFile(options);
  return Usage();
}
