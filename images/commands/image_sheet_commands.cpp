/*
 * Implements the three image-sheet script commands. Each one evaluates its arguments for its own
 * slot, then FindSheetLayer builds a path from the name and the optional number, resolves it and
 * reports a missing layer under the command's name. CmdImageSheet loads a sheet and selects a
 * frame, CmdImageSheetFree frees the layer's extra data, and CmdImageSheetInfo writes one value of
 * the sheet into a variable element.
 */
#include "images/commands/image_sheet_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/sjis.h"
#include "images/image_sheet.h"
#include "layers/find_layer.h"
#include "layers/layer_record.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

// A null node gives a null record, which the callers test before use.
LayerRecord* RecordOf(ObjectNode* node) { return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr; }

// The layer the command names by its arguments 1 and 2. False after a
// failed path or a missing layer (reported, with the command's name).
bool FindSheetLayer(uint8_t slot, ObjectNode** node) {
  const ArgumentEntry* name = GivenArgument(SHEET_ARG_NAME);
  const ArgumentEntry* number = GivenArgument(SHEET_ARG_NUMBER);
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  // The name "bg" with number 3 gives "bg.3"; a number with no name gives ".3".
  if (number != nullptr) path += "." + std::to_string(number->value);
  char resolved[PATH_BUFFER_SIZE];
  int8_t mode = 0;
  *node = FindLayer(path.c_str(), resolved, &mode);
  // A negative mode returns without a report here.
  if (mode < 0) return false;
  if (*node == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(slot), resolved);
    return false;
  }
  return true;
}

}  // namespace

int32_t CmdImageSheet() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET) != 0) return -1;
  // With no name given the command does nothing and succeeds. CmdImageSheetInfo has no such check
  // and passes an empty path on.
  if (GivenArgument(SHEET_ARG_NAME) == nullptr) return 0;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET, &node)) return -1;
  if (const ArgumentEntry* file = GivenArgument(SHEET_ARG_FILE); file != nullptr) {
    const char* text = file->text != nullptr ? file->text : "";
    // The copy keeps the terminator, so the name can be lower-cased and have '/' turned into '\\'
    // in place while the argument's text is left unchanged.
    std::vector<char> name(text, text + std::strlen(text) + 1);
    LowerCaseAscii(name.data());
    ReplaceByteSjis(name.data(), '/', '\\');
    LoadImageSheet(node, name.data());  // its failure is reported, not the command's
  }
  // The frame is selected even when no file was given or the load failed.
  if (const ArgumentEntry* frame = GivenArgument(SHEET_ARG_FRAME); frame != nullptr)
    SelectSheetFrame(node, frame->value);
  return 0;
}

int32_t CmdImageSheetFree() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET_FREE) != 0) return -1;
  if (GivenArgument(SHEET_ARG_NAME) == nullptr) return 0;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET_FREE, &node)) return -1;
  FreeLayerExtraData(RecordOf(node));
  return 0;
}

int32_t CmdImageSheetInfo() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET_INFO) != 0) return -1;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET_INFO, &node)) return -1;
  const ArgumentEntry* target = GivenArgument(SHEET_ARG_TARGET);
  if (target == nullptr) return 0;
  const LayerRecord* layer = RecordOf(node);
  // With no layer record or no sheet, the answer is 0.
  if (layer == nullptr || layer->imageSheet == nullptr) {
    // 0 of the element's own type; a text element is the wrong type.
    const VariableRecord* v = VariableAt(target->variable);
    if (v != nullptr && v->type == VARIABLE_DECIMAL)
      WriteElementDouble(target->variable, target->element, 0.0);
    else
      WriteElementInt(target->variable, target->element, 0);
    return 0;
  }
  const ImageSheet& sheet = *layer->imageSheet;
  const struct {
    int id;
    int32_t value;
  } answers[] = {{SHEET_ARG_COUNT, sheet.count},
                 {SHEET_ARG_INFO1, sheet.info1},
                 {SHEET_ARG_INFO2, sheet.info2},
                 {SHEET_ARG_INFO3, sheet.info3}};
  // Only the first selector given in this order is answered: with both count and info2 given, the
  // count is written.
  for (const auto& a : answers) {
    if (GivenArgument(a.id) != nullptr) {
      WriteElementInt(target->variable, target->element, a.value);
      break;
    }
  }
  // With no selector given, nothing is written and the command still succeeds.
  return 0;
}

}  // namespace vt
