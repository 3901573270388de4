#include "layers/commands/layer_commands.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "common/errors.h"
#include "common/window_record.h"
#include "layers/dirty_rects.h"
#include "layers/find_layer.h"
#include "layers/layer_record.h"
#include "script/command_arguments.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

constexpr int ARG_NAME = 0;
constexpr int ARG_NUMBER = 1;

int64_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : 0;
}

// The layer the command names: the path with its number suffix, resolved
// against the current layer folder. False when the path does not resolve
// (reported); *node is then null, as it is for a missing layer.
bool FindNamedLayer(ObjectNode** node, bool* group) {
  *node = nullptr;
  const ArgumentEntry* name = GivenArgument(ARG_NAME);
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  if (GivenArgument(ARG_NUMBER) != nullptr) path += "." + std::to_string(ValueOf(ARG_NUMBER));
  int8_t mode = 0;
  ObjectNode* found = FindLayer(path.c_str(), nullptr, &mode);
  if (mode < 0) return false;
  *group = mode == 1;
  *node = found;
  return true;
}

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

// The pixel at (x, y) of the record's image, or null when the point lies
// outside it or there are no pixels.
const uint8_t* PixelAt(const LayerRecord& r, int64_t x, int64_t y) {
  if (r.pixels == nullptr || x < 0 || y < 0 || x >= r.width || y >= r.height) return nullptr;
  return r.pixels + (static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)) * 4;
}

int64_t ColourOf(const uint8_t* p) { return p[2] << 16 | p[1] << 8 | p[0]; }

// The pixel of the layer under a point of a window (the selector's value,
// held to 0..3); the point defaults to the window's cursor. Null when the
// point lies outside the window's logical size or the layer's image.
const uint8_t* PixelUnderWindowPoint(const ObjectNode* node, int64_t windowValue) {
  const WindowRecord& window = g_windows[std::clamp<int64_t>(windowValue, 0, WINDOW_COUNT - 1)];
  int64_t x = GivenArgument(INFO_ARG_X) != nullptr ? ValueOf(INFO_ARG_X) : window.cursorX;
  int64_t y = GivenArgument(INFO_ARG_Y) != nullptr ? ValueOf(INFO_ARG_Y) : window.cursorY;
  if (x < 0 || y < 0 || x >= window.logicalWidth || y >= window.logicalHeight) return nullptr;
  // Into the layer's pixels: the positions of the layer and of every named
  // ancestor (the root above the window layers has no name).
  for (const ObjectNode* n = node; n != nullptr; n = n->parent) {
    const LayerRecord* r = RecordOf(n);
    if (n->name == nullptr || r == nullptr) continue;
    if (__builtin_sub_overflow(x, r->x, &x) || __builtin_sub_overflow(y, r->y, &y)) return nullptr;
  }
  return PixelAt(*RecordOf(node), x, y);
}

// The first row (or column) from one side that holds a pixel of non-zero
// alpha: side 1 top, 2 bottom, 3 left, 4 right; -1 when there is none, 0
// for another side.
int64_t OpaqueBound(const LayerRecord& r, int64_t side) {
  if (side < 1 || side > 4) return 0;
  if (r.pixels == nullptr) return -1;
  const bool rows = side <= 2;
  const int64_t outer = rows ? r.height : r.width;
  const int64_t inner = rows ? r.width : r.height;
  const bool backwards = side == 2 || side == 4;
  for (int64_t k = 0; k < outer; ++k) {
    const int64_t line = backwards ? outer - 1 - k : k;
    for (int64_t j = 0; j < inner; ++j) {
      const uint8_t* p = rows ? PixelAt(r, j, line) : PixelAt(r, line, j);
      if (p[3] != 0) return line;
    }
  }
  return -1;
}

// A missing layer: 0, 0.0 or "" by the target's type.
void WriteEmptyResult(const ArgumentEntry& target) {
  const VariableRecord* v = VariableAt(target.variable);
  if (v == nullptr) return;
  switch (v->type) {
    case VARIABLE_INTEGER:
      WriteElementInt(target.variable, target.element, 0);
      break;
    case VARIABLE_DECIMAL:
      WriteElementDouble(target.variable, target.element, 0.0);
      break;
    case VARIABLE_STRING:
      WriteElementString(target.variable, target.element, "");
      break;
    default:
      break;
  }
}

}  // namespace

int32_t CmdObjectDelete() {
  if (EvaluateCommandArguments(SLOT_OBJECT_DELETE) != 0) return -1;
  ObjectNode* node = nullptr;
  bool group = false;
  if (!FindNamedLayer(&node, &group)) return -1;
  if (RecordOf(node) == nullptr) return 0;
  MarkLayerDirty(node);
  if (group) {
    FreeSubtreeAndNode(node);
  } else {
    DestroyNode(node);
  }
  return 0;
}

int32_t CmdObjectInfo() {
  if (EvaluateCommandArguments(SLOT_OBJECT_INFO) != 0) return -1;
  ObjectNode* node = nullptr;
  bool group = false;
  if (!FindNamedLayer(&node, &group)) return -1;
  const ArgumentEntry* target = GivenArgument(INFO_ARG_TARGET);
  const LayerRecord* record = RecordOf(node);
  if (record == nullptr) {
    if (target != nullptr) WriteEmptyResult(*target);
    return 0;
  }
  const LayerRecord& r = *record;

  int selector = -1;
  for (int id : OBJECT_INFO_SELECTORS) {
    if (GivenArgument(id) != nullptr) {
      selector = id;
      break;
    }
  }
  int64_t result = 0;
  switch (selector) {
    case INFO_ARG_EXISTS:
      result = 1;
      break;
    case INFO_ARG_VISIBLE:
      result = r.visible;
      break;
    case INFO_ARG_OPACITY:
      result = r.opacity;
      break;
    case INFO_ARG_PROGRESS:
      result = r.progress;
      break;
    case INFO_ARG_MASK_NAME:
      if (r.maskName != nullptr) {
        if (target != nullptr) WriteElementString(target->variable, target->element, r.maskName);
        return 0;
      }
      break;
    case INFO_ARG_SOFTNESS:
      result = r.softness;
      break;
    case INFO_ARG_X_POSITION:
      result = r.x;
      break;
    case INFO_ARG_Y_POSITION:
      result = r.y;
      break;
    case INFO_ARG_ORDER:
      result = node->priority;
      break;
    case INFO_ARG_BLEND_MODE:
      result = r.blendMode;
      break;
    case INFO_ARG_WIDTH:
      result = r.width;
      break;
    case INFO_ARG_HEIGHT:
      result = r.height;
      break;
    case INFO_ARG_X100:
      result = r.x100;
      break;
    case INFO_ARG_Y100:
      result = r.y100;
      break;
    case INFO_ARG_SCALE_X:
      result = r.scaleX;
      break;
    case INFO_ARG_SCALE_Y:
      result = r.scaleY;
      break;
    case INFO_ARG_PLAYER_X:
      result = r.playerX;
      break;
    case INFO_ARG_PLAYER_Y:
      result = r.playerY;
      break;
    case INFO_ARG_USER_VALUE3:
      result = r.userValue3;
      break;
    case INFO_ARG_GPU_KIND:
      result = r.gpuKind;
      break;
    case INFO_ARG_WINDOW_COLOUR:
    case INFO_ARG_WINDOW_ALPHA:
    case INFO_ARG_WINDOW_PIXEL: {
      const uint8_t* p = PixelUnderWindowPoint(node, ValueOf(selector));
      if (p == nullptr) {
        result = -1;
      } else if (selector == INFO_ARG_WINDOW_COLOUR) {
        result = ColourOf(p);
      } else if (selector == INFO_ARG_WINDOW_ALPHA) {
        result = p[3];
      } else {
        // The whole pixel as a signed 32-bit number: opaque white is -1.
        result = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
      }
      break;
    }
    case INFO_ARG_IMAGE_COLOUR: {
      if (GivenArgument(INFO_ARG_X) == nullptr || GivenArgument(INFO_ARG_Y) == nullptr) {
        ReportScriptError(ERROR_POINT_NEEDS_BOTH_COORDINATES, 1);
        return -1;
      }
      const uint8_t* p = PixelAt(r, ValueOf(INFO_ARG_X), ValueOf(INFO_ARG_Y));
      result = p != nullptr ? ColourOf(p) : -1;
      break;
    }
    case INFO_ARG_BOUNDS:
      result = OpaqueBound(r, ValueOf(INFO_ARG_X));
      break;
    case INFO_ARG_USER_VALUE1:
      result = r.userValue1;
      break;
    case INFO_ARG_USER_VALUE2:
      result = r.userValue2;
      break;
    default:
      break;
  }
  if (target != nullptr) WriteElementInt(target->variable, target->element, result);
  return 0;
}

}  // namespace vt
