// TEST DOUBLE. The motion files of the motion plug-in's test double: a
// format of our own that only the double reads, written by the tests, the
// benchmark and the fuzz seeds. Little-endian:
//
//   "VTMF"               magic
//   u32 colour           BGRA, the rectangle's colour
//   i32 width, height    the rectangle's size in pixels at scale 1
//   f32 dx, dy           pixels the rectangle moves per frame
//   u32 timelines        then each: u8 length, UTF-8 name, f32 frames
//   u32 variables        then each: u8 length, Shift-JIS name, f32 value
//
// No engine header: the double includes this file too.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace motion_double {

constexpr char MAGIC[4] = {'V', 'T', 'M', 'F'};

struct Timeline {
  std::string name;  // UTF-8
  float frames = 0.0f;
};
struct Variable {
  std::string name;  // Shift-JIS bytes
  float value = 0.0f;
};
struct MotionFile {
  uint32_t colour = 0xFF0000FFu;  // B, G, R, A in the bytes: opaque red
  int32_t width = 8;
  int32_t height = 4;
  float dx = 0.0f;
  float dy = 0.0f;
  std::vector<Timeline> timelines;
  std::vector<Variable> variables;
};

// The bytes of a motion file; the colour's bytes lie at COLOUR_OFFSET.
constexpr size_t COLOUR_OFFSET = 4;

inline std::vector<uint8_t> WriteMotionFile(const MotionFile& f) {
  std::vector<uint8_t> out(MAGIC, MAGIC + 4);
  auto raw = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto f32 = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  };
  auto text = [&](const std::string& s) {
    out.push_back(static_cast<uint8_t>(s.size() > 255 ? 255 : s.size()));
    raw(s.data(), s.size() > 255 ? 255 : s.size());
  };
  u32(f.colour);
  u32(static_cast<uint32_t>(f.width));
  u32(static_cast<uint32_t>(f.height));
  f32(f.dx);
  f32(f.dy);
  u32(static_cast<uint32_t>(f.timelines.size()));
  for (const Timeline& t : f.timelines) {
    text(t.name);
    f32(t.frames);
  }
  u32(static_cast<uint32_t>(f.variables.size()));
  for (const Variable& v : f.variables) {
    text(v.name);
    f32(v.value);
  }
  return out;
}

// Reads a motion file; false for a wrong magic or a file cut short.
inline bool ReadMotionFile(const uint8_t* data, size_t size, MotionFile* f) {
  size_t at = 0;
  auto take = [&](void* p, size_t n) {
    if (size - at < n) return false;
    std::memcpy(p, data + at, n);
    at += n;
    return true;
  };
  auto u32 = [&](uint32_t* v) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
  };
  auto f32 = [&](float* v) {
    uint32_t bits;
    if (!u32(&bits)) return false;
    std::memcpy(v, &bits, 4);
    return true;
  };
  auto text = [&](std::string* s) {
    uint8_t n;
    if (!take(&n, 1) || size - at < n) return false;
    s->assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return true;
  };
  char magic[4];
  if (data == nullptr || !take(magic, 4) || std::memcmp(magic, MAGIC, 4) != 0) return false;
  uint32_t w, h, count;
  if (!u32(&f->colour) || !u32(&w) || !u32(&h) || !f32(&f->dx) || !f32(&f->dy) || !u32(&count)) return false;
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(h);
  f->timelines.clear();
  for (uint32_t i = 0; i < count; ++i) {
    Timeline t;
    if (!text(&t.name) || !f32(&t.frames)) return false;
    f->timelines.push_back(t);
  }
  if (!u32(&count)) return false;
  f->variables.clear();
  for (uint32_t i = 0; i < count; ++i) {
    Variable v;
    if (!text(&v.name) || !f32(&v.value)) return false;
    f->variables.push_back(v);
  }
  return true;
}

}  // namespace motion_double
