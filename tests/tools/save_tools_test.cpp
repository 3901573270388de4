// vtsavels run as a child process: on a file of our own writer with every
// kind of item, and on a file the engine wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/errors.h"
#include "layers/save_layers.h"
#include "platform/core/backend.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "save/memory_slots.h"
#include "save/save_data.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/variables.h"
#include "tests/support/project_folder.h"
#include "tools/pack_writer.h"
#include "tools/save_file_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

// status stays -1 when popen fails or vtsavels ends by a signal.
struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs vtsavels with the arguments, capturing its output and errors.
CommandResult RunSaveLister(const std::string& arguments) {
  // Arguments go into the shell line unquoted, so only plain file names pass through; an empty
  // string runs the lister with no arguments.
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  const std::string command = std::string(build != nullptr ? build : ".") + "/tools/vtsavels " + arguments + " 2>&1";
  CommandResult run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SaveTools, ListsEveryKindOfItemOfOurOwnFile) {
  // The file is written at folder.path() but handed to the lister as g.sd, so the lister must run
  // with that folder as its working directory.
  test::ProjectFolder folder;
  using tools::SavedItem;
  SavedItem layer;
  layer.kind = SavedItem::Kind::LAYER;
  // 3 x 2 pixels at 4 bytes each make the 24 pixel bytes the listing reports.
  layer.layer = {3, 2, std::vector<uint8_t>(24, 7)};
  SavedItem group;
  group.kind = SavedItem::Kind::GROUP;
  // -0.0 keeps its sign in the listing, printed as -0.
  group.group = {tools::SavedDecimal(1003, {2}, {0.5, -0.0}), tools::SavedText(1004, {}, {"\x95\x5c"})};
  SavedItem slots;
  slots.kind = SavedItem::Kind::PACKED_SLOTS;
  // Three slots with only slot 2 filled, holding a whole nested save file with entry 6, so the
  // listing reports 1 in use and indents the nested file's own header and table.
  slots.slots.resize(3);
  slots.slots[2] = tools::BuildSaveFile({{6, {.variable = tools::SavedInteger(0, {}, {77})}}});
  ASSERT_TRUE(tools::WriteFileBytes(
      folder.path() + "/g.sd",
      tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(9, {}, {-3})}},
                            {2, {.variable = tools::SavedText(9, {2, 2}, {"a", "", "x", "y"})}},
                            {3, group},
                            {4, layer},
                            {1024, slots},
                            {7, {.variable = tools::SavedInteger(9, {12}, std::vector<int64_t>(12, 5))}}})));
  const CommandResult list = RunSaveLister("g.sd");
  ASSERT_EQ(list.status, 0) << list.output;
  // Each fragment only has to appear somewhere, so their order is not checked; the 12-value array
  // prints its first eight values and then the count, and entry 2 at 4146 follows entry 1's 34
  // bytes at 4112.
  for (const char* line : {
           "version 480, entry count 6, table slots 1024\n",
           "table: 1@4112 2@4146 3@",
           "entry 1 at 4112: variable 9, stored ",
           ": integer single = -3\n",
           ": string [2 x 2] = \"a\" \"\" \"x\" \"y\"\n",
           "group, stored ",
           "  variable 1003, stored ",
           ": decimal [2] = 0.5 -0\n",
           ": string single = \"表\"\n",
           ": 3 x 2, 24 pixel bytes\n",
           "memory slots, stored ",
           ", 1 in use\n  slot 2: 4145 bytes\n    version 480, entry count 1, table slots 1024\n    table: 6@4112\n",
           ": integer single = 77\n",
           ": integer [12] = 5 5 5 5 5 5 5 5 ... (12 values)\n",
       })
    EXPECT_NE(list.output.find(line), std::string::npos) << line << "\n" << list.output;
}

TEST(SaveTools, ListsAFileTheEngineWrote) {
  test::ProjectFolder folder;
  ResetErrorReporter();
  // The table must cover ids 1000 and 1001 before those variables are made.
  ASSERT_TRUE(CreateVariableTable(1100));
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {2}, {4, 5}));
  ASSERT_TRUE(tools::MakeStringVariable(1001, {}, {"save"}));
  // Each call stores one variable under an entry key (3 for 1000, 8 for 1001), and a positive
  // result is required.
  ASSERT_GT(SerializeSaveItem(3, false, 1000, 0, true, nullptr), 0);
  ASSERT_GT(SerializeSaveItem(8, false, 1001, 0, false, nullptr), 0);
  // The engine's backslash path reaches the lister as save/e.sd, so the file lands in a save
  // folder under the working directory.
  EXPECT_EQ(WriteSaveFile("save\\e.sd", "e"), 0);
  ResetMemorySlots();
  // Clearing these globals keeps their slots and variables out of later tests.
  ResetVariableTable();
  EXPECT_TRUE(ErrorReports().empty());
  const CommandResult list = RunSaveLister("save/e.sd");
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("entry count 2"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("entry 3 at 4112: variable 1000, "), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(": integer [2] = 4 5\n"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(": string single = \"save\"\n"), std::string::npos) << list.output;
}

TEST(SaveTools, RefusesWhatItCannotList) {
  test::ProjectFolder folder;
  // Four bytes that the lister must reject as not a save file.
  ASSERT_TRUE(tools::WriteFileBytes(folder.path() + "/not.sd", {'V', 'T', 'S', 'X'}));
  const struct {
    std::string arguments;
    int status;
    const char* says;
  } cases[] = {{"", 2, "usage"}, {"missing.sd", 1, "cannot read"}, {"not.sd", 1, "not a save file"}};
  // The empty arguments case expects the usage text and status 2.
  for (const auto& c : cases) {
    const CommandResult run = RunSaveLister(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace vt
