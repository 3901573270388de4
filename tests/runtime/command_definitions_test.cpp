/*
 * Checks the loader for the command definitions file. The project-writer tools build a project
 * folder or an in-memory image, the loader reads it, and the test compares the resulting globals
 * with the description: definition counts, command and argument names, argument types, file-error
 * texts, the key map and the handler table. Damaged images must be refused with one report and
 * leave no names behind. The errno mapping and option-flag application are checked through the
 * same globals, with the error reporter's list recording each failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/globals.h"
#include "script/command_table.h"
#include "script/commands/option_flags_command.h"
#include "shell/engine_reset.h"
#include "tests/support/project_folder.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

class CommandDefinitionsTest : public testing::Test {
 protected:
  // The engine is reset before and after each test because the loaders write process-wide globals,
  // so one test's tables must not leak into the next.
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  // Loads a file image through the block entry point.
  static int32_t LoadImage(const std::vector<uint8_t>& bytes) {
    // The size passed is the vector's own, so a shortened vector gives the loader a shortened
    // block; the truncation cases below rely on this.
    return LoadCommandDefinitionsFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size()));
  }

  static tools::ProjectDescription Project() {
    tools::ProjectDescription p = tools::MinimalProject();
    // Mapping k to k ^ 1 swaps each even/odd pair (2 -> 3, 3 -> 2), so a key map read from the
    // wrong place, or left as the identity, fails the key-map checks.
    for (int k = 0; k < 256; ++k) p.keyCodeMap[k] = static_cast<uint8_t>(k ^ 1);
    // There are 37 texts, numbered 0 to 36, each "error N", so a table text can be told apart from
    // the fallback text returned outside that range.
    p.fileErrorTexts.assign(37, "");
    for (int e = 0; e < 37; ++e) p.fileErrorTexts[e] = "error " + std::to_string(e);
    // Command 102 gets two arguments with different evaluation types and a check class of 4 on the
    // first, so every per-argument table can be checked on its own.
    p.commands[102].arguments = {{"frame", EVAL_NUMBER, 4}, {"label", EVAL_RAW, 0}};
    return p;
  }
};

TEST_F(CommandDefinitionsTest, LoadsDefinitionsTextsKeyMapAndTable) {
  test::ProjectFolder folder;
  folder.Write(Project());
  ASSERT_EQ(LoadCommandDefinitions(), 0);
  EXPECT_TRUE(ErrorReports().empty());

  // The full description fills all 119 slots; the five-definition test below shows that count and
  // slotCount are kept separately.
  EXPECT_EQ(g_commandDefinitions.count, 119);
  EXPECT_STREQ(CommandName(15), "option");
  EXPECT_STREQ(CommandName(102), "wait");
  EXPECT_EQ(g_commandDefinitions.argumentCounts[102], 2);
  EXPECT_STREQ(ArgumentName(102, 1), "label");
  EXPECT_EQ(ArgumentEvaluationType(102, 0), EVAL_NUMBER);
  EXPECT_EQ(ArgumentCheckClass(102, 0), 4);
  EXPECT_EQ(ArgumentEvaluationType(102, 1), EVAL_RAW);
  // The option command's 100 arguments come from the minimal project; the last one is named
  // flag99.
  EXPECT_EQ(g_commandDefinitions.argumentCounts[15], 100);
  EXPECT_STREQ(ArgumentName(15, 99), "flag99");
  // A command without arguments has empty argument arrays; ids past a
  // definition read as unevaluated, unchecked and unnamed.
  EXPECT_EQ(g_commandDefinitions.argumentCounts[9], 0);
  EXPECT_EQ(ArgumentEvaluationType(9, 0), 0xFF);
  EXPECT_EQ(ArgumentCheckClass(102, 2), 0);
  EXPECT_STREQ(ArgumentName(102, 2), "");
  // Id 119 is one past the last slot, and it reads like an absent argument instead of failing.
  EXPECT_EQ(ArgumentEvaluationType(119, 0), 0xFF);

  EXPECT_STREQ(g_fileErrorTexts[0], "error 0");
  EXPECT_STREQ(FileErrorText(36), "error 36");
  EXPECT_STRNE(FileErrorText(37), "");  // our text where the table ends
  // Indexes 37 and -1 both fall outside 0..36 and return the same fallback text.
  EXPECT_STREQ(FileErrorText(37), FileErrorText(-1));
  for (int k = 0; k < 256; ++k) ASSERT_EQ(g_keyCodeMap[k], k ^ 1) << k;

  // Every slot holds a handler; the never-assigned slots hold CmdUnknown.
  for (int slot : {17, 18, 19, 20, 30, 42, 60, 83, 111, 118}) EXPECT_EQ(g_commandTable[slot], CmdUnknown) << slot;
  // These slots hold the no-operation handler, not CmdUnknown.
  for (int slot : {9, 52, 75, 78, 80, 81, 82}) EXPECT_EQ(g_commandTable[slot], CmdNoOperation) << slot;
  EXPECT_EQ(g_commandTable[15], CmdSetOptionFlags);
  // The range-for visits every slot of the table, so no slot may be left null.
  for (CommandHandler h : g_commandTable) EXPECT_NE(h, nullptr);
}

TEST_F(CommandDefinitionsTest, MissingFileIsReported) {
  test::ProjectFolder folder;
  // Nothing is written to the folder, so the file is missing; the load returns -1, reports 104060
  // once and requests a quit.
  EXPECT_EQ(LoadCommandDefinitions(), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 104060);
  EXPECT_EQ(g_quitRequested.load(), 1);
}

// A file with fewer definitions than slots loads; the missing commands have
// no arguments and no name, and every table still has an entry per slot.
TEST_F(CommandDefinitionsTest, FewerDefinitionsThanSlots) {
  tools::ProjectDescription p = Project();
  // Resizing keeps the first five commands, so ids 0..4 keep their names (4 is objinfo) and every
  // later id has none.
  p.commands.resize(5);
  ASSERT_EQ(LoadImage(tools::BuildCommandDefinitionsFile(p)), 0);
  EXPECT_EQ(g_commandDefinitions.count, 5);
  EXPECT_EQ(g_commandDefinitions.slotCount, 119);
  EXPECT_STREQ(CommandName(4), "objinfo");
  EXPECT_STREQ(CommandName(100), "");
  // Command 102 was cut off, so its first argument reads as unevaluated even though Project() gave
  // it one.
  EXPECT_EQ(ArgumentEvaluationType(102, 0), 0xFF);
  // The key map still comes after the shortened definitions: 3 ^ 1 = 2.
  EXPECT_EQ(g_keyCodeMap[3], 2);
  EXPECT_EQ(g_commandTable[9], CmdNoOperation);
}

TEST_F(CommandDefinitionsTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = tools::BuildCommandDefinitionsFile(Project());
  // The key map is the image's last 256 bytes, so keyMapAt - 2 ends inside the file-error texts
  // just before it.
  const size_t keyMapAt = good.size() - 256;
  // This is the offset of the first "unused0" argument name: +3 cuts inside the name, and +8 ends
  // after its seven characters and terminator but before its type.
  const size_t optionArgsAt =
      static_cast<size_t>(static_cast<const uint8_t*>(memmem(good.data(), good.size(), "unused0", 7)) - good.data());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  auto withCount = [&](int32_t n) {
    std::vector<uint8_t> b = good;
    // The definition count is four bytes at offset 8, copied in host byte order; cut(12) therefore
    // ends right after it.
    std::memcpy(&b[8], &n, 4);
    return b;
  };
  tools::ProjectDescription noTexts = Project();
  // Of the counts, -1 is negative, INT_MAX is huge, and 200 is above the 119 definitions the image
  // actually holds.
  const Case cases[] = {
      {"empty", {}},
      {"header only", cut(12)},
      {"inside the first name", cut(18)},
      {"before the first argument count", cut(22)},
      {"inside an argument", cut(optionArgsAt + 3)},
      {"between an argument's name and its type", cut(optionArgsAt + 8)},
      {"inside the file-error texts", cut(keyMapAt - 2)},
      {"inside the key map", cut(good.size() - 1)},
      {"negative count", withCount(-1)},
      {"huge count", withCount(INT_MAX)},
      {"count past the definitions", withCount(200)},
  };
  for (const Case& c : cases) {
    // Reports are cleared for each case, so back() is that case's own report.
    ResetErrorReporter();
    EXPECT_EQ(LoadImage(c.bytes), -1) << c.what;
    ASSERT_FALSE(ErrorReports().empty()) << c.what;
    EXPECT_EQ(ErrorReports().back().code, 104010) << c.what;
    // A refused file leaves commandNames null, not half-filled.
    EXPECT_EQ(g_commandDefinitions.commandNames, nullptr) << c.what;
  }
}

// Host errno values reach the table by meaning: the host numbers agree with
// the table's only up to 34.
TEST_F(CommandDefinitionsTest, HostErrnoValuesMapToTheTablesNumbers) {
  struct Case {
    int host;
    int number;
  } cases[] = {{0, 0},          {ENOENT, 2},  {EACCES, 13}, {ERANGE, 34}, {EDEADLK, 36}, {ENAMETOOLONG, -1},
               {ENOTEMPTY, -1}, {EDQUOT, -1}, {-1, -1},     {100000, -1}};
  // Only errno values up to 34 match the table by number; EDEADLK maps to 36 by meaning, and errno
  // values with no entry, as well as -1 and 100000, give -1.
  for (const Case& c : cases) EXPECT_EQ(FileErrorNumberOfErrno(c.host), c.number) << c.host;
  test::ProjectFolder folder;
  folder.Write(Project());
  ASSERT_EQ(LoadCommandDefinitions(), 0);
  // Looking up text by errno needs the table loaded; an unmapped errno gives the same fallback
  // text as index -1.
  EXPECT_STREQ(FileErrorTextOfErrno(EDEADLK), "error 36");
  EXPECT_STREQ(FileErrorTextOfErrno(ENOENT), "error 2");
  EXPECT_STREQ(FileErrorTextOfErrno(ENAMETOOLONG), FileErrorText(-1));
}

TEST_F(CommandDefinitionsTest, OptionFlagsTakeTheLowByteOfGivenIds) {
  // The arrays hold 121 entries so that id 120, the highest id given here, is in range.
  uint8_t given[121] = {};
  int64_t values[121] = {};
  given[2] = 1;
  values[2] = 0;
  given[99] = 1;
  values[99] = 263;
  given[120] = 1;
  values[120] = -1;
  values[50] = 9;  // not given: its flag stays
  // Id n writes flag n - 1 with the low byte of its value: id 2 -> flag 1 = 0; id 99 -> flag 98 =
  // 263 & 0xFF = 7; id 120 -> flag 119 = -1 & 0xFF = 0xFF. Flags not written keep the 1 they hold
  // after the reset.
  ApplyOptionFlags(given, values, 121);
  EXPECT_EQ(g_commandOptionFlags[0], 1);
  EXPECT_EQ(g_commandOptionFlags[1], 0);
  EXPECT_EQ(g_commandOptionFlags[49], 1);
  EXPECT_EQ(g_commandOptionFlags[98], 7);
  EXPECT_EQ(g_commandOptionFlags[119], 0xFF);
  EXPECT_EQ(g_commandOptionFlags[127], 1);
  // Ids 0 and 1 set nothing.
  given[0] = given[1] = 1;
  values[0] = values[1] = 5;
  ApplyOptionFlags(given, values, 2);
  // Flag 0 keeps its value of 1, even though ids 0 and 1 were given the value 5.
  EXPECT_EQ(g_commandOptionFlags[0], 1);
}

}  // namespace
}  // namespace vt
