/*
 * Builds expression bytecode as a flat byte vector and decodes such bytes back into infix text.
 * Each instruction is an opcode, a two-byte little-endian operand length and the operand. The
 * typed appenders all go through Raw, which writes the length prefix; Then and Bytes splice bytes
 * without adding a header. DecodeExpression runs the program on a stack of text operands: literals
 * and variables push, operators pop and wrap their operands in parentheses, and an index-list
 * marker gathers entries until ')'. Decoding stops at the first error and prints what was decoded
 * up to that point.
 */
#include "tools/expression_builder.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/sjis.h"

namespace vt::tools {

namespace {

// Lowest byte first: 0x1234 over 2 bytes gives 34 12. Bits above the width are dropped.
void PutLE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// True when byte b stands in text outside two-byte characters.
bool HoldsSingleByte(std::string_view text, char b) {
  // A lead byte with a following byte skips the pair, so a trail byte equal to b is not counted. A
  // lead byte at the very end is checked as a single byte.
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == b) return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> TextLiteralOperand(std::string_view cp932) {
  char quote = '"';
  // Keeps the first quote the text lacks. For example, text holding '"' gets '\'' as its quote. If
  // all four occur, the loop ends with '~'.
  for (char q : {'"', '\'', '|', '~'}) {
    quote = q;
    if (!HoldsSingleByte(cp932, q)) break;
  }
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(quote));
  for (size_t i = 0; i < cp932.size(); ++i) {
    const char c = cp932[i];
    // Two-byte characters are copied whole, so their trail byte is never escaped, even when it
    // equals a backslash.
    if (IsLeadByte(c) && i + 1 < cp932.size()) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(cp932[++i]));
    } else if (c == '\\') {
      out.push_back('\\');
      out.push_back('\\');
    } else if (c == '\n') {
      out.push_back('\\');
      out.push_back('n');
    } else if (c == '\t') {
      out.push_back('\\');
      out.push_back('t');
    } else {
      out.push_back(static_cast<uint8_t>(c));
    }
  }
  out.push_back(static_cast<uint8_t>(quote));
  return out;
}

// The operand's size goes into two bytes, so only operands under 65536 bytes keep their true
// length.
ExpressionBuilder& ExpressionBuilder::Raw(uint8_t opcode, std::vector<uint8_t> operand) {
  bytes_.push_back(opcode);
  PutLE(bytes_, operand.size(), 2);
  bytes_.insert(bytes_.end(), operand.begin(), operand.end());
  return *this;
}

ExpressionBuilder& ExpressionBuilder::Bytes(std::vector<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Picks the narrowest form: 100 gives 'B', 300 gives 'W', 70000 gives 'I' and 5000000000 gives
// 'L'.
ExpressionBuilder& ExpressionBuilder::Int(int64_t value) {
  if (value >= INT8_MIN && value <= INT8_MAX) return Int8(static_cast<int8_t>(value));
  if (value >= INT16_MIN && value <= INT16_MAX) return Int16(static_cast<int16_t>(value));
  if (value >= INT32_MIN && value <= INT32_MAX) return Int32(static_cast<int32_t>(value));
  return Int64(value);
}

ExpressionBuilder& ExpressionBuilder::Int8(int8_t value) { return Raw('B', {static_cast<uint8_t>(value)}); }

ExpressionBuilder& ExpressionBuilder::Int16(int16_t value) {
  std::vector<uint8_t> op;
  PutLE(op, static_cast<uint16_t>(value), 2);
  return Raw('W', std::move(op));
}

ExpressionBuilder& ExpressionBuilder::Int32(int32_t value) {
  std::vector<uint8_t> op;
  PutLE(op, static_cast<uint32_t>(value), 4);
  return Raw('I', std::move(op));
}

ExpressionBuilder& ExpressionBuilder::Int64(int64_t value) {
  std::vector<uint8_t> op;
  PutLE(op, static_cast<uint64_t>(value), 8);
  return Raw('L', std::move(op));
}

// Copies the double's object representation byte for byte and writes it lowest byte first;
// DecodeExpression reverses this step exactly.
ExpressionBuilder& ExpressionBuilder::Double(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::vector<uint8_t> op;
  PutLE(op, bits, 8);
  return Raw('F', std::move(op));
}

ExpressionBuilder& ExpressionBuilder::Text(std::string_view cp932) { return Raw('M', TextLiteralOperand(cp932)); }

// The operand is the sigil byte, then the number with its low byte first: Var(1000) writes 'H' 03
// 00 00 E8 03.
ExpressionBuilder& ExpressionBuilder::Var(uint16_t number, uint8_t sigil) {
  return Raw('H', {sigil, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}

ExpressionBuilder& ExpressionBuilder::BeginIndex(uint16_t number, uint8_t sigil) {
  return Raw('V', {sigil, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}

ExpressionBuilder& ExpressionBuilder::EndIndex() { return Raw(')', {}); }

// Each index is spliced in with Then, so an index may be any program, including another element.
ExpressionBuilder& ExpressionBuilder::Element(uint16_t number, std::initializer_list<ExpressionBuilder> indices,
                                              uint8_t sigil) {
  BeginIndex(number, sigil);
  for (const ExpressionBuilder& i : indices) Then(i);
  return EndIndex();
}

ExpressionBuilder& ExpressionBuilder::WholeArray(uint16_t number, uint8_t sigil) {
  return Raw('v', {sigil, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}

ExpressionBuilder& ExpressionBuilder::Op(char opcode) { return Raw(static_cast<uint8_t>(opcode), {}); }

ExpressionBuilder& ExpressionBuilder::Then(const ExpressionBuilder& other) {
  bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  return *this;
}

namespace {

// Reads width bytes, lowest first. The caller has already checked that they lie inside the
// program.
uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v |= static_cast<uint64_t>(p[k]) << (8 * k);
  return v;
}

const char* SigilText(uint8_t sigil) {
  // A zero sigil or any unlisted byte gives no prefix.
  return sigil == SIGIL_BYTE_BACKQUOTE ? "`" : sigil == SIGIL_BYTE_HASH ? "#" : "";
}

// Infix spelling of the two-operand opcodes.
const char* BinaryOperator(uint8_t opcode) {
  switch (opcode) {
    case '+':
      return "+";
    case '-':
      return "-";
    case '*':
      return "*";
    case '/':
      return "/";
    case '%':
      return "%";
    case '=':
      return "==";
    case '!':
      return "!=";
    case '>':
      return ">";
    case '<':
      return "<";
    case 'Z':
      return ">=";
    case 'S':
      return "<=";
    case 'A':
      return "&";
    case 'O':
      return "|";
    case '^':
      return "^";
    case '&':
      return "&&";
    case '|':
      return "||";
    default:
      return nullptr;
  }
}

}  // namespace

std::string DecodeExpression(const uint8_t* bytes, size_t length) {
  // A stack of decoded operands; an open index list is a marker entry.
  struct Entry {
    std::string text;
    bool indexList = false;
  };
  std::vector<Entry> stack;
  std::string error;
  char buffer[64];
  size_t pos = 0;
  // Each pass reads one instruction header and moves pos past the whole operand before decoding
  // it. The loop ends at the end of the bytes or at the first error.
  while (pos < length && error.empty()) {
    if (length - pos < 3) {
      error = "instruction cut short";
      break;
    }
    const uint8_t opcode = bytes[pos];
    const size_t n = GetLE(bytes + pos + 1, 2);
    // Compares against the space left, so pos + 3 + n is never formed out of range. For example, 5
    // bytes left with n = 4 leaves room for only 2 operand bytes, so the instruction is rejected.
    if (n > length - pos - 3) {
      error = "operand passes the end";
      break;
    }
    const uint8_t* operand = bytes + pos + 3;
    pos += 3 + n;
    // Checks the operand width per opcode, so an 'I' with a two-byte operand becomes an error
    // instead of being read as four bytes.
    auto need = [&](size_t width) {
      if (n >= width) return true;
      error = std::string("short operand of '") + static_cast<char>(opcode) + "'";
      return false;
    };
    switch (opcode) {
      case 'B':
        // Integer literals are sign-extended from their width, so a 'B' operand FF decodes as -1.
        if (need(1)) stack.push_back({std::to_string(static_cast<int8_t>(operand[0]))});
        break;
      case 'W':
        if (need(2)) stack.push_back({std::to_string(static_cast<int16_t>(GetLE(operand, 2)))});
        break;
      case 'I':
        if (need(4)) stack.push_back({std::to_string(static_cast<int32_t>(GetLE(operand, 4)))});
        break;
      case 'L':
        if (need(8)) stack.push_back({std::to_string(static_cast<int64_t>(GetLE(operand, 8)))});
        break;
      case 'F':
        if (need(8)) {
          const uint64_t bits = GetLE(operand, 8);
          double d = 0;
          std::memcpy(&d, &bits, sizeof d);
          std::snprintf(buffer, sizeof buffer, "%.17g", d);
          std::string text = buffer;
          // Adds ".0" when %.17g prints no point, no exponent and no 'n' (as in nan or inf). This
          // keeps 2.0 from reading as the integer 2.
          if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
          stack.push_back({text});
        }
        break;
      case 'M':
        // The text is shown as written, quotes and escapes included.
        stack.push_back({std::string(reinterpret_cast<const char*>(operand), n)});
        break;
      case 'H':
      case 'V':
      case 'v':
        if (!need(3)) break;
        {
          const std::string name = std::string(SigilText(operand[0])) + "$" + std::to_string(GetLE(operand + 1, 2));
          if (opcode == 'H') stack.push_back({name});
          if (opcode == 'v') stack.push_back({name + "[*]"});
          // 'V' pushes a marker entry holding the name; later operands stack above it until ')'.
          if (opcode == 'V') stack.push_back({name, true});
        }
        break;
      case ')': {
        size_t open = stack.size();
        while (open > 0 && !stack[open - 1].indexList) --open;
        if (open == 0) {
          error = "')' without an index list";
          break;
        }
        std::string text = stack[open - 1].text;
        for (size_t k = open; k < stack.size(); ++k) text += "[" + stack[k].text + "]";
        stack.resize(open - 1);
        stack.push_back({text});
        break;
      }
      case 'R':
      case 's':
      case 'i': {
        // A unary operator needs a finished operand on top; a marker there means an index list is
        // still open.
        if (stack.empty() || stack.back().indexList) {
          error = std::string("no operand for '") + static_cast<char>(opcode) + "'";
          break;
        }
        const char* form = opcode == 'R' ? "-(" : opcode == 's' ? "text(" : "number(";
        stack.back().text = form + stack.back().text + ")";
        break;
      }
      // ',' decodes to nothing and leaves the stack unchanged.
      case ',':
        break;
      default: {
        const char* op = BinaryOperator(opcode);
        if (op == nullptr) {
          std::snprintf(buffer, sizeof buffer, "unknown opcode 0x%02X", opcode);
          error = buffer;
          break;
        }
        // Needs two finished operands, and the right one is on top. Int 1, Int 2, '+' decodes as
        // (1 + 2).
        if (stack.size() < 2 || stack[stack.size() - 1].indexList || stack[stack.size() - 2].indexList) {
          error = std::string("no operands for '") + static_cast<char>(opcode) + "'";
          break;
        }
        const std::string right = stack.back().text;
        stack.pop_back();
        stack.back().text = "(" + stack.back().text + " " + op + " " + right + ")";
        break;
      }
    }
  }
  std::string out;
  // Entries left on the stack are joined with commas, and an unclosed list shows as its name
  // followed by "[...".
  for (size_t k = 0; k < stack.size(); ++k) {
    if (k != 0) out += ", ";
    out += stack[k].indexList ? stack[k].text + "[..." : stack[k].text;
  }
  // The error follows whatever decoded, as in "1 <bad: unknown opcode 0x7F>".
  if (!error.empty()) out += (out.empty() ? "" : " ") + std::string("<bad: ") + error + ">";
  return out;
}

}  // namespace vt::tools
