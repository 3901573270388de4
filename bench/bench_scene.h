// Shared by the compositor's benchmark programs: the engine started for a
// scene, and full-screen layers with alpha on its screen.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/window_record.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tools/image_writer.h"

namespace bench {

// The engine reset, with its pixel operations and tables, a shown main
// window of w x h and the tree roots.
inline void StartSceneEngine(int32_t w, int32_t h) {
  vt::ResetEngine();
  vt::InstallPixelOps();
  vt::BuildBlendTables();
  vt::MainWindow().logicalWidth = w;
  vt::MainWindow().logicalHeight = h;
  vt::MainWindow().visible = 1;
  vt::CreateTreeRoots();
}

// `count` layers "W0/l0", "W0/l1", ... of w x h with alpha on the screen,
// layer i showing test pattern i + 1 at priority i + 1; their records in
// order.
inline std::vector<vt::LayerRecord*> AddFullScreenLayers(int32_t w, int32_t h, int count) {
  std::vector<vt::LayerRecord*> layers;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> picture = vt::tools::TestPatternBgra(w, h, true, static_cast<uint32_t>(i + 1));
    const std::string path = "W0/l" + std::to_string(i);
    vt::LayerRecord* r = vt::AttachNewLayerRecord(vt::CreateNode(vt::g_layerRoot, path.c_str(), i + 1, 0));
    uint8_t* pixels = vt::AllocImageBuffer(nullptr, w, h, nullptr);
    std::memcpy(pixels, picture.data(), picture.size());
    vt::SetLayerImage(r, pixels, w, h, 1);
    layers.push_back(r);
  }
  return layers;
}

}  // namespace bench
