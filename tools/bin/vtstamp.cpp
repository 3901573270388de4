// vtstamp: makes one program file that carries its game. Copies the
// program, records the copy's own size in its ".vt_res" section and
// appends the block with the pack (and a preview bitmap, which makes the
// copy a screensaver). The output stays executable.
//
//   vtstamp PROGRAM PACK OUT [--preview BMP]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pack_writer.h"
#include "tools/program_stamp.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string previewPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
      previewPath = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: vtstamp PROGRAM PACK OUT [--preview BMP]\n");
    return 2;
  }
  std::vector<uint8_t> program;
  std::vector<uint8_t> pack;
  std::vector<uint8_t> preview;
  if (!vt::tools::ReadFileBytes(args[0], &program)) {
    std::fprintf(stderr, "vtstamp: cannot read %s\n", args[0].c_str());
    return 1;
  }
  if (!vt::tools::ReadFileBytes(args[1], &pack)) {
    std::fprintf(stderr, "vtstamp: cannot read %s\n", args[1].c_str());
    return 1;
  }
  if (!previewPath.empty() && !vt::tools::ReadFileBytes(previewPath, &preview)) {
    std::fprintf(stderr, "vtstamp: cannot read %s\n", previewPath.c_str());
    return 1;
  }
  std::vector<uint8_t> stamped;
  std::string error;
  if (!vt::tools::StampProgram(program, pack, preview, &stamped, &error)) {
    std::fprintf(stderr, "vtstamp: %s: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  if (!vt::tools::WriteFileBytes(args[2], stamped)) {
    std::fprintf(stderr, "vtstamp: cannot write %s\n", args[2].c_str());
    return 1;
  }
  std::error_code code;
  fs::permissions(args[2],
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec | fs::perms::owner_read |
                      fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add, code);
  if (code) {
    std::fprintf(stderr, "vtstamp: cannot make %s executable: %s\n", args[2].c_str(), code.message().c_str());
    return 1;
  }
  return 0;
}
