/*
 * Checks ScriptWriter, which assembles instructions, labels and argument expressions into script
 * bytes, against the code that reads and lists them. ParseScript reads the bytes back with
 * DefaultScriptKey, DumpScript and DecodeExpression turn them into text, and AddScript with
 * BuildProjectFiles places them in a project. The vtdump program must print the same listing.
 * Sample builds the four-instruction script most tests share; its argument naming END is a forward
 * reference that Build resolves to END's instruction index, and Build throws std::invalid_argument
 * for a label it cannot find.
 */
#include "tools/script_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/expression_builder.h"

namespace vt::tools {
namespace {

// An 'M' operand: byte 1 holds the quoted length, byte 2 stays zero, then the text between double
// quotes. For "TOP" that is 8 bytes, M 5 0 " T O P ", the length 8 the listing shows.
std::vector<uint8_t> Literal(const std::string& text) {
  std::vector<uint8_t> code(text.size() + 5);
  code[0] = 'M';
  code[1] = static_cast<uint8_t>(text.size() + 2);
  code[3] = '"';
  for (size_t i = 0; i < text.size(); ++i) code[4 + i] = static_cast<uint8_t>(text[i]);
  code[text.size() + 4] = '"';
  return code;
}

ScriptArgument Arg(uint8_t id, std::vector<uint8_t> expression, uint8_t kind = 1, uint8_t op = 0) {
  ScriptArgument a;
  a.id = id;
  a.kind = kind;
  a.op = op;
  a.expression = std::move(expression);
  return a;
}

// A loop whose end target is a forward reference, a call with a flag byte, a
// record with another role and an explicit line.
ScriptWriter Sample() {
  ScriptWriter s;
  s.Label("TOP");
  ScriptArgument target;
  target.id = 1;
  target.target = "END";
  // The second argument carries only a target; its bytes are written at Build, once END is placed.
  s.Add(56, {Arg(0, {'B', 1, 0, 3}), target});
  s.Add(44, {Arg(0, Literal("TOP"), 3), Arg(1, {'B', 1, 0, 7}, 1, 2)}, 1);
  ScriptInstruction wait;
  wait.code = 102;
  // Only this instruction sets a line; the reader gives each of the others its index plus one.
  wait.line = 40;
  wait.arguments = {Arg(0, {'I', 4, 0, 1, 0, 0, 0})};
  s.Add(wait);
  s.Label("END", 1, 2);
  s.Add(59);
  return s;
}

TEST(ScriptWriter, RoundTripsThroughTheReader) {
  const ScriptWriter s = Sample();
  std::string error;
  const auto parsed = ParseScript(s.Build(), DefaultScriptKey(), &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_EQ(parsed->instructionCount, 4);
  EXPECT_EQ(parsed->areaSizes[0], 16);
  // Area 1 holds one 12-byte record per argument, and 2 + 2 + 1 + 0 arguments make 5.
  EXPECT_EQ(parsed->areaSizes[1], 5 * 12);
  EXPECT_EQ(parsed->areaSizes[3], 16);
  ASSERT_EQ(parsed->instructions.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const ScriptInstruction& written = s.instructions()[i];
    const ParsedInstruction& read = parsed->instructions[i];
    EXPECT_EQ(read.code, written.code) << i;
    EXPECT_EQ(read.flag, written.flag) << i;
    EXPECT_EQ(read.argumentCount, written.arguments.size()) << i;
    EXPECT_EQ(read.line, written.line != 0 ? written.line : static_cast<int32_t>(i) + 1) << i;
    for (size_t k = 0; k < written.arguments.size(); ++k) {
      const ScriptArgument& w = written.arguments[k];
      const ParsedArgument& r = read.arguments[k];
      EXPECT_EQ(r.id, w.id);
      EXPECT_EQ(r.kind, w.kind);
      EXPECT_EQ(r.op, w.op);
      // Target arguments are skipped, since their bytes are the resolved index and not the
      // expression that was written.
      if (w.target.empty()) {
        EXPECT_EQ(OperandBytes(*parsed, r), w.expression) << i << " " << k;
      }
    }
  }
  // The forward reference holds END's instruction index.
  EXPECT_EQ(parsed->instructions[0].arguments[1].length, 3u);
  // labels()[1] is END, placed after three instructions, so it points at instruction 3.
  EXPECT_EQ(s.labels()[1].instruction, 3);
}

TEST(ScriptWriter, UnknownTargetIsAnError) {
  ScriptWriter s;
  ScriptArgument target;
  target.target = "NOWHERE";
  s.Add(56, {target});
  EXPECT_THROW(s.Build(), std::invalid_argument);
}

TEST(ScriptWriter, AddScriptFillsListLabelsAndFile) {
  ProjectDescription project = MinimalProject();
  ScriptWriter s;
  s.Add(9);
  s.Label("SYSTEM_START");
  s.Add(9);
  // MinimalProject already holds one script, so this becomes the second; SYSTEM_START sits after
  // one instruction, hence instruction 1 in file 3.
  AddScript(project, 3, "script\\three.txt", s);
  ASSERT_EQ(project.scripts.size(), 2u);
  EXPECT_EQ(project.scripts[1].number, 3u);
  // The project's start label moved to this file.
  ASSERT_EQ(project.labels.size(), 1u);
  EXPECT_EQ(project.labels[0].scriptFile, 3);
  EXPECT_EQ(project.labels[0].instruction, 1u);
  const ProjectFiles files = BuildProjectFiles(project);
  ASSERT_EQ(files.count("vtbin\\vtt00003.vbn"), 1u);
  // The project file for script 3 is the writer's bytes unchanged.
  EXPECT_EQ(files.at("vtbin\\vtt00003.vbn"), s.Build());
}

TEST(ScriptReader, RefusesFilesThatDoNotFit) {
  struct Case {
    const char* what;
    void (*damage)(ScriptWriter&);
    // keep cuts the built bytes to that length; 0 keeps them whole and lets damage spoil the
    // header instead.
    size_t keep;
  };
  const Case cases[] = {
      {"short header", [](ScriptWriter&) {}, 31},
      {"cut area", [](ScriptWriter&) {}, 60},
      {"negative count", [](ScriptWriter& s) { s.damage.instructionCount = -1; }, 0},
      {"count beyond area", [](ScriptWriter& s) { s.damage.instructionCount = 100; }, 0},
      {"records pass the area",
       [](ScriptWriter& s) {
         ScriptInstruction in;
         // One record claiming 200 arguments runs past the end of the argument area.
         in.argumentCount = 200;
         s.Add(in);
       },
       0},
  };
  for (const Case& c : cases) {
    ScriptWriter s = Sample();
    c.damage(s);
    std::vector<uint8_t> bytes = s.Build();
    if (c.keep != 0) bytes.resize(c.keep);
    std::string error;
    EXPECT_FALSE(ParseScript(bytes, DefaultScriptKey(), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ScriptDump, ListsInstructionsAndRecords) {
  std::string error;
  const auto parsed = ParseScript(Sample().Build(), DefaultScriptKey(), &error);
  ASSERT_TRUE(parsed) << error;
  const std::string listing = DumpScript(*parsed);
  EXPECT_NE(listing.find("instructions 4"), std::string::npos) << listing;
  EXPECT_NE(listing.find("    1  line 2      44 gosub          flag 1  args 2\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("line 40"), std::string::npos) << listing;
  // Operands decoded: the call's label literal, its parameter, the wait's
  // 32-bit literal; the loop's end record is its target.
  EXPECT_NE(listing.find("label        kind 3  op 0  length 8  offset 4 : \"TOP\"\n"), std::string::npos) << listing;
  // Each decoded operand line shows kind, op, byte length and offset; the parameter's 'B' operand
  // is 4 bytes and reads as 7, and the wait's 'I' operand is 7 bytes and reads as 1.
  EXPECT_NE(listing.find("int1         kind 1  op 2  length 4  offset 12 : 7\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("frames       kind 1  op 0  length 7  offset 16 : 1\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("end          kind 1  op 0  length 3  offset 4 : -> 3\n"), std::string::npos) << listing;
}

TEST(ScriptDump, DecodesExpressions) {
  using vt::tools::ExpressionBuilder;
  const auto X = [] { return ExpressionBuilder(); };
  struct Case {
    ExpressionBuilder program;
    const char* text;
  };
  // Programs are postfix: 1 2 3 * + decodes to (1 + (2 * 3)). A program that cannot be decoded
  // still yields text, with a <bad: ...> note where decoding stopped.
  const std::vector<Case> cases = {
      {X().Int(1).Int(2).Int(3).Op('*').Op('+'), "(1 + (2 * 3))"},
      {X().Int(-300).Int(100000).Int(int64_t{1} << 40).Double(2.5).Double(3), "-300, 100000, 1099511627776, 2.5, 3.0"},
      {X().Var(1000).Var(1001, '`').Var(1002, '#').WholeArray(1003), "$1000, `$1001, #$1002, $1003[*]"},
      {X().Element(1001, {X().Int(2), X().Var(1000).Int(1).Op('-')}), "$1001[2][($1000 - 1)]"},
      {X().Text("a|b").Var(7).Op('s').Op('+').Op('R').Op('i'), "number(-((\"a|b\" + text($7))))"},
      {X().Int(1).Int(2).Op('Z').Int(3).Int(4).Op('!').Op('&'), "((1 >= 2) && (3 != 4))"},
      {X().Int(1).Op('+'), "1 <bad: no operands for '+'>"},
      {X().Raw('?', {}), "<bad: unknown opcode 0x3F>"},
      {X().Bytes({'I', 4, 0, 1}), "<bad: operand passes the end>"},
      {X().Raw('I', {1}), "<bad: short operand of 'I'>"},
      {X().BeginIndex(1001).Int(1), "$1001[..., 1"},
      {X().EndIndex(), "<bad: ')' without an index list>"},
  };
  for (const Case& c : cases) EXPECT_EQ(vt::tools::DecodeExpression(c.program.bytes()), c.text);
}

TEST(ScriptDump, ProgramPrintsTheListing) {
  const char* buildDir = std::getenv("VANTIR_BUILD_DIR");
  // Unlike the other tools tests, this one has no fallback when VANTIR_BUILD_DIR is unset.
  ASSERT_NE(buildDir, nullptr);
  const std::filesystem::path program = std::filesystem::path(buildDir) / "tools" / "vtdump";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vantir-vtdump-test.vbn";
  const std::vector<uint8_t> bytes = Sample().Build();
  {
    // The stream closes at the end of its block, so every byte is written before vtdump reads the
    // file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  FILE* pipe = popen((program.string() + " '" + file.string() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  // pclose gives 0 only when vtdump exits normally with status 0.
  EXPECT_EQ(pclose(pipe), 0);
  std::filesystem::remove(file);
  std::string error;
  // The program's output must match DumpScript byte for byte.
  EXPECT_EQ(output, DumpScript(*ParseScript(bytes, DefaultScriptKey(), &error)));
}

}  // namespace
}  // namespace vt::tools
