// Presentation: after a frame has been composed, each shown window's root
// layer goes into the window's canvas (platform/desktop/surface.h): sub windows
// 1:1 at the layer's place; the main window 1:1 when its drawn size is the
// layer's size, otherwise scaled on the processor into g_frameBuffer
// (nearest or bilinear) or stretched by the blit, and centred when it is
// maximised or in full screen. The paint path of the window procedure
// presents through PresentFrame too.
#pragma once
#include <cstdint>
#include <mutex>

namespace vt {

struct WindowRecord;
struct ObjectNode;

// Presents the window's composed frame when its root changed, or paints a
// hidden window black once. Returns the quit flag.
int32_t PresentWindow(WindowRecord* record);
// Puts the root layer's picture into the window as the screen mode says;
// nothing while the quit flag is set, the root's update rectangle is empty
// or the drawn size is not positive.
void PresentFrame(WindowRecord* record, ObjectNode* root);
// Fills the window's client area with black (the drawn picture moved or
// shrank).
void PaintWindowBlack(const WindowRecord& record);
// The paint path of a window whose frames run on another thread: the next
// PresentWindow of that thread presents the whole layer.
void RequestRepaint(WindowRecord* record);

// Taken around every use of g_frameBuffer: the presenter scales into it
// and the window procedure reallocates it, possibly on another thread.
extern std::recursive_mutex g_presentLock;

// The centring offsets of the last presented main-window frame.
extern int32_t g_presentOffsetX;
extern int32_t g_presentOffsetY;

// How many frames took each way into the main window (tests read them).
struct PresentCounts {
  uint64_t direct;            // 1:1
  uint64_t nearest;           // ScaleNearestThreaded
  uint64_t bilinear;          // ScaleBilinear
  uint64_t bilinearThreaded;  // ScaleBilinearThreaded
  uint64_t stretched;         // stretched by the blit
  uint64_t paintedBlack;      // a hidden window painted black
};
extern PresentCounts g_presentCounts;

void ResetPresentation();

}  // namespace vt
