// The engine's side of the motion-animation plug-in: players attached to
// layers and drawn by the GPU pass.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// Set once the plug-in's library is loaded; every player operation does
// nothing while it is 0.
extern uint8_t g_emoteAvailable;

// Releases the layer's motion player (the player table forgets the layer)
// and makes the layer a texture layer; nothing without a layer or player.
void ReleaseEmotePlayer(LayerRecord* layer);

}  // namespace vt
