// Writing the text style commands into a script with the argument ids of
// our command definitions (text/commands/text_style_commands.h).
//
//   FlowWriter w;
//   WriteTextStyleSet(w, {.style = 3, .size = StyleValue{2, OP_MULTIPLY}, .colour = StyleValue{0xFF0000}});
//   WriteTextStyleInfo(w, STYLE_INFO_SIZE, X().Var(1000, '`'));
//   WriteTextStyleInfo(w, STYLE_INFO_WIDTH, X().Var(1000, '`'), {}, X().Text("A"));
#pragma once
#include <cstdint>
#include <optional>

#include "text/commands/text_style_commands.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The operators a style value is applied with.
inline constexpr uint8_t OP_SET = 0;
inline constexpr uint8_t OP_ADD = 1;
inline constexpr uint8_t OP_SUBTRACT = 2;
inline constexpr uint8_t OP_MULTIPLY = 3;
inline constexpr uint8_t OP_DIVIDE = 4;

struct StyleValue {
  int64_t value;
  uint8_t op = OP_SET;
};

// The set command; only what is set is written.
struct TextStyleCall {
  std::optional<int64_t> style{};
  std::optional<int64_t> font{};  // font number, from 1
  std::optional<ExpressionBuilder> face{};
  std::optional<int64_t> antialias{};
  std::optional<StyleValue> colour{};
  std::optional<StyleValue> colour2{};
  std::optional<StyleValue> gradient{};
  std::optional<StyleValue> orientation{};
  std::optional<StyleValue> transparentCell{};
  std::optional<StyleValue> size{};
  std::optional<StyleValue> height{};
  std::optional<StyleValue> bold{};
};

void WriteTextStyleSet(FlowWriter& w, const TextStyleCall& call);
// The query command asking for `info` (a STYLE_INFO_* id, given the value 1)
// into the destination element (by reference), with the font number and the
// text to measure when given.
void WriteTextStyleInfo(FlowWriter& w, int info, const ExpressionBuilder& destination, std::optional<int64_t> font = {},
                        const std::optional<ExpressionBuilder>& text = {});

}  // namespace vt::tools
