// Structured writing of compiled script files: conditional blocks, loops,
// jumps, calls with typed parameters and return values, written the way the
// compiler lays them out. Block and loop targets are filled in as the
// structure closes, so forward jumps need no positions; labels get the
// block and loop depths they lie at, counted from the start of the
// subroutine that holds them.
//
//   FlowWriter w;
//   w.Label("SYSTEM_START");
//   w.Loop(X().Int(3));
//     w.If(X().Var(1000).Int(2).Op('='));  w.Break();  w.EndIf();
//   w.EndLoop();
//   w.Gosub("SUB", {CallValue::Int(X().Int(7)), CallValue::None(), CallValue::Text(X().Text("a"))});
//   w.End();
//   w.Subroutine("SUB");  ...  w.Return({CallValue::Int(X().Int(1))});
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/evaluator.h"          // KIND_*
#include "script/flow_control.h"       // SLOT_* of the flow commands
#include "shell/wiring/system_variables.h"   // SLOT_LET
#include "script/commands/variable_commands.h"  // SLOT_* of the declarations
#include "tools/expression_builder.h"
#include "tools/script_writer.h"

namespace vt::tools {

// Operators of the assignment: applied to the target element.
inline constexpr uint8_t LET_SET = 0;
inline constexpr uint8_t LET_ADD = 1;  // appends to a text
inline constexpr uint8_t LET_SUB = 2;
inline constexpr uint8_t LET_MUL = 3;
inline constexpr uint8_t LET_DIV = 4;
inline constexpr uint8_t LET_REM = 5;
inline constexpr uint8_t LET_AND = 6;
inline constexpr uint8_t LET_OR = 7;
inline constexpr uint8_t LET_XOR = 8;

// The label that End() writes: the program has finished when its task
// waits there.
inline constexpr const char* END_LABEL = "END";

// A parameter of a call or a return value: an integer, decimal or text
// expression, or a value left out.
struct CallValue {
  enum class Type : uint8_t { NONE, INTEGER, DECIMAL, TEXT };
  Type type = Type::NONE;
  ExpressionBuilder expression;
  static CallValue None() { return {}; }
  static CallValue Int(ExpressionBuilder e) { return {Type::INTEGER, std::move(e)}; }
  static CallValue Decimal(ExpressionBuilder e) { return {Type::DECIMAL, std::move(e)}; }
  static CallValue Text(ExpressionBuilder e) { return {Type::TEXT, std::move(e)}; }
};

// An argument record with an operand.
ScriptArgument Argument(uint8_t id, const ExpressionBuilder& operand, uint8_t kind = KIND_INTEGER, uint8_t op = 0);
// An argument record whose length field holds the position of a label or
// mark of the file (empty name: 0, no target).
ScriptArgument TargetArgument(uint8_t id, const std::string& name);

class FlowWriter {
 public:
  ScriptWriter& script() { return script_; }
  const ScriptWriter& script() const { return script_; }

  // A label (in the project's label table) at the next instruction, with the
  // depths open here counted from the current subroutine's start.
  void Label(const std::string& name);
  // Starts a subroutine: depths of the labels that follow count from here.
  void Subroutine(const std::string& name);
  // Any instruction.
  int32_t Add(uint8_t code, std::vector<ScriptArgument> arguments = {}, uint8_t flag = 0);

  void If(const ExpressionBuilder& condition);
  void ElseIf(const ExpressionBuilder& condition);
  void Else();
  void EndIf();
  // Block break and repeat over n blocks; without n the argument is left out
  // (1 block).
  void BlockBreak(int64_t n);
  void BlockBreak();
  void BlockRepeat(int64_t n);
  void BlockRepeat();

  // A loop of `count` repetitions (-1: without end).
  void Loop(const ExpressionBuilder& count);
  void EndLoop();
  void Break(int64_t n);
  void Break();
  void Continue(int64_t n);
  void Continue();

  // A jump to a constant label (resolved when the file loads) or to the
  // label a text expression names.
  void Goto(const std::string& label);
  void GotoExpression(const ExpressionBuilder& label);
  // A call with its parameters 1..n in order; the flag byte is n.
  void Gosub(const std::string& label, const std::vector<CallValue>& parameters = {});
  void GosubExpression(const ExpressionBuilder& label, const std::vector<CallValue>& parameters = {});
  void Return(const std::vector<CallValue>& values = {});

  void WaitFrames(const ExpressionBuilder& frames);
  void WaitMs(const ExpressionBuilder& ms);
  // The label test: 1 or 0 into the destination (a variable reference).
  void LabelExists(const ExpressionBuilder& name, const ExpressionBuilder& destination, bool request = true);

  // Declarations: the variable with its sizes as an index list (or a plain
  // variable for one value), and an optional initial value.
  void DeclareInteger(const ExpressionBuilder& variable, const ExpressionBuilder& initial = {});
  void DeclareDecimal(const ExpressionBuilder& variable, const ExpressionBuilder& initial = {});
  void DeclareString(const ExpressionBuilder& variable, const ExpressionBuilder& initial = {});
  // The assignment: target (a variable or element) op= value, the value an
  // expression of kind `kind`.
  void Let(const ExpressionBuilder& target, const ExpressionBuilder& value, uint8_t op = LET_SET,
           uint8_t kind = KIND_INTEGER);
  // Resizes a one-dimensional variable: new size = old op size.
  void Resize(uint16_t variable, const ExpressionBuilder& size, uint8_t op = LET_SET);

  // The end of the program: the label END, a wait of one frame and a jump
  // back to END.
  void End();

  // Open blocks and loops here.
  int blockDepth() const { return static_cast<int>(blocks_.size()) - loops_; }
  int loopDepth() const { return loops_; }

 private:
  struct OpenBlock {
    bool isLoop;
    std::string end;      // mark of the block-end or loop-end instruction
    int32_t lastBranch;   // instruction whose next-branch record waits for a target; -1 none
    size_t branchRecord;  // that record's index
  };
  std::string NewMark();
  void Call(ScriptArgument label, const std::vector<CallValue>& parameters);
  void CountCommand(uint8_t code, const int64_t* n);
  static std::vector<ScriptArgument> CallArguments(const std::vector<CallValue>& values, int intBase, int decimalBase,
                                                   int textBase);

  ScriptWriter script_;
  std::vector<OpenBlock> blocks_;  // blocks and loops, innermost last
  int loops_ = 0;
  int baseBlocks_ = 0;
  int baseLoops_ = 0;
  int marks_ = 0;
};

}  // namespace vt::tools
