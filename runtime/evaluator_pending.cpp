// TEMPORARY: stands in for the expression evaluator until it is merged, with
// just enough for the script loader's label resolution: a program of one
// text literal gives its text, a variable opcode while variables are refused
// sets the refusal flag, anything else gives no text. Delete this file (and
// the declarations in script_file.cpp) when the evaluator lands.
#include <cstdint>
#include <cstring>

namespace vt {

uint8_t g_expressionRefused = 0;

namespace {
int32_t g_variablesAllowed = 1;
}

void InstallOpcodeTable(int32_t allowVariables) { g_variablesAllowed = allowVariables; }

int32_t EvalStringExpression(char* buffer, const uint8_t* bytecode, uint32_t length) {
  uint32_t at = 0;
  int texts = 0;
  int others = 0;
  const uint8_t* text = nullptr;
  uint32_t textLength = 0;
  while (at + 3 <= length) {
    const uint8_t op = bytecode[at];
    const uint32_t operandLength = bytecode[at + 1] | bytecode[at + 2] << 8;
    if (operandLength > length - at - 3) break;
    const uint8_t* operand = bytecode + at + 3;
    if ((op == 'H' || op == 'V' || op == 'v') && g_variablesAllowed == 0) {
      g_expressionRefused = 1;
      return 0;
    }
    if (op == 'M' && operandLength >= 2) {
      ++texts;
      text = operand + 1;
      textLength = operandLength - 2;
    } else {
      ++others;
    }
    at += 3 + operandLength;
  }
  if (texts != 1 || others != 0 || textLength >= 4096) return 0;
  std::memcpy(buffer, text, textLength);
  buffer[textLength] = '\0';
  return static_cast<int32_t>(textLength);
}

}  // namespace vt
