// TEST DOUBLE of a motion plug-in ("libREZarar.so"), built on our own ABI
// (media/emote_plugin_abi.h) for the bridge's tests and benchmark. It plays
// the motion files of motion_file.h: each player is one rectangle of the
// file's colour and size that moves by the file's step per frame, with
// timelines that end after their length and variables by name. Every call
// is appended as one line to the file VANTIR_TEST_MOTION_LOG names (no log
// without it), so tests see the calls, their order and their values.
//
// Entry 256 works out the rectangle: the point of entry 220 moved by the
// frames of 254, through the matrices the device reports, into the pixels
// of the target of 121; its size scaled by 222, its colour tinted by 226
// (0x80 per channel is neutral); nothing while 208 is off. It logs the
// rectangle, and with a GL context it clears that rectangle of the target
// texture to the colour (a scissored clear).
//
// Build options: MOTION_DOUBLE_LEAVE_OUT=n leaves ordinal n out of the
// table, MOTION_DOUBLE_ABI=v answers only ABI version v,
// MOTION_DOUBLE_NO_TABLE exports no table function.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/emote_plugin_abi.h"
#include "motion_file.h"

#ifndef MOTION_DOUBLE_ABI
// The table function hands out the table only when the caller asks for exactly this version, so a
// build with another value answers null to a bridge asking for the header's version.
#define MOTION_DOUBLE_ABI VT_MOTION_ABI_VERSION
#endif

namespace {

// GL names the double uses, from the GLES 2 headers' values.
constexpr uint32_t GL_FRAMEBUFFER = 0x8D40;
constexpr uint32_t GL_COLOR_ATTACHMENT0 = 0x8CE0;
constexpr uint32_t GL_TEXTURE_2D = 0x0DE1;
constexpr uint32_t GL_SCISSOR_TEST = 0x0C11;
constexpr uint32_t GL_COLOR_BUFFER_BIT = 0x4000;

// The GL calls are looked up through the device. Every GL use below first checks complete, which
// is true only when all ten lookups returned a function, so a partial lookup draws nothing.
struct GlCalls {
  void (*genFramebuffers)(int32_t, uint32_t*) = nullptr;
  void (*deleteFramebuffers)(int32_t, const uint32_t*) = nullptr;
  void (*bindFramebuffer)(uint32_t, uint32_t) = nullptr;
  void (*framebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t) = nullptr;
  void (*viewport)(int32_t, int32_t, int32_t, int32_t) = nullptr;
  void (*enable)(uint32_t) = nullptr;
  void (*disable)(uint32_t) = nullptr;
  void (*scissor)(int32_t, int32_t, int32_t, int32_t) = nullptr;
  void (*clearColor)(float, float, float, float) = nullptr;
  void (*clear)(uint32_t) = nullptr;
  bool complete = false;
};

// The handle the engine gets back is this object's address. Every entry finds it again through
// DriverOf, so a released or foreign handle comes back as null rather than being used. framebuffer
// stays 0 until SetTarget receives a nonzero texture with complete GL.
struct Driver {
  int id;
  const VtMotionDevice* device;
  GlCalls gl;
  uint32_t framebuffer = 0;
  uint32_t texture = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// PlayTimeline sets MAIN or BLENDED from its mode. StopTimeline ends only MAIN runs and
// FadeOutTimeline only BLENDED ones, while Advance ends either kind once elapsed reaches the
// timeline's frames.
enum class TimelineState { STOPPED, MAIN, BLENDED };
struct TimelineRun {
  motion_double::Timeline timeline;
  TimelineState state = TimelineState::STOPPED;
  float elapsed = 0.0f;
  float weight = 0.0f;
};

struct Player {
  int id;
  Driver* driver;
  motion_double::MotionFile file;
  std::vector<TimelineRun> timelines;
  std::vector<motion_double::Variable> variables;
  float x = 0.0f, y = 0.0f;
  float scale = 1.0f;
  float rotation = 0.0f;
  // The bytes at shifts 8, 16 and 24 are each 0x80, which Tint leaves unchanged. The low byte is
  // never read.
  uint32_t tone = 0x808080FFu;
  uint8_t on = 1;
  int32_t flag = 0;
  float values[3] = {1.0f, 1.0f, 1.0f};
  uint8_t byte252 = 0;
  // Every Advance adds to this, even while the player is switched off. Draw multiplies it by the
  // file's dx and dy, counting from the load and not from the last SetPosition.
  float frames = 0.0f;
};

// Ids count up from 1 and are never reused, so the log tells a new player from a released one. An
// id of 0 in a log line means an unknown handle.
struct State {
  std::vector<std::unique_ptr<Driver>> drivers;
  std::vector<std::unique_ptr<Player>> players;
  int nextDriver = 1;
  int nextPlayer = 1;
  std::string logPath;
  FILE* log = nullptr;
  ~State() {
    if (log != nullptr) std::fclose(log);
  }
};
State& S() {
  static State state;
  return state;
}

// The variable is read on every call. The log reopens in append mode whenever the path changes, so
// a test can switch files between cases. After a failed open the next call tries again. Each line
// is flushed so a test reading mid-run sees it.
void Log(const char* format, ...) {
  State& s = S();
  const char* path = std::getenv("VANTIR_TEST_MOTION_LOG");
  if (path == nullptr || path[0] == '\0') return;
  if (s.log == nullptr || s.logPath != path) {
    if (s.log != nullptr) std::fclose(s.log);
    s.logPath = path;
    s.log = std::fopen(path, "a");
    if (s.log == nullptr) return;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(s.log, format, args);
  va_end(args);
  std::fputc('\n', s.log);
  std::fflush(s.log);
}

// This is a linear search by address over the drivers that are still alive.
Driver* DriverOf(void* handle) {
  for (auto& d : S().drivers)
    if (d.get() == handle) return d.get();
  return nullptr;
}
Player* PlayerOf(void* handle) {
  for (auto& p : S().players)
    if (p.get() == handle) return p.get();
  return nullptr;
}
int Id(void* handle) {
  Player* p = PlayerOf(handle);
  return p != nullptr ? p->id : 0;
}

// Names are compared byte for byte, and the first match wins if the file repeats a name.
TimelineRun* FindTimeline(Player* p, const char* name) {
  if (p == nullptr || name == nullptr) return nullptr;
  for (TimelineRun& t : p->timelines)
    if (t.timeline.name == name) return &t;
  return nullptr;
}
bool AnyPlaying(const Player* p) {
  for (const TimelineRun& t : p->timelines)
    if (t.state != TimelineState::STOPPED) return true;
  return false;
}

// A name the device does not resolve leaves the pointer null, which complete then catches.
template <typename T>
void Lookup(const VtMotionDevice* device, const char* name, T* out) {
  *out = reinterpret_cast<T>(device->getProcAddress(name));
}

// ---- Entries ------------------------------------------------------------------

void* CreateDriver(const VtMotionDevice* device) {
  // Draw calls getTransforms without checking it, so a device without it is refused here. The
  // version check uses the header's constant even in a build with another MOTION_DOUBLE_ABI.
  if (device == nullptr || device->abiVersion != VT_MOTION_ABI_VERSION || device->getTransforms == nullptr) {
    Log("2 null");
    return nullptr;
  }
  auto d = std::make_unique<Driver>();
  d->id = S().nextDriver++;
  d->device = device;
  // GL is used only with both a lookup function and an EGL context. Otherwise the driver still
  // logs and computes rectangles but never clears, which the log shows as gl=0.
  if (device->getProcAddress != nullptr && device->eglContext != nullptr) {
    GlCalls& gl = d->gl;
    Lookup(device, "glGenFramebuffers", &gl.genFramebuffers);
    Lookup(device, "glDeleteFramebuffers", &gl.deleteFramebuffers);
    Lookup(device, "glBindFramebuffer", &gl.bindFramebuffer);
    Lookup(device, "glFramebufferTexture2D", &gl.framebufferTexture2D);
    Lookup(device, "glViewport", &gl.viewport);
    Lookup(device, "glEnable", &gl.enable);
    Lookup(device, "glDisable", &gl.disable);
    Lookup(device, "glScissor", &gl.scissor);
    Lookup(device, "glClearColor", &gl.clearColor);
    Lookup(device, "glClear", &gl.clear);
    gl.complete = gl.genFramebuffers && gl.deleteFramebuffers && gl.bindFramebuffer && gl.framebufferTexture2D &&
                  gl.viewport && gl.enable && gl.disable && gl.scissor && gl.clearColor && gl.clear;
  }
  Log("2 d%d gl=%d", d->id, d->gl.complete ? 1 : 0);
  S().drivers.push_back(std::move(d));
  return S().drivers.back().get();
}

// The filter sees only the colour's four bytes, at COLOUR_OFFSET, and only for an image that
// starts with the magic and holds at least 8 bytes. It can rewrite them in place before LoadPlayer
// reads the same image.
void PrepareImage(uint8_t* image, uint32_t size, VtMotionPixelFilter filter) {
  Log("3 %u", size);
  if (image != nullptr && size >= motion_double::COLOUR_OFFSET + 4 && filter != nullptr &&
      std::equal(image, image + 4, motion_double::MAGIC))
    filter(image + motion_double::COLOUR_OFFSET, 4);
}

void ReleaseDriver(void* handle) {
  Driver* d = DriverOf(handle);
  Log("102 d%d", d != nullptr ? d->id : 0);
  if (d == nullptr) return;
  // The framebuffer is deleted only when GL was complete, because that is the only case in which
  // SetTarget can have made one.
  if (d->framebuffer != 0 && d->gl.complete) d->gl.deleteFramebuffers(1, &d->framebuffer);
  auto& drivers = S().drivers;
  drivers.erase(std::remove_if(drivers.begin(), drivers.end(), [&](const auto& p) { return p.get() == d; }),
                drivers.end());
}

void* LoadPlayer(void* driver, const uint8_t* image, uint32_t size, void** out) {
  Driver* d = DriverOf(driver);
  // The player is made before the check so ReadMotionFile can fill its file. On failure the
  // unique_ptr discards it.
  auto p = std::make_unique<Player>();
  if (d == nullptr || !motion_double::ReadMotionFile(image, size, &p->file)) {
    Log("119 null");
    return nullptr;
  }
  p->id = S().nextPlayer++;
  p->driver = d;
  // Each timeline of the file starts STOPPED, with nothing elapsed and weight 0.
  for (const motion_double::Timeline& t : p->file.timelines) p->timelines.push_back({t});
  // The player keeps its own list, so SetVariable never changes the parsed file.
  p->variables = p->file.variables;
  Log("119 p%d colour=%08x", p->id, p->file.colour);
  S().players.push_back(std::move(p));
  if (out != nullptr) *out = S().players.back().get();
  return S().players.back().get();
}

// The size is recorded even without GL, since Draw draws nothing while width or height is not
// positive.
void SetTarget(void* driver, uint32_t texture, int32_t width, int32_t height) {
  Driver* d = DriverOf(driver);
  Log("121 d%d %u %d %d", d != nullptr ? d->id : 0, texture, width, height);
  if (d == nullptr) return;
  d->texture = texture;
  d->width = width;
  d->height = height;
  if (d->gl.complete && texture != 0) {
    // One framebuffer per driver is generated on first use and re-attached to each new texture. A
    // texture of 0 leaves the earlier attachment as it was.
    if (d->framebuffer == 0) d->gl.genFramebuffers(1, &d->framebuffer);
    d->gl.bindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
    d->gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    d->gl.viewport(0, 0, width, height);
  }
}

// Erasing the unique_ptr destroys the player. An unknown handle logs p0 and removes nothing.
void ReleasePlayer(void* player) {
  Log("202 p%d", Id(player));
  auto& players = S().players;
  players.erase(std::remove_if(players.begin(), players.end(), [&](const auto& p) { return p.get() == player; }),
                players.end());
}

void StartPlayer(void* player) { Log("205 p%d", Id(player)); }

void SetSwitch(void* player, uint8_t on) {
  Log("208 p%d %u", Id(player), on);
  if (Player* p = PlayerOf(player)) p->on = on;
}

void SetFlag(void* player, int32_t flag) {
  Log("212 p%d %d", Id(player), flag);
  if (Player* p = PlayerOf(player)) p->flag = flag;
}

// There is one instance per ordinal, so each table entry logs its own number. Table maps 214, 218
// and 216 to indexes 0, 1 and 2, and Draw reads none of them.
template <int ORDINAL, int INDEX>
void SetValue(void* player, float v) {
  Log("%d p%d %g", ORDINAL, Id(player), v);
  if (Player* p = PlayerOf(player)) p->values[INDEX] = v;
}

// Only x and y are kept, so the move is immediate. z and frames appear only in the log.
void SetPosition(void* player, float x, float y, float z, float frames) {
  Log("220 p%d %g %g %g %g", Id(player), x, y, z, frames);
  if (Player* p = PlayerOf(player)) {
    p->x = x;
    p->y = y;
  }
}

// The scale applies at once. frames and easing are only logged, here and in SetRotation and
// SetTone.
void SetScale(void* player, float s, float frames, float easing) {
  Log("222 p%d %g %g %g", Id(player), s, frames, easing);
  if (Player* p = PlayerOf(player)) p->scale = s;
}

void SetRotation(void* player, float r, float frames, float easing) {
  Log("224 p%d %g %g %g", Id(player), r, frames, easing);
  if (Player* p = PlayerOf(player)) p->rotation = r;
}

void SetTone(void* player, uint32_t rgba, float frames, float easing) {
  Log("226 p%d %08x %g %g", Id(player), rgba, frames, easing);
  if (Player* p = PlayerOf(player)) p->tone = rgba;
}

// The count includes names added by SetVariable after the load.
int32_t CountVariables(void* player) {
  Player* p = PlayerOf(player);
  const int32_t n = p != nullptr ? static_cast<int32_t>(p->variables.size()) : 0;
  Log("228 p%d %d", Id(player), n);
  return n;
}

const char* VariableName(void* player, int32_t index) {
  Log("229 p%d %d", Id(player), index);
  Player* p = PlayerOf(player);
  // The returned pointer stays valid only until a later SetVariable appends a name or the player
  // is released.
  if (p == nullptr || index < 0 || index >= static_cast<int32_t>(p->variables.size())) return "";
  return p->variables[static_cast<size_t>(index)].name.c_str();
}

// The first matching name is updated. A name not yet known is appended, so CountVariables grows by
// one.
void SetVariable(void* player, const char* name, float value, float frames, float easing) {
  Log("233 p%d %s %g %g %g", Id(player), name, value, frames, easing);
  Player* p = PlayerOf(player);
  if (p == nullptr || name == nullptr) return;
  for (motion_double::Variable& v : p->variables) {
    if (v.name == name) {
      v.value = value;
      return;
    }
  }
  p->variables.push_back({name, value});
}

float GetVariable(void* player, const char* name) {
  Log("234 p%d %s", Id(player), name);
  Player* p = PlayerOf(player);
  if (p == nullptr || name == nullptr) return 0.0f;
  for (const motion_double::Variable& v : p->variables)
    if (v.name == name) return v.value;
  return 0.0f;
}

// The five values are only logged, and so is the reset that follows.
void SetParameters(void* player, float a, float b, float c, float d, float e) {
  Log("235 p%d %g %g %g %g %g", Id(player), a, b, c, d, e);
}

void ResetParameters(void* player) { Log("236 p%d", Id(player)); }

uint8_t TimelineExists(void* player, const char* name) {
  const uint8_t r = FindTimeline(PlayerOf(player), name) != nullptr ? 1 : 0;
  Log("244 p%d %s %u", Id(player), name, r);
  return r;
}

// A known timeline restarts from elapsed 0 even while it runs. A blended run starts at weight 0
// and any other mode at weight 1.
void PlayTimeline(void* player, const char* name, int32_t mode) {
  Log("245 p%d %s %d", Id(player), name, mode);
  if (TimelineRun* t = FindTimeline(PlayerOf(player), name)) {
    t->state = mode == VT_MOTION_TIMELINE_BLENDED ? TimelineState::BLENDED : TimelineState::MAIN;
    t->elapsed = 0.0f;
    t->weight = mode == VT_MOTION_TIMELINE_BLENDED ? 0.0f : 1.0f;
  }
}

uint8_t TimelinePlaying(void* player, const char* name) {
  Player* p = PlayerOf(player);
  uint8_t r = 0;
  // A null or empty name asks whether any timeline runs. For example, "" with one BLENDED run
  // gives 1.
  if (p != nullptr && (name == nullptr || name[0] == '\0')) {
    r = AnyPlaying(p) ? 1 : 0;
  } else if (TimelineRun* t = FindTimeline(p, name)) {
    r = t->state != TimelineState::STOPPED ? 1 : 0;
  }
  Log("246 p%d %s %u", Id(player), name != nullptr ? name : "", r);
  return r;
}

void StopTimeline(void* player, const char* name) {
  Log("247 p%d %s", Id(player), name);
  TimelineRun* t = FindTimeline(PlayerOf(player), name);
  if (t != nullptr && t->state == TimelineState::MAIN) t->state = TimelineState::STOPPED;
}

// The weight is set at once. The stop flag does not change the state.
void BlendTimeline(void* player, const char* name, float weight, float frames, float easing, uint8_t stop) {
  Log("248 p%d %s %g %g %g %u", Id(player), name, weight, frames, easing, stop);
  if (TimelineRun* t = FindTimeline(PlayerOf(player), name)) t->weight = weight;
}

void FadeOutTimeline(void* player, const char* name, float frames, float easing) {
  Log("251 p%d %s %g %g", Id(player), name, frames, easing);
  TimelineRun* t = FindTimeline(PlayerOf(player), name);
  if (t != nullptr && t->state == TimelineState::BLENDED) t->state = TimelineState::STOPPED;
}

// This stays 0 until RequestAction sets it to 1, and nothing here sets it back.
uint8_t QueryByte(void* player) {
  Player* p = PlayerOf(player);
  const uint8_t r = p != nullptr ? p->byte252 : 0;
  Log("252 p%d %u", Id(player), r);
  return r;
}

void RequestAction(void* player) {
  Log("253 p%d", Id(player));
  if (Player* p = PlayerOf(player)) p->byte252 = 1;
}

// A run ends on the call that takes elapsed to its length. A 10-frame timeline advanced by 4 three
// times stops at 12, and a 0-frame timeline stops even on Advance(0).
void Advance(void* player, float frames) {
  Log("254 p%d %g", Id(player), frames);
  Player* p = PlayerOf(player);
  if (p == nullptr) return;
  p->frames += frames;
  for (TimelineRun& t : p->timelines) {
    if (t.state == TimelineState::STOPPED) continue;
    t.elapsed += frames;
    if (t.elapsed >= t.timeline.frames) t.state = TimelineState::STOPPED;
  }
}

uint8_t Animating(void* player) {
  Player* p = PlayerOf(player);
  const uint8_t r = p != nullptr && AnyPlaying(p) ? 1 : 0;
  Log("255 p%d %u", Id(player), r);
  return r;
}

// v (a row vector) times the row-major matrix m.
void Transform(const float* v, const float* m, float* out) {
  // Column c sums v[r] * m[4r + c], so a translation lies in m[12], m[13] and m[14].
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}

uint8_t Tint(uint32_t channel, uint32_t tone) {
  // 0x80 keeps the channel unchanged. 0x40 halves 0xFF to 127, and 0xFF on 0xFF gives 508, which
  // is clamped to 255.
  return static_cast<uint8_t>(std::min<uint32_t>(255, channel * tone / 128));
}

// The point goes through world, view and projection in turn, is divided by w and mapped to target
// pixels with y flipped. For example, clip (0, 0, z, 1) on a 256×128 target gives the pixel (128,
// 64).
void Draw(void* player) {
  Player* p = PlayerOf(player);
  if (p == nullptr) {
    Log("256 p0");
    return;
  }
  if (p->on == 0) {
    Log("256 p%d off", p->id);
    return;
  }
  Driver* d = p->driver;
  float world[16], view[16], projection[16];
  d->device->getTransforms(d->device->host, world, view, projection);
  const float point[4] = {p->x + p->file.dx * p->frames, p->y + p->file.dy * p->frames, 0.0f, 1.0f};
  float a[4], b[4], clip[4];
  Transform(point, world, a);
  Transform(a, view, b);
  Transform(b, projection, clip);
  // A w of 0 would divide by zero, and a target without a size has no pixels, so neither draws.
  if (clip[3] == 0.0f || d->width <= 0 || d->height <= 0) {
    Log("256 p%d none", p->id);
    return;
  }
  const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(d->width);
  const float y = (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(d->height);
  // floor, not truncation, so a point at -0.5 maps to pixel -1 rather than 0.
  const int32_t left = static_cast<int32_t>(std::floor(x));
  const int32_t top = static_cast<int32_t>(std::floor(y));
  // The file's size is scaled and rounded. For example, width 8 at scale 1.5 gives 12.
  const int32_t width = static_cast<int32_t>(std::lround(static_cast<float>(p->file.width) * p->scale));
  const int32_t height = static_cast<int32_t>(std::lround(static_cast<float>(p->file.height) * p->scale));
  const uint32_t c = p->file.colour;  // B, G, R, A from the low byte
  // Tone bytes pair with the colour bytes: tone shifted by 8 tints the colour's low byte, 16 the
  // next, 24 the third. Alpha is left untinted.
  const uint8_t blue = Tint(c & 0xFF, (p->tone >> 8) & 0xFF);
  const uint8_t green = Tint((c >> 8) & 0xFF, (p->tone >> 16) & 0xFF);
  const uint8_t red = Tint((c >> 16) & 0xFF, (p->tone >> 24) & 0xFF);
  const uint8_t alpha = static_cast<uint8_t>(c >> 24);
  Log("256 p%d %d %d %d %d %02x%02x%02x%02x", p->id, left, top, width, height, blue, green, red, alpha);
  // Clearing needs a framebuffer, which exists only after SetTarget with a nonzero texture.
  if (d->gl.complete && d->framebuffer != 0) {
    d->gl.enable(GL_SCISSOR_TEST);
    d->gl.scissor(left, top, width, height);
    // The tile holds the engine's bytes B, G, R, A in GL's R, G, B, A.
    d->gl.clearColor(blue / 255.0f, green / 255.0f, red / 255.0f, alpha / 255.0f);
    d->gl.clear(GL_COLOR_BUFFER_BIT);
    // The scissor is switched off again so later clears or draws on the same context are not
    // clipped to this rectangle.
    d->gl.disable(GL_SCISSOR_TEST);
  }
}

// This is a harmless target for table slots that have no entry of their own.
void NotCalled() {}

// The table is filled on the first call and returned unchanged after that. Slot 0 is never set and
// stays null.
[[maybe_unused]] const void* const* Table() {
  static const void* table[VT_MOTION_ORDINAL_COUNT] = {};
  static bool filled = false;
  if (filled) return table;
  filled = true;
  // Ordinals the engine looks up but never calls point at a function too.
  for (uint32_t i = 1; i < VT_MOTION_ORDINAL_COUNT; ++i) table[i] = reinterpret_cast<const void*>(&NotCalled);
  // The generic lambda takes any function pointer type and stores it in the slot of that ordinal.
  auto set = [](int ordinal, auto f) { table[ordinal] = reinterpret_cast<const void*>(f); };
  set(2, &CreateDriver);
  set(3, &PrepareImage);
  set(102, &ReleaseDriver);
  set(119, &LoadPlayer);
  set(121, &SetTarget);
  set(202, &ReleasePlayer);
  set(205, &StartPlayer);
  set(208, &SetSwitch);
  set(212, &SetFlag);
  set(214, &SetValue<214, 0>);
  set(218, &SetValue<218, 1>);
  set(216, &SetValue<216, 2>);
  set(220, &SetPosition);
  set(222, &SetScale);
  set(224, &SetRotation);
  set(226, &SetTone);
  set(228, &CountVariables);
  set(229, &VariableName);
  set(233, &SetVariable);
  set(234, &GetVariable);
  set(235, &SetParameters);
  set(236, &ResetParameters);
  set(244, &TimelineExists);
  set(245, &PlayTimeline);
  set(246, &TimelinePlaying);
  set(247, &StopTimeline);
  set(248, &BlendTimeline);
  set(251, &FadeOutTimeline);
  set(252, &QueryByte);
  set(253, &RequestAction);
  set(254, &Advance);
  set(255, &Animating);
  set(256, &Draw);
#ifdef MOTION_DOUBLE_LEAVE_OUT
  // This runs after every set above, so it clears the chosen ordinal even when that ordinal has an
  // entry.
  table[MOTION_DOUBLE_LEAVE_OUT] = nullptr;
#endif
  return table;
}

}  // namespace

#ifndef MOTION_DOUBLE_NO_TABLE
extern "C" __attribute__((visibility("default"))) const void* const* vt_motion_entry_table(uint32_t abiVersion,
                                                                                           uint32_t* count) {
  if (abiVersion != MOTION_DOUBLE_ABI) return nullptr;
  // The caller learns the table's length, and every slot from 1 upward is filled unless left out
  // at build time.
  if (count != nullptr) *count = VT_MOTION_ORDINAL_COUNT;
  return Table();
}
#endif
