/*
 * Runs the image-operation command. It finds the target layer, composing it first when it is a
 * group, then finds or creates up to three further layers. It evaluates the value, the second
 * value and the text, and settles the rectangle into an Operation. ROWS is walked in order:
 * text-style and text-drawing rows are applied and the walk goes on, while the first other row
 * whose flag is given is checked and run, and that ends the command. Coordinates are clamped to
 * the target unless some flag in FREE_FLAGS is given.
 */
#include "layers/commands/image_operation.h"

#include <algorithm>
#include <string>

#include "common/errors.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "layers/commands/layer_set_command.h"
#include "layers/compositor.h"
#include "layers/dirty_rects.h"
#include "layers/find_layer.h"
#include "layers/image_effects.h"
#include "layers/layer_operations.h"
#include "layers/layer_record.h"
#include "layers/resample.h"
#include "render/gpu_pass.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "text/glyphs.h"
#include "text/text_style.h"

namespace vt {

namespace {

// A null node gives null; otherwise the node's payload is taken as its layer record.
LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

const ArgumentEntry* Given(int id) { return GivenArgument(id); }
bool Present(int id) { return GivenArgument(id) != nullptr; }

// Argument `nameId`'s text with "." and argument `numberId`'s value.
std::string LayerName(int nameId, int numberId) {
  const ArgumentEntry* a = Given(nameId);
  std::string name = a != nullptr && a->text != nullptr ? a->text : "";
  // Name "bg" with number 3 gives "bg.3", and with no name it gives ".3".
  if (const ArgumentEntry* n = Given(numberId); n != nullptr) name += "." + std::to_string(n->value);
  return name;
}

// v and u: integer expressions the command evaluates itself (no range
// class), 0 when absent.
int64_t EvaluateValue(int id) {
  const ArgumentEntry* a = Given(id);
  if (a == nullptr || a->rawOperand == nullptr) return 0;
  // The argument's expression kind indexes g_evaluatorTable, whose integer reader parses the raw
  // operand.
  return g_evaluatorTable[static_cast<uint8_t>(a->expressionKind)].integer(a->rawOperand, a->operandLength);
}

// Everything an operation reads, settled before the search.
struct Operation {
  ObjectNode* layers[4];  // target, second, third, fourth (null beyond n)
  // Ranges 0..3 and counts up to the highest further-layer argument given, so a fourth alone still
  // makes the second and third be looked up.
  int32_t n;              // further layers
  int64_t v;              // the range tests read its low 32 bits
  int32_t u;
  const char* text;        // null when absent
  int32_t x1, y1, x2, y2;  // pixels
  // Hundredths of a pixel; each defaults to 100 times the settled pixel corner.
  int32_t x100[2], y100[2];
  int32_t width100, height100;
};

// TEXT_STYLE and DRAW_TEXT are applied and the walk goes on; every other kind ends the command.
enum class Kind : uint8_t {
  RESIZE,
  ROTATE,
  EFFECT,
  TEXT_STYLE,
  DRAW_TEXT,
  DRAW_OVER,
  DRAW_OVER_SCALED,
  CROSSFADE,
  RULE,
  KEEP_DIFFERING,
  KEEP_MATCHING,
  TRIM,
  MARGINS,
  SWAP,
  GPU_PASTE,
  GPU_CAPTURE,
};

// One row of the precedence: the flag, its checks and its operation.
struct OperationRow {
  int flag;
  Kind kind;
  int32_t number;        // the effect, the resize mode (less the flag value) or the swap mode
  int32_t fillMode;      // EFFECT: 1..3 for the fills
  // Compared with v's low 32 bits read unsigned.
  int64_t bound;         // v at most this (-1: no range test)
  int32_t wholeError;    // a rectangle is refused with this (0: allowed)
  int32_t layersNeeded;  // further layers the operation needs
  int32_t missingError;  // reported when they are not given
};

constexpr int64_t NO_BOUND = -1;

// clang-format off
constexpr OperationRow ROWS[] = {
    {IMAGE_FLAG_RESIZE,             Kind::RESIZE,   10, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_RESIZE_2X,          Kind::RESIZE,   20, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_RESIZE_3X,          Kind::RESIZE,   30, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_RESIZE_4X,          Kind::RESIZE,   40, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_RESIZE_5X,          Kind::RESIZE,   50, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_ROTATE,             Kind::ROTATE,   10, 0, NO_BOUND, ERROR_ROTATE_WITH_RECTANGLE, 0, 0},
    {IMAGE_FLAG_SATURATION,         Kind::EFFECT,   29, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_COLOUR_BALANCE,     Kind::EFFECT,   12, 0, 0xFFFFFF, 0, 0, 0},
    {IMAGE_FLAG_SEPIA,              Kind::EFFECT,   38, 0, 0xFFFFFF, 0, 0, 0},
    {IMAGE_FLAG_BRIGHTNESS,         Kind::EFFECT,    1, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_THRESHOLD,          Kind::EFFECT,   19, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_FLIP,               Kind::EFFECT,   37, 0, 1, 0, 0, 0},
    {IMAGE_FLAG_MIRROR,             Kind::EFFECT,   11, 0, 1, 0, 0, 0},
    {IMAGE_FLAG_MOSAIC,             Kind::EFFECT,   20, 0, 256, ERROR_MOSAIC_WITH_RECTANGLE, 0, 0},
    {IMAGE_FLAG_BLUR,               Kind::EFFECT,    2, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_BLUR_3,             Kind::EFFECT,    3, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_BLUR_4,             Kind::EFFECT,    4, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_SHADOW,             Kind::EFFECT,    6, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_SHADOW_7,           Kind::EFFECT,    7, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_BLUR_5,             Kind::EFFECT,    5, 0, 256, 0, 0, 0},
    {IMAGE_FLAG_SCATTER,            Kind::EFFECT,   10, 0, 256, ERROR_SCATTER_WITH_RECTANGLE, 0, 0},
    {IMAGE_FLAG_WAVE,               Kind::EFFECT,   21, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_WAVE_22,            Kind::EFFECT,   22, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_WAVE_23,            Kind::EFFECT,   23, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_SWIRL,              Kind::EFFECT,   39, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_NEGATIVE,           Kind::EFFECT,   27, 0, 1, 0, 0, 0},
    {IMAGE_FLAG_FILL,               Kind::EFFECT,   24, 1, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_FILL_2,             Kind::EFFECT,   24, 2, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_FILL_3,             Kind::EFFECT,   24, 3, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_TEXT_STYLE,         Kind::TEXT_STYLE, 0, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_DRAW_TEXT,          Kind::DRAW_TEXT,  0, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_DRAW_OVER,          Kind::DRAW_OVER,  0, 0, NO_BOUND, 0, 1, ERROR_OPERATION_WITHOUT_LAYER},
    {IMAGE_FLAG_DRAW_OVER_SCALED,   Kind::DRAW_OVER_SCALED, 0, 0, NO_BOUND, 0, 1, ERROR_OPERATION_WITHOUT_LAYER},
    // The crossfade writes into a third layer and the rule transition into
    // a fourth: without them there is nowhere to write.
    {IMAGE_FLAG_CROSSFADE,          Kind::CROSSFADE,  0, 0, NO_BOUND, 0, 2, ERROR_OPERATION_WITHOUT_LAYER},
    {IMAGE_FLAG_RULE,               Kind::RULE,       0, 0, NO_BOUND, 0, 3, ERROR_OPERATION_WITHOUT_LAYER},
    {IMAGE_FLAG_KEEP_DIFFERING,     Kind::KEEP_DIFFERING, 0, 0, NO_BOUND, 0, 1, ERROR_OPERATION_WITHOUT_LAYER},
    {IMAGE_FLAG_KEEP_MATCHING,      Kind::KEEP_MATCHING,  0, 0, NO_BOUND, 0, 1, ERROR_OPERATION_WITHOUT_LAYER},
    {IMAGE_FLAG_TRIM,               Kind::TRIM,       0, 0, 15, 0, 0, 0},
    {IMAGE_FLAG_MARGINS,            Kind::MARGINS,    0, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_COPY_WITH_PROPERTIES, Kind::EFFECT,   8, 0, NO_BOUND, 0, 1, ERROR_COPY_WITHOUT_SECOND},
    {IMAGE_FLAG_COPY,               Kind::EFFECT,     9, 0, NO_BOUND, 0, 1, ERROR_COPY_WITHOUT_SECOND},
    {IMAGE_FLAG_SWAP,               Kind::SWAP,       1, 0, NO_BOUND, ERROR_SWAP_WITH_RECTANGLE, 1, ERROR_SWAP_WITHOUT_SECOND},
    {IMAGE_FLAG_SWAP_ALL,           Kind::SWAP,       2, 0, NO_BOUND, ERROR_SWAP_WITH_RECTANGLE, 1, ERROR_SWAP_WITHOUT_SECOND},
    {IMAGE_FLAG_GPU_PASTE,          Kind::GPU_PASTE,  0, 0, NO_BOUND, 0, 0, 0},
    {IMAGE_FLAG_GPU_CAPTURE,        Kind::GPU_CAPTURE, 0, 0, NO_BOUND, 0, 0, 0},
};
// clang-format on

// The operations that take the rectangle as given (positions and margins
// may lie outside the target).
constexpr int FREE_FLAGS[] = {IMAGE_FLAG_RESIZE,           IMAGE_FLAG_RESIZE_2X,     IMAGE_FLAG_RESIZE_3X,
                              IMAGE_FLAG_RESIZE_4X,        IMAGE_FLAG_RESIZE_5X,     IMAGE_FLAG_DRAW_OVER,
                              IMAGE_FLAG_DRAW_OVER_SCALED, IMAGE_FLAG_CROSSFADE,     IMAGE_FLAG_RULE,
                              IMAGE_FLAG_KEEP_DIFFERING,   IMAGE_FLAG_KEEP_MATCHING, IMAGE_FLAG_MARGINS};

// Reports the value, its allowed range and the argument's name, and always returns false so a
// check can return it directly.
bool FailRange(int64_t value, int argument, int32_t lo, int32_t hi) {
  ReportScriptErrorFormat(ERROR_ARGUMENT_RANGE, 1, CommandName(SLOT_IMAGE_OPERATION),
                          ArgumentName(SLOT_IMAGE_OPERATION, argument), value, lo, hi);
  return false;
}

// Any one corner argument counts as a rectangle, even if it equals the default.
bool RectangleGiven() {
  return Present(IMAGE_ARG_X1) || Present(IMAGE_ARG_Y1) || Present(IMAGE_ARG_X2) || Present(IMAGE_ARG_Y2);
}

// The row's checks: true when the operation may run, else false after a
// report.
bool Checks(const OperationRow& row, const Operation& op) {
  if (row.kind == Kind::RESIZE) {
    // Sizes are in hundredths: width100 of 150 gives w 1 and passes, while 99 or -50 give 0 and
    // are refused.
    const int32_t w = op.width100 / 100, h = op.height100 / 100;
    if (w < 1 || w > LAYER_MAX_SIDE) return FailRange(w, IMAGE_ARG_WIDTH, 1, LAYER_MAX_SIDE);
    if (h < 1 || h > LAYER_MAX_SIDE) return FailRange(h, IMAGE_ARG_HEIGHT, 1, LAYER_MAX_SIDE);
  }
  // A v of -1 reads as 4294967295 and fails every bound, and a v of 300 fails bound 256; the
  // report shows the full 64-bit v.
  if (row.bound != NO_BOUND && static_cast<uint32_t>(op.v) > row.bound)
    return FailRange(op.v, IMAGE_ARG_VALUE, 0, static_cast<int32_t>(row.bound));
  // The rotate, mosaic and scatter rows and both swap rows refuse any corner argument.
  if (row.wholeError != 0 && RectangleGiven()) {
    ReportScriptErrorFormat(row.wholeError, 1, CommandName(SLOT_IMAGE_OPERATION),
                            ArgumentName(SLOT_IMAGE_OPERATION, row.flag));
    return false;
  }
  // RULE needs 3 further layers, so a command naming only a second layer is refused with
  // ERROR_OPERATION_WITHOUT_LAYER.
  if (op.n < row.layersNeeded) {
    ReportScriptErrorFormat(row.missingError, 1, CommandName(SLOT_IMAGE_OPERATION),
                            ArgumentName(SLOT_IMAGE_OPERATION, row.flag));
    return false;
  }
  return true;
}

// One line of text at (x1, y1) in the current style, glyph after glyph.
void DrawTextLine(const Operation& op) {
  // A current style outside the table is clamped into it rather than refused.
  const TextStyle& style = g_textStyles[std::clamp(g_currentTextStyle, 0, TEXT_STYLE_COUNT - 1)];
  // Here v serves as the text decoration.
  const GlyphPaint paint{.colour = style.colour,
                         .colour2 = style.colour2,
                         .gradient = style.gradient,
                         .orientation = style.orientation,
                         .size = style.size,
                         .height = style.height,
                         .bold = style.bold,
                         .antialias = style.antialias,
                         .decoration = static_cast<int32_t>(op.v),
                         .transparentCell = style.transparentCell};
  int32_t x = op.x1;
  // op.text is never null here, because the caller returns -1 first when no text is given.
  const std::string text = op.text;
  for (size_t i = 0; i < text.size();) {
    // A lead byte with a byte after it forms one two-byte character; a lead byte at the very end
    // is drawn alone.
    const size_t length = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    const char character[3] = {text[i], length == 2 ? text[i + 1] : '\0', '\0'};
    // DrawGlyph's result advances x for the next glyph on the same y.
    x += DrawGlyph(character, paint, x, op.y1, op.layers[0]);
    i += length;
  }
}

int32_t Run(const OperationRow& row, const Operation& op) {
  ObjectNode* const* l = op.layers;
  // The operations receive only v's low 32 bits.
  const auto v = static_cast<int32_t>(op.v);
  // Run is reached only for a row whose flag is given, so Given is not null here; the flag's value
  // supplies an extra mode number.
  const int32_t flagValue = static_cast<int32_t>(Given(row.flag)->value);
  switch (row.kind) {
    case Kind::RESIZE:
      // The plain resize always passes 10, and the 2x..5x rows pass their number plus the flag's
      // value: RESIZE_3X with value 2 gives 32.
      return ResizeLayerRegion(l[0], l[1], op.x100[0], op.y100[0], op.x100[1], op.y100[1], op.width100, op.height100,
                               op.n, row.number == 10 ? 10 : row.number + flagValue);
    case Kind::ROTATE:
      // The rotation mode is 10 plus the flag's value.
      return RotateLayer(l[0], l[1], op.x1, op.y1, op.x2, op.y2, v, op.n, 10 + flagValue);
    case Kind::EFFECT:
      // An inverted rectangle has no pixels to work on.
      if (op.x2 < op.x1 || op.y2 < op.y1) return 0;
      // fillMode is 0 for every row except the three fill rows.
      return ApplyImageEffect(row.number, l[0], l[1], op.x1, op.y1, op.x2, op.y2, v, op.u, op.n, row.fillMode);
    case Kind::DRAW_OVER:
      return DrawLayerOver(l[0], l[1], op.x1, op.y1, op.x2, op.y2, op.n);
    case Kind::DRAW_OVER_SCALED:
      return DrawLayerOverScaled(l[0], l[1], op.x1, op.y1, op.x2, op.y2, op.n);
    case Kind::CROSSFADE:
      return CrossfadeLayers(l[0], l[1], l[2], op.x1, op.y1, op.x2, op.y2, v, op.n);
    case Kind::RULE:
      return RuleTransitionLayers(l[0], l[1], l[2], l[3], op.x1, op.y1, op.x2, op.y2, v, op.u, op.n);
    case Kind::KEEP_DIFFERING:
      return KeepDifferingPixels(l[0], l[1], op.x1, op.y1, op.x2, op.y2, op.n);
    case Kind::KEEP_MATCHING:
      return KeepMatchingPixels(l[0], l[1], op.x1, op.y1, op.x2, op.y2, op.n);
    case Kind::TRIM:
      return TrimToContent(l[0], l[1], op.n, v);
    case Kind::MARGINS:
      return AddCanvasMargins(l[0], l[1], op.n, op.x1, op.x2, op.y1, op.y2);
    case Kind::SWAP:
      // row.number is 1 for SWAP and 2 for SWAP_ALL.
      return SwapLayers(l[0], l[1], row.number);
    case Kind::GPU_PASTE:
      PasteLayerTilesGpu(l[0], l[1]);
      // Only the paste sets g_sceneChanged; the capture leaves it as it is.
      g_sceneChanged = 1;
      return 0;
    case Kind::GPU_CAPTURE:
      CaptureSceneGpu(l[0], l[1]);
      return 0;
    // Never reached, because the caller handles these two kinds before Checks and Run.
    case Kind::TEXT_STYLE:
    case Kind::DRAW_TEXT:
      break;
  }
  return 0;
}

// Brings a group's composed picture up to date before it is worked on.
void ComposeGroupFirst(ObjectNode* group) {
  // Marks the whole group dirty and commits pending changes from the root's first child down, then
  // composes the group, so the operation works on its current picture.
  LayerRecord* r = RecordOf(group);
  r->dirty = 1;
  r->wholeDirty = 1;
  // The rectangle is inclusive: a 640x480 group gives (0, 0)-(639, 479).
  r->dirtyRect = {0, 0, int64_t{r->width} - 1, int64_t{r->height} - 1};
  CommitLayerChanges(g_layerRoot != nullptr ? g_layerRoot->firstChild : nullptr);
  ComposeLayer(group, 1);
}

// A further layer by its name: found, or made empty under the layer root.
// False after a report (a group) or a name that does not resolve.
bool FurtherLayer(int k, ObjectNode** out) {
  // Further layer k reads arguments IMAGE_ARG_TARGET + k and IMAGE_ARG_NUMBER + k, so the second
  // to fourth layers' argument ids follow the target's.
  const std::string name = LayerName(IMAGE_ARG_TARGET + k, IMAGE_ARG_NUMBER + k);
  char resolved[PATH_BUFFER_SIZE];
  int8_t mode = 0;
  ObjectNode* node = FindLayer(name.c_str(), resolved, &mode);
  // A negative mode means the name did not resolve, and false is returned with no report here.
  if (mode < 0) return false;
  if (mode == 1) {
    ReportScriptErrorFormat(ERROR_FURTHER_LAYER_IS_GROUP, 1, CommandName(SLOT_IMAGE_OPERATION), name.c_str());
    return false;
  }
  // When not found, a layer is made empty under the layer root with the resolved name; if the node
  // or its record cannot be made, the result is false.
  if (node == nullptr) {
    node = CreateNode(g_layerRoot, resolved, 1, 0);
    if (node == nullptr || AttachNewLayerRecord(node) == nullptr) return false;
  }
  // Every further layer, found or new, is marked dirty before any operation runs.
  MarkLayerDirty(node);
  *out = node;
  return true;
}

// Clamps into 0..hi: -5 gives 0, and 700 with hi 639 gives 639.
int64_t Clamp(int64_t value, int64_t hi) { return std::min<int64_t>(std::max<int64_t>(value, 0), hi); }

}  // namespace

int32_t CmdImageOperation() {
  // If the arguments fail to evaluate, the command ends with -1 before any layer is looked up.
  if (EvaluateCommandArguments(SLOT_IMAGE_OPERATION) != 0) return -1;

  Operation op{};
  {
    const std::string name = LayerName(IMAGE_ARG_TARGET, IMAGE_ARG_NUMBER);
    int8_t mode = 0;
    op.layers[0] = FindLayer(name.c_str(), nullptr, &mode);
    if (mode < 0) return -1;
  }
  ObjectNode* target = op.layers[0];
  // A missing target, or one without a record, ends the command with 0 and no error.
  if (target == nullptr || RecordOf(target) == nullptr) return 0;
  if (target->isGroup != 0) ComposeGroupFirst(target);

  op.n = Present(IMAGE_ARG_FOURTH) ? 3 : Present(IMAGE_ARG_THIRD) ? 2 : Present(IMAGE_ARG_SECOND) ? 1 : 0;
  // A further layer that cannot be found or made ends the command with -1 before any value is
  // evaluated.
  for (int k = 1; k <= op.n; ++k)
    if (!FurtherLayer(k, &op.layers[k])) return -1;

  op.v = EvaluateValue(IMAGE_ARG_VALUE);
  op.u = static_cast<int32_t>(EvaluateValue(IMAGE_ARG_VALUE2));
  const ArgumentEntry* text = Given(IMAGE_ARG_TEXT);
  op.text = text != nullptr && text->text != nullptr ? text->text : nullptr;

  const LayerRecord* t = RecordOf(target);
  const int64_t w = t->width, h = t->height;
  // One free flag anywhere lifts clamping for every coordinate, even when a different row ends up
  // running.
  const bool free = std::any_of(std::begin(FREE_FLAGS), std::end(FREE_FLAGS), Present);
  // A given value, clamped to 0..hi unless the operation takes it as it is.
  auto value = [&](int id, int64_t fallback, int64_t hi) {
    const ArgumentEntry* a = Given(id);
    if (a == nullptr) return static_cast<int32_t>(fallback);
    // Clamping happens before the 32-bit cast: on a 640-wide target, x1 of 900 becomes 639 and -3
    // becomes 0.
    return static_cast<int32_t>(free ? a->value : Clamp(a->value, hi));
  };
  op.x1 = value(IMAGE_ARG_X1, 0, w - 1);
  op.y1 = value(IMAGE_ARG_Y1, 0, h - 1);
  // x2 and y2 default to the last column and row, so with no rectangle the whole target is
  // covered.
  op.x2 = value(IMAGE_ARG_X2, w - 1, w - 1);
  op.y2 = value(IMAGE_ARG_Y2, h - 1, h - 1);
  // Pixel sizes default to 0, so a resize given neither size is refused by its checks.
  const int64_t tw = Present(IMAGE_ARG_WIDTH) ? Given(IMAGE_ARG_WIDTH)->value : 0;
  const int64_t th = Present(IMAGE_ARG_HEIGHT) ? Given(IMAGE_ARG_HEIGHT)->value : 0;
  // x1 of 12 gives a default of 1200; when clamped, the top is 100 * (w - 1), the start of the
  // last pixel.
  op.x100[0] = value(IMAGE_ARG_X1_100, int64_t{100} * op.x1, 100 * w - 100);
  op.y100[0] = value(IMAGE_ARG_Y1_100, int64_t{100} * op.y1, 100 * h - 100);
  op.x100[1] = value(IMAGE_ARG_X2_100, int64_t{100} * op.x2, 100 * w - 100);
  op.y100[1] = value(IMAGE_ARG_Y2_100, int64_t{100} * op.y2, 100 * h - 100);
  // A hundredth size overrides the pixel size: WIDTH_100 of 25050 gives w 250 in the resize check.
  op.width100 = static_cast<int32_t>(Present(IMAGE_ARG_WIDTH_100) ? Given(IMAGE_ARG_WIDTH_100)->value : 100 * tw);
  op.height100 = static_cast<int32_t>(Present(IMAGE_ARG_HEIGHT_100) ? Given(IMAGE_ARG_HEIGHT_100)->value : 100 * th);

  // Rows are tried in ROWS order, so when several operation flags are given only the first of them
  // in that order runs.
  for (const OperationRow& row : ROWS) {
    if (!Present(row.flag)) continue;
    if (row.kind == Kind::TEXT_STYLE) {
      // The style indexes the style table: a number past it is refused.
      const int64_t style = Given(row.flag)->value;
      if (style < 0 || style >= TEXT_STYLE_COUNT) {
        FailRange(style, row.flag, 0, TEXT_STYLE_COUNT - 1);
        return -1;
      }
      // The style stays selected for a later DRAW_TEXT and for the operation row that ends the
      // command.
      SelectTextStyle(static_cast<int32_t>(style));
      continue;
    }
    if (row.kind == Kind::DRAW_TEXT) {
      // Drawing text with no text argument ends the command with -1 and no report.
      if (op.text == nullptr) return -1;
      DrawTextLine(op);
      // The operation that follows takes x1 as given.
      op.x1 = Present(IMAGE_ARG_X1) ? static_cast<int32_t>(Given(IMAGE_ARG_X1)->value) : 0;
      continue;
    }
    // Failed checks give -1, and any nonzero result from Run also becomes -1.
    if (!Checks(row, op)) return -1;
    return Run(row, op) == 0 ? 0 : -1;
  }
  // Reached only when no operation row ran, so a style chosen just for drawing text does not
  // outlast this command.
  SelectTextStyle(0);
  return 0;
}

}  // namespace vt
