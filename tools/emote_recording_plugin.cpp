/*
 * Stands in for the motion library inside the process. Installing fills a table of entries indexed
 * by ordinal. While recording is on, each entry appends one line, its ordinal and then its
 * arguments, to the shared state's call list. Answers come from that same state: the variables
 * list for the count, name and value lookups, and the playing flag for 246 and 255; 244 and 252
 * give fixed answers. Ordinals that are not set point to an empty function, and installing resets
 * the state, so tests fill variables or playing only afterwards.
 */
#include "tools/emote_recording_plugin.h"

#include <cstdio>
#include <string>

#include "media/emote_bridge.h"

namespace vt::tools {

namespace {

// One state per process. RecordingPlugin hands it out, and Install resets it to its defaults
// (recording on, playing off, no calls, no variables).
RecordingEmotePlugin g_plugin;
// Only the addresses of these tokens serve as handles; their int values are never read.
int g_playerToken = 0;
int g_driverToken = 0;

// With record false the entry still runs and still answers; only its line is dropped.
void Note(const std::string& line) {
  if (g_plugin.record) g_plugin.calls.push_back(line);
}
// %g keeps lines short: 0.5 prints as 0.5, 100 as 100 and a million as 1e+06.
std::string F(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}
// A null name still yields a field, "(null)", so every line for an ordinal has the same number of
// fields.
std::string S(const char* text) { return text != nullptr ? text : "(null)"; }

void* CreateDriver(const VtMotionDevice*) {
  Note("2");
  return &g_driverToken;
}
void PrepareImage(uint8_t*, uint32_t size, VtMotionPixelFilter) { Note("3 " + std::to_string(size)); }
void ReleaseDriver(void*) { Note("102"); }
// The player handle is returned and also stored through out when out is given. For example, a
// 512-byte load records "119 512".
void* LoadPlayer(void*, const uint8_t*, uint32_t size, void** out) {
  Note("119 " + std::to_string(size));
  if (out != nullptr) *out = &g_playerToken;
  return &g_playerToken;
}
void SetTarget(void*, uint32_t texture, int32_t w, int32_t h) {
  Note("121 " + std::to_string(texture) + " " + std::to_string(w) + " " + std::to_string(h));
}
template <int ORDINAL>
void PlayerCall(void*) {
  Note(std::to_string(ORDINAL));
}
void SetSwitch(void*, uint8_t on) { Note("208 " + std::to_string(on)); }
void SetFlag(void*, int32_t flag) { Note("212 " + std::to_string(flag)); }
template <int ORDINAL>
void SetValue(void*, float v) {
  Note(std::to_string(ORDINAL) + " " + F(v));
}
void SetPosition(void*, float x, float y, float z, float f) {
  Note("220 " + F(x) + " " + F(y) + " " + F(z) + " " + F(f));
}
template <int ORDINAL>
void SetScalar(void*, float v, float f, float e) {
  Note(std::to_string(ORDINAL) + " " + F(v) + " " + F(f) + " " + F(e));
}
// Only the packed colour is recorded, as eight hex digits: 0x00ff00ff gives "226 00ff00ff". The
// two floats are not recorded.
void SetTone(void*, uint32_t rgba, float, float) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", rgba);
  Note(std::string("226 ") + b);
}
int32_t CountVariables(void*) {
  Note("228");
  return static_cast<int32_t>(g_plugin.variables.size());
}
// Out-of-range indices answer an empty string. An in-range answer points into the state's
// variables, so it lives only until those change or Install clears them.
const char* VariableName(void*, int32_t i) {
  Note("229 " + std::to_string(i));
  if (i < 0 || static_cast<size_t>(i) >= g_plugin.variables.size()) return "";
  return g_plugin.variables[static_cast<size_t>(i)].first.c_str();
}
void SetVariable(void*, const char* name, float value, float frames, float easing) {
  Note("233 " + S(name) + " " + F(value) + " " + F(frames) + " " + F(easing));
}
// The first variable with that name wins; an unknown or null name answers 0.
float GetVariable(void*, const char* name) {
  Note("234 " + S(name));
  for (const auto& v : g_plugin.variables)
    if (name != nullptr && v.first == name) return v.second;
  return 0.0f;
}
void SetParameters(void*, float a, float b, float c, float d, float e) {
  Note("235 " + F(a) + " " + F(b) + " " + F(c) + " " + F(d) + " " + F(e));
}
// Answers 1 for any name.
uint8_t Exists(void*, const char* name) {
  Note("244 " + S(name));
  return 1;
}
void Play(void*, const char* name, int32_t mode) { Note("245 " + S(name) + " " + std::to_string(mode)); }
uint8_t Playing(void*, const char* name) {
  Note("246 " + S(name));
  return g_plugin.playing ? 1 : 0;
}
void Stop(void*, const char* name) { Note("247 " + S(name)); }
void Blend(void*, const char* name, float w, float f, float e, uint8_t s) {
  Note("248 " + S(name) + " " + F(w) + " " + F(f) + " " + F(e) + " " + std::to_string(s));
}
void FadeOut(void*, const char* name, float f, float e) { Note("251 " + S(name) + " " + F(f) + " " + F(e)); }
uint8_t QueryByte(void*) {
  Note("252");
  return 0;
}
void Advance(void*, float frames) { Note("254 " + F(frames)); }
uint8_t Animating(void*) {
  Note("255");
  return g_plugin.playing ? 1 : 0;
}
void NotCalled() {}

}  // namespace

RecordingEmotePlugin& RecordingPlugin() { return g_plugin; }

void* RecordingPlayer() { return &g_playerToken; }

void InstallRecordingEmotePlugin() {
  g_plugin = {};
  // Static, so the table stays valid after this call returns. Every slot starts as NotCalled, so
  // no ordinal is left null.
  static const void* table[VT_MOTION_ORDINAL_COUNT] = {};
  for (const void*& entry : table) entry = reinterpret_cast<const void*>(&NotCalled);
  // Stores any function pointer type as const void*. Each ordinal passed must be below
  // VT_MOTION_ORDINAL_COUNT.
  auto set = [](int ordinal, auto f) { table[ordinal] = reinterpret_cast<const void*>(f); };
  set(2, &CreateDriver);
  set(3, &PrepareImage);
  set(102, &ReleaseDriver);
  set(119, &LoadPlayer);
  set(121, &SetTarget);
  set(202, &PlayerCall<202>);
  set(205, &PlayerCall<205>);
  set(208, &SetSwitch);
  set(212, &SetFlag);
  set(214, &SetValue<214>);
  set(216, &SetValue<216>);
  set(218, &SetValue<218>);
  set(220, &SetPosition);
  set(222, &SetScalar<222>);
  set(224, &SetScalar<224>);
  set(226, &SetTone);
  set(228, &CountVariables);
  set(229, &VariableName);
  set(233, &SetVariable);
  set(234, &GetVariable);
  set(235, &SetParameters);
  set(236, &PlayerCall<236>);
  set(244, &Exists);
  set(245, &Play);
  set(246, &Playing);
  set(247, &Stop);
  set(248, &Blend);
  set(251, &FadeOut);
  set(252, &QueryByte);
  set(253, &PlayerCall<253>);
  set(254, &Advance);
  set(255, &Animating);
  set(256, &PlayerCall<256>);
  InstallEmoteEntries(table, VT_MOTION_ORDINAL_COUNT);
  // Set only after the entries are installed.
  g_emoteAvailable = 1;
}

}  // namespace vt::tools
