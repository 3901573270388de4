/*
 * Turns file operation, file query and text-data calls into flow-writer commands, tagging each
 * argument with its id. Optional fields are written only when set, and flags only when true, as
 * the integer 1. Fields are always written in a fixed order.
 */
#include "tools/file_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {
ExpressionBuilder One() { return ExpressionBuilder().Int(1); }
}  // namespace

void WriteFileOperation(FlowWriter& w, const FileOperationCall& call) {
  std::vector<ScriptArgument> args;
  // Each helper appends one argument or nothing, so a call with nothing set writes the slot with
  // no arguments.
  const auto text = [&](int id, const std::optional<ExpressionBuilder>& value) {
    if (value) args.push_back(Argument(static_cast<uint8_t>(id), *value, KIND_TEXT));
  };
  const auto number = [&](int id, const std::optional<ExpressionBuilder>& value) {
    if (value) args.push_back(Argument(static_cast<uint8_t>(id), *value));
  };
  const auto flag = [&](int id, bool on) {
    if (on) args.push_back(Argument(static_cast<uint8_t>(id), One()));
  };
  text(FILE_OP_PATH_A, call.pathA);
  text(FILE_OP_PATH_B, call.pathB);
  text(FILE_OP_FOLDER, call.folder);
  flag(FILE_OP_MAKE_FOLDERS, call.makeFolders);
  flag(FILE_OP_COPY, call.copy);
  flag(FILE_OP_DELETE, call.remove);
  flag(FILE_OP_OPEN, call.open);
  flag(FILE_OP_OPEN_AND_WAIT, call.openAndWait);
  text(FILE_OP_PARAMETERS, call.parameters);
  number(FILE_OP_QUALITY, call.quality);
  text(FILE_OP_LAYER, call.layer);
  number(FILE_OP_LAYER_NUMBER, call.layerNumber);
  // The chosen format's enum value is itself the argument id, written as a flag.
  if (call.format) flag(static_cast<int>(*call.format), true);
  number(FILE_OP_PRELOAD_IMAGE, call.preloadImage);
  number(FILE_OP_PRELOAD_SOUND, call.preloadSound);
  w.Add(SLOT_FILE_OPERATION, std::move(args));
}

void WriteFileQuery(FlowWriter& w, FileSubject subject, const ExpressionBuilder& name, FileQuestion question,
                    const ExpressionBuilder& result) {
  // The subject and question enums are likewise argument ids. The name goes under the subject's
  // id, the question's id carries 1, and the result expression follows.
  w.Add(SLOT_FILE_QUERY, {Argument(static_cast<uint8_t>(subject), name, KIND_TEXT),
                          Argument(static_cast<uint8_t>(question), One()), Argument(FILE_QUERY_RESULT, result)});
}

void WriteReadTextData(FlowWriter& w, const ExpressionBuilder& name, TextDataMode mode,
                       const ExpressionBuilder& result) {
  std::vector<ScriptArgument> args{Argument(TEXT_DATA_NAME, name, KIND_TEXT)};
  // Bit 0 of the mode adds the array flag and bit 1 the count flag, both placed between name and
  // result. Mode 3 writes both flags; mode 0 writes neither.
  if (static_cast<uint8_t>(mode) & 1) args.push_back(Argument(TEXT_DATA_ARRAY, One()));
  if (static_cast<uint8_t>(mode) & 2) args.push_back(Argument(TEXT_DATA_COUNT, One()));
  args.push_back(Argument(TEXT_DATA_RESULT, result));
  w.Add(SLOT_READ_TEXT_DATA, std::move(args));
}

}  // namespace vt::tools
