/*
 * Implements the CP932 helpers: a lead-byte table built at compile time from the two lead ranges,
 * case-blind comparisons and in-place rewrites that step over two-byte characters, cutting texts
 * on character boundaries, and a cache of converted system texts.
 */
#include "common/sjis.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/text/cp932.h"

namespace vt {

namespace {
constexpr std::array<uint8_t, 256> MakeLeadTable() {
  std::array<uint8_t, 256> t{};
  for (int b = 0x81; b <= 0x9F; ++b) t[b] = 1;
  for (int b = 0xE0; b <= 0xFC; ++b) t[b] = 1;
  return t;
}
constexpr std::array<uint8_t, 256> LEAD_FLAGS = MakeLeadTable();
}  // namespace

const uint8_t LeadByteTable[256] = {
#define VT_ROW(base)                                                                                                \
  LEAD_FLAGS[base + 0], LEAD_FLAGS[base + 1], LEAD_FLAGS[base + 2], LEAD_FLAGS[base + 3], LEAD_FLAGS[base + 4],     \
      LEAD_FLAGS[base + 5], LEAD_FLAGS[base + 6], LEAD_FLAGS[base + 7], LEAD_FLAGS[base + 8], LEAD_FLAGS[base + 9], \
      LEAD_FLAGS[base + 10], LEAD_FLAGS[base + 11], LEAD_FLAGS[base + 12], LEAD_FLAGS[base + 13],                   \
      LEAD_FLAGS[base + 14], LEAD_FLAGS[base + 15]
    VT_ROW(0),   VT_ROW(16),  VT_ROW(32),  VT_ROW(48),  VT_ROW(64),  VT_ROW(80),  VT_ROW(96),  VT_ROW(112),
    VT_ROW(128), VT_ROW(144), VT_ROW(160), VT_ROW(176), VT_ROW(192), VT_ROW(208), VT_ROW(224), VT_ROW(240),
#undef VT_ROW
};

bool EqualNoCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Character boundaries follow a alone: both bytes of a two-byte character must match exactly,
    // while a lead byte in the last position falls to the single-byte compare, where folding
    // leaves it unchanged.
    if (IsLeadByte(a[i]) && i + 1 < length) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool EqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const size_t length = std::strlen(a);
  // Unequal lengths fail before any byte is compared, so "abc" and "ABCD" differ at once.
  return std::strlen(b) == length && EqualNoCase(a, b, length);
}

int EndsWithNoCase(const char* text, const char* suffix) {
  if (text == nullptr || suffix == nullptr) return 0;
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(suffix);
  if (m > n) return 0;
  const char* tail = text + (n - m);
  for (size_t i = 0; i < m; ++i)
    if (FoldAscii(tail[i]) != FoldAscii(suffix[i])) return 0;
  return 1;
}

void LowerCaseAscii(char* text) {
  for (char* p = text; *p != '\0';) {
    if (IsLeadByte(*p)) {
      // A lead byte right before the terminator ends the scan instead of stepping over the NUL.
      if (p[1] == '\0') break;
      p += 2;
      continue;
    }
    *p = FoldAscii(*p);
    ++p;
  }
}

void ReplaceByteSjis(char* text, char from, char to) {
  for (char* p = text; *p != '\0';) {
    if (IsLeadByte(*p)) {
      if (p[1] == '\0') break;
      p += 2;
      continue;
    }
    if (*p == from) *p = to;
    ++p;
  }
}

const char* SysText(const char* utf8) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<std::string>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  // Entries are never erased and each string lives in its own heap block, so the returned pointer
  // stays valid; the mutex lets several threads call this together.
  auto& slot = cache[utf8];
  if (!slot) slot = std::make_unique<std::string>(plat::Utf8ToCp932(utf8));
  return slot->c_str();
}

size_t CutAtCharacter(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  return LastBoundary(text, limit);
}

size_t LastBoundary(const char* text, size_t limit) {
  size_t i = 0;
  while (i < limit) {
    const size_t step = IsLeadByte(text[i]) ? 2 : 1;
    // A two-byte character that would cross limit is left out: with a lead byte at index 3 and
    // limit 4 the result is 3.
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

}  // namespace vt
