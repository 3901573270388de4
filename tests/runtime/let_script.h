// A fixture that runs assignment instructions end to end: a compiled project
// written by our tools with its variable definitions, loaded, and one
// scheduler pass over the task "SYSTEM" at the first instruction of script
// file 0.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace vt::test {

// A slot no command uses: Run() gives it a handler that ends the pass, and
// puts it after the instructions of the test.
inline constexpr uint8_t SLOT_STOP = 17;

inline tools::ExpressionBuilder X() { return tools::ExpressionBuilder(); }

// A definition of variable `number` of `type` (1 integer, 2 decimal, 3
// string) with the given sizes.
inline tools::VariableDefinitionEntry Definition(uint16_t number, uint8_t type, std::vector<uint32_t> sizes) {
  tools::VariableDefinitionEntry d;
  d.number = number;
  d.type = type;
  d.sizes = std::move(sizes);
  return d;
}

inline tools::VariableDefinitionEntry IntegerDefinition(uint16_t number, std::vector<uint32_t> sizes = {},
                                                        int64_t initial = 0) {
  tools::VariableDefinitionEntry d = Definition(number, 1, std::move(sizes));
  d.intValue = initial;
  return d;
}

inline tools::VariableDefinitionEntry DecimalDefinition(uint16_t number, std::vector<uint32_t> sizes = {},
                                                        double initial = 0.0) {
  tools::VariableDefinitionEntry d = Definition(number, 2, std::move(sizes));
  d.decimalValue = initial;
  return d;
}

inline tools::VariableDefinitionEntry StringDefinition(uint16_t number, std::vector<uint32_t> sizes = {},
                                                       const std::string& initial = "") {
  tools::VariableDefinitionEntry d = Definition(number, 3, std::move(sizes));
  d.stringExpression = X().Text(initial).bytes();
  return d;
}

class LetScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    project_ = tools::MinimalProject();
    project_.variableCount = 3000;
    script_ = tools::ScriptWriter();
    script_.Label("SYSTEM_START");
  }
  void TearDown() override { ResetEngine(); }

  // target <op>= value, with the expression kinds of the two records.
  void Let(const tools::ExpressionBuilder& target, const tools::ExpressionBuilder& value, uint8_t op = 0,
           uint8_t valueKind = 1, uint8_t targetKind = 1) {
    script_.Add(SLOT_LET, {tools::Argument(0, target, targetKind, op), tools::Argument(1, value, valueKind)});
  }

  // Writes and loads the project; `prepare` runs after the load (the
  // variables exist) and before the pass. The SYSTEM task's context is
  // handed to it.
  void Run(const std::function<void(TaskContext*)>& prepare = nullptr) {
    script_.Add(SLOT_STOP);
    ASSERT_EQ(WriteAndLoadMainScript(project_, script_, folder_), 0);
    InstallTestHandler(SLOT_STOP, [] { return int32_t{1}; });
    RunMainScriptPass(prepare);
  }

  tools::ProjectDescription project_;
  tools::ScriptWriter script_;
  ProjectFolder folder_;
};

}  // namespace vt::test
