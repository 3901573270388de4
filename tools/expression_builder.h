// Our writer of expression bytecode: instructions [u8 opcode][u16 operand
// length, little-endian][operand], in postfix order (operands, then the
// operator). Used by the script writer and by tests, which also use Raw()
// to write malformed programs.
//
//   ExpressionBuilder().Int(1).Int(2).Int(3).Op('*').Op('+')      -> 1 + 2 x 3
//   ExpressionBuilder().Var(1000).Int(1).Op('+')                  -> v1000 + 1
//   ExpressionBuilder().Element(1001, {Int(2), Int(3)})           -> v1001[2][3]
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vt::tools {

// Sigil bytes of variable operands: none (a read), '`' and '#' (references).
inline constexpr uint8_t SIGIL_BYTE_NONE = 0x00;
inline constexpr uint8_t SIGIL_BYTE_BACKQUOTE = '`';
inline constexpr uint8_t SIGIL_BYTE_HASH = '#';

class ExpressionBuilder {
 public:
  // An integer literal in the smallest of 'B', 'W', 'I', 'L' that holds it.
  ExpressionBuilder& Int(int64_t value);
  ExpressionBuilder& Int8(int8_t value);
  ExpressionBuilder& Int16(int16_t value);
  ExpressionBuilder& Int32(int32_t value);
  ExpressionBuilder& Int64(int64_t value);
  ExpressionBuilder& Double(double value);
  // A text literal ('M') of CP932 bytes: backslashes, line feeds and tabs
  // are escaped; the quote byte is the first of '"', '\'', '|', '~' that the
  // text does not hold outside two-byte characters. Texts holding all four
  // cannot be written (the literal has no escape for its quote).
  ExpressionBuilder& Text(std::string_view cp932);
  // A variable read ('H') or, with a sigil byte, its reference.
  ExpressionBuilder& Var(uint16_t number, uint8_t sigil = SIGIL_BYTE_NONE);
  // An index list: 'V', the indices, ')'.
  ExpressionBuilder& Element(uint16_t number, std::initializer_list<ExpressionBuilder> indices,
                             uint8_t sigil = SIGIL_BYTE_NONE);
  ExpressionBuilder& BeginIndex(uint16_t number, uint8_t sigil = SIGIL_BYTE_NONE);
  ExpressionBuilder& EndIndex();
  // A whole array ('v').
  ExpressionBuilder& WholeArray(uint16_t number, uint8_t sigil = SIGIL_BYTE_NONE);
  // An operator without operand: '+', '-', '*', '/', '%', '=', '!', '>', '<',
  // 'Z' (>=), 'S' (<=), 'A', 'O', '^', '&', '|', 'R' (negate), 's' (to
  // text), 'i' (to number), ',' (nothing).
  ExpressionBuilder& Op(char opcode);
  // Appends another program.
  ExpressionBuilder& Then(const ExpressionBuilder& other);
  // Any instruction, with its operand as given (the length is its size).
  ExpressionBuilder& Raw(uint8_t opcode, std::vector<uint8_t> operand);
  // Bytes as they stand (for damaged programs).
  ExpressionBuilder& Bytes(std::vector<uint8_t> bytes);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// The operand bytes of a text literal as Text() writes them (quote, escaped
// text, quote).
std::vector<uint8_t> TextLiteralOperand(std::string_view cp932);

// A program written back as an infix expression: literals (texts as they
// are quoted), variables with their sigil ("$1000", "`$1000", "#$1000"),
// elements with their index lists ("$1001[2][i]"), whole arrays
// ("$1002[*]") and operators in parentheses. Malformed programs (a
// truncated instruction, an unknown opcode, an operator without its
// operands) are shown as far as they decode, then "<bad: ...>".
std::string DecodeExpression(const uint8_t* bytes, size_t length);
inline std::string DecodeExpression(const std::vector<uint8_t>& bytes) {
  return DecodeExpression(bytes.data(), bytes.size());
}

}  // namespace vt::tools
