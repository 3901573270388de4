// Runs bytes as expression bytecode in every evaluation mode, against a
// fixed set of variables of each type. The first byte chooses declaration
// mode (bit 0) and refused variables (bit 1); the rest is the program, in a
// buffer of exactly its size. Every mode runs the program twice, decoded
// and as its translated plan (the number modes a third time, as the number
// entries run plans), and aborts when the runs leave anything different.
// Writes seeds from our expression builder into an empty corpus folder
// named on the command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"
#include "script/evaluator.h"
#include "script/variables.h"
#include "tests/support/expression_outcome.h"
#include "tools/expression_builder.h"
#include "tools/project_writer.h"
#include "tools/variable_setup.h"

namespace {

using vt::tools::ExpressionBuilder;

void MakeVariables() {
  vt::CreateVariableTable(1100);
  vt::tools::MakeIntegerVariable(1000, {}, {41});
  vt::tools::MakeIntegerVariable(1001, {4, 5}, {1, 2, 3});
  vt::tools::MakeDecimalVariable(1002, {3}, {2.5, -1e300});
  vt::tools::MakeStringVariable(1003, {2}, {"abc", std::string(5000, 'x')});
  vt::tools::MakeIntegerVariable(1004, {2, 3, 4});
  vt::tools::MakeIntegerVariable(1005, {6}, {7, 8, 9});
  vt::tools::MakeIntegerVariable(10, {});
  vt::tools::MakeStringVariable(11, {});
  vt::tools::MakeIntegerVariable(50, {8});
}

void WriteSeeds(const std::string& folder) {
  const std::vector<ExpressionBuilder> seeds = {
      ExpressionBuilder().Int(1).Int(2).Int(3).Op('*').Op('+'),
      ExpressionBuilder().Var(1000).Double(2.5).Op('/').Op('s'),
      ExpressionBuilder().Element(1001, {ExpressionBuilder().Int(2), ExpressionBuilder().Var(1000).Int(40).Op('-')}),
      ExpressionBuilder().Var(1003).Text("\x82\xa0\\n").Op('+').Text("abc").Op('='),
      ExpressionBuilder().Text("0x1F").Op('i').Text("-12.5").Op('i').Op('%'),
      ExpressionBuilder().Element(50, {ExpressionBuilder().Var(1004, '`'), ExpressionBuilder().Int(1),
                                       ExpressionBuilder().Int(2), ExpressionBuilder().Int(3)}),
      ExpressionBuilder().WholeArray(1002).Element(1002, {ExpressionBuilder().Int(1)}, '#').Op('|'),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::vector<uint8_t> bytes = seeds[i].bytes();
    bytes.insert(bytes.begin(), static_cast<uint8_t>(i % 4));
    fuzz::WriteSeed(folder, "seed" + std::to_string(i), bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ResetBetweenRuns();
  MakeVariables();
  const auto length = static_cast<uint32_t>(size - 1);
  uint8_t* area = vt::tools::CopyToBlock(data + 1, length);
  vt::g_declarationMode = data[0] & 1;
  vt::InstallOpcodeTable((data[0] & 2) != 0 ? 0 : 1);
  const std::vector<uint8_t> program(data + 1, data + size);
  for (uint8_t mode = 1; mode <= 4; ++mode) {
    const vt::test::MachineSetting setting{mode, static_cast<uint8_t>(data[0] & 1),
                                           static_cast<uint8_t>((data[0] & 2) != 0 ? 0 : 1)};
    const vt::test::ExpressionOutcome decoded = vt::test::RunOneWay(setting, program, vt::RunExpressionDecoded);
    if (!(decoded == vt::test::RunOneWay(setting, program, vt::RunExpression))) abort();
    if (mode <= vt::EVAL_MODE_DECIMAL &&
        !(decoded.SeenAfterNumberRun() ==
          vt::test::RunOneWay(setting, program, vt::test::RunNumberPlan).SeenAfterNumberRun()))
      abort();
  }
  vt::g_declarationMode = data[0] & 1;
  vt::InstallOpcodeTable((data[0] & 2) != 0 ? 0 : 1);
  static char text[vt::TEXT_BUFFER_SIZE];
  for (int kind = 0; kind < 10; ++kind) {
    const vt::EvaluatorEntry& e = vt::g_evaluatorTable[kind];
    (void)e.integer(area, length);
    (void)e.decimal(area, length);
    const int32_t n = e.text(text, area, length);
    if (n < 0 || static_cast<size_t>(n) >= vt::TEXT_BUFFER_SIZE || std::strlen(text) >= vt::TEXT_BUFFER_SIZE) abort();
  }
  std::free(area);
  return 0;
}
