// What the tests of the media commands in scripts share: shorthands for
// expressions, the variables the scripts answer into (an integer array R,
// a decimal D, a text S) and a fixture whose script declares them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace vt::test {

inline tools::ExpressionBuilder X() { return tools::ExpressionBuilder(); }
inline tools::ExpressionBuilder I(int64_t v) { return tools::ExpressionBuilder().Int(v); }
inline tools::ExpressionBuilder T(const std::string& text) { return tools::ExpressionBuilder().Text(text); }

constexpr uint16_t R = 1000;  // integer results
constexpr uint16_t D = 1001;  // a decimal, 1.5 at the start
constexpr uint16_t S = 1002;  // a text, "keep" at the start
// Element k of R as a command's output.
inline tools::ExpressionBuilder At(int64_t k) { return X().Element(R, {I(k)}, tools::SIGIL_BYTE_BACKQUOTE); }

// A script at "SYSTEM_START" that declares R with `results` elements, D
// and S; the test writes its commands after them.
class ScriptCommandFixture : public testing::Test {
 protected:
  explicit ScriptCommandFixture(int64_t results) : results_(results) {}

  void SetUp() override {
    h_ = std::make_unique<ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Element(R, {I(results_)}));
    w_.DeclareDecimal(X().Var(D), X().Double(1.5));
    w_.DeclareString(X().Var(S), T("keep"));
  }
  void TearDown() override { h_.reset(); }

  // Ends the script: the minimal project with it as script file 0 and room
  // for the variables.
  tools::ProjectDescription EndProject() {
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    return project;
  }

  std::unique_ptr<ScriptHarness> h_;
  tools::FlowWriter w_;

 private:
  int64_t results_;
};

}  // namespace vt::test
