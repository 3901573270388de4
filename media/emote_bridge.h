// The motion-animation bridge: loads the outside motion plug-in, gives
// ".psb" layers their players, advances them every frame, lets the GPU pass
// draw them and releases them at shutdown. Not built yet:
// media/emote_bridge_standin.cpp finds no plug-in.
#pragma once
#include <cstdint>

#include "common/frame_state.h"

namespace vt {

struct LayerRecord;

// Set once the plug-in's library is loaded; every player operation does
// nothing while it is 0.
extern uint8_t g_emoteAvailable;

// The layers whose players are loaded, one per slot, null when free; a new
// player takes the first free slot.
extern LayerRecord* EmotePlayerTable[EMOTE_PLAYER_SLOTS];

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
// Releases the layer's motion player (the player table forgets the layer)
// and makes the layer a texture layer; nothing without a layer or player.
void ReleaseEmotePlayer(LayerRecord* layer);
// Shutdown, in this order: the players, the driver, then (last of all) the
// libraries.
void ReleaseEmotePlayers();
void ReleaseEmoteDriver();
void UnloadEmoteLibraries();
// Sets the motion players' transforms for the main window's new size.
void InitEmoteTransforms();

// The GPU device's calls into the bridge: the driver on a new device, the
// players' state kept over a device re-creation, and one player drawn into
// its layer's tile. Stand-ins until the bridge is built.
// Makes the driver on the device (EGL display and context, the GL function
// lookup): 0 when a driver exists afterwards, 1 when the plug-in made none.
int32_t CreateEmoteDriver(void* eglDisplay, void* eglContext, void* (*getProcAddress)(const char*));
void SnapshotEmoteState();
void ReplayEmoteState();
// The tone call, made only when the layer's colourTone is not neutral.
void SetEmoteTone(LayerRecord* layer);
void SetEmotePosition(LayerRecord* layer, float x, float y);
void SetEmoteScale(LayerRecord* layer, float scale);
void SetEmoteRotation(LayerRecord* layer, float radians);
void SetEmoteTransforms(float s, float b, float c, float w, float h);
void AdvanceEmotePlayer(LayerRecord* layer, float ms);
// The GL texture (and its size) the next draw goes into.
void PrepareEmoteDriver(uint32_t texture, int32_t width, int32_t height);
void DrawEmotePlayer(LayerRecord* layer);
void SetEmoteFloatA(LayerRecord* layer, float v);
void SetEmoteFloatB(LayerRecord* layer, float v);
void SetEmoteFloatC(LayerRecord* layer, float v);
void SetEmoteLayerSwitch(LayerRecord* layer, uint8_t on);

// Forgets every player slot.
void ResetEmoteBridge();

}  // namespace vt
