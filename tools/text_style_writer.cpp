/*
 * Builds the text style set and query commands as argument lists added to a shared FlowWriter. The
 * set command appends only the set fields, in a fixed order, where plain numbers are integer
 * literals and StyleValue fields also carry their operator; the query command marks the asked item
 * with 1.
 */
#include "tools/text_style_writer.h"

#include <vector>

namespace vt::tools {

namespace {
ExpressionBuilder Int(int64_t v) { return ExpressionBuilder().Int(v); }
}  // namespace

void WriteTextStyleSet(FlowWriter& w, const TextStyleCall& call) {
  std::vector<ScriptArgument> args;
  // Both lambdas append to the same args list by reference; unset optionals add nothing, so an
  // empty call writes a command with no arguments.
  const auto number = [&](int id, const std::optional<int64_t>& v) {
    if (v) args.push_back(Argument(static_cast<uint8_t>(id), Int(*v)));
  };
  const auto value = [&](int id, const std::optional<StyleValue>& v) {
    // The operator from StyleValue goes with the integer, so e.g. {2, OP_MULTIPLY} scales the size
    // by 2 rather than setting it.
    if (v) args.push_back(Argument(static_cast<uint8_t>(id), Int(v->value), KIND_INTEGER, v->op));
  };
  number(STYLE_ARG_STYLE, call.style);
  number(STYLE_ARG_FONT, call.font);
  if (call.face) args.push_back(Argument(STYLE_ARG_FACE, *call.face, KIND_TEXT));
  number(STYLE_ARG_ANTIALIAS, call.antialias);
  value(STYLE_ARG_COLOUR, call.colour);
  value(STYLE_ARG_COLOUR2, call.colour2);
  value(STYLE_ARG_GRADIENT, call.gradient);
  value(STYLE_ARG_ORIENTATION, call.orientation);
  value(STYLE_ARG_TRANSPARENT, call.transparentCell);
  value(STYLE_ARG_SIZE, call.size);
  value(STYLE_ARG_HEIGHT, call.height);
  value(STYLE_ARG_BOLD, call.bold);
  w.Add(SLOT_TEXT_STYLE_SET, std::move(args));
}

void WriteTextStyleInfo(FlowWriter& w, int info, const ExpressionBuilder& destination, std::optional<int64_t> font,
                        const std::optional<ExpressionBuilder>& text) {
  std::vector<ScriptArgument> args;
  if (font) args.push_back(Argument(STYLE_INFO_FONT, Int(*font)));
  // The info id is used as the argument id with the value 1; the font comes before it, then the
  // text and the destination.
  args.push_back(Argument(static_cast<uint8_t>(info), Int(1)));
  if (text) args.push_back(Argument(STYLE_INFO_TEXT, *text, KIND_TEXT));
  args.push_back(Argument(STYLE_INFO_OUTPUT, destination));
  w.Add(SLOT_TEXT_STYLE_INFO, std::move(args));
}

}  // namespace vt::tools
