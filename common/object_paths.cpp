#include "common/object_paths.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "common/errors.h"
#include "common/sjis.h"

namespace vt {

namespace {

// Where the last segment of res (n bytes) begins, 0 when there is none. The
// scan runs forward so that a '/' taken as the trail byte of a malformed
// two-byte character is treated exactly as the forward segment scan did.
size_t LastSegmentStart(const char* res, size_t n) {
  size_t start = 0;
  bool afterSlash = true;
  size_t i = 0;
  while (i < n) {
    if (res[i] == '/') {
      afterSlash = true;
      ++i;
      continue;
    }
    if (afterSlash) start = i;
    afterSlash = false;
    i += (IsLeadByte(res[i]) && i + 1 < n) ? 2 : 1;
  }
  return start;
}

// Resolves the segments of work (length bytes) into res, which has room for
// length + 1 bytes; returns the length written.
size_t ResolveSegments(const char* work, size_t length, char* res) {
  size_t n = 0;
  size_t i = 0;
  while (i < length) {
    if (work[i] == '/') {  // a separator where a segment would begin
      res[n++] = '/';
      ++i;
      continue;
    }
    size_t end = i;
    while (end < length && work[end] != '/') end += (IsLeadByte(work[end]) && end + 1 < length) ? 2 : 1;
    const bool hasSlash = end < length;
    const size_t segLength = end - i;
    if (hasSlash && segLength == 2 && work[i] == '.' && work[i + 1] == '.') {
      n = LastSegmentStart(res, n);  // drop the last segment and its separators
    } else if (!(hasSlash && segLength == 1 && work[i] == '.')) {
      const size_t copy = segLength + (hasSlash ? 1 : 0);
      std::memcpy(res + n, work + i, copy);
      n += copy;
    }
    i = end + (hasSlash ? 1 : 0);
  }
  res[n] = '\0';
  return n;
}

void ReportBadPath(std::string_view workPath) { ReportScriptErrorFormat(ERROR_BAD_PATH, 1, workPath); }

}  // namespace

int8_t ResolvePath(char* out, const char* path, const char* base, int8_t allowBlanks) {
  // out is written only at the end, so it may be the base or path buffer.
  if (path == nullptr) path = "";
  if (base == nullptr) base = "";
  const size_t baseLength = std::strlen(base);
  const size_t pathLength = std::strlen(path);

  bool plain = true;
  for (const char* p = path; *p != '\0'; p = SjisNext(p)) {
    if (*p == '.' || *p == '/' || *p == ':') {
      plain = false;
      break;
    }
  }

  // The work path: base and path joined, or the path alone after a ':'.
  const char* tail = path;
  bool withBase = true;
  if (!plain && path[0] == ':') {
    tail = path + 1;
    if (*tail == '/') ++tail;
    withBase = false;
  } else if (!plain && path[0] == '/') {
    tail = path + 1;
  }
  const size_t tailLength = pathLength - static_cast<size_t>(tail - path);
  const size_t prefix = (withBase && baseLength > 0) ? baseLength + 1 : 0;
  const size_t workLength = prefix + tailLength;

  // Paths of every length are resolved; only a result that does not fit the
  // caller's buffer is refused. Short work paths stay on the stack.
  char stackBuffer[2 * PATH_BUFFER_SIZE];
  std::unique_ptr<char[]> heapBuffer;
  char* work = stackBuffer;
  if (workLength >= PATH_BUFFER_SIZE) {
    heapBuffer = std::make_unique<char[]>(2 * (workLength + 1));
    work = heapBuffer.get();
  }
  char* res = work + (workLength + 1);
  if (prefix > 0) {
    std::memcpy(work, base, baseLength);
    work[baseLength] = '/';
  }
  std::memcpy(work + prefix, tail, tailLength);
  work[workLength] = '\0';

  if (plain) {
    if (workLength >= PATH_BUFFER_SIZE) {
      out[0] = '\0';
      ReportBadPath({work, workLength});
      return -1;
    }
    std::memcpy(out, work, workLength + 1);
    return 0;
  }

  if (workLength == 0) {
    out[0] = '\0';
    return 0;
  }
  if (allowBlanks == 0) {
    for (const char* p = work; *p != '\0'; p = SjisNext(p)) {
      if (*p == ' ') {
        out[0] = '\0';
        ReportBadPath({work, workLength});
        return -1;
      }
    }
  }

  size_t n = ResolveSegments(work, workLength, res);
  int8_t result = 0;
  if (n > 0 && res[n - 1] == '/') {
    res[--n] = '\0';
    result = 1;
  }
  if (n >= PATH_BUFFER_SIZE) {
    out[0] = '\0';
    ReportBadPath({work, workLength});
    return -1;
  }
  std::memcpy(out, res, n + 1);
  return result;
}

}  // namespace vt
