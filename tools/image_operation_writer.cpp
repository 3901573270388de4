/*
 * Builds one image-operation instruction from an ImageOperationCall, adding each argument only
 * when the call sets it, with layer names and text as text-kind constants.
 */
#include "tools/image_operation_writer.h"

namespace vt::tools {

void WriteImageOperation(FlowWriter& w, const ImageOperationCall& call) {
  std::vector<ScriptArgument> args;
  args.push_back(Argument(IMAGE_ARG_TARGET, ExpressionBuilder().Text(call.target), KIND_TEXT));
  // At most three further names go at consecutive ids from IMAGE_ARG_SECOND; any beyond the third
  // are dropped.
  for (size_t k = 0; k < call.further.size() && k < 3; ++k)
    args.push_back(
        Argument(static_cast<uint8_t>(IMAGE_ARG_SECOND + k), ExpressionBuilder().Text(call.further[k]), KIND_TEXT));
  if (call.value) args.push_back(Argument(IMAGE_ARG_VALUE, *call.value));
  if (call.value2) args.push_back(Argument(IMAGE_ARG_VALUE2, *call.value2));
  if (call.text) args.push_back(Argument(IMAGE_ARG_TEXT, ExpressionBuilder().Text(*call.text), KIND_TEXT));
  for (const auto& [id, value] : call.numbers)
    args.push_back(Argument(static_cast<uint8_t>(id), ExpressionBuilder().Int(value)));
  w.Add(SLOT_IMAGE_OPERATION, std::move(args));
}

}  // namespace vt::tools
