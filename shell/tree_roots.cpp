/*
 * Builds the object tree's start state: the release of each payload kind is handed to the tree
 * first, the tree is reset, and then the layer, task, sound and menu roots are made in turn, each
 * with its first children. A root that MakeRoot cannot make stays null, and its children are
 * skipped.
 */
#include "shell/tree_roots.h"

#include "common/window_record.h"
#include "desktop/menus.h"
#include "layers/layer_record.h"
#include "media/sound_channel.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"

namespace vt {

void CreateTreeRoots() {
  // The four releases are set before ResetObjectTree runs and before any node is made.
  SetPayloadRelease(TREE_LAYERS, [](void* p) { ReleaseLayerRecord(static_cast<LayerRecord*>(p)); });
  SetPayloadRelease(TREE_TASKS, [](void* p) { FreeTaskContext(static_cast<TaskContext*>(p)); });
  SetPayloadRelease(TREE_SOUNDS, [](void* p) { FreeSoundChannel(static_cast<SoundChannel*>(p)); });
  SetPayloadRelease(TREE_MENUS, [](void* p) { FreeNameRecord(static_cast<MenuItemRecord*>(p)); });
  // Back to no roots and the start folders.
  ResetObjectTree();

  const int32_t width = MainWindow().logicalWidth;
  const int32_t height = MainWindow().logicalHeight;
  // Each root's payload is sized for its own kind; the layer root's record takes the same logical
  // screen size that W0 is made with.
  g_layerRoot = MakeRoot(sizeof(LayerRecord));
  if (g_layerRoot != nullptr) {
    auto* record = static_cast<LayerRecord*>(g_layerRoot->payload);
    record->width = width;
    record->height = height;
    CreateLayer("W0", width, height, 1);
    MainWindow().shownLayer = FindNodeByPath(g_layerRoot, "W0", 1);
  }

  g_taskRoot = MakeRoot(sizeof(TaskContext));
  if (g_taskRoot != nullptr) {
    AttachTaskContext(CreateNode(g_taskRoot, g_taskFolder, 100, 1));
    TaskContext* system = AttachTaskContext(CreateNode(g_taskRoot, "SYSTEM", 100, 0));
    if (system != nullptr) system->isMainTask = 1;
  }

  g_soundRoot = MakeRoot(sizeof(SoundChannel));
  if (g_soundRoot != nullptr) CreateSoundChannel(CreateNode(g_soundRoot, "S0", 1, 1));

  g_menuRoot = MakeRoot(sizeof(MenuItemRecord));
  if (g_menuRoot != nullptr) AttachNameRecord(CreateNode(g_menuRoot, "M0", 0, 1), "M0");
}

}  // namespace vt
