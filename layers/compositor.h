// The software compositor: every frame it commits the layers' pending
// changes, recomposes the dirty rectangles of each shown window's layer
// tree into its root layer and, once the frame is presented, forgets them.
//
// A group layer is an image too: its pixels hold the composition of its
// children, recomposed only where it is dirty, bottom to top. Children
// under the topmost opaque child that covers the whole dirty rectangle are
// not drawn, and the clear is skipped then. The clear and the blends of
// every drawn child are one job over the rectangle's rows, split into bands
// on the worker pool; each row goes through every child before the next.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ObjectNode;
struct WindowRecord;
struct WorkerJob;

// The clip of one child layer against its group's dirty rectangle: where
// the blend reads (source) and writes (destination), and how much.
struct ClipBlock {
  int32_t sourceX;
  int32_t sourceY;
  int32_t destX;
  int32_t destY;
  int32_t width;
  int32_t rows;
};
extern ClipBlock g_clipBlock;

// Overhang bits of a child against the dirty rectangle (x1, y1)-(x2, y2).
inline constexpr int32_t OVERHANG_TOP = 1;     // y < y1
inline constexpr int32_t OVERHANG_BOTTOM = 2;  // y + h - 1 > y2
inline constexpr int32_t OVERHANG_LEFT = 4;    // x < x1
inline constexpr int32_t OVERHANG_RIGHT = 8;   // x + w - 1 > x2

// A blend job of the compositor (pixels/worker_pool.h): the clip block of
// width x rows pixels at (sourceX, sourceY) of source onto destination at
// (destX, destY), with the source's blend mode, opacity, progress and
// softness; mask only for JOB_BLEND_MASK and JOB_BLEND_MASK_ALPHA. Its rows
// [firstRow, endRow) are the clip block's [0, rows), to submit over them or
// to run a part of.
WorkerJob BlendJob(int32_t type, LayerRecord* destination, const LayerRecord* source, const LayerRecord* mask,
                   const ClipBlock& clip);

// Applies pending visibility and opacity in the sibling list starting at
// first and in every group below it; a change marks the layer and the scene.
void CommitLayerChanges(ObjectNode* first);
// Recomposes the window's shown layer where it is dirty: the quit flag, or
// -1 when composition failed (a mask error, which also sets the quit flag).
int32_t ComposeWindow(WindowRecord* record);
// With GPU composition, ComposeWindow first has the GPU pass draw a changed
// scene into the scene capture: a hook set by WireEngine
// (shell/wiring/wiring.h); until then no pass runs.
void SetGpuScenePass(int32_t (*pass)());
// Recomposes a group layer's dirty area from its children (asChild 1: the
// group is then blended onto its parent as an opaque layer): 0, or -1
// after a mask error.
int32_t ComposeLayerTree(ObjectNode* group, int32_t asChild);
// The same, for the other modules.
int32_t ComposeLayer(ObjectNode* group, int32_t asChild);
// Unites the record's dirty rectangle into its update rectangle; a record
// marked wholly dirty updates wholly.
void MergeUpdateRect(LayerRecord* record);
// Fills g_clipBlock for child K of group G by the overhang case (a sum of
// OVERHANG_* bits); other case values leave it alone.
void ClipLayerRect(const LayerRecord* group, const LayerRecord* child, int32_t overhangCase);
// Fills RuleRampTable for a layer with rule progress, softness and opacity.
void BuildRuleRamp(int32_t progress, int32_t softness, int32_t opacity);
// Forgets the dirty rectangles in the sibling list starting at first and
// in every group below it, after the frame was presented.
void ResetDirtyRects(ObjectNode* first);
// The scene changed outside the layer tree (motions animate): the next frame
// is composed.
void MarkSceneChanged();

// The rows of a group's drawing go to the threads in chunks of about this
// many pixels of work (a cleared or blended pixel each), some 60 full-HD
// rows through eight children: less makes each child's reads start over
// too often. A drawing of one chunk runs on the calling thread, as waking a
// worker would cost more than it saves. Tests make it small, so that small
// scenes are drawn by several threads.
inline constexpr int64_t DRAWING_CHUNK_PIXELS = 1 << 20;
extern int64_t g_drawingChunkPixels;

// What the compositor did since the last reset: layers blended (one blend
// job each) and dirty rectangles cleared. Tests read them.
struct CompositorCounts {
  uint64_t blendJobs;
  uint64_t clears;
};
extern CompositorCounts g_compositorCounts;

void ResetCompositor();

}  // namespace vt
