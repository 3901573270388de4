#include "tools/expression_builder.h"

#include <cstring>
#include <utility>

#include "runtime/sjis.h"

namespace vt::tools {

namespace {

void PutLE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// True when byte b stands in text outside two-byte characters.
bool HoldsSingleByte(std::string_view text, char b) {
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
  for (char q : {'"', '\'', '|', '~'}) {
    quote = q;
    if (!HoldsSingleByte(cp932, q)) break;
  }
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(quote));
  for (size_t i = 0; i < cp932.size(); ++i) {
    const char c = cp932[i];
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

ExpressionBuilder& ExpressionBuilder::Double(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::vector<uint8_t> op;
  PutLE(op, bits, 8);
  return Raw('F', std::move(op));
}

ExpressionBuilder& ExpressionBuilder::Text(std::string_view cp932) { return Raw('M', TextLiteralOperand(cp932)); }

ExpressionBuilder& ExpressionBuilder::Var(uint16_t number, uint8_t sigil) {
  return Raw('H', {sigil, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}

ExpressionBuilder& ExpressionBuilder::BeginIndex(uint16_t number, uint8_t sigil) {
  return Raw('V', {sigil, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
}

ExpressionBuilder& ExpressionBuilder::EndIndex() { return Raw(')', {}); }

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

}  // namespace vt::tools
