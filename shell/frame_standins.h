// TEMPORARY: the operations that the frames call in parts of the engine that
// are not built yet (input polling, layer composition, presentation, movies,
// the motion plug-in, full-screen menu bar, pop-up menus). Each succeeds
// without effect and goes when its own part lands. While
// g_recordFrameStandIns is set, each call is recorded on the headless
// platform log as "FrameStep" with its name, so tests can see the order.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;
struct WindowRecord;

extern uint8_t g_recordFrameStandIns;
// What ComposeWindow and PresentWindow return (tests set them).
extern int32_t g_standInComposeResult;
extern int32_t g_standInPresentResult;
void ResetFrameStandIns();

void PollInput();
void CommitLayerChanges(ObjectNode* screen);
int32_t ComposeWindow(WindowRecord* record);
int32_t PresentWindow(WindowRecord* record);
void ResetDirtyRects(ObjectNode* screen);
// A movie occupies the main window (so the frame is not composed).
bool MovieOccupiesWindow();
// The motion plug-in is loaded.
bool MotionPluginAvailable();
int32_t AreMotionsAnimating();
void MarkSceneChanged();
// The motion player of a slot holds a layer / is advanced by ms.
bool EmoteSlotHoldsLayer(int slot);
void AdvanceEmotePlayer(int slot, float ms);
void UpdateFullScreenMenuBar();
// Shows the pop-up menu of menu table `table` at a screen position and
// returns the chosen command id, 0 when closed without a choice.
int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y);

}  // namespace vt
