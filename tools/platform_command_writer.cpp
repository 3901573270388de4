/*
 * Builds the argument lists of the platform commands and passes each to FlowWriter::Add under its
 * slot. Optional inputs add an argument only when set, and argument ids are fixed numbers per
 * command. Message box buttons are chosen by which of ids 13 to 16 is present with the value 1; OK
 * means none of them is present.
 */
#include "tools/platform_command_writer.h"

#include <vector>

namespace vt::tools {

void WriteMessageBox(FlowWriter& w, const MessageBoxCall& call) {
  std::vector<ScriptArgument> args;
  if (call.caption) args.push_back(Argument(0, *call.caption, KIND_TEXT));
  if (call.text) args.push_back(Argument(1, *call.text, KIND_TEXT));
  if (call.initialText) args.push_back(Argument(9, *call.initialText, KIND_TEXT));
  if (call.inputVariable) args.push_back(Argument(10, *call.inputVariable, KIND_TEXT));
  // The result is written without a kind, unlike the text fields above.
  if (call.result) args.push_back(Argument(11, *call.result));
  const ExpressionBuilder one = ExpressionBuilder().Int(1);
  switch (call.buttons) {
    case BoxButtons::OK_CANCEL:
      args.push_back(Argument(13, one));
      break;
    case BoxButtons::YES_NO:
      args.push_back(Argument(14, one));
      break;
    case BoxButtons::YES_NO_CANCEL:
      args.push_back(Argument(15, one));
      break;
    case BoxButtons::INPUT_DIALOG:
      args.push_back(Argument(16, one));
      break;
    case BoxButtons::OK:
      break;
  }
  // Limit, default button and icon are written as integer constants.
  if (call.limit) args.push_back(Argument(17, ExpressionBuilder().Int(*call.limit)));
  if (call.defaultButton) args.push_back(Argument(18, ExpressionBuilder().Int(*call.defaultButton)));
  if (call.icon) args.push_back(Argument(19, ExpressionBuilder().Int(*call.icon)));
  w.Add(SLOT_MESSAGE_BOX, std::move(args));
}

void WriteEndProgram(FlowWriter& w, std::optional<int64_t> restart) {
  std::vector<ScriptArgument> args;
  // Without restart, the end command carries no arguments.
  if (restart) args.push_back(Argument(0, ExpressionBuilder().Int(*restart)));
  w.Add(SLOT_END_PROGRAM, std::move(args));
}

void WriteSetFrameRate(FlowWriter& w, std::optional<ExpressionBuilder> fps, std::optional<ExpressionBuilder> skipping) {
  std::vector<ScriptArgument> args;
  if (fps) args.push_back(Argument(0, *fps));
  if (skipping) args.push_back(Argument(1, *skipping));
  w.Add(SLOT_SET_FRAME_RATE, std::move(args));
}

void WriteCopyToClipboard(FlowWriter& w, const ExpressionBuilder& text) {
  // Copy and paste both put the value 1 under id 0, before the text or destination under id 1.
  w.Add(SLOT_COPY_TEXT_TO_CLIPBOARD, {Argument(0, ExpressionBuilder().Int(1)), Argument(1, text, KIND_TEXT)});
}

void WritePasteFromClipboard(FlowWriter& w, const ExpressionBuilder& destination) {
  // The destination goes in with the text kind.
  w.Add(SLOT_PASTE_TEXT_FROM_CLIPBOARD, {Argument(0, ExpressionBuilder().Int(1)), Argument(1, destination, KIND_TEXT)});
}

void WriteReadRegistry(FlowWriter& w, const ExpressionBuilder& keyPath, std::optional<ExpressionBuilder> valueName,
                       std::optional<ExpressionBuilder> result) {
  // The key path is always written; the value name and result only when given.
  std::vector<ScriptArgument> args{Argument(0, keyPath, KIND_TEXT)};
  if (valueName) args.push_back(Argument(1, *valueName, KIND_TEXT));
  if (result) args.push_back(Argument(2, *result));
  w.Add(SLOT_READ_REGISTRY, std::move(args));
}

void WriteInputSettings(FlowWriter& w, const InputSettingsCall& call) {
  std::vector<ScriptArgument> args;
  // Each switch is written only when given.
  if (call.keyboard) args.push_back(Argument(0, *call.keyboard));
  if (call.joystick) args.push_back(Argument(1, *call.joystick));
  if (call.mouse) args.push_back(Argument(2, *call.mouse));
  w.Add(SLOT_INPUT_SETTINGS, std::move(args));
}

}  // namespace vt::tools
