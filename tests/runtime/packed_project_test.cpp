// A game folder as it ships: the compiled project lies in a pack written by
// our tools, the index is built from the folder, and the project loads
// through the locator. Loose files still win over pack entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "data/appended_block.h"
#include "data/loader_tables.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "platform/core/backend.h"
#include "platform/files/files.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/object_tree.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/pack_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

// Each test starts from a reset engine with the tree roots created, and writes its packs and loose
// files into its own project folder held in folder_.
class PackedProjectTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetEngine(); }
  // Start-up state with the task tree, which the project load needs.
  static void ResetAll() {
    ResetEngine();
    CreateTreeRoots();
  }

  // Adds to the minimal project a caption, which the tests read back through g_projectCaption, and
  // an INTRO label; finding that label after the load shows the compiled part came through, not
  // just the configuration.
  static tools::ProjectDescription Project(const std::string& caption) {
    tools::ProjectDescription p = tools::MinimalProject();
    p.settings.caption = caption;
    p.labels.push_back({"INTRO", 0, 0, 0, 0, std::nullopt});
    return p;
  }

  // The folder cache is dropped after every write, and the loose-file test drops it again after
  // its own write, so the index build works from the files now on disk.
  void WritePack(const std::string& hostPath, const tools::PackDescription& pack) {
    ASSERT_TRUE(tools::WritePack(pack, folder_.path() + "/" + hostPath));
    plat::ForgetFolderCache();
  }

  test::ProjectFolder folder_;
};

TEST_F(PackedProjectTest, LoadsFromAPackWhateverTheCaseOnDisk) {
  // Both pack encodings must load, and the mixed-case PAC/Data.VPF path must be found whatever its
  // case on disk.
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "stored");
    // SetUp runs once per test, so each pass resets the engine itself before writing over the same
    // pack path.
    ResetAll();
    WritePack("PAC/Data.VPF", test::PackOfProjectFiles(tools::BuildProjectFiles(Project("packed")), compress));
    ASSERT_EQ(BuildPackIndex(), 0);
    EXPECT_EQ(g_projectPacked, 1);
    ASSERT_EQ(LoadProjectConfig(), 0);
    ASSERT_EQ(LoadCompiledProject(), 0);
    EXPECT_STREQ(g_projectCaption, "packed");
    EXPECT_GE(FindLabel("INTRO", 5), 0);
    EXPECT_TRUE(ErrorReports().empty());
  }
}

TEST_F(PackedProjectTest, ALooseFileHidesThePackEntry) {
  WritePack("data.vpf", test::PackOfProjectFiles(tools::BuildProjectFiles(Project("packed")), true));
  const tools::ProjectFiles loose = tools::BuildProjectFiles(Project("loose"));
  // Only the configuration is written loose, with caption "loose" against "packed" in the pack, so
  // the caption read back tells which copy won.
  folder_.Write({{PROJECT_CONFIG_FILE, loose.at(PROJECT_CONFIG_FILE)}});
  plat::ForgetFolderCache();
  ASSERT_EQ(BuildPackIndex(), 0);
  ASSERT_EQ(LoadProjectConfig(), 0);
  ASSERT_EQ(LoadCompiledProject(), 0);
  EXPECT_STREQ(g_projectCaption, "loose");
}

TEST_F(PackedProjectTest, DamagedEntriesAreRepairedOrEndTheLoad) {
  const tools::ProjectFiles files = tools::BuildProjectFiles(Project("packed"));
  // The entry must be longer than 2048 bytes so both flipped offsets, 100 and 1500, lie inside it.
  ASSERT_GT(files.at(COMMAND_DEFINITIONS_FILE).size(), 2048u);
  struct Case {
    const char* what;
    std::vector<size_t> flips;
    bool loads;
  };
  const Case cases[] = {
      {"one damaged block", {100}, true},
      {"two damaged blocks", {100, 1500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    // The pack is stored uncompressed, so the flipped offsets fall in the entry's own bytes; one
    // flip is repaired silently, while two end the load with report 104100.
    tools::PackDescription pack = test::PackOfProjectFiles(files, false);
    for (tools::PackEntry& e : pack.entries)
      if (e.name == COMMAND_DEFINITIONS_FILE) e.damage.flipStoredBytes = c.flips;
    WritePack("data.vpf", pack);
    ASSERT_EQ(BuildPackIndex(), 0);
    if (c.loads) {
      EXPECT_EQ(LoadCompiledProject(), 0);
      EXPECT_TRUE(ErrorReports().empty());
    } else {
      EXPECT_NE(LoadCompiledProject(), 0);
      ASSERT_FALSE(ErrorReports().empty());
      EXPECT_EQ(ErrorReports().front().code, 104100);
    }
  }
}

}  // namespace
}  // namespace vt
