/*
 * Writes the image-sheet, sheet-free and sheet-info instructions; all three name the sheet through
 * AddName, and each other argument is written only when the call sets it.
 */
#include "tools/image_sheet_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {

void AddName(std::vector<ScriptArgument>& args, const ExpressionBuilder& path,
             const std::optional<ExpressionBuilder>& number) {
  args.push_back(Argument(SHEET_ARG_NAME, path, KIND_TEXT));
  // The number record follows the name only when a number is given.
  if (number) args.push_back(Argument(SHEET_ARG_NUMBER, *number));
}

}  // namespace

void WriteImageSheetCommand(FlowWriter& w, const ImageSheetCall& call) {
  std::vector<ScriptArgument> args;
  // The number is written only together with a path, never on its own.
  if (call.path) AddName(args, *call.path, call.number);
  if (call.file) args.push_back(Argument(SHEET_ARG_FILE, *call.file, KIND_TEXT));
  if (call.frame) args.push_back(Argument(SHEET_ARG_FRAME, *call.frame));
  w.Add(SLOT_IMAGE_SHEET, std::move(args));
}

void WriteImageSheetFree(FlowWriter& w, const ExpressionBuilder& path, std::optional<ExpressionBuilder> number) {
  std::vector<ScriptArgument> args;
  AddName(args, path, number);
  w.Add(SLOT_IMAGE_SHEET_FREE, std::move(args));
}

void WriteImageSheetInfo(FlowWriter& w, const ImageSheetInfoCall& call) {
  std::vector<ScriptArgument> args;
  AddName(args, call.path, call.number);
  if (call.target) args.push_back(Argument(SHEET_ARG_TARGET, *call.target));
  // A selector of 0 writes nothing; any other selector is used as the argument id, with constant 1
  // as its value.
  if (call.selector != 0) args.push_back(Argument(static_cast<uint8_t>(call.selector), ExpressionBuilder().Int(1)));
  w.Add(SLOT_IMAGE_SHEET_INFO, std::move(args));
}

}  // namespace vt::tools
