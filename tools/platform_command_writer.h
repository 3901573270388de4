// Writing the platform commands into a script: the clipboard, the message
// box and the input dialog, a registry value, the frame rate and the end of
// the program, with the argument ids of our command definitions.
//
//   FlowWriter w;
//   WriteMessageBox(w, {.caption = X().Text("a"), .text = X().Var(1000), .result = X().Var(1001, '`')});
//   WriteSetFrameRate(w, X().Int(30));
//   WriteEndProgram(w);
#pragma once
#include <cstdint>
#include <optional>

#include "desktop/input.h"              // SLOT_INPUT_SETTINGS
#include "desktop/commands/platform_commands.h"  // SLOT_* of the platform commands
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

enum class BoxButtons : uint8_t { OK, OK_CANCEL, YES_NO, YES_NO_CANCEL, INPUT_DIALOG };

// A message box or input dialog. Texts are text expressions; the input
// variable names a string element (read as a text); the result names an
// element by reference ('`' sigil) or by a plain read of a number variable.
struct MessageBoxCall {
  std::optional<ExpressionBuilder> caption;
  std::optional<ExpressionBuilder> text;
  BoxButtons buttons = BoxButtons::OK;
  std::optional<ExpressionBuilder> result;
  std::optional<ExpressionBuilder> initialText;    // input dialog
  std::optional<ExpressionBuilder> inputVariable;  // input dialog
  std::optional<int64_t> limit;                    // input dialog
  std::optional<int64_t> defaultButton;            // 2 or 3
  std::optional<int64_t> icon;                     // 1 information .. 4 error
};

void WriteMessageBox(FlowWriter& w, const MessageBoxCall& call);
// The end command; with restart 1 the program starts again after its end.
void WriteEndProgram(FlowWriter& w, std::optional<int64_t> restart = std::nullopt);
void WriteSetFrameRate(FlowWriter& w, std::optional<ExpressionBuilder> fps,
                       std::optional<ExpressionBuilder> skipping = std::nullopt);
void WriteCopyToClipboard(FlowWriter& w, const ExpressionBuilder& text);
// The string element the text goes into, as a plain read.
void WritePasteFromClipboard(FlowWriter& w, const ExpressionBuilder& destination);
// The key path and optional value name as text expressions; the result by
// reference.
void WriteReadRegistry(FlowWriter& w, const ExpressionBuilder& keyPath, std::optional<ExpressionBuilder> valueName,
                       std::optional<ExpressionBuilder> result);

// The input switches: keyboard, joystick and mouse, each on (non-zero) or
// off, each only when given.
struct InputSettingsCall {
  std::optional<ExpressionBuilder> keyboard;
  std::optional<ExpressionBuilder> joystick;
  std::optional<ExpressionBuilder> mouse;
};
void WriteInputSettings(FlowWriter& w, const InputSettingsCall& call);

}  // namespace vt::tools
