// The software compositor: every frame it commits the layers' pending
// changes, recomposes the dirty rectangles of each shown window's layer
// tree into its root layer and, once the frame is presented, forgets them.
// Not built yet: layers/compositor_standin.cpp succeeds without effect.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;
struct WindowRecord;

// Applies the pending changes of the layers under screen.
void CommitLayerChanges(ObjectNode* screen);
// Recomposes the window's dirty rectangles: 0, non-zero to end the frame
// (and the program).
int32_t ComposeWindow(WindowRecord* record);
// Forgets the dirty rectangles under screen after the frame was presented.
void ResetDirtyRects(ObjectNode* screen);
// The scene changed outside the layer tree (motions animate): the next frame
// is composed.
void MarkSceneChanged();

// Stand-in hook: what ComposeWindow returns (tests set it).
extern int32_t g_standInComposeResult;

void ResetCompositor();

}  // namespace vt
