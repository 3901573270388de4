// vtimage run as a child process: the VCG pictures and image sheets it
// writes from PNG files are byte for byte what our writers make of the same
// pixels, its damage switches reach the writers, and bad arguments fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/project_folder.h"
#include "tools/image_sheet_writer.h"
#include "tools/image_writer.h"
#include "tools/pack_writer.h"
#include "tools/vcg_writer.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs vtimage with the arguments in folder; its exit status.
int RunImageTool(const std::string& folder, const std::string& arguments) {
  // The tool is found under VANTIR_BUILD_DIR, or under the working directory when that is unset;
  // the command changes into the folder first, so file names in the arguments are relative to it,
  // and stderr is discarded.
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  const std::string command = "cd '" + folder + "' && " + std::string(build != nullptr ? build : ".") +
                              "/tools/vtimage " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // Anything but a normal exit, such as a child killed by a signal, gives -1 rather than an exit
  // code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as empty, which then fails the byte comparison.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageTools, WritesWhatOurWritersWrite) {
  test::ProjectFolder folder;
  const std::string& dir = folder.path();
  // Two patterns of the same size that differ only in the last argument, so the two sheet frames
  // differ.
  const Bytes a = tools::TestPatternBgra(21, 13, true, 1);
  const Bytes b = tools::TestPatternBgra(21, 13, true, 2);
  ASSERT_TRUE(tools::WriteFileBytes(dir + "/a.png", tools::WritePngFromBgra(21, 13, a, true)));
  ASSERT_TRUE(tools::WriteFileBytes(dir + "/b.png", tools::WritePngFromBgra(21, 13, b, true)));

  tools::VcgDescription vcg;
  vcg.width = 21;
  vcg.height = 13;
  vcg.bgra = a;
  const struct {
    std::string arguments;
    bool compressed;
    std::optional<size_t> split;
    tools::VcgDamage damage;
  } vcgCases[] = {
      {"", true, std::nullopt, tools::VcgDamage::NONE},
      {"--raw", false, std::nullopt, tools::VcgDamage::NONE},
      {"--split 7", true, 7, tools::VcgDamage::NONE},
      {"--split 0 --damage damaged-part2", true, 0, tools::VcgDamage::DAMAGED_PART2},
      {"--damage bad-magic", true, std::nullopt, tools::VcgDamage::BAD_MAGIC},
  };
  // Every case writes out.vcg again, so each comparison sees only that run's file; vcg keeps its
  // pixels and changes only the fields the switches set.
  for (const auto& c : vcgCases) {
    ASSERT_EQ(RunImageTool(dir, "vcg " + c.arguments + " a.png out.vcg"), 0) << c.arguments;
    vcg.compressed = c.compressed;
    vcg.splitAt = c.split;
    vcg.damage = c.damage;
    EXPECT_EQ(ReadBytes(dir + "/out.vcg"), tools::WriteVcg(vcg)) << c.arguments;
  }
  ASSERT_EQ(RunImageTool(dir, "vcg --header-size 8193,1 a.png big.vcg"), 0);
  // vcg is reset before the header case so the loop's compressed, split and damage settings do not
  // carry over; the header claims 8193 by 1 while the pixels stay 21 by 13.
  vcg = {};
  vcg.width = 21;
  vcg.height = 13;
  vcg.bgra = a;
  vcg.headerWidth = 8193;
  vcg.headerHeight = 1;
  EXPECT_EQ(ReadBytes(dir + "/big.vcg"), tools::WriteVcg(vcg));

  // The switches map in order onto alphaFlag, info1 to info3 and quality, and each PNG becomes one
  // frame in the given order.
  ASSERT_EQ(RunImageTool(dir, "sheet --alpha 1 --info 4,-5,6 --quality 80 s.vsh a.png b.png"), 0);
  tools::SheetDescription sheet;
  sheet.alphaFlag = 1;
  sheet.info1 = 4;
  sheet.info2 = -5;
  sheet.info3 = 6;
  sheet.quality = 80;
  sheet.frames = {{21, 13, a, false}, {21, 13, b, false}};
  EXPECT_EQ(ReadBytes(dir + "/s.vsh"), tools::WriteImageSheet(sheet));
  ASSERT_EQ(RunImageTool(dir, "sheet --damage count-past-end d.vsh a.png"), 0);
  sheet = {};
  sheet.frames = {{21, 13, a, false}};
  sheet.damage = tools::SheetDamage::COUNT_PAST_END;
  EXPECT_EQ(ReadBytes(dir + "/d.vsh"), tools::WriteImageSheet(sheet));
}

// Usage errors (no command, an unknown command or damage name, a switch or file missing) exit with
// 2; an input file that does not exist exits with 1.
TEST(ImageTools, BadArgumentsFail) {
  test::ProjectFolder folder;
  ASSERT_TRUE(tools::WriteFileBytes(folder.path() + "/a.png",
                                    tools::WritePngFromBgra(2, 2, tools::TestPatternBgra(2, 2, true), true)));
  const struct {
    std::string arguments;
    int status;
  } cases[] = {
      {"", 2},
      {"tiff a.png b", 2},
      {"vcg a.png", 2},
      {"vcg --damage unknown a.png b.vcg", 2},
      {"vcg --split", 2},
      {"sheet s.vsh", 2},
      {"vcg missing.png b.vcg", 1},
      {"sheet s.vsh a.png missing.png", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RunImageTool(folder.path(), c.arguments), c.status) << c.arguments;
}

}  // namespace
}  // namespace vt
