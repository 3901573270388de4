/*
 * Checks how compiled script files are built and loaded. The test side writes them with
 * ScriptWriter, and the project is stored through ProjectFolder and loaded with
 * LoadCompiledProject. LoadScriptFile(n) then reads file n into g_loadedScripts: it descrambles
 * its areas, fills a step table that pairs a pause gate with each command handler, and rewrites
 * jump and call operands that name a known label. LoadScriptFileFromBlock applies the same checks
 * to raw bytes, and AllocateScriptSlots must come first to give it a slot. Failures return 0,
 * leave the slot null and report a numbered error.
 */
#include "script/script_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/screen_state.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/object_tree.h"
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

using tools::ScriptArgument;
using tools::ScriptInstruction;
using tools::ScriptWriter;

// Operand bytecode, written by hand: [opcode][uint16 length][operand].
std::vector<uint8_t> Literal(const std::string& text) {
  // n counts the text plus its two quote characters, and three more bytes hold the opcode and the
  // little-endian length. For "INTRO", n is 7 and the vector is 10 bytes long.
  const size_t n = text.size() + 2;
  std::vector<uint8_t> code(n + 3);
  code[0] = 'M';
  code[1] = static_cast<uint8_t>(n);
  code[2] = static_cast<uint8_t>(n >> 8);
  code[3] = '"';
  for (size_t i = 0; i < text.size(); ++i) code[4 + i] = static_cast<uint8_t>(text[i]);
  // Index n + 2 is the last byte, so the closing quote ends the operand.
  code[n + 2] = '"';
  return code;
}
// An 8-bit constant is four bytes: the opcode, a length of 1 split over two bytes, and the value.
std::vector<uint8_t> Int8(int8_t v) { return {'B', 1, 0, static_cast<uint8_t>(v)}; }
std::vector<uint8_t> Variable(uint16_t n) {
  // The operand is three bytes: a zero, then the variable number in little-endian order.
  return {'H', 3, 0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
}
// An operator carries a zero length and no operand, so it is three bytes.
std::vector<uint8_t> Op(char c) { return {static_cast<uint8_t>(c), 0, 0}; }
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Kind defaults to 1. The label tests pass 3 for operands that name a label.
ScriptArgument Arg(uint8_t id, std::vector<uint8_t> expression, uint8_t kind = 1) {
  ScriptArgument a;
  a.id = id;
  a.kind = kind;
  a.expression = std::move(expression);
  return a;
}

// Returns the label's position in file order, or -1 when it is absent. Resolved operands are
// compared against this position.
int32_t LabelIndex(const tools::ProjectDescription& project, const std::string& name) {
  const auto labels = tools::LabelsInFileOrder(project);
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

class ScriptFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    CreateTreeRoots();
  }
  void TearDown() override { ResetEngine(); }

  // Writes the project with `scripts` as files 0, 1, ... and loads it.
  void LoadProject(tools::ProjectDescription& project, const std::vector<ScriptWriter>& scripts) {
    for (size_t i = 0; i < scripts.size(); ++i)
      tools::AddScript(project, static_cast<uint32_t>(i), "script\\s" + std::to_string(i) + ".txt", scripts[i]);
    folder_.Write(project);
    ASSERT_EQ(LoadCompiledProject(), 0);
  }

  test::ProjectFolder folder_;
};

// A heartbeat script: option flag 2 = 0, wait 1, jump to SYSTEM_START.
ScriptWriter Heartbeat() {
  ScriptWriter s;
  s.Label("SYSTEM_START");
  s.Add(15, {Arg(2, Int8(0))});
  s.Add(102, {Arg(0, Int8(1))});
  s.Add(43, {Arg(0, Literal("SYSTEM_START"), 3)});
  return s;
}

TEST_F(ScriptFileTest, WriterScramblesEachAreaFromKeyByteZero) {
  const std::vector<uint8_t> expected = {
      // header
      0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0, 0, 0, 0x0C, 0, 0, 0, 0x24, 0, 0, 0, 0x19, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0,
      // instructions
      0xFA, 0xF0, 0x9E, 0xFF, 0x93, 0xF0, 0x9E, 0xFF, 0xDE, 0xF0, 0x9E, 0xFF,
      // argument records
      0xF7, 0xF1, 0x9F, 0xFF, 0xF1, 0xF1, 0x9E, 0xFF, 0xF5, 0xF1, 0x9E, 0xFF, 0xF5, 0xF1, 0x9F, 0xFF, 0xF1, 0xF1, 0x9E,
      0xFF, 0xF1, 0xF1, 0x9E, 0xFF, 0xF5, 0xF1, 0x9D, 0xFF, 0xE4, 0xF1, 0x9E, 0xFF, 0xFD, 0xF1, 0x9E, 0xFF,
      // expressions
      0xB7, 0xF0, 0x9E, 0xFF, 0xB7, 0xF0, 0x9E, 0xFE, 0xB8, 0xFF, 0x9E, 0xDD, 0xA6, 0xA8, 0xCD, 0xAB, 0xB0, 0xBC, 0xC1,
      0xAC, 0xA1, 0xB0, 0xCC, 0xAB, 0xD7,
      // lines
      0xF4, 0xF1, 0x9E, 0xFF, 0xF7, 0xF1, 0x9E, 0xFF, 0xF6, 0xF1, 0x9E, 0xFF};
  // The expected bytes are the header, then each area scrambled separately with the key restarting
  // at byte zero. They are compared with the writer's output byte for byte.
  EXPECT_EQ(Heartbeat().Build(), expected);
}

TEST_F(ScriptFileTest, LoadsHeartbeat) {
  tools::ProjectDescription project = tools::MinimalProject();
  LoadProject(project, {Heartbeat()});
  // LoadScriptFile returns 1 on success.
  ASSERT_EQ(LoadScriptFile(0), 1);
  EXPECT_TRUE(ErrorReports().empty());
  const LoadedScript* s = g_loadedScripts[0];
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->instructionCount, 3);
  for (int i = 0; i < 3; ++i) {
    // Column 0 of the step table holds PauseGate for every instruction, and column 1 holds the
    // command handler.
    EXPECT_EQ(s->stepTable->entries[0][i], PauseGate);
    EXPECT_EQ(s->argCounts[i], 1);
    EXPECT_EQ(s->lineTable[i], i + 1);
    // Records start after the 32-byte header and the 12-byte instruction area, at 12 bytes per
    // record. Each instruction here has one record, so record i is at block + 44 + 12 * i.
    EXPECT_EQ(s->argRecords[i], s->block + 32 + 12 + 12 * i);
  }
  EXPECT_EQ(s->stepTable->entries[1][0], g_commandTable[15]);
  EXPECT_EQ(s->stepTable->entries[1][2], g_commandTable[43]);
  EXPECT_EQ(s->exprArea, s->block + 32 + 12 + 36);
  // The expression area is 25 bytes: 4 for each of the two 8-bit constants, plus 17 for the
  // literal "SYSTEM_START" (14 bytes of length plus 3 bytes of opcode and length).
  EXPECT_EQ(s->exprAreaSize, 25u);
  // Descrambled in place.
  EXPECT_EQ(s->exprArea[0], 'B');
  EXPECT_EQ(s->argRecords[1][ARG_ID], 0);
  EXPECT_EQ(s->argRecords[0][ARG_ID], 2);
  // The jump's literal label became label 0 + the resolved flag.
  EXPECT_EQ(ArgumentField32(s->argRecords[2], ARG_LENGTH), RESOLVED_LABEL_FLAG);
  // The offset still points at the literal, which starts 8 bytes into the expression area, after
  // the two 4-byte constants.
  EXPECT_EQ(ArgumentField32(s->argRecords[2], ARG_OFFSET), 8u);

  TaskContext ctx{};
  // CopyScriptPointers gives a task context the same pointers and counts as the loaded file, with
  // no copy of the data.
  CopyScriptPointers(&ctx, 0);
  EXPECT_EQ(ctx.stepTable, s->stepTable);
  EXPECT_EQ(ctx.argRecords, s->argRecords);
  EXPECT_EQ(ctx.lineTable, s->lineTable);
  EXPECT_EQ(ctx.flagBytes, s->flagBytes);
  EXPECT_EQ(ctx.argCounts, s->argCounts);
  EXPECT_EQ(ctx.exprArea, s->exprArea);
  EXPECT_EQ(ctx.instructionCount, 3);
  EXPECT_EQ(ctx.exprAreaSize, 25u);
  EXPECT_EQ(ctx.scriptFile, 0);
}

TEST_F(ScriptFileTest, RecordsFlagsCodesAndFileVariables) {
  ScriptWriter main = Heartbeat();
  ScriptWriter other;
  // The third argument of Add is the instruction's flag byte.
  other.Add(9);                                          // 0 records
  other.Add(44, {Arg(1, Int8(1)), Arg(2, Int8(2))}, 2);  // 2 records, flag 2
  other.Add(77, {Arg(0, Int8(3))}, 5);                   // 1 record, flag 5
  // Codes 119 and 255 lie past the command table, and 17 is a slot with no handler. All three get
  // CmdUnknown.
  other.Add(119);                                        // beyond the table
  other.Add(255);
  other.Add(17);  // an unassigned slot
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  project.variables = {{2, 3, 1, 1003, 2, {}, 0, 1.5, {}}};
  LoadProject(project, {main, other});
  EXPECT_EQ(g_variableTable[1003]->type, 0);
  ASSERT_EQ(LoadScriptFile(1), 1);
  // The file variable's type is applied when the script file loads, not when the project loads.
  EXPECT_EQ(g_variableTable[1003]->type, VARIABLE_DECIMAL);
  const LoadedScript* s = g_loadedScripts[1];
  // The argument area follows the header and six 4-byte instruction entries.
  const uint8_t* argumentArea = s->block + 32 + 4 * 6;
  EXPECT_EQ(s->argRecords[0], argumentArea);
  // An instruction with no records points to where the next one's records begin, so instructions 0
  // and 1 share a pointer. Instruction 2 starts 24 bytes later, after two records, and instruction
  // 3 starts 36 bytes later.
  EXPECT_EQ(s->argRecords[1], argumentArea);
  EXPECT_EQ(s->argRecords[2], argumentArea + 24);
  EXPECT_EQ(s->argRecords[3], argumentArea + 36);
  const uint8_t counts[] = {0, 2, 1, 0, 0, 0};
  const uint8_t flags[] = {0, 2, 5, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s->argCounts[i], counts[i]) << i;
    EXPECT_EQ(s->flagBytes[i], flags[i]) << i;
  }
  EXPECT_EQ(s->stepTable->entries[1][0], CmdNoOperation);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(s->stepTable->entries[1][i], CmdUnknown) << i;
  EXPECT_TRUE(ErrorReports().empty());
  // Running an instruction without a handler reports 900050.
  s->stepTable->entries[1][3]();
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{900050});
}

TEST_F(ScriptFileTest, SecondLoadReadsNothing) {
  tools::ProjectDescription project = tools::MinimalProject();
  LoadProject(project, {Heartbeat()});
  ASSERT_EQ(LoadScriptFile(0), 1);
  const LoadedScript* first = g_loadedScripts[0];
  folder_.Remove(tools::ScriptFileNameOf(0));
  // A file that is already loaded is returned from its slot. The same pointer comes back even
  // though the file on disk has been removed.
  EXPECT_EQ(LoadScriptFile(0), 1);
  EXPECT_EQ(g_loadedScripts[0], first);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ScriptFileTest, MissingFileIsReportedEveryTime) {
  tools::ProjectDescription project = tools::MinimalProject();
  project.scripts.push_back({1, "script\\gone.txt", 0});
  LoadProject(project, {Heartbeat()});
  EXPECT_EQ(LoadScriptFile(1), 0);
  EXPECT_EQ(g_loadedScripts[1], nullptr);
  ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{104060});
  // The message names the binary file built from file number 1.
  EXPECT_NE(ErrorReports()[0].message.find("vtbin\\vtt00001.vbn"), std::string::npos);
  EXPECT_EQ(LoadScriptFile(1), 0);
  // A failed load leaves nothing cached, so every later call tries the file again and reports
  // again.
  EXPECT_EQ(ReportedCodes(), (std::vector<int32_t>{104060, 104060}));
  // Once written, the next load finds it.
  project.scriptFiles[1] = Heartbeat().Build();
  folder_.Write(project);
  EXPECT_EQ(LoadScriptFile(1), 1);
}

TEST_F(ScriptFileTest, FileNumberBeyondTheListIsRefused) {
  tools::ProjectDescription project = tools::MinimalProject();
  LoadProject(project, {Heartbeat()});
  // The list holds only file 0, so file 1 and file 65535 are both refused with 901030.
  EXPECT_EQ(LoadScriptFile(1), 0);
  EXPECT_EQ(LoadScriptFile(65535), 0);
  EXPECT_EQ(ReportedCodes(), (std::vector<int32_t>{901030, 901030}));
}

TEST_F(ScriptFileTest, JumpLabelsResolvedOnlyWhenConstant) {
  struct Case {
    const char* what;
    std::vector<uint8_t> operand;
    bool resolved;
  };
  const std::vector<Case> cases = {
      {"literal of an existing label", Literal("INTRO"), true},
      {"literal of a missing label", Literal("NOWHERE"), false},
      {"label built from a variable", Join({Literal("INTRO"), Variable(1000), Op('+')}), false},
      {"numeric operand", Int8(5), false},
      {"variable alone", Variable(1000), false},
  };
  ScriptWriter s = Heartbeat();
  s.Label("INTRO");
  // Each case becomes a jump with one label-kind record. The records follow Heartbeat's three, at
  // index 3 + i.
  for (const Case& c : cases) s.Add(43, {Arg(0, c.operand, 3)});
  // A jump whose record lies outside the expression area stays as it is.
  ScriptArgument outside = Arg(0, {}, 3);
  outside.length = 12;
  // This offset points far past the expression area, so the loader leaves the record unchanged.
  outside.offset = 0xFFFFFFF0u;
  s.Add(43, {outside});
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  LoadProject(project, {s});
  ASSERT_EQ(LoadScriptFile(0), 1);
  const LoadedScript* loaded = g_loadedScripts[0];
  const int32_t intro = LabelIndex(project, "INTRO");
  ASSERT_GE(intro, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const uint32_t length = ArgumentField32(loaded->argRecords[3 + i], ARG_LENGTH);
    // A resolved record holds the label index plus RESOLVED_LABEL_FLAG in its length field. An
    // unresolved one keeps the operand's byte size.
    if (cases[i].resolved)
      EXPECT_EQ(length, static_cast<uint32_t>(intro) + RESOLVED_LABEL_FLAG) << cases[i].what;
    else
      EXPECT_EQ(length, cases[i].operand.size()) << cases[i].what;
  }
  EXPECT_EQ(ArgumentField32(loaded->argRecords[3 + cases.size()], ARG_LENGTH), 12u);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ScriptFileTest, JumpWithoutRecordsLeavesTheNextRecordAlone) {
  ScriptWriter s = Heartbeat();
  // This jump has no records, so the record that follows belongs to instruction 102. It must keep
  // its original length.
  s.Add(43);
  s.Add(102, {Arg(0, Literal("SYSTEM_START"), 3)});
  tools::ProjectDescription project = tools::MinimalProject();
  LoadProject(project, {s});
  ASSERT_EQ(LoadScriptFile(0), 1);
  // The length is 14, which is the length field of the literal "SYSTEM_START", plus 3 header
  // bytes. No label was resolved into it.
  EXPECT_EQ(ArgumentField32(g_loadedScripts[0]->argRecords[4], ARG_LENGTH), 14u + 3u);
}

TEST_F(ScriptFileTest, CallLabelsGoIntoBytesTwoAndThree) {
  ScriptWriter s = Heartbeat();
  s.Label("FIRST");
  s.Label("SECOND");
  s.Add(44,
        {Arg(0, Literal("SECOND"), 3), Arg(1, Literal("SECOND"), 3), Arg(0, Literal("MISSING"), 3), Arg(0, Int8(1), 3)},
        0);
  tools::ProjectDescription project = tools::MinimalProject();
  LoadProject(project, {s});
  ASSERT_EQ(LoadScriptFile(0), 1);
  const int32_t second = LabelIndex(project, "SECOND");
  // The index must be above 0 so that a resolved value can be told apart from the cleared value 0.
  ASSERT_GT(second, 0);
  const uint8_t* records = g_loadedScripts[0]->argRecords[3];
  // The first record is id 0 and names an existing label, so the 16-bit field at ARG_KIND now
  // holds that label's index.
  EXPECT_EQ(ArgumentField16(records, ARG_KIND), second);
  // Only id-0 records are touched.
  EXPECT_EQ(records[12 + ARG_KIND], 3);
  EXPECT_EQ(ArgumentField16(records + 24, ARG_KIND), 0);
  // Id-0 records with a missing label or a numeric operand end up with 0 in that 16-bit field.
  EXPECT_EQ(ArgumentField16(records + 36, ARG_KIND), 0);
}

// Damaged files, loaded from blocks: each is refused with 104010 and leaves
// the slot empty.
TEST_F(ScriptFileTest, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ScriptWriter&)> damage;
    // 20 bytes is less than the 32-byte header. 100 bytes is less than Heartbeat's 117 bytes (32 +
    // 12 + 36 + 25 + 12).
    size_t truncate = 0;  // keep only this many bytes when non-zero
  };
  const std::vector<Case> cases = {
      {"shorter than the header", [](ScriptWriter&) {}, 20},
      {"areas pass the end", [](ScriptWriter&) {}, 100},
      {"negative count", [](ScriptWriter& s) { s.damage.instructionCount = -1; }},
      {"count beyond the instruction area", [](ScriptWriter& s) { s.damage.instructionCount = 4; }},
      {"huge count", [](ScriptWriter& s) { s.damage.instructionCount = 0x7FFFFFFF; }},
      {"line area short", [](ScriptWriter& s) { s.damage.lineAreaSize = 8; }},
      {"negative area size", [](ScriptWriter& s) { s.damage.expressionAreaSize = -25; }},
      {"huge area size", [](ScriptWriter& s) { s.damage.expressionAreaSize = 0x7FFFFFFF; }},
      {"argument area not whole records", [](ScriptWriter& s) { s.damage.argumentAreaSize = 35; }},
      {"argument counts pass the area",
       [](ScriptWriter& s) {
         ScriptInstruction in;
         in.code = 9;
         // Two hundred fifty-five records are claimed, but the argument area holds far fewer.
         in.argumentCount = 255;
         s.Add(in);
       }},
  };
  for (const Case& c : cases) {
    // The reporter and the slot are reset for each case, so exactly one code is expected per case.
    ResetErrorReporter();
    ASSERT_EQ(AllocateScriptSlots(1), 0);
    ScriptWriter s = Heartbeat();
    c.damage(s);
    std::vector<uint8_t> bytes = s.Build();
    if (c.truncate != 0) bytes.resize(c.truncate);
    EXPECT_EQ(LoadScriptFileFromBlock(0, tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 0) << c.what;
    EXPECT_EQ(g_loadedScripts[0], nullptr) << c.what;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104010}) << c.what;
  }
}

TEST_F(ScriptFileTest, EmptyFileLoads) {
  ASSERT_EQ(AllocateScriptSlots(1), 0);
  // A writer with no instructions still builds a header that loads, giving zero instructions.
  const std::vector<uint8_t> bytes = ScriptWriter().Build();
  EXPECT_EQ(LoadScriptFileFromBlock(0, tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 1);
  ASSERT_NE(g_loadedScripts[0], nullptr);
  EXPECT_EQ(g_loadedScripts[0]->instructionCount, 0);
}

TEST_F(ScriptFileTest, ScrambleIsItsOwnInverseAtEveryLength) {
  const uint8_t key[4] = {0xF5, 0xF1, 0x9E, 0xFF};
  for (size_t n : {0u, 1u, 3u, 7u, 8u, 9u, 17u, 64u}) {
    std::vector<uint8_t> area(n);
    for (size_t i = 0; i < n; ++i) area[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> scrambled = area;
    // The area is never called with length 0. Each byte is expected XORed with key[i % 4], so
    // running the scramble a second time restores the bytes. The lengths include ones that are not
    // multiples of 4.
    if (n != 0) ScrambleArea(scrambled.data(), n, key);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(scrambled[i], area[i] ^ key[i % 4]) << n << " " << i;
  }
}

}  // namespace
}  // namespace vt
