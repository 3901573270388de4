#include "script/commands/math_commands.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/hash.h"
#include "script/command_arguments.h"
#include "script/evaluator.h"
#include "script/int_math.h"
#include "script/random.h"
#include "script/script_runtime.h"
#include "script/variables.h"

namespace vt {

namespace {

// The operations in the order in which the first present one is done.
constexpr int MATH_ORDER[] = {
    MATH_SIN,   MATH_COS,  MATH_TAN, MATH_ASIN, MATH_ACOS, MATH_SINH,  MATH_COSH, MATH_TANH,   MATH_ATAN,
    MATH_ATAN2, MATH_SQRT, MATH_ABS, MATH_EXP,  MATH_LOG,  MATH_LOG10, MATH_POW,  MATH_RANDOM, MATH_CRC32,
};

// Texts computed in decimals: the operand is a decimal expression.
constexpr uint8_t KIND_DECIMAL_TEXT = 4;

constexpr int GEOMETRY_INT_COUNT = 8;
constexpr int GEOMETRY_DECIMAL_COUNT = 31;
constexpr int GEOMETRY_FIRST_RESULT = 31;

// An operand of the running instruction: its bytecode and expression kind.
// A missing operand, or one outside the file's expression area, has no
// bytes and evaluates to 0.
struct Operand {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t kind = 0;
};

Operand OperandOf(int id) {
  Operand o;
  const ArgumentEntry* a = GivenArgument(id);
  const TaskContext* task = g_currentTask;
  if (a == nullptr || task == nullptr || task->exprArea == nullptr ||
      uint64_t{a->operandOffset} + a->operandLength > task->exprAreaSize)
    return o;
  o.bytes = task->exprArea + a->operandOffset;
  o.length = a->operandLength;
  o.kind = static_cast<uint8_t>(a->expressionKind);
  return o;
}

// The decimal entry of the operand's kind (or of `kind` when given).
double Decimal(const Operand& o, uint8_t kind = 0) {
  if (o.bytes == nullptr) return 0.0;
  return g_evaluatorTable[kind != 0 ? kind : o.kind].decimal(o.bytes, o.length);
}

int64_t Integer(const Operand& o, uint8_t kind = 0) {
  if (o.bytes == nullptr) return 0;
  return g_evaluatorTable[kind != 0 ? kind : o.kind].integer(o.bytes, o.length);
}

// The absolute value: integer kinds (and kind 0) by the integer entry,
// decimal kinds by the decimal one; INT64_MIN stays itself.
void WriteAbsolute(int32_t variable, int32_t element, const Operand& o) {
  switch (o.kind) {
    case 0:
    case KIND_INTEGER:
    case KIND_TEXT: {
      const int64_t v = Integer(o, KIND_INTEGER);
      WriteElementInt(variable, element, v < 0 ? WrapNeg(v) : v);
      break;
    }
    case KIND_DECIMAL:
    case KIND_DECIMAL_TEXT:
      WriteElementDouble(variable, element, std::fabs(Decimal(o, KIND_DECIMAL)));
      break;
    default:
      break;
  }
}

bool IsNumberVariable(int32_t variable) {
  const VariableRecord* v = VariableAt(variable);
  return v != nullptr && (v->type == VARIABLE_INTEGER || v->type == VARIABLE_DECIMAL);
}

}  // namespace

int64_t RandomBetween(int64_t lo, int64_t hi) {
  if (hi < lo) std::swap(lo, hi);
  const uint64_t r = NextRandom();
  // The span in unsigned arithmetic: bounds at both ends of the int64 range
  // give 2^64, which wraps to 0 and leaves the draw as it is.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  const uint64_t offset = span == 0 ? r : r % span;
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

int32_t CmdMath() {
  if (EvaluateCommandArguments(SLOT_MATH) != 0) return -1;
  int operation = -1;
  for (int id : MATH_ORDER) {
    if (GivenArgument(id) != nullptr) {
      operation = id;
      break;
    }
  }
  if (operation < 0) return 0;
  const ArgumentEntry* destination = GivenArgument(MATH_DESTINATION);
  const int32_t variable = destination != nullptr ? destination->variable : -1;
  const int32_t element = destination != nullptr ? destination->element : 0;
  const Operand a = OperandOf(MATH_FIRST);
  const auto put = [&](double value) { WriteElementDouble(variable, element, value); };
  switch (operation) {
    // Sine and cosine always compute their operand in decimals.
    case MATH_SIN:
      put(std::sin(Decimal(a, KIND_DECIMAL)));
      break;
    case MATH_COS:
      put(std::cos(Decimal(a, KIND_DECIMAL)));
      break;
    case MATH_TAN:
      put(std::tan(Decimal(a)));
      break;
    case MATH_ASIN:
      put(std::asin(Decimal(a)));
      break;
    case MATH_ACOS:
      put(std::acos(Decimal(a)));
      break;
    case MATH_SINH:
      put(std::sinh(Decimal(a)));
      break;
    case MATH_COSH:
      put(std::cosh(Decimal(a)));
      break;
    case MATH_TANH:
      put(std::tanh(Decimal(a)));
      break;
    case MATH_ATAN:
      put(std::atan(Decimal(a)));
      break;
    case MATH_ATAN2: {
      const double y = Decimal(a);
      put(std::atan2(y, Decimal(OperandOf(MATH_SECOND))));
      break;
    }
    case MATH_SQRT:
      put(std::sqrt(Decimal(a)));
      break;
    case MATH_ABS:
      WriteAbsolute(variable, element, a);
      break;
    case MATH_EXP:
      put(std::exp(Decimal(a)));
      break;
    case MATH_LOG:
      put(std::log(Decimal(a)));
      break;
    case MATH_LOG10:
      put(std::log10(Decimal(a)));
      break;
    case MATH_POW: {
      const double base = Decimal(a);
      put(std::pow(base, Decimal(OperandOf(MATH_SECOND))));
      break;
    }
    case MATH_RANDOM: {
      const int64_t lo = Integer(a);
      const int64_t hi = Integer(OperandOf(MATH_SECOND));
      WriteElementInt(variable, element, RandomBetween(lo, hi));
      break;
    }
    case MATH_CRC32: {
      const ArgumentEntry* text = GivenArgument(MATH_TEXT);
      const char* bytes = text != nullptr && text->text != nullptr ? text->text : "";
      WriteElementInt(variable, element, ComputeCrc32(bytes, std::strlen(bytes)));
      break;
    }
    default:
      break;
  }
  return 0;
}

GeometryResult ComputeGeometry(const int64_t* i, const double* d) {
  GeometryResult r{};
  const double a = d[20] / 100;
  const double b = d[21] / 100;
  if (i[7] != 0) {
    r.x = d[13] - d[18] * d[16] / 100;
    r.y = d[14] - d[19] * d[17] / 100;
    r.w = d[16];
    r.h = d[17];
    return r;
  }
  const double p = d[5] + d[30];
  const double s1 = std::pow(2.0, (p + d[27] - d[8]) / 100);
  const double s2 = std::pow(2.0, (p + d[27] - d[15]) / 100);
  double s = s2;
  double x = static_cast<double>(i[5]) * 0.5 + d[11] * a + s1 * (d[6] - d[9] - a * (d[3] + d[28]));
  double y = static_cast<double>(i[6]) * 0.5 + d[12] * b + s1 * (d[7] - d[10] - b * (d[4] + d[29]));
  if (i[1] != i[2]) {
    x = x + s1 * d[9];
    y = y + s1 * d[10];
    if (i[4] == 0) {
      x = x + s2 * (d[13] * a - d[18]);
      y = y + s2 * (d[14] * b - d[19]);
    } else {
      s = std::pow(2.0, (p + d[27] - d[24]) / 100);
      x = x + s * ((d[13] + d[22]) * a - d[18] - d[25]);
      y = y + s * ((d[14] + d[23]) * b - d[19] - d[26]);
    }
  }
  r.x = x + s * d[18] * (100 - d[16]) / 100;
  r.y = y + s * d[19] * (100 - d[17]) / 100;
  r.w = s * d[16];
  r.h = s * d[17];
  return r;
}

int32_t CmdComputeGeometry() {
  if (EvaluateCommandArguments(SLOT_COMPUTE_GEOMETRY) != 0) return -1;
  const ArgumentEntry* ints = GivenArgument(GEOMETRY_INTEGERS);
  const ArgumentEntry* decimals = GivenArgument(GEOMETRY_DECIMALS);
  if (ints == nullptr || decimals == nullptr) return 0;
  // Both arrays are read through the converting readers: elements of the
  // other number type are converted, other types and elements past the
  // end read 0.
  int64_t i[GEOMETRY_INT_COUNT] = {};
  for (int k : {1, 2, 4, 5, 6, 7}) i[k] = ReadElementInt(ints->variable, k);
  double d[GEOMETRY_DECIMAL_COUNT] = {};
  for (int k = 3; k < GEOMETRY_DECIMAL_COUNT; ++k) d[k] = ReadElementDouble(decimals->variable, k);

  const GeometryResult r = ComputeGeometry(i, d);
  const double results[] = {r.x, r.y, r.w, r.h};
  for (int k = 0; k < 4; ++k) {
    // A destination of another type reports once.
    if (WriteElementDouble(decimals->variable, GEOMETRY_FIRST_RESULT + k, results[k]) != 0 &&
        VariableAt(decimals->variable) != nullptr && !IsNumberVariable(decimals->variable))
      return -1;
  }
  return 0;
}

}  // namespace vt
