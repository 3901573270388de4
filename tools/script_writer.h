// Our writer of compiled script files "vtbin\vtt%05d.vbn": instructions with
// their argument records, the operand bytecode of each record (opaque bytes
// here), symbolic labels resolved when the file is built, source lines, and
// the scrambling of the four areas with the script key. A reader splits such
// a file back into its parts for the dumper and for round-trip tests.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/project_writer.h"

namespace vt::tools {

using ScriptKeyBytes = std::array<uint8_t, 4>;

// The key the runtime derives at start-up.
ScriptKeyBytes DefaultScriptKey();
// "vtbin\\vtt%05d.vbn" for a file number.
std::string ScriptFileNameOf(uint32_t number);

struct ScriptArgument {
  uint8_t id = 0;                   // argument id in the command's definition
  uint8_t kind = 1;                 // expression kind 1..4
  uint8_t op = 0;                   // operator
  std::vector<uint8_t> expression;  // operand bytecode, stored in the expression area
  // A record with another role: its length field holds the instruction index
  // of this label of the same file (condition and loop targets).
  std::string target;
  std::optional<uint32_t> length;  // written instead of the computed length
  std::optional<uint32_t> offset;  // written instead of the computed offset
  uint8_t unused = 0;              // byte 1
};

struct ScriptInstruction {
  uint8_t code = 0;
  std::vector<ScriptArgument> arguments;
  uint8_t flag = 0;                      // byte 2: parameter / return value count
  int32_t line = 0;                      // 0: the instruction's index + 1
  std::optional<uint8_t> argumentCount;  // written instead of the number of records
};

struct ScriptLabel {
  std::string name;  // CP932
  int32_t instruction = 0;
  uint8_t blockDepth = 0;
  uint8_t loopDepth = 0;
};

// Header fields written instead of the real ones.
struct ScriptDamage {
  std::optional<int32_t> instructionCount;
  std::optional<int32_t> instructionAreaSize;
  std::optional<int32_t> argumentAreaSize;
  std::optional<int32_t> expressionAreaSize;
  std::optional<int32_t> lineAreaSize;
};

class ScriptWriter {
 public:
  // Places a label at the next instruction added.
  void Label(const std::string& name, uint8_t blockDepth = 0, uint8_t loopDepth = 0);
  // Names the position of the next instruction for targets of this file
  // only (no entry in the label table).
  void Mark(const std::string& name);
  // Appends an instruction and returns its index.
  int32_t Add(ScriptInstruction instruction);
  // An instruction added before, to fill in targets known only later.
  ScriptInstruction& At(int32_t index) { return instructions_.at(static_cast<size_t>(index)); }
  int32_t size() const { return static_cast<int32_t>(instructions_.size()); }
  int32_t Add(uint8_t code, std::vector<ScriptArgument> arguments = {}, uint8_t flag = 0);

  const std::vector<ScriptInstruction>& instructions() const { return instructions_; }
  const std::vector<ScriptLabel>& labels() const { return labels_; }
  // The instruction index of a label or mark of this file; throws when
  // missing.
  int32_t LabelPosition(const std::string& name) const;

  // The file with its areas scrambled with `key`. Throws
  // std::invalid_argument for a target that names no label of the file.
  std::vector<uint8_t> Build(const ScriptKeyBytes& key = DefaultScriptKey()) const;

  ScriptDamage damage;

 private:
  std::vector<ScriptInstruction> instructions_;
  std::vector<ScriptLabel> labels_;
  std::vector<ScriptLabel> marks_;
};

// Appends one argument record as the loader reads it: id, byte 1 (`unused`),
// kind, operator, then the operand's length and its offset (u32 each).
void AppendArgumentRecord(std::vector<uint8_t>& out, uint8_t id, uint8_t kind, uint8_t op, uint32_t length,
                          uint32_t offset, uint8_t unused = 0);

// Adds script file `number` to a project: its list entry (unless one has the
// number), its labels and its file bytes.
void AddScript(ProjectDescription& project, uint32_t number, const std::string& name, const ScriptWriter& script,
               const ScriptKeyBytes& key = DefaultScriptKey());

// A script file read back.
struct ParsedArgument {
  uint8_t id = 0;
  uint8_t unused = 0;
  uint8_t kind = 0;
  uint8_t op = 0;
  uint32_t length = 0;
  uint32_t offset = 0;
  bool inExpressionArea = false;  // length and offset describe bytes of the area
};

struct ParsedInstruction {
  uint8_t code = 0;
  uint8_t argumentCount = 0;
  uint8_t flag = 0;
  uint8_t unused = 0;
  int32_t line = 0;
  std::vector<ParsedArgument> arguments;
};

struct ParsedScript {
  int32_t instructionCount = 0;
  int32_t areaSizes[4] = {};  // instruction, argument, expression, line
  std::vector<ParsedInstruction> instructions;
  std::vector<uint8_t> expressionArea;
};

// Descrambles and splits a file; nullopt with *error set when the file's
// sizes or counts do not fit it.
std::optional<ParsedScript> ParseScript(const std::vector<uint8_t>& bytes, const ScriptKeyBytes& key,
                                        std::string* error);

// The operand bytes of a record (empty when they do not lie in the area).
std::vector<uint8_t> OperandBytes(const ParsedScript& script, const ParsedArgument& argument);

// A listing of the file: one line per instruction with its command name,
// then one line per argument record with the record's fields and its raw
// operand bytes.
std::string DumpScript(const ParsedScript& script);

}  // namespace vt::tools
