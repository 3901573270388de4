// The motion-animation bridge: loads the outside motion plug-in, gives
// ".psb" layers their players, advances and draws them every frame and
// releases them at shutdown. Not built yet: media/emote_bridge_standin.cpp
// finds no plug-in.
#pragma once
#include <cstdint>

namespace vt {

// Loads the plug-in's libraries: 1 when the plug-in is available after the
// call (start-up then turns GPU composition on).
int32_t LoadEmoteLibraries();
// The plug-in is loaded.
bool MotionPluginAvailable();
// Non-zero while a player animates (the scene then changes every frame).
int32_t AreMotionsAnimating();
// The player slot holds a layer; advances that player by ms.
bool EmoteSlotHoldsLayer(int slot);
void AdvanceEmotePlayer(int slot, float ms);
// Shutdown, in this order: the players, the driver, then (last of all) the
// libraries.
void ReleaseEmotePlayers();
void ReleaseEmoteDriver();
void UnloadEmoteLibraries();

}  // namespace vt
