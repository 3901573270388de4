// The motion-animation bridge: the engine's side of the outside motion
// plug-in (media/emote_plugin_abi.h). It loads the plug-in's library at
// start-up, makes the plug-in's driver on the GPU device, turns ".psb" files
// into players on layers (GPU kind 2), makes the calls the GPU pass needs
// for each player in every frame, does what the two script commands that
// control and query players ask (media/commands/emote_commands.h), and
// keeps player state across a re-creation of the device. Everything here
// runs on the thread that runs the frames; while the plug-in is not loaded
// (every Linux game without a plug-in) each operation does nothing and
// ".psb" layers keep a transparent 2 x 2 picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/frame_state.h"  // EMOTE_PLAYER_SLOTS, g_emoteElapsed
#include "media/emote_plugin_abi.h"

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// The variable text (the snapshot, the query command's answer) and the
// timeline names are held in buffers of these sizes, terminator included; a
// name or token of more than EMOTE_NAME_SIZE - 1 bytes is refused.
inline constexpr size_t EMOTE_TEXT_SIZE = 4096;
inline constexpr size_t EMOTE_NAME_SIZE = 512;
// The plug-in counts time in frames of its own.
inline constexpr float EMOTE_FRAMES_PER_MS = 0.06f;
// The neutral colour tone: no tone call is made for it.
inline constexpr int32_t EMOTE_NEUTRAL_TONE = 0x808080;

// The library names, looked up by full path.
inline constexpr const char* EMOTE_DRIVER_LIBRARY = "libemotedriver.so";
inline constexpr const char* EMOTE_WRAPPER_LIBRARY = "libREZarar.so";
// The environment variable naming the one folder to look in instead of the
// game folder and the program's folder.
inline constexpr const char* EMOTE_PLUGIN_DIR_VARIABLE = "VANTIR_MOTION_PLUGIN_DIR";

// Set once the wrapper library is loaded with every entry the bridge calls;
// every operation below does nothing while it is 0.
extern uint8_t g_emoteAvailable;
inline bool MotionPluginAvailable() { return g_emoteAvailable != 0; }

// The wrapper library's entry points by ordinal (null where it has none),
// and the called ones typed.
struct EmoteEntries {
  const void* byOrdinal[VT_MOTION_ORDINAL_COUNT];
  VtMotionCreateDriver createDriver;        // 2
  VtMotionPrepareImage prepareImage;        // 3
  VtMotionReleaseDriver releaseDriver;      // 102
  VtMotionLoadPlayer loadPlayer;            // 119
  VtMotionSetTarget setTarget;              // 121
  VtMotionPlayerCall releasePlayer;         // 202
  VtMotionPlayerCall startPlayer;           // 205
  VtMotionSetSwitch setSwitch;              // 208
  VtMotionSetFlag setFlag;                  // 212
  VtMotionSetValue setValue1;               // 214
  VtMotionSetValue setValue3;               // 216
  VtMotionSetValue setValue2;               // 218
  VtMotionSetPosition setPosition;          // 220
  VtMotionSetScalar setScale;               // 222
  VtMotionSetScalar setRotation;            // 224
  VtMotionSetTone setTone;                  // 226
  VtMotionCountVariables countVariables;    // 228
  VtMotionVariableName variableName;        // 229
  VtMotionSetVariable setVariable;          // 233
  VtMotionGetVariable getVariable;          // 234
  VtMotionSetParameters setParameters;      // 235
  VtMotionPlayerCall resetParameters;       // 236
  VtMotionTimelineQuery timelineExists;     // 244
  VtMotionPlayTimeline playTimeline;        // 245
  VtMotionTimelineQuery timelinePlaying;    // 246
  VtMotionStopTimeline stopTimeline;        // 247
  VtMotionBlendTimeline blendTimeline;      // 248
  VtMotionFadeOutTimeline fadeOutTimeline;  // 251
  VtMotionPlayerQuery queryByte;            // 252
  VtMotionPlayerCall requestAction;         // 253
  VtMotionAdvance advance;                  // 254
  VtMotionPlayerQuery animating;            // 255
  VtMotionPlayerCall draw;                  // 256
};
extern EmoteEntries EmoteEntryTable;
// The plug-in's driver on the current device; null until made and after
// each release.
extern void* g_emoteDriver;
// The layers whose players are loaded, one per slot, null when free; a new
// player takes the first free slot.
extern LayerRecord* EmotePlayerTable[EMOTE_PLAYER_SLOTS];

// The world, view and projection matrices SetEmoteTransforms last set
// (row-major, for row vectors); the device hands them to the plug-in.
struct EmoteTransforms {
  float world[16];
  float view[16];
  float projection[16];
};
const EmoteTransforms& CurrentEmoteTransforms();
// The layer's player; null without a layer or player.
void* EmotePlayerOf(const LayerRecord* layer);
// The name fits the layer's name buffers: at most EMOTE_NAME_SIZE - 1 bytes.
bool EmoteNameFits(const char* name);

// ---- Loading ---------------------------------------------------------------

// Start-up: opens libemotedriver.so only to see that it is there, then
// libREZarar.so (kept until shutdown) and copies its entries. Looked up by
// full path in the game folder, then beside the program, or only in the
// folder VANTIR_MOTION_PLUGIN_DIR names. g_emoteAvailable tells the
// outcome: a library missing, without the table function, of another ABI
// version or lacking an entry the bridge calls leaves it 0. Returns 0.
int32_t LoadEmoteLibraries();
// Copies a table of `count` entries by ordinal into EmoteEntryTable: false
// (the table cleared) when an entry the bridge calls is missing.
bool InstallEmoteEntries(const void* const* table, uint32_t count);
// Makes the driver on the device (EGL display and context, the GL function
// lookup; all may be null without a GPU context) unless one exists: 0 when
// a driver exists afterwards, 1 when the plug-in made none.
int32_t CreateEmoteDriver(void* eglDisplay, void* eglContext, void* (*getProcAddress)(const char*));
// The same with the device pointer alone (*device, may be null): the
// plug-in then has no GL context to draw with.
int32_t CreateEmoteDriver(void** device);
// SetEmoteTransforms (0, 0, 0, 1, 1) while the plug-in is loaded.
void InitEmoteTransforms();
// Computes and keeps the plug-in's world (rotation about z by -2 pi c /
// 360), view (looking down z at the point (-0.5 - s, 0.5 - b)) and
// projection (aspect h / w) matrices; w and h are taken as 1 when h is 0.
void SetEmoteTransforms(float s, float b, float c, float w, float h);

// ---- Players ---------------------------------------------------------------

// The ".psb" decoder of LoadImageFile: the layer gets a transparent 2 x 2
// picture (with per-pixel alpha), then, with the plug-in, a started player
// made from the file. 0; 1 when the file cannot be read; -1 when no player
// is made or the picture cannot be allocated (each reported).
int32_t Load_PSB(ResourceLocation* location, LayerRecord* layer, const char* displayName);
// Makes the layer's player from a file image and gives it a table slot: 0,
// or 1 after the message box (a player already there, none made, no free
// slot; a player without a slot is released at once).
int32_t LoadEmotePlayer(LayerRecord* layer, const uint8_t* image, uint32_t size);
void StartEmotePlayer(LayerRecord* layer);
// Releases the layer's player: its slots are cleared, the layer becomes a
// texture layer; nothing without a layer or player.
void ReleaseEmotePlayer(LayerRecord* layer);

// ---- Per frame (the GPU pass) -------------------------------------------------

// The tone colour, (colourTone << 8) + 0xFF; the pass gives it only when
// colourTone is not neutral.
void SetEmoteColourTone(LayerRecord* layer, uint32_t rgba);
void SetEmotePosition(LayerRecord* layer, float x, float y);
void SetEmoteScale(LayerRecord* layer, float scale);
void SetEmoteRotation(LayerRecord* layer, float radians);
// Advances the layer's player by ms milliseconds.
void AdvanceEmotePlayer(LayerRecord* layer, float ms);
// The same for the layer in a table slot (nothing for a free slot).
void AdvanceEmotePlayer(int slot, float ms);
// The GL texture (and its size) the next draw goes into.
void PrepareEmoteDriver(uint32_t texture, int32_t width, int32_t height);
// The same for a texture record with a GL name, width and height (the GPU
// device's tiles); nothing for null.
template <typename Texture>
void PrepareEmoteDriver(const Texture* texture) {
  if (texture != nullptr) PrepareEmoteDriver(texture->name, texture->width, texture->height);
}
void DrawEmotePlayer(LayerRecord* layer);
// One kind-2 layer's whole frame, after the pass has cleared its tile:
// tone, position, scale, rotation, the transforms for the back buffer of
// backWidth x backHeight, the advance its slot has pending, the target and
// the draw. Nothing without the plug-in or a player.
void DrawEmoteLayer(LayerRecord* layer, uint32_t texture, int32_t textureWidth, int32_t textureHeight,
                    int32_t backWidth, int32_t backHeight);
// 1 as soon as a table player still animates or plays a timeline, else 0.
int32_t AreMotionsAnimating();

// ---- Values, switches, timelines, variables ------------------------------------

// Clamp v to 0..1 and give it to the layer's players as the first, second
// or third value; a null layer means every player in the table.
void SetEmoteFloatA(LayerRecord* layer, float v);
void SetEmoteFloatB(LayerRecord* layer, float v);
void SetEmoteFloatC(LayerRecord* layer, float v);
// The on/off switch of the layer's player (entry 208).
void SetEmotePlayerSwitch(LayerRecord* layer, uint8_t on);
// The same for every table slot holding the layer; null: every slot.
void SetEmoteLayerSwitch(LayerRecord* layer, uint8_t on);
// Timelines by their CP932 names (converted to UTF-8 for each call).
void PlayEmoteMainTimeline(LayerRecord* layer, const char* name);
void StopEmoteMainTimeline(LayerRecord* layer, const char* name);
void PlayEmoteSubTimeline(LayerRecord* layer, const char* name, float ms, float weight);
void StopEmoteSubTimeline(LayerRecord* layer, const char* name, float ms);
// 1 when the timeline plays (null or empty: any timeline), else 0.
int32_t IsEmoteTimelinePlaying(LayerRecord* layer, const char* name);
// 1 when the layer's player has the timeline (entry 244), else 0; 0 for a
// name that does not fit.
int32_t EmoteTimelineExists(LayerRecord* layer, const char* name);
// Writes the player's variables as "name￡value x 1000￡..." into buffer
// (EMOTE_TEXT_SIZE bytes): only whole pairs that fit.
void ListEmoteVariables(LayerRecord* layer, char* buffer);
// Sets the variables a text of that form names; a pair with a token of
// more than EMOTE_NAME_SIZE - 1 bytes is skipped.
void ApplyEmoteVariables(LayerRecord* layer, const char* text);

// ---- Device loss and shutdown -----------------------------------------------

// Before the device is re-created: keeps each table player's variables and
// still-playing timelines in its layer.
void SnapshotEmoteState();
// Releases every table player (each layer keeps its snapshot and timeline
// names), then the driver.
void ReleaseEmoteDeviceState();
// After a layer's file is loaded again: its stored values and switch.
void ApplyEmoteLayerValues(LayerRecord* layer);
// After the reload: each table player gets its variables and timelines back.
void ReplayEmoteState();
// The GPU device is gone for good (start-up fell back to drawing on the
// processor, a re-creation failed): players and driver are released and
// the plug-in counts as not loaded.
void DisableEmotePlugin();
// Shutdown, in this order: the table layers' kept state, the players, the
// driver, then (last of all) the library. ReleaseEmotePlayers and
// ReleaseEmoteDriver together are ReleaseEmoteDeviceState.
void FreeEmoteLayerState();
void ReleaseEmotePlayers();
void ReleaseEmoteDriver();
void UnloadEmoteLibraries();

// Forgets the players and driver without calling the plug-in's player
// entries, closes the library and clears the table.
void ResetEmoteBridge();

}  // namespace vt
