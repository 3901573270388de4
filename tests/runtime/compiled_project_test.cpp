/*
 * Tests the compiled-project loader from end to end. The tools write each binary file of a project
 * description into a temporary folder or a memory block, then LoadCompiledProject or a single
 * FromBlock loader reads it, and the tests inspect the engine globals (error texts, command
 * definitions, script index and list, variable table, labels, configuration) along with the error
 * reporter. The loader reads its files in a fixed order and stops at the first failure, so the
 * tests check both what earlier steps left and what later steps never touched. Damaged or
 * out-of-range input must give exactly one report and a quit request.
 */
#include "script/compiled_project.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "common/errors.h"
#include "common/globals.h"
#include "common/hash.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/variables.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace vt {
namespace {

using test::ReportedCodes;

using tools::ProjectDescription;

class CompiledProjectTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    // The engine is reset first, then the tree roots are created, so each test starts from fresh
    // roots.
    CreateTreeRoots();
  }
  void TearDown() override { ResetEngine(); }

  // Three script files (numbers given out of record order), labels, variable
  // definitions of every class and type, and two error texts.
  static ProjectDescription Project() {
    ProjectDescription p = tools::MinimalProject();
    // With 1200 variables, numbers 1000..1004 fit and 1201 falls outside; index 1200 itself is
    // valid, as a later check shows.
    p.variableCount = 1200;
    p.scriptIndexValue = 0x12345678;
    // The records list file numbers 2, 0, 1 with values 30, 10, 20, so placement by number and
    // placement by record position give different results.
    p.scripts = {{2, "script\\c.txt", 30}, {0, "script\\main.txt", 10}, {1, "script\\b.txt", 20}};
    // INTRO has instruction 5, file 1, block depth 2 and loop depth 1, and it keeps its computed
    // key.
    p.labels.push_back({"INTRO", 5, 1, 2, 1, std::nullopt});
    // Each entry gives class, scope, owning file, number, type, dimension sizes, integer and
    // decimal initial values, and a string-initializer expression; 1003 and 1004 are class 2 and
    // belong to files 1 and 2.
    p.variables = {
        {1, 2, 0, 1000, 1, {3, 4}, 7, 0.0, {}},
        {3, 4, 0, 1001, 2, {}, 0, 2.5, {}},
        {1, 1, 0, 1002, 3, {5}, 0, 0.0, {'M', 2, 0, '"', '"'}},
        {2, 3, 1, 1003, 1, {}, 9, 0.0, {}},
        {2, 3, 2, 1004, 1, {}, 9, 0.0, {}},
    };
    // There are two texts, so entries 2..255 of the 256-entry table stay empty.
    p.errorTexts = {{100010, "out of memory"}, {108180, "no label [%s]"}};
    return p;
  }
};

TEST_F(CompiledProjectTest, LoadsEveryFile) {
  test::ProjectFolder folder;
  folder.Write(Project());
  ASSERT_EQ(LoadCompiledProject(), 0);
  EXPECT_TRUE(ErrorReports().empty());

  EXPECT_EQ(g_errorTextCount, 2);
  EXPECT_EQ(g_errorTextTable[1].code, 108180);
  EXPECT_STREQ(g_errorTextTable[1].text, "no label [%s]");
  // Entries past the count read as empty strings, up to index 255.
  EXPECT_STREQ(g_errorTextTable[2].text, "");
  EXPECT_STREQ(g_errorTextTable[255].text, "");

  EXPECT_EQ(g_commandDefinitions.count, 119);
  EXPECT_EQ(g_commandTable[9], CmdNoOperation);

  EXPECT_EQ(g_scriptIndexValue, 0x12345678u);
  EXPECT_EQ(g_variableCount, 1200);
  ASSERT_NE(g_variableTable, nullptr);
  // Index 1200 is filled, so the table holds variableCount + 1 entries.
  EXPECT_NE(g_variableTable[1200], nullptr);

  // Names by file number, values by record order.
  ASSERT_EQ(g_scriptFileList.count, 3);
  EXPECT_STREQ(ScriptFileName(0), "script\\main.txt");
  EXPECT_STREQ(ScriptFileName(2), "script\\c.txt");
  // The first record is file 2 with value 30, so values[0] is 30 even though ScriptFileName(0) is
  // main.txt; values[2] is the third record's 20.
  EXPECT_EQ(g_scriptFileList.values[0], 30u);
  EXPECT_EQ(g_scriptFileList.values[2], 20u);
  ASSERT_NE(g_loadedScripts, nullptr);
  // The project load leaves file 2 unloaded.
  EXPECT_EQ(g_loadedScripts[2], nullptr);

  // Start-up variables (classes 1 and 3) get their definitions; a file's own
  // variables wait for that file.
  const VariableRecord& grid = *g_variableTable[1000];
  EXPECT_EQ(grid.scope, 2);
  EXPECT_EQ(grid.type, VARIABLE_INTEGER);
  EXPECT_EQ(grid.dimensionCount, 2);
  EXPECT_EQ(grid.dimensionSizes[0], 3);
  EXPECT_EQ(grid.dimensionSizes[1], 4);
  // Unused dimension slots read 0, and the element count is 3 * 4 = 12, each element set to the
  // initial value 7.
  EXPECT_EQ(grid.dimensionSizes[2], 0);
  ASSERT_EQ(grid.elementCount, 12);
  ASSERT_NE(grid.intElements, nullptr);
  EXPECT_EQ(grid.intElements[0], 7);
  EXPECT_EQ(grid.intElements[11], 7);
  const VariableRecord& decimal = *g_variableTable[1001];
  EXPECT_EQ(decimal.type, VARIABLE_DECIMAL);
  EXPECT_EQ(decimal.scope, 4);
  ASSERT_EQ(decimal.elementCount, 1);
  EXPECT_EQ(decimal.decimalElements[0], 2.5);
  const VariableRecord& text = *g_variableTable[1002];
  EXPECT_EQ(text.type, VARIABLE_STRING);
  ASSERT_EQ(text.elementCount, 5);
  for (int i = 0; i < 5; ++i) {
    // Each string element starts empty with a capacity of 1, even though the definition carries an
    // initializer expression.
    EXPECT_STREQ(text.stringElements[i], "") << i;
    EXPECT_EQ(text.stringCapacities[i], 1) << i;
  }
  // The class-2 variable of file 1 keeps type 0 until that file's variables are created.
  EXPECT_EQ(g_variableTable[1003]->type, 0);

  // The count of 2 covers INTRO and SYSTEM_START, both of which the searches below find.
  ASSERT_EQ(g_labelCount, 2);
  const int32_t intro = FindLabel("INTRO", 5);
  ASSERT_GE(intro, 0);
  EXPECT_EQ(g_labels[intro].instruction, 5);
  EXPECT_EQ(g_labels[intro].scriptFile, 1);
  EXPECT_EQ(g_labels[intro].blockDepth, 2);
  EXPECT_EQ(g_labels[intro].loopDepth, 1);
  // The stored key is MurmurHash2 of the name, the same key FindLabel computes from its argument.
  EXPECT_EQ(g_labels[intro].key, MurmurHash2("INTRO", 5));
  EXPECT_GE(FindLabel("SYSTEM_START", 12), 0);
  // The prefix "INTR" has its own hash, so a prefix never matches a longer label.
  EXPECT_EQ(FindLabel("INTR", 4), -1);
}

TEST_F(CompiledProjectTest, FileVariablesAreCreatedPerFile) {
  ProjectDescription p = Project();
  // The index is loaded from exactly 16 bytes, which is the header size, since the 15-byte case
  // below is refused.
  ASSERT_EQ(LoadScriptIndexFromBlock(tools::CopyToBlock(tools::BuildScriptIndexFile(p)), 16), 0);
  const std::vector<uint8_t> defs = tools::BuildVariableDefinitionsFile(p);
  ASSERT_EQ(LoadVariableDefinitionsFromBlock(tools::CopyToBlock(defs), static_cast<uint32_t>(defs.size())), 0);
  // Only file 1's variables are created, so 1003 gets its type, scope 3 and initial value 9, while
  // 1004 and the start-up variables stay untyped.
  ASSERT_EQ(CreateFileVariables(1), 0);
  EXPECT_EQ(g_variableTable[1003]->type, VARIABLE_INTEGER);
  EXPECT_EQ(g_variableTable[1003]->scope, 3);
  EXPECT_EQ(g_variableTable[1003]->intElements[0], 9);
  // Loading the file again makes its variables anew with their initial value.
  g_variableTable[1003]->intElements[0] = 1;
  ASSERT_EQ(CreateFileVariables(1), 0);
  EXPECT_EQ(g_variableTable[1003]->intElements[0], 9);
  EXPECT_EQ(g_variableTable[1004]->type, 0);  // belongs to file 2
  EXPECT_EQ(g_variableTable[1000]->type, 0);  // a start-up variable
  // A file that owns no variables succeeds with nothing to do.
  EXPECT_EQ(CreateFileVariables(5), 0);

  // A definition whose number lies outside the table ends the walk.
  p.variables.push_back({2, 1, 1, 1201, 1, {}, 0, 0.0, {}});
  const std::vector<uint8_t> outside = tools::BuildVariableDefinitionsFile(p);
  ASSERT_EQ(LoadVariableDefinitionsFromBlock(tools::CopyToBlock(outside), static_cast<uint32_t>(outside.size())), 0);
  // Variable 1201 is past index 1200, so the walk returns -1, reports 900070 once and requests a
  // quit.
  EXPECT_EQ(CreateFileVariables(1), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{900070});
  EXPECT_EQ(g_quitRequested.load(), 1);
}

// The loader stops at the first file that fails, in the fixed order, after
// that file's report.
TEST_F(CompiledProjectTest, StopsAtTheFirstFailingFile) {
  struct Case {
    const char* missing;
    std::function<bool()> loadedBefore;  // what the earlier steps left
    std::function<bool()> notLoaded;     // what the later steps did not reach
  };
  // Each case removes one file. The load order is error texts, command definitions, script index,
  // script list, variable definitions, labels; loadedBefore checks an earlier step's result and
  // notLoaded checks a later step's.
  const Case cases[] = {
      {ERROR_TEXTS_FILE, [] { return true; }, [] { return g_commandDefinitions.commandNames == nullptr; }},
      {COMMAND_DEFINITIONS_FILE, [] { return g_errorTextCount == 2; }, [] { return g_variableTable == nullptr; }},
      {SCRIPT_INDEX_FILE, [] { return g_commandDefinitions.count == 119; },
       [] { return g_scriptFileList.names == nullptr; }},
      {SCRIPT_LIST_FILE, [] { return g_variableTable != nullptr; },
       [] { return g_variableDefinitions.block == nullptr; }},
      {VARIABLE_DEFINITIONS_FILE, [] { return g_scriptFileList.count == 3; }, [] { return g_labels == nullptr; }},
      {LABEL_TABLE_FILE, [] { return g_variableTable[1000]->type == VARIABLE_INTEGER; },
       [] { return g_labelCount == 0; }},
  };
  for (const Case& c : cases) {
    ResetEngine();
    test::ProjectFolder folder;
    folder.Write(Project());
    folder.Remove(c.missing);
    EXPECT_NE(LoadCompiledProject(), 0) << c.missing;
    // Exactly one report, the missing file's 104060, shows that no later file was read.
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104060}) << c.missing;
    EXPECT_TRUE(c.loadedBefore()) << c.missing;
    EXPECT_TRUE(c.notLoaded()) << c.missing;
  }
}

TEST_F(CompiledProjectTest, ProjectErrors) {
  struct Case {
    const char* what;
    std::function<void(ProjectDescription&)> change;
    int32_t code;
  };
  // Each change breaks one rule, and exactly one report with the given code is expected.
  const Case cases[] = {
      {"engine version 493", [](ProjectDescription& p) { p.damage.engineVersion = 493; }, 105000},
      {"file number equal to the count", [](ProjectDescription& p) { p.scripts[0].number = 3; }, 901030},
      {"file number given twice", [](ProjectDescription& p) { p.scripts[0].number = 1; }, 901030},
      {"no start label", [](ProjectDescription& p) { p.labels.erase(p.labels.begin()); }, 108180},
      {"engine version 493 with a bad variable count",
       [](ProjectDescription& p) {
         p.damage.engineVersion = 493;
         // The version still gives 105000 alone, so the engine version is checked before the
         // variable count.
         p.variableCount = -1;
       },
       105000},
      {"start-up variable of 4,000,001 elements", [](ProjectDescription& p) { p.variables[0].sizes = {4000001}; },
       101100},
      {"start-up variable with a dimension of 0",
       [](ProjectDescription& p) {
         // This is a start-up string variable; a zero in its second dimension is refused with
         // 101110.
         p.variables[2].sizes = {3, 0};
       },
       101110},
      {"start-up variable with a dimension above 2^31",
       [](ProjectDescription& p) { p.variables[1].sizes = {0x80000000u}; }, 101110},
      {"start-up variable outside the table",
       [](ProjectDescription& p) {
         // A class-1 variable numbered one past index 1200 is refused at load with 900070.
         p.variables.push_back({1, 1, 0, 1201, 1, {}, 0, 0.0, {}});
       },
       900070},
  };
  for (const Case& c : cases) {
    ResetEngine();
    ProjectDescription p = Project();
    c.change(p);
    test::ProjectFolder folder;
    folder.Write(p);
    EXPECT_NE(LoadCompiledProject(), 0) << c.what;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code}) << c.what;
    EXPECT_EQ(g_quitRequested.load(), 1) << c.what;
  }
}

TEST_F(CompiledProjectTest, ErrorTextsHoldAtMost256) {
  ProjectDescription p = Project();
  p.errorTexts.clear();
  // Texts numbered 100000..100255 fill all 256 entries.
  for (uint32_t i = 0; i < 256; ++i) p.errorTexts.push_back({100000 + i, "t" + std::to_string(i)});
  std::vector<uint8_t> bytes = tools::BuildErrorTextsFile(p);
  ASSERT_EQ(LoadErrorTextsFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 0);
  EXPECT_EQ(g_errorTextCount, 256);
  EXPECT_EQ(g_errorTextTable[255].code, 100255);
  EXPECT_STREQ(g_errorTextTable[255].text, "t255");
  EXPECT_TRUE(ErrorReports().empty());

  // One more is refused as a damaged file, not cut to the first 256.
  p.errorTexts.push_back({100256, "t256"});
  bytes = tools::BuildErrorTextsFile(p);
  EXPECT_EQ(LoadErrorTextsFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104010});
  // The message names the damaged file, so the report says which file was refused.
  EXPECT_NE(ErrorReports()[0].message.find("vtbin\\vte.vbn"), std::string::npos) << ErrorReports()[0].message;
  // A refused file leaves the count at 0 instead of keeping the entries already read.
  EXPECT_EQ(g_errorTextCount, 0);
  EXPECT_EQ(g_quitRequested.load(), 1);
}

// Command definitions that cannot hold the commands of the scripts are
// refused as the damaged file they are, when the first script that uses a
// missing command is loaded (the start file at the project load).
TEST_F(CompiledProjectTest, CommandDefinitionsTooShortForTheScriptsAreRefused) {
  // damaged yields a change that replaces only the command-definitions bytes in the built project
  // files.
  const auto damaged = [](std::vector<uint8_t> bytes) {
    return [bytes](tools::ProjectFiles& files) { files[COMMAND_DEFINITIONS_FILE] = bytes; };
  };
  ProjectDescription one = Project();
  one.commands.resize(1);
  ProjectDescription none = Project();
  none.commands.clear();
  const struct {
    const char* what;
    std::function<void(tools::ProjectFiles&)> change;
  } cases[] = {
      {"no definitions", damaged(tools::BuildCommandDefinitionsFile(none))},
      {"one definition", damaged(tools::BuildCommandDefinitionsFile(one))},
      {"a file of zeros", damaged(std::vector<uint8_t>(1024, 0))},
  };
  for (const auto& c : cases) {
    ResetEngine();
    CreateTreeRoots();
    tools::ProjectFiles files = tools::BuildProjectFiles(Project());
    c.change(files);
    test::ProjectFolder folder;
    folder.Write(files);
    EXPECT_NE(LoadCompiledProject(), 0) << c.what;
    // The refusal carries 104010 and names the command-definitions file, not a script file.
    ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{104010}) << c.what;
    EXPECT_NE(ErrorReports()[0].message.find("vtbin\\vtc.vbn"), std::string::npos) << c.what;
    EXPECT_EQ(g_loadedScripts[0], nullptr) << c.what;
    EXPECT_EQ(g_quitRequested.load(), 1) << c.what;
  }

  // Definitions up to the start file's no-operation command load it; a
  // later file with a command beyond them is refused, and stays unloaded.
  ResetEngine();
  CreateTreeRoots();
  ProjectDescription p = Project();
  // Ten definitions cover ids 0..9: enough for the no-operation command 9, but not for 102.
  p.commands.resize(10);
  tools::ScriptWriter later;
  // File 1 uses command 9 and then command 102, which lies past the ten definitions.
  later.Add(9);
  later.Add(102);
  p.scriptFiles[1] = later.Build();
  test::ProjectFolder folder;
  folder.Write(p);
  ASSERT_EQ(LoadCompiledProject(), 0);
  EXPECT_TRUE(ErrorReports().empty());
  // LoadScriptFile returns 0 here, yet it reports 104010 and leaves file 1 unloaded.
  EXPECT_EQ(LoadScriptFile(1), 0);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104010});
  EXPECT_EQ(g_loadedScripts[1], nullptr);
}

// Every loader refuses a file whose header, counts or records do not fit
// its block with 104010, and reads nothing outside it.
TEST_F(CompiledProjectTest, DamagedFilesAreRefused) {
  using Loader = int32_t (*)(uint8_t*, uint32_t);
  struct Case {
    const char* what;
    Loader load;
    std::function<std::vector<uint8_t>()> bytes;
  };
  // When keep is 0 or more, cutFile keeps that many bytes; otherwise it drops -keep bytes from the
  // end, so -1 removes the last byte.
  auto cutFile = [](std::vector<uint8_t> (*build)(const ProjectDescription&), long keep) {
    return [build, keep] {
      std::vector<uint8_t> b = build(Project());
      b.resize(keep >= 0 ? static_cast<size_t>(keep) : b.size() + keep);
      return b;
    };
  };
  // damaged applies the change to a fresh Project() before building, so each case starts from the
  // same description.
  auto damaged = [](std::vector<uint8_t> (*build)(const ProjectDescription&),
                    std::function<void(ProjectDescription&)> change) {
    return [build, change] {
      ProjectDescription p = Project();
      change(p);
      return build(p);
    };
  };
  // Each case pairs a loader with one break: a short header, a count that is negative, huge or
  // past the block, or a record cut short.
  const Case cases[] = {
      {"index shorter than its header", LoadScriptIndexFromBlock, cutFile(tools::BuildScriptIndexFile, 15)},
      {"negative variable count", LoadScriptIndexFromBlock,
       damaged(tools::BuildScriptIndexFile, [](ProjectDescription& p) { p.variableCount = -1; })},
      {"variable count above 16 bits", LoadScriptIndexFromBlock,
       damaged(tools::BuildScriptIndexFile, [](ProjectDescription& p) { p.variableCount = 65536; })},
      {"list without count", LoadScriptListFromBlock, cutFile(tools::BuildScriptListFile, 11)},
      {"list cut in its last record", LoadScriptListFromBlock, cutFile(tools::BuildScriptListFile, -1)},
      {"list count past the block", LoadScriptListFromBlock,
       damaged(tools::BuildScriptListFile, [](ProjectDescription& p) { p.damage.scriptCount = 4; })},
      {"huge list count", LoadScriptListFromBlock,
       damaged(tools::BuildScriptListFile, [](ProjectDescription& p) { p.damage.scriptCount = INT_MAX; })},
      {"negative list count", LoadScriptListFromBlock,
       damaged(tools::BuildScriptListFile, [](ProjectDescription& p) { p.damage.scriptCount = -1; })},
      {"name length past the block", LoadScriptListFromBlock,
       [] {
         std::vector<uint8_t> b = tools::BuildScriptListFile(Project());
         b[19] = 0xF0;  // the first record's name length
         return b;
       }},
      {"labels cut inside the start index", LoadLabelTableFromBlock, cutFile(tools::BuildLabelFile, 600)},
      {"label table cut short", LoadLabelTableFromBlock,
       damaged(tools::BuildLabelFile, [](ProjectDescription& p) { p.damage.labelTableCutShort = true; })},
      {"label count past the block", LoadLabelTableFromBlock,
       damaged(tools::BuildLabelFile, [](ProjectDescription& p) { p.damage.labelCount = 3; })},
      {"huge label count", LoadLabelTableFromBlock,
       damaged(tools::BuildLabelFile, [](ProjectDescription& p) { p.damage.labelCount = INT_MAX; })},
      {"negative label count", LoadLabelTableFromBlock,
       damaged(tools::BuildLabelFile, [](ProjectDescription& p) { p.damage.labelCount = -5; })},
      {"definitions without count", LoadVariableDefinitionsFromBlock, cutFile(tools::BuildVariableDefinitionsFile, 9)},
      {"definition count past the block", LoadVariableDefinitionsFromBlock,
       damaged(tools::BuildVariableDefinitionsFile,
               [](ProjectDescription& p) { p.damage.variableDefinitionCount = 6; })},
      {"definition cut in its initial value", LoadVariableDefinitionsFromBlock,
       cutFile(tools::BuildVariableDefinitionsFile, -3)},
      {"nine dimensions", LoadVariableDefinitionsFromBlock,
       damaged(tools::BuildVariableDefinitionsFile, [](ProjectDescription& p) { p.variables[0].sizes.assign(9, 1); })},
      {"string expression past the block", LoadVariableDefinitionsFromBlock,
       [] {
         ProjectDescription p = Project();
         // Only the string variable remains, so its initializer is the last record in the file.
         p.variables = {p.variables[2]};
         std::vector<uint8_t> b = tools::BuildVariableDefinitionsFile(p);
         b[b.size() - 6] = 200;  // the expression length
         return b;
       }},
      {"error texts without count", LoadErrorTextsFromBlock, cutFile(tools::BuildErrorTextsFile, 10)},
      {"error text without terminator", LoadErrorTextsFromBlock, cutFile(tools::BuildErrorTextsFile, -1)},
      {"error text count past the block", LoadErrorTextsFromBlock,
       damaged(tools::BuildErrorTextsFile, [](ProjectDescription& p) { p.damage.errorTextCount = 3; })},
      {"negative error text count", LoadErrorTextsFromBlock,
       damaged(tools::BuildErrorTextsFile, [](ProjectDescription& p) { p.damage.errorTextCount = -1; })},
      {"configuration without caption length", LoadProjectConfigFromBlock, cutFile(tools::BuildConfigFile, 77)},
      {"caption past the block", LoadProjectConfigFromBlock, cutFile(tools::BuildConfigFile, -1)},
  };
  for (const Case& c : cases) {
    ResetEngine();
    const std::vector<uint8_t> bytes = c.bytes();
    // Any nonzero result counts as a refusal; the report and the quit request show it was the
    // damage code.
    EXPECT_NE(c.load(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 0) << c.what;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104010}) << c.what;
    EXPECT_EQ(g_quitRequested.load(), 1) << c.what;
  }
}

TEST_F(CompiledProjectTest, ConfigurationLimits) {
  struct Case {
    int32_t width;
    int32_t height;
    size_t captionLength;
    int32_t ownThread;
    int32_t result;
    int32_t code;  // 0: none
  };
  // Width is accepted from 128 to 8192 and height from 16 to 8192, with 0 taking the desktop size;
  // the caption may be up to 128 bytes, and the thread flag 0 or 1.
  const Case cases[] = {
      {0, 0, 5, 0, 0, 0},
      {0, 600, 5, 0, 1, 901020},
      {800, 0, 5, 0, 1, 901020},
      {8192, 8192, 5, 0, 0, 0},
      {8193, 600, 5, 0, 1, 901020},
      {800, 8193, 5, 0, 1, 901020},
      {127, 600, 5, 0, 1, 901020},
      {128, 600, 5, 0, 0, 0},
      {128, 16, 5, 0, 0, 0},
      {128, 15, 5, 0, 1, 901020},
      {-640, 480, 5, 0, 1, 901020},
      {640, 480, 128, 0, 0, 0},
      {640, 480, 129, 0, 1, 901000},
      {640, 480, 0, 1, 0, 0},
      {640, 480, 5, 2, 1, 901020},
  };
  for (const Case& c : cases) {
    ResetEngine();
    // The desktop is set to 1366 x 768 so that a width or height of 0 can be checked against it.
    g_desktopWidth = 1366;
    g_desktopHeight = 768;
    ProjectDescription p = Project();
    p.settings.screenWidth = c.width;
    p.settings.screenHeight = c.height;
    p.settings.caption.assign(c.captionLength, 'c');
    p.settings.framesOnOwnThread = c.ownThread;
    const std::vector<uint8_t> bytes = tools::BuildConfigFile(p);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " caption " +
                             std::to_string(c.captionLength) + " thread " + std::to_string(c.ownThread);
    EXPECT_EQ(LoadProjectConfigFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), c.result)
        << what;
    if (c.code == 0) {
      EXPECT_TRUE(ErrorReports().empty()) << what;
      const int32_t w = c.width == 0 ? 1366 : c.width;
      const int32_t h = c.height == 0 ? 768 : c.height;
      EXPECT_EQ(g_projectConfig.screenWidth, w) << what;
      EXPECT_EQ(MainWindow().logicalWidth, w) << what;
      EXPECT_EQ(MainWindow().logicalHeight, h) << what;
      // An empty caption still leaves a one-character caption.
      EXPECT_EQ(std::strlen(g_projectCaption), c.captionLength == 0 ? 1 : c.captionLength) << what;
    } else {
      EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code}) << what;
      EXPECT_EQ(g_quitRequested.load(), 1) << what;
    }
  }
}

TEST_F(CompiledProjectTest, ConfigurationFieldsThroughTheFile) {
  ProjectDescription p = Project();
  // The fields are, in order: size, main-window visibility, image and sound probe orders, thread
  // flag, development mode, sound, resizable, window mode and caption; only five image entries are
  // checked.
  p.settings = {800, 600, 0, {3, 1, 9, 2, 5, 6, 7, 8}, {2, 1, 4, 4}, 1, 0x101, 0, 1, 2, "\x83\x51\x81\x5B\x83\x80"};
  test::ProjectFolder folder;
  folder.Write(p);
  ASSERT_EQ(LoadProjectConfig(), 0);
  const ProjectConfig& c = g_projectConfig;
  EXPECT_EQ(c.screenWidth, 800);
  EXPECT_EQ(c.screenHeight, 600);
  EXPECT_EQ(c.mainWindowVisible, 0);
  EXPECT_EQ(MainWindow().visible, 0);
  const int32_t images[5] = {3, 1, 9, 2, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.imageProbeOrder[i], images[i]) << i;
  EXPECT_EQ(c.soundProbeOrder[0], 2);
  EXPECT_EQ(c.soundProbeOrder[1], 1);
  EXPECT_EQ(c.framesOnOwnThread, 1);
  EXPECT_EQ(c.developmentMode, 1);  // the low byte
  EXPECT_EQ(c.soundEnabled, 0);
  EXPECT_EQ(c.resizable, 1);
  EXPECT_EQ(c.mainWindowMode, 2);
  // The caption bytes are compared exactly as written.
  EXPECT_STREQ(g_projectCaption, "\x83\x51\x81\x5B\x83\x80");
}

class FindLabelTest : public CompiledProjectTest {
 protected:
  static int32_t Load(const ProjectDescription& p) {
    const std::vector<uint8_t> bytes = tools::BuildLabelFile(p);
    return LoadLabelTableFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size()));
  }
  static int32_t Find(const std::string& name) { return FindLabel(name.c_str(), static_cast<int32_t>(name.size())); }
  // A name whose key has the given top byte.
  static std::string NameWithTopByte(uint32_t top) {
    // Tries L0, L1, L2 and so on, returning the first name whose key's top byte equals top.
    for (int i = 0;; ++i) {
      const std::string name = "L" + std::to_string(i);
      if (MurmurHash2(name.data(), name.size()) >> 24 == top) return name;
    }
  }
};

TEST_F(FindLabelTest, ScanGoesPastOtherTopBytes) {
  const std::string low = NameWithTopByte(0x10), high = NameWithTopByte(0x90), mid = NameWithTopByte(0x20);
  ProjectDescription p;
  p.keepLabelOrder = true;  // the label of top byte 0x20 lies after one of 0x90
  p.labels = {{low, 1, 0, 0, 0, {}}, {high, 2, 0, 0, 0, {}}, {mid, 3, 0, 0, 0, {}}};
  ASSERT_EQ(Load(p), 0);
  // The start entry for top byte 0x20 is 1, where the 0x90 label lies; Find(mid) returning 2 shows
  // the scan goes past a label of another top byte instead of stopping.
  EXPECT_EQ(g_labelStartIndex[0x20], 1u);
  EXPECT_EQ(Find(mid), 2);
  EXPECT_EQ(Find(high), 1);
  EXPECT_EQ(Find(low), 0);
}

TEST_F(FindLabelTest, TopByteZeroSearchesFromTheStart) {
  const std::string zero = NameWithTopByte(0);
  ProjectDescription p;
  p.labels = {{zero, 7, 0, 0, 0, {}}, {"SYSTEM_START", 0, 0, 0, 0, {}}};
  std::array<uint32_t, 256> start{};
  start.fill(1);
  start[0] = 2;  // whatever the file says, entry 0 is 0
  p.labelStartIndex = start;
  ASSERT_EQ(Load(p), 0);
  EXPECT_EQ(g_labelStartIndex[0], 0u);
  EXPECT_EQ(Find(zero), 0);
  // A start entry at or past the end finds nothing.
  start[0x67] = 2;
  p.labelStartIndex = start;
  ASSERT_EQ(Load(p), 0);
  EXPECT_EQ(Find("SYSTEM_START"), -1);
  start[0x67] = 0xFFFFFFFFu;
  p.labelStartIndex = start;
  ASSERT_EQ(Load(p), 0);
  EXPECT_EQ(Find("SYSTEM_START"), -1);
}

TEST_F(FindLabelTest, NamesDecideBetweenEqualKeys) {
  const uint32_t key = MurmurHash2("b", 1);
  ProjectDescription p;
  // "a" is given the key of "b", so two labels share a key and the name must decide; the third
  // name is hashed byte for byte.
  p.labels = {{"a", 1, 0, 0, 0, key}, {"b", 2, 0, 0, 0, {}}, {"\x83\x89\x83\x78\x83\x8B", 3, 4, 0, 0, {}}};
  ASSERT_EQ(Load(p), 0);
  EXPECT_EQ(g_labels[Find("b")].instruction, 2);
  EXPECT_EQ(Find("a"), -1);  // its stored key is not its hash
  const int32_t cp932 = Find("\x83\x89\x83\x78\x83\x8B");
  ASSERT_GE(cp932, 0);
  // The stored key equals the hash of the raw bytes, checked against a fixed expected value.
  EXPECT_EQ(g_labels[cp932].key, 0xB3688D6Cu);
  EXPECT_EQ(g_labels[cp932].scriptFile, 4);
}

}  // namespace
}  // namespace vt
