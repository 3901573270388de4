// Writing the image operation command into a script with the argument ids
// of our command definitions (layers/commands/image_operation.h): the layers by name,
// the two values as integer expressions, the text, and any number argument
// (rectangle, sizes, flags) by id.
//
//   FlowWriter w;
//   WriteImageOperation(w, {.target = "W0/pic", .numbers = {{IMAGE_FLAG_BRIGHTNESS, 1}}, .value = X().Int(200)});
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layers/commands/image_operation.h"  // SLOT_IMAGE_OPERATION, IMAGE_ARG_*, IMAGE_FLAG_*
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

struct ImageOperationCall {
  std::string target;
  std::vector<std::string> further = {};                   // second, third and fourth layer names
  std::vector<std::pair<int, int64_t>> numbers = {};       // (argument id, value)
  std::optional<ExpressionBuilder> value = std::nullopt;   // v
  std::optional<ExpressionBuilder> value2 = std::nullopt;  // u
  std::optional<std::string> text = std::nullopt;          // CP932
};
void WriteImageOperation(FlowWriter& w, const ImageOperationCall& call);

}  // namespace vt::tools
