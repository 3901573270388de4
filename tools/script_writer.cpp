/*
 * Writes compiled script files and reads them back. ScriptWriter collects instructions, labels and
 * marks. Build lays out four areas: 4-byte instruction slots, 12-byte argument records,
 * concatenated operand bytecode, and one u32 line per instruction. It writes a 32-byte header of
 * counts and sizes that ScriptDamage can override, then scrambles each area with the key.
 * AddScript registers a built file and its labels in a ProjectDescription. ParseScript checks the
 * header against the file, runs the same scramble routine over each area and splits them into
 * instructions, and DumpScript prints them with names from the command catalog.
 */
#include "tools/script_writer.h"

#include <cstdio>
#include <stdexcept>

#include "common/byte_order.h"
#include "data/loader_constants.h"
#include "script/script_file.h"
#include "tools/command_catalog.h"
#include "tools/expression_builder.h"

namespace vt::tools {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Each area is passed separately, and empty areas are skipped so the data pointer of an empty
// vector never reaches ScrambleArea.
void Scramble(std::vector<uint8_t>& area, const ScriptKeyBytes& key) {
  if (!area.empty()) ScrambleArea(area.data(), area.size(), key.data());
}

}  // namespace

ScriptKeyBytes DefaultScriptKey() { return MakeScriptKey(); }

std::string ScriptFileNameOf(uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, SCRIPT_FILE_NAME_FORMAT, static_cast<int>(number));
  return name;
}

// The label records the index the next Add will return; if no Add follows, it equals the
// instruction count.
void ScriptWriter::Label(const std::string& name, uint8_t blockDepth, uint8_t loopDepth) {
  labels_.push_back({name, static_cast<int32_t>(instructions_.size()), blockDepth, loopDepth});
}

void ScriptWriter::Mark(const std::string& name) {
  marks_.push_back({name, static_cast<int32_t>(instructions_.size()), 0, 0});
}

int32_t ScriptWriter::Add(ScriptInstruction instruction) {
  instructions_.push_back(std::move(instruction));
  return static_cast<int32_t>(instructions_.size() - 1);
}

int32_t ScriptWriter::Add(uint8_t code, std::vector<ScriptArgument> arguments, uint8_t flag) {
  ScriptInstruction instruction;
  instruction.code = code;
  instruction.arguments = std::move(arguments);
  instruction.flag = flag;
  return Add(std::move(instruction));
}

// Labels are searched before marks, so a label and a mark with the same name resolve to the
// label's position.
int32_t ScriptWriter::LabelPosition(const std::string& name) const {
  for (const ScriptLabel& label : labels_)
    if (label.name == name) return label.instruction;
  for (const ScriptLabel& mark : marks_)
    if (mark.name == name) return mark.instruction;
  throw std::invalid_argument("no label " + name + " in the script");
}

std::vector<uint8_t> ScriptWriter::Build(const ScriptKeyBytes& key) const {
  std::vector<uint8_t> instructionArea, argumentArea, expressionArea, lineArea;
  for (size_t i = 0; i < instructions_.size(); ++i) {
    const ScriptInstruction& in = instructions_[i];
    instructionArea.push_back(in.code);
    // Byte 1 is the record count unless argumentCount overrides it. Byte 3 is always written as 0,
    // and ParseScript reads it back as unused.
    instructionArea.push_back(in.argumentCount.value_or(static_cast<uint8_t>(in.arguments.size())));
    instructionArea.push_back(in.flag);
    instructionArea.push_back(0);
    for (const ScriptArgument& a : in.arguments) {
      // The offset is the expression area's size before this operand is appended, so operands sit
      // back to back; for example, operands of 5 and 3 bytes get offsets 0 and 5. For a target,
      // the length field carries the label's instruction index, while the expression bytes are
      // still stored.
      uint32_t length = static_cast<uint32_t>(a.expression.size());
      const uint32_t offset = static_cast<uint32_t>(expressionArea.size());
      if (!a.target.empty()) length = static_cast<uint32_t>(LabelPosition(a.target));
      expressionArea.insert(expressionArea.end(), a.expression.begin(), a.expression.end());
      AppendArgumentRecord(argumentArea, a.id, a.kind, a.op, a.length.value_or(length), a.offset.value_or(offset),
                           a.unused);
    }
    PutU32(lineArea, static_cast<uint32_t>(in.line != 0 ? in.line : static_cast<int32_t>(i) + 1));
  }
  // The 32-byte header is eight zero bytes, the instruction count, the four area sizes, then a
  // zero word. Damage changes only these header fields, so the areas keep their true lengths.
  std::vector<uint8_t> out(8, 0);
  PutU32(out, static_cast<uint32_t>(damage.instructionCount.value_or(static_cast<int32_t>(instructions_.size()))));
  PutU32(out, static_cast<uint32_t>(damage.instructionAreaSize.value_or(static_cast<int32_t>(instructionArea.size()))));
  PutU32(out, static_cast<uint32_t>(damage.argumentAreaSize.value_or(static_cast<int32_t>(argumentArea.size()))));
  PutU32(out, static_cast<uint32_t>(damage.expressionAreaSize.value_or(static_cast<int32_t>(expressionArea.size()))));
  PutU32(out, static_cast<uint32_t>(damage.lineAreaSize.value_or(static_cast<int32_t>(lineArea.size()))));
  PutU32(out, 0);
  for (std::vector<uint8_t>* area : {&instructionArea, &argumentArea, &expressionArea, &lineArea}) {
    Scramble(*area, key);
    out.insert(out.end(), area->begin(), area->end());
  }
  return out;
}

void AppendArgumentRecord(std::vector<uint8_t>& out, uint8_t id, uint8_t kind, uint8_t op, uint32_t length,
                          uint32_t offset, uint8_t unused) {
  out.push_back(id);
  out.push_back(unused);
  out.push_back(kind);
  out.push_back(op);
  PutU32(out, length);
  PutU32(out, offset);
}

void AddScript(ProjectDescription& project, uint32_t number, const std::string& name, const ScriptWriter& script,
               const ScriptKeyBytes& key) {
  bool listed = false;
  for (const ScriptFileEntry& entry : project.scripts) listed = listed || entry.number == number;
  if (!listed) project.scripts.push_back({number, name, 0});
  for (const ScriptLabel& label : script.labels()) {
    LabelEntry entry;
    entry.name = label.name;
    entry.instruction = static_cast<uint32_t>(label.instruction);
    entry.scriptFile = static_cast<uint16_t>(number);
    entry.blockDepth = label.blockDepth;
    entry.loopDepth = label.loopDepth;
    // A label the project already has (SYSTEM_START of the minimal project)
    // moves to this file.
    bool replaced = false;
    // The loop does not stop at the first match, so every existing label with this name takes the
    // new entry.
    for (LabelEntry& existing : project.labels)
      if (existing.name == label.name) {
        existing = entry;
        replaced = true;
      }
    if (!replaced) project.labels.push_back(entry);
  }
  // Build runs last, so if it throws for an unknown target, the list entry and labels above are
  // already in the project. An earlier file with the same number is replaced.
  project.scriptFiles[number] = script.Build(key);
}

std::optional<ParsedScript> ParseScript(const std::vector<uint8_t>& bytes, const ScriptKeyBytes& key,
                                        std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (bytes.size() < SCRIPT_HEADER_SIZE) return fail("shorter than the 32-byte header");
  ParsedScript script;
  script.instructionCount = static_cast<int32_t>(ReadLe32(bytes.data() + 8));
  // Sizes are summed in 64 bits after each is checked non-negative, so four sizes near 2^31 cannot
  // wrap before the comparison with the file length.
  int64_t total = SCRIPT_HEADER_SIZE;
  for (int i = 0; i < 4; ++i) {
    script.areaSizes[i] = static_cast<int32_t>(ReadLe32(bytes.data() + 12 + 4 * i));
    if (script.areaSizes[i] < 0) return fail("negative area size");
    total += script.areaSizes[i];
  }
  const int64_t count = script.instructionCount;
  if (count < 0) return fail("negative instruction count");
  if (total > static_cast<int64_t>(bytes.size())) return fail("areas pass the end of the file");
  // 4 x count is formed in 64 bits. These two checks let every instruction slot and line in the
  // loop below be read without further bounds checks.
  if (script.areaSizes[0] < 4 * count) return fail("instruction area smaller than 4 x N");
  if (script.areaSizes[3] < 4 * count) return fail("line area smaller than 4 x N");
  if (script.areaSizes[1] % 12 != 0) return fail("argument area not a multiple of 12");

  std::vector<uint8_t> areas[4];
  size_t at = SCRIPT_HEADER_SIZE;
  for (int i = 0; i < 4; ++i) {
    areas[i].assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                    bytes.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(script.areaSizes[i])));
    Scramble(areas[i], key);
    at += static_cast<size_t>(script.areaSizes[i]);
  }
  script.expressionArea = areas[2];
  size_t record = 0;
  // Argument records are consumed in order across instructions; records beyond those counted by
  // the instructions are never read.
  for (int64_t i = 0; i < count; ++i) {
    ParsedInstruction in;
    in.code = areas[0][4 * i];
    in.argumentCount = areas[0][4 * i + 1];
    in.flag = areas[0][4 * i + 2];
    in.unused = areas[0][4 * i + 3];
    in.line = static_cast<int32_t>(ReadLe32(areas[3].data() + static_cast<size_t>(4 * i)));
    // Example: with a 24-byte argument area and record at 12, an argument count of 2 needs 36
    // bytes and fails here.
    if (record + 12u * in.argumentCount > areas[1].size())
      return fail("argument records of instruction " + std::to_string(i) + " pass the argument area");
    for (int k = 0; k < in.argumentCount; ++k, record += 12) {
      ParsedArgument a;
      a.id = areas[1][record];
      a.unused = areas[1][record + 1];
      a.kind = areas[1][record + 2];
      a.op = areas[1][record + 3];
      a.length = ReadLe32(areas[1].data() + record + 4);
      a.offset = ReadLe32(areas[1].data() + record + 8);
      // The sum is taken in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
      // bits, but here it is 0x100000010 and lies outside the area.
      a.inExpressionArea = static_cast<uint64_t>(a.offset) + a.length <= script.expressionArea.size();
      in.arguments.push_back(a);
    }
    script.instructions.push_back(std::move(in));
  }
  return script;
}

std::vector<uint8_t> OperandBytes(const ParsedScript& script, const ParsedArgument& argument) {
  if (!argument.inExpressionArea) return {};
  const auto begin = script.expressionArea.begin() + argument.offset;
  return std::vector<uint8_t>(begin, begin + argument.length);
}

std::string DumpScript(const ParsedScript& script) {
  const std::vector<CommandDefinition>& catalog = CommandCatalog();
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "instructions %d  areas: instructions %d, arguments %d, expressions %d, lines %d\n",
                script.instructionCount, script.areaSizes[0], script.areaSizes[1], script.areaSizes[2],
                script.areaSizes[3]);
  out += line;
  for (size_t i = 0; i < script.instructions.size(); ++i) {
    const ParsedInstruction& in = script.instructions[i];
    // Codes past the catalog, or with an empty name, print as (unassigned). Argument names
    // likewise stay empty when the code or id falls outside the catalog.
    const char* name =
        in.code < catalog.size() && !catalog[in.code].name.empty() ? catalog[in.code].name.c_str() : "(unassigned)";
    std::snprintf(line, sizeof line, "%5zu  line %-5d %3u %-14s flag %u  args %u\n", i, in.line, in.code, name, in.flag,
                  in.argumentCount);
    out += line;
    for (const ParsedArgument& a : in.arguments) {
      std::string argumentName;
      if (in.code < catalog.size() && a.id < catalog[in.code].arguments.size())
        argumentName = catalog[in.code].arguments[a.id].name;
      std::snprintf(line, sizeof line, "         id %-3u %-12s kind %u  op %u  length %u  offset %u", a.id,
                    argumentName.c_str(), a.kind, a.op, a.length, a.offset);
      out += line;
      // The catalog's evaluation type is checked before the area, so an unevaluated record prints
      // its length even when its offset and length lie outside the expression area.
      if (in.code < catalog.size() && a.id < catalog[in.code].arguments.size() &&
          catalog[in.code].arguments[a.id].evaluationType == EVAL_UNEVALUATED) {
        // A record of another role: its length field is a jump target.
        std::snprintf(line, sizeof line, " : -> %u", a.length);
        out += line;
      } else if (a.inExpressionArea) {
        out += " : " + DecodeExpression(OperandBytes(script, a));
      } else {
        out += " (outside the expression area)";
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace vt::tools
