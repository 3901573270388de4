/*
 * Connects layers to a motion plug-in loaded at run time. LoadEmoteLibraries opens the wrapper
 * library and installs its entry table, marking the plug-in available only when every entry the
 * bridge calls is present. CreateEmoteDriver then makes the one driver, and LoadEmotePlayer
 * attaches a player to a layer and records that layer in EmotePlayerTable. DrawEmoteLayer pushes
 * the layer's tone, position, scale, rotation and view transforms, which the plug-in reads back
 * through the GetTransforms callback, then draws. SnapshotEmoteState and ReplayEmoteState carry
 * variables and timelines across a release of players and driver.
 */
#include "media/emote_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "pixels/blend.h"
#include "images/image_buffer.h"
#include "layers/layer_record.h"
#include "platform/text/cp932.h"
#include "platform/files/files.h"
#include "platform/core/libraries.h"
#include "script/command_arguments.h"
#include "script/object_tree.h"
#include "data/resources.h"
#include "script/variables.h"

namespace vt {

// Nonzero only after a complete entry table is installed. Calls into the plug-in test it first,
// directly or through their caller.
uint8_t g_emoteAvailable = 0;
// All entries are null after a failed install, an unload or a reset.
EmoteEntries EmoteEntryTable = {};
// At most one driver exists at a time, and players are loaded against it.
void* g_emoteDriver = nullptr;
// Maps slots to the layers that own a player. A null slot is free, and the slot index also indexes
// g_emoteElapsed.
LayerRecord* EmotePlayerTable[EMOTE_PLAYER_SLOTS] = {};

namespace {

constexpr float PI_F = 3.14159265358979323846f;
// Converts ms to the plug-in's units: 1000 ms becomes 60.
constexpr float FRAMES_PER_MS = 0.06f;
// The separator of the variable text, "￡" in Shift-JIS.
constexpr char SEPARATOR[] = "\x81\x92";

// Stays open as long as the entries are used. While it is non-null, LoadEmoteLibraries does
// nothing.
void* g_wrapperLibrary = nullptr;
// Rewritten by SetEmoteTransforms for each layer drawn, and read by the plug-in through
// GetTransforms.
EmoteTransforms g_transforms = {};
// The device record the driver keeps while it lives.
VtMotionDevice g_device = {};

// A null layer and a layer without a player both give null, which callers treat as nothing to do.
void* PlayerOf(const LayerRecord* layer) {
  return layer != nullptr ? static_cast<void*>(layer->motionPlayer) : nullptr;
}

bool Loaded() { return g_emoteAvailable != 0; }

// The slot holding the layer, or -1.
int SlotOf(const LayerRecord* layer) {
  // Passing null finds the first free slot.
  for (int i = 0; i < EMOTE_PLAYER_SLOTS; ++i)
    if (EmotePlayerTable[i] == layer) return i;
  return -1;
}

// Calls f for each table slot that holds the layer (a null layer: every
// occupied slot).
template <typename F>
void ForEachSlotOf(LayerRecord* layer, F f) {
  for (LayerRecord* held : EmotePlayerTable) {
    if (held == nullptr) continue;
    if (layer == nullptr || held == layer) f(held);
  }
}

// A null name converts as an empty text.
std::string Utf8Of(const char* name) { return plat::ConvertCp932ToUtf8(name, name != nullptr ? std::strlen(name) : 0); }

// A text of at most EMOTE_NAME_SIZE - 1 bytes fits the layer's name buffers.
bool NameFits(const char* name) { return name != nullptr && std::strlen(name) < EMOTE_NAME_SIZE; }

// The layer's 512-byte name buffer, made when missing.
char* NameBuffer(char** field) {
  // Allocated zeroed on first use and kept on the layer until FreeEmoteLayerState. A failed
  // allocation leaves the field null.
  if (*field == nullptr) *field = static_cast<char*>(std::calloc(EMOTE_NAME_SIZE, 1));
  return *field;
}

void StoreName(char** field, const char* name) {
  char* buffer = NameBuffer(field);
  if (buffer == nullptr) return;
  // Truncates to EMOTE_NAME_SIZE - 1 bytes. The function returns above without storing anything
  // when no buffer could be allocated.
  const size_t n = std::min(std::strlen(name), EMOTE_NAME_SIZE - 1);
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
}

void Identity(float* m) {
  std::fill(m, m + 16, 0.0f);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Passed to the plug-in as a callback in the device record. It ignores its first argument and
// copies out what SetEmoteTransforms last computed.
void GetTransforms(void*, float world[16], float view[16], float projection[16]) {
  std::memcpy(world, g_transforms.world, sizeof g_transforms.world);
  std::memcpy(view, g_transforms.view, sizeof g_transforms.view);
  std::memcpy(projection, g_transforms.projection, sizeof g_transforms.projection);
}

// The host path of a library in a folder given as a host path or, when
// gameFolder, as a game path (CP932).
std::string LibraryPath(const std::string& folder, bool gameFolder, const char* library) {
  // An empty folder gives an empty path.
  if (folder.empty()) return {};
  // A game folder is joined to the library name as is, then resolved as a game path.
  if (gameFolder) return plat::ResolveGamePath(folder + library);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + library;
}

// Opens the library from the first folder that holds it.
void* OpenPluginLibrary(const char* library) {
  // When the environment variable is set, only that folder is tried. Otherwise the program folder
  // is tried, then the executable's folder.
  const std::string only = plat::EnvironmentVariable(EMOTE_PLUGIN_DIR_VARIABLE);
  if (!only.empty()) return plat::OpenLibrary(LibraryPath(only, false, library));
  if (void* handle = plat::OpenLibrary(LibraryPath(g_programFolder, true, library))) return handle;
  return plat::OpenLibrary(LibraryPath(plat::ExecutableFolder(), false, library));
}

// Saturates a variable's value x 1000 to the 32-bit range of the text.
int32_t ThousandthsOf(float value) {
  const double v = std::trunc(static_cast<double>(value) * 1000.0);
  // NaN gives 0, since v == v is false only for NaN. Larger values saturate: 3000000.0 becomes
  // 2147483647.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A token of the variable text as a 64-bit decimal integer: optional
// blanks and sign, then digits up to the first other byte; saturated.
int64_t ParseDecimal(const char* p, size_t n) {
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  uint64_t v = 0;
  // A negative number may reach 2^63, so INT64_MIN parses exactly, and more digits stick at the
  // limit.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(p[i] - '0');
    // Tests before multiplying: v * 10 + digit exceeds the limit exactly when v > (limit - digit)
    // / 10, and then v stays at the limit.
    v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
  }
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// Copies one CP932 text into a command's name buffer; false when it is too
// long.
bool TakeName(const ArgumentEntry* a, char* out) {
  // A missing argument or text copies as an empty name.
  const char* text = a != nullptr && a->text != nullptr ? a->text : "";
  if (!NameFits(text)) return false;
  std::strcpy(out, text);
  return true;
}

}  // namespace

const EmoteTransforms& CurrentEmoteTransforms() { return g_transforms; }

namespace {

// An entry of the table as the function type the bridge calls it by.
template <typename Function>
Function EntryAs(const void* entry) {
  return reinterpret_cast<Function>(const_cast<void*>(entry));
}

}  // namespace

// ---- Loading ---------------------------------------------------------------

bool InstallEmoteEntries(const void* const* table, uint32_t count) {
  EmoteEntries& e = EmoteEntryTable;
  // Cleared first, so a failed install never keeps entries from an earlier table.
  e = {};
  if (table == nullptr) return false;
  // Only ordinals below both VT_MOTION_ORDINAL_COUNT and the plug-in's count are read, and of
  // those only 1..3, 101..121 and 201 upward; all others stay null.
  for (uint32_t ordinal = 1; ordinal < VT_MOTION_ORDINAL_COUNT && ordinal < count; ++ordinal) {
    const bool taken = ordinal <= 3 || (ordinal >= 101 && ordinal <= 121) || ordinal >= 201;
    if (taken) e.byOrdinal[ordinal] = table[ordinal];
  }
  const void* const* o = e.byOrdinal;
  e.createDriver = EntryAs<VtMotionCreateDriver>(o[2]);
  e.prepareImage = EntryAs<VtMotionPrepareImage>(o[3]);
  e.releaseDriver = EntryAs<VtMotionReleaseDriver>(o[102]);
  e.loadPlayer = EntryAs<VtMotionLoadPlayer>(o[119]);
  e.setTarget = EntryAs<VtMotionSetTarget>(o[121]);
  e.releasePlayer = EntryAs<VtMotionPlayerCall>(o[202]);
  e.startPlayer = EntryAs<VtMotionPlayerCall>(o[205]);
  e.setSwitch = EntryAs<VtMotionSetSwitch>(o[208]);
  e.setFlag = EntryAs<VtMotionSetFlag>(o[212]);
  e.setValue1 = EntryAs<VtMotionSetValue>(o[214]);
  e.setValue3 = EntryAs<VtMotionSetValue>(o[216]);
  e.setValue2 = EntryAs<VtMotionSetValue>(o[218]);
  e.setPosition = EntryAs<VtMotionSetPosition>(o[220]);
  e.setScale = EntryAs<VtMotionSetScalar>(o[222]);
  e.setRotation = EntryAs<VtMotionSetScalar>(o[224]);
  e.setTone = EntryAs<VtMotionSetTone>(o[226]);
  e.countVariables = EntryAs<VtMotionCountVariables>(o[228]);
  e.variableName = EntryAs<VtMotionVariableName>(o[229]);
  e.setVariable = EntryAs<VtMotionSetVariable>(o[233]);
  e.getVariable = EntryAs<VtMotionGetVariable>(o[234]);
  e.setParameters = EntryAs<VtMotionSetParameters>(o[235]);
  e.resetParameters = EntryAs<VtMotionPlayerCall>(o[236]);
  e.timelineExists = EntryAs<VtMotionTimelineQuery>(o[244]);
  e.playTimeline = EntryAs<VtMotionPlayTimeline>(o[245]);
  e.timelinePlaying = EntryAs<VtMotionTimelineQuery>(o[246]);
  e.stopTimeline = EntryAs<VtMotionStopTimeline>(o[247]);
  e.blendTimeline = EntryAs<VtMotionBlendTimeline>(o[248]);
  e.fadeOutTimeline = EntryAs<VtMotionFadeOutTimeline>(o[251]);
  e.queryByte = EntryAs<VtMotionPlayerQuery>(o[252]);
  e.requestAction = EntryAs<VtMotionPlayerCall>(o[253]);
  e.advance = EntryAs<VtMotionAdvance>(o[254]);
  e.animating = EntryAs<VtMotionPlayerQuery>(o[255]);
  e.draw = EntryAs<VtMotionPlayerCall>(o[256]);
  // A plug-in without an entry the bridge calls would have it called as
  // null: without all of them the plug-in counts as absent.
  static constexpr int CALLED[] = {2,   3,   102, 119, 121, 202, 205, 208, 212, 214, 216, 218, 220, 222, 224, 226, 228,
                                   229, 233, 234, 235, 236, 244, 245, 246, 247, 248, 251, 252, 253, 254, 255, 256};
  // For example, a count of 250 leaves ordinals 251..256 null, so the whole table is dropped.
  for (int ordinal : CALLED) {
    if (o[ordinal] == nullptr) {
      e = {};
      return false;
    }
  }
  return true;
}

int32_t LoadEmoteLibraries() {
  // After a successful load, later calls do nothing.
  if (g_wrapperLibrary != nullptr) return 0;
  // The driver library is opened only to test that it can be found, then closed again.
  void* driverLibrary = OpenPluginLibrary(EMOTE_DRIVER_LIBRARY);
  if (driverLibrary == nullptr) return 0;
  plat::CloseLibrary(driverLibrary);
  void* wrapper = OpenPluginLibrary(EMOTE_WRAPPER_LIBRARY);
  if (wrapper == nullptr) return 0;
  const auto tableFunction =
      reinterpret_cast<VtMotionEntryTableFunction>(plat::FindLibrarySymbol(wrapper, VT_MOTION_ENTRY_TABLE_SYMBOL));
  uint32_t count = 0;
  // Without the table symbol, the table is null and the install fails, which closes the wrapper.
  // The result is 0 either way; g_emoteAvailable tells whether the load worked.
  const void* const* table = tableFunction != nullptr ? tableFunction(VT_MOTION_ABI_VERSION, &count) : nullptr;
  if (!InstallEmoteEntries(table, count)) {
    plat::CloseLibrary(wrapper);
    return 0;
  }
  g_wrapperLibrary = wrapper;
  g_emoteAvailable = 1;
  return 0;
}

int32_t CreateEmoteDriver(void* eglDisplay, void* eglContext, void* (*getProcAddress)(const char*)) {
  if (!Loaded()) return 1;
  // Only the first successful call creates a driver. A failed creation is tried again on the next
  // call.
  if (g_emoteDriver == nullptr) {
    g_device = {VT_MOTION_ABI_VERSION, eglDisplay, eglContext, getProcAddress, GetTransforms, nullptr};
    g_emoteDriver = EmoteEntryTable.createDriver(&g_device);
  }
  return g_emoteDriver != nullptr ? 0 : 1;
}

int32_t CreateEmoteDriver(void** device) {
  // This overload passes only the display; the context and the address lookup are null.
  return CreateEmoteDriver(device != nullptr ? *device : nullptr, nullptr, nullptr);
}

void InitEmoteTransforms() {
  if (Loaded()) SetEmoteTransforms(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

void SetEmoteTransforms(float s, float b, float c, float w, float h) {
  // A zero height also forces the width to 1: w 640, h 0 becomes 1 and 1.
  if (h == 0.0f) w = h = 1.0f;
  // World: rotation about z by -2 pi c / 360.
  const float angle = -2.0f * PI_F * c / 360.0f;
  float* world = g_transforms.world;
  Identity(world);
  world[0] = std::cos(angle);
  world[1] = std::sin(angle);
  world[4] = -std::sin(angle);
  world[5] = std::cos(angle);
  // View: a left-handed look-at from (-0.5 - s, 0.5 - b, h / 2) toward -z
  // with up (0, -1, 0), then its first element negated. The axes are
  // x = (1, 0, 0), y = (0, -1, 0), z = (0, 0, -1).
  const float eye[3] = {-0.5f - s, 0.5f - b, h / 2.0f};
  const float xAxis[3] = {1.0f, 0.0f, 0.0f};
  const float yAxis[3] = {0.0f, -1.0f, 0.0f};
  const float zAxis[3] = {0.0f, 0.0f, -1.0f};
  auto dot = [](const float* a, const float* e) { return a[0] * e[0] + a[1] * e[1] + a[2] * e[2]; };
  float* view = g_transforms.view;
  for (int r = 0; r < 3; ++r) {
    view[r * 4 + 0] = xAxis[r];
    view[r * 4 + 1] = yAxis[r];
    view[r * 4 + 2] = zAxis[r];
    view[r * 4 + 3] = 0.0f;
  }
  // The translation row is minus each axis dotted with the eye. With s = 0, b = 0 and h = 480, the
  // eye is (-0.5, 0.5, 240) and view[12..14] becomes (0.5, 0.5, 240).
  view[12] = -dot(xAxis, eye);
  view[13] = -dot(yAxis, eye);
  view[14] = -dot(zAxis, eye);
  view[15] = 1.0f;
  view[0] = -view[0];
  // Projection: rows (h / w, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 1), 0.
  float* projection = g_transforms.projection;
  std::fill(projection, projection + 16, 0.0f);
  // For w 640 and h 480 this gives 0.75. A zero width with a nonzero height gives 1 instead of
  // dividing.
  projection[0] = w == 0.0f ? 1.0f : h / w;
  projection[5] = 1.0f;
  projection[10] = 1.0f;
  projection[11] = 1.0f;
}

// ---- Players ---------------------------------------------------------------

int32_t Load_PSB(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  // A 2x2 image of 4-byte pixels, cleared to zero, is set even without the plug-in.
  uint8_t* buffer = AllocImageBuffer(layer->pixels, 2, 2, displayName);
  if (buffer == nullptr) return -1;
  layer->pixels = buffer;
  std::memset(buffer, 0, 2 * 2 * 4);
  SetLayerImage(layer, buffer, 2, 2, 1);
  // Without the plug-in, the layer keeps the blank image and the load counts as success.
  if (!Loaded()) return 0;

  // Any earlier player is released first, so the already-loaded check in LoadEmotePlayer does not
  // refuse the new one.
  ReleaseEmotePlayer(layer);
  // A read failure returns 1, while the other failures here return -1.
  if (ReadLocatedFile(location, displayName) != 0) {
    std::free(location->data);
    location->data = nullptr;
    ShowMessageBox("", "%s", "[Load_PSB] Load Error.");
    return 1;
  }
  layer->gpuKind = GPU_KIND_PLAYER;
  if (layer->imageFileName != nullptr) {
    const size_t n = std::min(std::strlen(displayName), LAYER_TEXT_SIZE - 1);
    std::memmove(layer->imageFileName, displayName, n);
    layer->imageFileName[n] = '\0';
  }
  // The plug-in prepares the image through the saturation filter, at the
  // layer's saturation.
  const int32_t savedLevel = g_saturationFilterLevel;
  g_saturationFilterLevel = layer->saturation;
  EmoteEntryTable.prepareImage(location->data, location->size, AdjustSaturationFilter);
  // The global level is restored right after the call.
  g_saturationFilterLevel = savedLevel;

  const int32_t result = LoadEmotePlayer(layer, location->data, location->size);
  // The file data is freed after the load whether or not it worked.
  std::free(location->data);
  location->data = nullptr;
  if (result == 0) {
    StartEmotePlayer(layer);
    return 0;
  }
  ShowMessageBox("", SysText("E-mote 読込に失敗しました. = %s"), displayName);
  return -1;
}

int32_t LoadEmotePlayer(LayerRecord* layer, const uint8_t* image, uint32_t size) {
  if (!Loaded() || layer == nullptr) return 1;
  if (layer->motionPlayer != nullptr) {
    ShowMessageBox("", "%s", SysText("EmotePlayerがすでに読み込まれています."));
    return 1;
  }
  void* out = nullptr;
  // The player may come back as the result or through out; the result is used when both are set.
  void* player = EmoteEntryTable.loadPlayer(g_emoteDriver, image, size, &out);
  if (player == nullptr) player = out;
  if (player == nullptr) {
    ShowMessageBox("", "%s", SysText("EmotePlayer読み込みに失敗しました."));
    return 1;
  }
  const int slot = SlotOf(nullptr);
  if (slot < 0) {
    ShowMessageBox("", "%s", SysText("EmotePlayer最大読込数をオーバーしました."));
    // Outside the table nobody would draw, advance or release it.
    EmoteEntryTable.releasePlayer(player);
    return 1;
  }
  layer->motionPlayer = static_cast<EmotePlayer*>(player);
  EmotePlayerTable[slot] = layer;
  // Zeroed so that time left by the slot's earlier owner is not applied to the new player.
  g_emoteElapsed[slot] = 0.0f;
  return 0;
}

void StartEmotePlayer(LayerRecord* layer) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.startPlayer(PlayerOf(layer));
}

void ReleaseEmotePlayer(LayerRecord* layer) {
  if (layer == nullptr || layer->motionPlayer == nullptr) return;
  // Every slot holding this layer is cleared, not just the first.
  for (int i = 0; i < EMOTE_PLAYER_SLOTS; ++i) {
    if (EmotePlayerTable[i] == layer) {
      EmotePlayerTable[i] = nullptr;
      g_emoteElapsed[i] = 0.0f;
    }
  }
  // The layer is detached, and its gpuKind reset to GPU_KIND_TEXTURE, even when the plug-in is no
  // longer loaded.
  if (Loaded()) EmoteEntryTable.releasePlayer(PlayerOf(layer));
  layer->motionPlayer = nullptr;
  layer->gpuKind = GPU_KIND_TEXTURE;
}

// ---- Per frame ---------------------------------------------------------------

void SetEmoteColourTone(LayerRecord* layer, uint32_t rgba) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.setTone(PlayerOf(layer), rgba, 0.0f, 0.0f);
}

void SetEmotePosition(LayerRecord* layer, float x, float y) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.setPosition(PlayerOf(layer), x, y, 0.0f, 0.0f);
}

void SetEmoteScale(LayerRecord* layer, float scale) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.setScale(PlayerOf(layer), scale, 0.0f, 0.0f);
}

void SetEmoteRotation(LayerRecord* layer, float radians) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.setRotation(PlayerOf(layer), radians, 0.0f, 0.0f);
}

void AdvanceEmotePlayer(LayerRecord* layer, float ms) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.advance(PlayerOf(layer), ms * FRAMES_PER_MS);
}

void AdvanceEmotePlayer(int slot, float ms) {
  if (slot >= 0 && slot < EMOTE_PLAYER_SLOTS) AdvanceEmotePlayer(EmotePlayerTable[slot], ms);
}

void PrepareEmoteDriver(uint32_t texture, int32_t width, int32_t height) {
  if (Loaded() && g_emoteDriver != nullptr) EmoteEntryTable.setTarget(g_emoteDriver, texture, width, height);
}

void DrawEmotePlayer(LayerRecord* layer) {
  if (Loaded() && PlayerOf(layer) != nullptr) EmoteEntryTable.draw(PlayerOf(layer));
}

void DrawEmoteLayer(LayerRecord* layer, uint32_t texture, int32_t textureWidth, int32_t textureHeight,
                    int32_t backWidth, int32_t backHeight) {
  if (!Loaded() || PlayerOf(layer) == nullptr) return;
  if (layer->colourTone != EMOTE_NEUTRAL_TONE)
    SetEmoteColourTone(layer, (static_cast<uint32_t>(layer->colourTone) << 8) + 0xFFu);
  const double playerX = static_cast<double>(layer->playerX);
  const double playerY = static_cast<double>(layer->playerY);
  // playerX 400 gives x -2.0, and playerY 400 gives y 2.0.
  SetEmotePosition(layer, static_cast<float>(-playerX / 200.0), static_cast<float>(playerY / 200.0));
  // scaleX 10000 gives 1.0.
  SetEmoteScale(layer, static_cast<float>(static_cast<double>(layer->scaleX) / 10000.0));
  // angleZ is taken in hundredths of a degree and negated: 18000 gives -pi.
  SetEmoteRotation(layer, -layer->angleZ * PI_F / 180.0f / 100.0f);
  // For example, x100 50000, playerX 0 and backWidth 800 give s = 500 - 0 - 400 = 100.
  const double s = static_cast<double>(layer->x100) / 100.0 - playerX / 200.0 - backWidth * 0.5;
  const double b = static_cast<double>(layer->y100) / 100.0 - playerY / 200.0 - backHeight * 0.5;
  SetEmoteTransforms(static_cast<float>(s), static_cast<float>(b), 0.0f, static_cast<float>(backWidth),
                     static_cast<float>(backHeight));
  const int slot = SlotOf(layer);
  // Time stored for this slot is applied once before drawing, then cleared.
  if (slot >= 0 && g_emoteElapsed[slot] != 0.0f) {
    AdvanceEmotePlayer(layer, g_emoteElapsed[slot]);
    g_emoteElapsed[slot] = 0.0f;
  }
  PrepareEmoteDriver(texture, textureWidth, textureHeight);
  DrawEmotePlayer(layer);
}

int32_t AreMotionsAnimating() {
  if (!Loaded()) return 0;
  for (LayerRecord* layer : EmotePlayerTable) {
    void* player = PlayerOf(layer);
    if (player == nullptr) continue;
    // The layer counts as animating when either query answers exactly 1.
    if (EmoteEntryTable.animating(player) == 1 || EmoteEntryTable.timelinePlaying(player, "") == 1) return 1;
  }
  return 0;
}

// ---- Values, switches, timelines, variables --------------------------------------

namespace {

void SetEmoteFloat(LayerRecord* layer, float v, float LayerRecord::*field, VtMotionSetValue EmoteEntries::*entry) {
  if (!Loaded()) return;
  // NaN passes std::clamp unchanged, so it is replaced by 0 after the clamp.
  v = std::clamp(v, 0.0f, 1.0f);
  if (!(v == v)) v = 0.0f;
  // A null layer reaches every layer in the table. The stored field changes only for layers that
  // have a player.
  ForEachSlotOf(layer, [&](LayerRecord* held) {
    if (held->motionPlayer == nullptr) return;
    held->*field = v;
    (EmoteEntryTable.*entry)(PlayerOf(held), v);
  });
}

}  // namespace

void SetEmoteFloatA(LayerRecord* layer, float v) {
  SetEmoteFloat(layer, v, &LayerRecord::motionValue1, &EmoteEntries::setValue1);
}
void SetEmoteFloatB(LayerRecord* layer, float v) {
  SetEmoteFloat(layer, v, &LayerRecord::motionValue2, &EmoteEntries::setValue2);
}
void SetEmoteFloatC(LayerRecord* layer, float v) {
  SetEmoteFloat(layer, v, &LayerRecord::motionValue3, &EmoteEntries::setValue3);
}

void SetEmotePlayerSwitch(LayerRecord* layer, uint8_t on) {
  if (!Loaded() || PlayerOf(layer) == nullptr) return;
  // The value is stored on the layer so ApplyEmoteLayerValues can send it again.
  layer->motionSwitch = on;
  EmoteEntryTable.setSwitch(PlayerOf(layer), on);
}

void SetEmoteLayerSwitch(LayerRecord* layer, uint8_t on) {
  if (!Loaded()) return;
  ForEachSlotOf(layer, [&](LayerRecord* held) { SetEmotePlayerSwitch(held, on); });
}

void PlayEmoteMainTimeline(LayerRecord* layer, const char* name) {
  if (!Loaded() || PlayerOf(layer) == nullptr || !NameFits(name)) return;
  // Stopping clears layer->motionMainTimeline, so the old name is passed as a copy.
  if (layer->motionMainTimeline != nullptr && layer->motionMainTimeline[0] != '\0') {
    char previous[EMOTE_NAME_SIZE];
    std::strcpy(previous, layer->motionMainTimeline);
    StopEmoteMainTimeline(layer, previous);
  }
  StoreName(&layer->motionMainTimeline, name);
  EmoteEntryTable.playTimeline(PlayerOf(layer), Utf8Of(name).c_str(), VT_MOTION_TIMELINE_MAIN);
}

void StopEmoteMainTimeline(LayerRecord* layer, const char* name) {
  if (!Loaded() || PlayerOf(layer) == nullptr || name == nullptr) return;
  EmoteEntryTable.stopTimeline(PlayerOf(layer), Utf8Of(name).c_str());
  if (layer->motionMainTimeline != nullptr) layer->motionMainTimeline[0] = '\0';
}

void PlayEmoteSubTimeline(LayerRecord* layer, const char* name, float ms, float weight) {
  if (!Loaded() || PlayerOf(layer) == nullptr || !NameFits(name)) return;
  if (layer->motionSubTimeline != nullptr && layer->motionSubTimeline[0] != '\0') {
    char previous[EMOTE_NAME_SIZE];
    std::strcpy(previous, layer->motionSubTimeline);
    StopEmoteSubTimeline(layer, previous, 0.0f);
  }
  StoreName(&layer->motionSubTimeline, name);
  // The weight arrives as a fraction; CmdEmoteControl passes percent / 100.
  layer->motionSubWeight = weight;
  void* player = PlayerOf(layer);
  const std::string utf8 = Utf8Of(name);
  EmoteEntryTable.playTimeline(player, utf8.c_str(), VT_MOTION_TIMELINE_BLENDED);
  // The blend time is ms converted: 500 ms becomes 30.
  EmoteEntryTable.blendTimeline(player, utf8.c_str(), 0.0f, ms * FRAMES_PER_MS, 0.0f, 0);
  EmoteEntryTable.blendTimeline(player, utf8.c_str(), weight, ms * FRAMES_PER_MS, 0.0f, 0);
}

void StopEmoteSubTimeline(LayerRecord* layer, const char* name, float ms) {
  if (!Loaded() || PlayerOf(layer) == nullptr || name == nullptr) return;
  // The stored name is cleared at once, not when the fade ends.
  EmoteEntryTable.fadeOutTimeline(PlayerOf(layer), Utf8Of(name).c_str(), ms * FRAMES_PER_MS, 0.0f);
  if (layer->motionSubTimeline != nullptr) layer->motionSubTimeline[0] = '\0';
}

int32_t IsEmoteTimelinePlaying(LayerRecord* layer, const char* name) {
  if (!Loaded() || PlayerOf(layer) == nullptr) return 0;
  // A null name is sent as an empty text.
  const std::string utf8 = name != nullptr ? Utf8Of(name) : std::string();
  return EmoteEntryTable.timelinePlaying(PlayerOf(layer), utf8.c_str()) == 1 ? 1 : 0;
}

void ListEmoteVariables(LayerRecord* layer, char* buffer) {
  // The buffer must hold EMOTE_TEXT_SIZE bytes. It is terminated on every path and stays empty
  // without a player.
  buffer[0] = '\0';
  if (!Loaded() || PlayerOf(layer) == nullptr) return;
  void* player = PlayerOf(layer);
  const int32_t count = EmoteEntryTable.countVariables(player);
  size_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = EmoteEntryTable.variableName(player, i);
    if (!NameFits(name)) continue;  // it could not be set again
    const float value = EmoteEntryTable.getVariable(player, name);
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", ThousandthsOf(value));
    // Each pair is name, separator, value, separator. Name "abc" with value 0.5 takes 3 + 2 + 3 +
    // 2 = 10 bytes, the value written as 500.
    const size_t pair = std::strlen(name) + 2 + static_cast<size_t>(digits) + 2;
    // Only whole pairs, with room for the terminator.
    if (used + pair >= EMOTE_TEXT_SIZE) break;
    char* out = buffer + used;
    std::memcpy(out, name, std::strlen(name));
    out += std::strlen(name);
    std::memcpy(out, SEPARATOR, 2);
    std::memcpy(out + 2, number, static_cast<size_t>(digits));
    std::memcpy(out + 2 + digits, SEPARATOR, 2);
    used += pair;
    // Terminated after each pair, so stopping early still leaves a valid text.
    buffer[used] = '\0';
  }
}

// Reads the text ListEmoteVariables writes: name and value tokens alternate, each ended by the
// 2-byte separator, and values are thousandths, so 500 sets 0.5. A final token without a separator
// is ignored.
void ApplyEmoteVariables(LayerRecord* layer, const char* text) {
  if (!Loaded() || PlayerOf(layer) == nullptr || text == nullptr) return;
  void* player = PlayerOf(layer);
  const size_t n = std::strlen(text);
  char name[EMOTE_NAME_SIZE];
  bool haveName = false;
  bool nameRefused = false;
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 0x81 && i + 1 < n && static_cast<uint8_t>(text[i + 1]) == 0x92) {
      // A token ends at [start, i).
      const size_t length = i - start;
      if (!haveName) {
        // An over-long name is not stored, and its value token is then skipped, so names and
        // values stay paired.
        nameRefused = length >= EMOTE_NAME_SIZE;
        if (!nameRefused) {
          std::memcpy(name, text + start, length);
          name[length] = '\0';
        }
        haveName = true;
      } else {
        if (!nameRefused && length < EMOTE_NAME_SIZE) {
          const int64_t value = ParseDecimal(text + start, length);
          EmoteEntryTable.setVariable(player, name, static_cast<float>(static_cast<double>(value) / 1000.0), 0.0f,
                                      0.0f);
        }
        haveName = false;
      }
      i += 2;
      start = i;
    } else if (IsLeadByte(static_cast<char>(c)) && i + 1 < n) {
      i += 2;
    } else {
      ++i;
    }
  }
}

// ---- Device loss and shutdown ----------------------------------------------

void SnapshotEmoteState() {
  if (!Loaded()) return;
  for (LayerRecord* layer : EmotePlayerTable) {
    if (PlayerOf(layer) == nullptr) continue;
    // An earlier snapshot is freed first. If allocation fails, the layer has no snapshot and
    // ReplayEmoteState skips it.
    std::free(layer->motionVariables);
    layer->motionVariables = static_cast<char*>(std::malloc(EMOTE_TEXT_SIZE));
    if (layer->motionVariables != nullptr) ListEmoteVariables(layer, layer->motionVariables);
    for (char* name : {layer->motionMainTimeline, layer->motionSubTimeline}) {
      // Timelines that have already stopped are forgotten, so the replay does not start them
      // again.
      if (name != nullptr && name[0] != '\0' && IsEmoteTimelinePlaying(layer, name) == 0) name[0] = '\0';
    }
  }
}

void ReleaseEmoteDeviceState() {
  // Players are released before the driver they were loaded against.
  ReleaseEmotePlayers();
  ReleaseEmoteDriver();
}

void ApplyEmoteLayerValues(LayerRecord* layer) {
  if (!Loaded() || layer == nullptr) return;
  SetEmoteFloatA(layer, layer->motionValue1);
  SetEmoteFloatB(layer, layer->motionValue2);
  SetEmoteFloatC(layer, layer->motionValue3);
  SetEmoteLayerSwitch(layer, layer->motionSwitch);
}

void ReplayEmoteState() {
  if (!Loaded()) return;
  for (LayerRecord* layer : EmotePlayerTable) {
    void* player = PlayerOf(layer);
    // A layer without a snapshot is skipped entirely, its timelines included.
    if (player == nullptr || layer->motionVariables == nullptr) continue;
    ApplyEmoteVariables(layer, layer->motionVariables);
    std::free(layer->motionVariables);
    layer->motionVariables = nullptr;
    if (layer->motionMainTimeline != nullptr && layer->motionMainTimeline[0] != '\0') {
      char main[EMOTE_NAME_SIZE];
      std::strcpy(main, layer->motionMainTimeline);
      // Copied because PlayEmoteMainTimeline stops and rewrites the same buffer.
      PlayEmoteMainTimeline(layer, main);
    }
    if (layer->motionSubTimeline != nullptr && layer->motionSubTimeline[0] != '\0') {
      char sub[EMOTE_NAME_SIZE];
      std::strcpy(sub, layer->motionSubTimeline);
      const float weight = layer->motionSubWeight;
      // The sub timeline is restarted at its weight at once, with zero blend time instead of a
      // fade. The name and weight are put back because stopping cleared the name.
      StopEmoteSubTimeline(layer, sub, 0.0f);
      StoreName(&layer->motionSubTimeline, sub);
      layer->motionSubWeight = weight;
      const std::string utf8 = Utf8Of(sub);
      EmoteEntryTable.playTimeline(player, utf8.c_str(), VT_MOTION_TIMELINE_BLENDED);
      EmoteEntryTable.blendTimeline(player, utf8.c_str(), 0.0f, 0.0f, 0.0f, 0);
      EmoteEntryTable.blendTimeline(player, utf8.c_str(), weight, 0.0f, 0.0f, 0);
    }
  }
}

void DisableEmotePlugin() {
  if (!Loaded()) return;
  // The release runs before the flag is cleared, because every release is skipped once it is 0.
  ReleaseEmoteDeviceState();
  g_emoteAvailable = 0;
}

void FreeEmoteLayerState() {
  if (!Loaded()) return;
  // Only layers still in the table are reached, so this must run before ReleaseEmotePlayers
  // empties it.
  for (LayerRecord* layer : EmotePlayerTable) {
    if (layer == nullptr) continue;
    std::free(layer->motionVariables);
    std::free(layer->motionMainTimeline);
    std::free(layer->motionSubTimeline);
    layer->motionVariables = layer->motionMainTimeline = layer->motionSubTimeline = nullptr;
  }
}

void ReleaseEmotePlayers() {
  if (!Loaded()) return;
  // Each held layer loses its player first; then every slot is cleared.
  for (LayerRecord* layer : EmotePlayerTable) ReleaseEmotePlayer(layer);
  for (LayerRecord*& slot : EmotePlayerTable) slot = nullptr;
}

void ReleaseEmoteDriver() {
  if (!Loaded() || g_emoteDriver == nullptr) return;
  EmoteEntryTable.releaseDriver(g_emoteDriver);
  g_emoteDriver = nullptr;
}

void UnloadEmoteLibraries() {
  // After this no entry may be called: the plug-in counts as not loaded.
  g_emoteAvailable = 0;
  // Players and driver are not released here.
  EmoteEntryTable = {};
  plat::CloseLibrary(g_wrapperLibrary);
  g_wrapperLibrary = nullptr;
}

// ---- Script commands -------------------------------------------------------------

namespace {

// Keeps the full 64-bit value and takes a fallback for a missing argument.
int64_t ValueOf(int id, int64_t fallback) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : fallback;
}

bool Given(int id) { return GivenArgument(id) != nullptr; }

// The layer of ids 0 and 1: 0 with *layer set (null when the command names
// none), 1 when a named layer is missing (the command then ends with 0),
// -1 when the path does not resolve.
int FindEmoteLayer(LayerRecord** layer) {
  *layer = nullptr;
  const ArgumentEntry* name = GivenArgument(EMOTE_ARG_NAME);
  const ArgumentEntry* number = GivenArgument(EMOTE_ARG_NUMBER);
  if (name == nullptr && number == nullptr) return 0;
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  // Name and number are joined with a dot: name "chara" with number 3 resolves "chara.3".
  if (number != nullptr) path += "." + std::to_string(number->value);
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, path.c_str(), g_layerFolder, 0);
  if (mode < 0) return -1;
  ObjectNode* node = FindNodeByPath(g_layerRoot, resolved, mode);
  // A node without a payload counts as a missing layer.
  if (node == nullptr || node->payload == nullptr) return 1;
  *layer = static_cast<LayerRecord*>(node->payload);
  return 0;
}

// Ids 20..22: the pairs of a names variable and a values variable.
void SetVariablesFromArrays(LayerRecord* layer) {
  const ArgumentEntry* names = GivenArgument(EMOTE_ARG_VAR_NAMES);
  const ArgumentEntry* values = GivenArgument(EMOTE_ARG_VAR_VALUES);
  if (names == nullptr || values == nullptr) return;
  const VariableRecord* nameVariable = VariableAt(names->variable);
  const VariableRecord* valueVariable = VariableAt(values->variable);
  if (nameVariable == nullptr || valueVariable == nullptr) return;
  int64_t n = ValueOf(EMOTE_ARG_VAR_COUNT, 0);
  // Capped by the count argument, by both variables' element counts and by EMOTE_PAIR_MAX. A
  // missing count gives no pairs.
  n = std::min({n, nameVariable->elementCount, valueVariable->elementCount, int64_t{EMOTE_PAIR_MAX}});
  // 1000 ms becomes 60.
  const float frames = static_cast<float>(ValueOf(EMOTE_ARG_MS, 0)) * FRAMES_PER_MS;
  for (int64_t i = 0; i < n; ++i) {
    const char* name = ReadElementString(names->variable, i);
    // An empty or missing name ends the list; an over-long one is skipped.
    if (name == nullptr || name[0] == '\0') break;
    if (!NameFits(name)) continue;
    const float value = static_cast<float>(ReadElementDouble(values->variable, i));
    EmoteEntryTable.setVariable(PlayerOf(layer), name, value, frames, 0.0f);
  }
}

}  // namespace

int32_t CmdEmoteControl() {
  // Without the plug-in, the arguments are not even evaluated.
  if (!Loaded()) return 0;
  if (EvaluateCommandArguments(SLOT_EMOTE_CONTROL) != 0) return -1;
  LayerRecord* layer = nullptr;
  const int found = FindEmoteLayer(&layer);
  // A path that does not resolve fails the command; a missing layer ends it with 0.
  if (found != 0) return found < 0 ? -1 : 0;
  void* player = PlayerOf(layer);
  char timeline[EMOTE_NAME_SIZE];
  // A timeline name too long to fit counts as not given.
  const bool haveTimeline = Given(EMOTE_ARG_TIMELINE) && TakeName(GivenArgument(EMOTE_ARG_TIMELINE), timeline);
  const float ms = static_cast<float>(ValueOf(EMOTE_ARG_MS, 0));

  if (player != nullptr && haveTimeline && Given(EMOTE_ARG_PLAY)) {
    // Kind 1 plays the main timeline. Kind 2 plays a sub timeline with its weight in percent,
    // default 100, giving 1.0. Other kinds do nothing.
    const int64_t kind = ValueOf(EMOTE_ARG_PLAY, 0);
    if (kind == 2) {
      PlayEmoteSubTimeline(layer, timeline, ms, static_cast<float>(ValueOf(EMOTE_ARG_WEIGHT, 100)) / 100.0f);
    } else if (kind == 1) {
      PlayEmoteMainTimeline(layer, timeline);
    }
  }
  if (player != nullptr && haveTimeline && Given(EMOTE_ARG_STOP)) {
    const int64_t kind = ValueOf(EMOTE_ARG_STOP, 0);
    if (kind == 2) {
      StopEmoteSubTimeline(layer, timeline, ms);
    } else if (kind == 1) {
      StopEmoteMainTimeline(layer, timeline);
    }
  }
  if (player != nullptr && ValueOf(EMOTE_ARG_ACTION, 0) == 1) EmoteEntryTable.requestAction(player);
  if (Given(EMOTE_ARG_SWITCH)) {
    const uint8_t on = ValueOf(EMOTE_ARG_SWITCH, 0) != 0 ? 1 : 0;
    // A named layer without a player holds no slot: nothing changes.
    if (layer == nullptr || player != nullptr) SetEmoteLayerSwitch(layer, on);
  }
  if (player != nullptr && Given(EMOTE_ARG_FLAG))
    EmoteEntryTable.setFlag(player, ValueOf(EMOTE_ARG_FLAG, 0) != 0 ? 1 : 0);
  static void (*const SETTERS[])(LayerRecord*, float) = {SetEmoteFloatA, SetEmoteFloatB, SetEmoteFloatC};
  for (int k = 0; k < 3; ++k) {
    const int id = EMOTE_ARG_VALUE1 + k;
    // With no layer named, each value reaches every loaded player; a named layer without a player
    // is skipped. Values are in 256ths: 128 gives 0.5, and 512 clamps to 1.
    if (!Given(id) || (layer != nullptr && player == nullptr)) continue;
    SETTERS[k](layer, static_cast<float>(ValueOf(id, 0)) / 256.0f);
  }
  if (player != nullptr && Given(EMOTE_ARG_PARAMETERS)) {
    if (ValueOf(EMOTE_ARG_PARAMETERS, 0) != 0) {
      float p[5];
      // The first parameter defaults to 0 and the other four to 1.
      for (int k = 0; k < 5; ++k) p[k] = static_cast<float>(ValueOf(EMOTE_ARG_PARAMETER1 + k, k == 0 ? 0 : 1));
      EmoteEntryTable.setParameters(player, p[0], p[1], p[2], p[3], p[4]);
    } else {
      EmoteEntryTable.resetParameters(player);
    }
  }
  // Runs on every call with a player, and does nothing unless both array variables are given.
  if (player != nullptr) SetVariablesFromArrays(layer);
  if (player != nullptr && Given(EMOTE_ARG_VAR_TEXT)) {
    const ArgumentEntry* text = GivenArgument(EMOTE_ARG_VAR_TEXT);
    ApplyEmoteVariables(layer, text->text != nullptr ? text->text : "");
  }
  return 0;
}

int32_t CmdEmoteQuery() {
  if (!Loaded()) return 0;
  if (EvaluateCommandArguments(SLOT_EMOTE_QUERY) != 0) return -1;
  LayerRecord* layer = nullptr;
  const int found = FindEmoteLayer(&layer);
  if (found != 0) return found < 0 ? -1 : 0;
  const ArgumentEntry* out = GivenArgument(EMOTE_QUERY_OUTPUT);
  // Without an output variable, nothing is queried.
  if (out == nullptr) return 0;
  void* player = PlayerOf(layer);
  int64_t answer = 0;
  // Only the first given query, in this order, is answered. A layer without a player, or no named
  // layer, answers 0.
  if (Given(EMOTE_QUERY_BYTE)) {
    if (player != nullptr) answer = EmoteEntryTable.queryByte(player) == 1 ? 1 : 0;
  } else if (Given(EMOTE_QUERY_PLAYING)) {
    const ArgumentEntry* name = GivenArgument(EMOTE_QUERY_TIMELINE);
    if (player != nullptr) {
      if (name != nullptr) {
        answer = NameFits(name->text) ? IsEmoteTimelinePlaying(layer, name->text) : 0;
      } else {
        answer = EmoteEntryTable.timelinePlaying(player, "") == 1 ? 1 : 0;
      }
    }
  } else if (Given(EMOTE_QUERY_EXISTS)) {
    const ArgumentEntry* name = GivenArgument(EMOTE_QUERY_TIMELINE);
    if (player != nullptr && name != nullptr && NameFits(name->text))
      answer = EmoteEntryTable.timelineExists(player, Utf8Of(name->text).c_str()) == 1 ? 1 : 0;
  } else if (Given(EMOTE_QUERY_VARIABLES)) {
    char text[EMOTE_TEXT_SIZE];
    // Without a player, the text written is empty.
    ListEmoteVariables(layer, text);
    WriteElementString(out->variable, out->element, text);
    return 0;
  } else {
    return 0;
  }
  WriteElementInt(out->variable, out->element, answer);
  return 0;
}

void ResetEmoteBridge() {
  // Pointers are dropped without calling the plug-in, then the entries are cleared and the library
  // is closed.
  for (LayerRecord*& slot : EmotePlayerTable) slot = nullptr;
  g_emoteDriver = nullptr;
  g_device = {};
  g_transforms = {};
  UnloadEmoteLibraries();
}

}  // namespace vt
