// Shared by the message tests: a game written by our tools whose main task
// runs a script of message commands, a plain target layer "W0/<name>", the
// key counters the frames would set, and CP932 text from UTF-8.
#pragma once
#include <cstdint>
#include <string>

#include "common/input_state.h"
#include "images/image_buffer.h"
#include "layers/layer_record.h"
#include "platform/text/cp932.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/message_command_writer.h"

namespace vt::test {

inline tools::ExpressionBuilder X() { return tools::ExpressionBuilder(); }
inline tools::ExpressionBuilder I(int64_t v) { return tools::ExpressionBuilder().Int(v); }
inline tools::ExpressionBuilder T(const std::string& text) { return tools::ExpressionBuilder().Text(text); }

// Settings of the message window, filled by `fill`.
template <class Fill>
tools::MessageSettingsCall Settings(Fill fill) {
  tools::MessageSettingsCall call;
  fill(call);
  return call;
}

// Integer variables of the scripts.
inline constexpr uint16_t V1 = 1000;
inline constexpr uint16_t V2 = 1001;
inline constexpr uint16_t V3 = 1002;
inline constexpr uint16_t TEXT_VAR = 1003;

// CP932 bytes of a UTF-8 text.
inline std::string Sj(const std::string& utf8) { return plat::Utf8ToCp932(utf8); }

// A script beginning: the start label and the variables.
inline tools::FlowWriter Script() {
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  for (uint16_t v : {V1, V2, V3}) w.DeclareInteger(X().Var(v));
  w.DeclareString(X().Var(TEXT_VAR));
  return w;
}

inline tools::ProjectDescription ProjectOf(tools::FlowWriter& w) {
  w.End();
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

// A plain layer "W0/<name>" with a transparent picture of the size; null
// pixels when `withPixels` is false.
// The harness has taken the installed faces: every style draws with
// "ＭＳ ゴシック" (fixed pitch, so a two-byte character advances one size and
// a one-byte one half).
inline ObjectNode* MakeTextLayer(const std::string& name, int32_t width, int32_t height, bool withPixels = true) {
  ObjectNode* node = CreateNode(g_layerRoot, ("W0/" + name).c_str(), 1, 0);
  LayerRecord* record = AttachNewLayerRecord(node);
  if (record == nullptr) return nullptr;
  if (withPixels) {
    uint8_t* pixels = AllocImageBuffer(nullptr, width, height, "");
    SetLayerImage(record, pixels, width, height, 1);
  } else {
    record->width = width;
    record->height = height;
  }
  return node;
}

// A key's counter as the frames keep it: held for `frames` frames (1 on the
// frame of the press), or up.
inline void HoldKey(int key, int64_t frames) { g_keyStateTable.counter[key] = frames; }
inline void ReleaseKey(int key) { g_keyStateTable.counter[key] = -1; }

}  // namespace vt::test
