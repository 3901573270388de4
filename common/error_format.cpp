#include "common/error_format.h"

#include <cstdio>

#include "common/sjis.h"

namespace vt {
namespace {

// Widths and precisions beyond the message size cannot show anyway.
constexpr int MAX_FIELD = 1023;

struct Sink {
  char* out;
  size_t cap;  // bytes available for text (without the terminator)
  size_t len = 0;
  bool cut = false;

  void Put(const char* s, size_t n) {
    const size_t room = cap - len;
    if (n > room) {
      n = room;
      cut = true;
    }
    if (n > 0) std::memcpy(out + len, s, n);
    len += n;
  }
  void Fill(char c, size_t n) {
    for (size_t k = 0; k < n && !cut; ++k) Put(&c, 1);
  }
};

struct Spec {
  char flags[6] = {};  // each of "-+ #0" at most once
  int flagCount = 0;
  int width = -1;
  int precision = -1;
  int lengthBits = 32;       // integer width the length prefix asks for
  bool shortLength = false;  // h or hh: the value is cut to that width
  bool leftAlign = false;

  void AddFlag(char c) {
    for (int k = 0; k < flagCount; ++k)
      if (flags[k] == c) return;
    flags[flagCount++] = c;
    if (c == '-') leftAlign = true;
  }
  // A C format of these flags, width and precision for one conversion; the
  // caller passes the matching value type.
  void Build(char* buffer, size_t size, const char* length, char conversion) const {
    char w[16] = "";
    char p[16] = "";
    if (width >= 0) std::snprintf(w, sizeof w, "%d", width);
    if (precision >= 0) std::snprintf(p, sizeof p, ".%d", precision);
    std::snprintf(buffer, size, "%%%s%s%s%s%c", flags, w, p, length, conversion);
  }
};

bool IsInteger(const ErrorArg& a) { return a.kind == ErrorArg::INT || a.kind == ErrorArg::UINT; }

// The integer's bits as the conversion reads them: the caller's value
// (sign- or zero-extended from its own type), cut to the width of an h or
// hh prefix; a wider argument than the prefix says is never cut otherwise.
uint64_t IntegerBits(const ErrorArg& a, const Spec& spec, int* bits) {
  uint64_t v = a.kind == ErrorArg::INT ? static_cast<uint64_t>(a.i) : a.u;
  int w = spec.lengthBits;
  if (!spec.shortLength && a.bits > w) w = a.bits;
  *bits = w;
  if (w < 64) v &= (uint64_t{1} << w) - 1;
  return v;
}

int64_t SignedOf(uint64_t v, int bits) {
  if (bits < 64 && (v & (uint64_t{1} << (bits - 1))) != 0) v |= ~((uint64_t{1} << bits) - 1);
  return static_cast<int64_t>(v);
}

void PutPadded(Sink& sink, const Spec& spec, const char* s, size_t n) {
  const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  const size_t pad = width > n ? width - n : 0;
  if (!spec.leftAlign) sink.Fill(' ', pad);
  sink.Put(s, n);
  if (spec.leftAlign) sink.Fill(' ', pad);
}

// Parses a number of a width or precision; stops at MAX_FIELD.
int ParseNumber(std::string_view f, size_t* i) {
  int v = 0;
  while (*i < f.size() && f[*i] >= '0' && f[*i] <= '9') {
    v = v * 10 + (f[*i] - '0');
    if (v > MAX_FIELD) v = MAX_FIELD;
    ++*i;
  }
  return v;
}

bool StartsWith(std::string_view f, size_t i, const char* s) { return f.substr(i, std::strlen(s)) == s; }

}  // namespace

size_t FormatErrorText(char* out, size_t outSize, std::string_view head, std::string_view f, const ErrorArg* args,
                       size_t argCount) {
  if (out == nullptr || outSize == 0) return 0;
  Sink sink{out, outSize - 1};
  sink.Put(head.data(), head.size());
  size_t next = 0;  // next argument
  size_t i = 0;
  while (i < f.size() && !sink.cut) {
    const char c = f[i];
    if (c != '%') {
      // Two-byte characters are copied whole.
      const size_t n = (IsLeadByte(c) && i + 1 < f.size()) ? 2 : 1;
      sink.Put(f.data() + i, n);
      i += n;
      continue;
    }
    const size_t start = i++;
    if (i < f.size() && f[i] == '%') {
      sink.Put("%", 1);
      ++i;
      continue;
    }
    Spec spec;
    bool ok = true;
    while (i < f.size() && std::strchr("-+ #0", f[i]) != nullptr && f[i] != '\0') spec.AddFlag(f[i++]);
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (next < argCount && IsInteger(args[next])) {
        int bits = 0;
        const uint64_t raw = IntegerBits(args[next], spec, &bits);
        const int64_t w = SignedOf(raw, bits);
        if (w < 0) spec.AddFlag('-');
        spec.width = static_cast<int>(w < 0 ? (w < -MAX_FIELD ? MAX_FIELD : -w) : (w > MAX_FIELD ? MAX_FIELD : w));
      } else {
        ok = false;
      }
      ++next;
    } else if (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      spec.width = ParseNumber(f, &i);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        if (next < argCount && IsInteger(args[next])) {
          int bits = 0;
          const uint64_t raw = IntegerBits(args[next], spec, &bits);
          const int64_t p = SignedOf(raw, bits);
          spec.precision = p < 0 ? -1 : static_cast<int>(p > MAX_FIELD ? MAX_FIELD : p);
        } else {
          ok = false;
        }
        ++next;
      } else {
        spec.precision = ParseNumber(f, &i);
      }
    }
    // Length prefixes, including the 64-bit ones of the Windows runtime.
    if (StartsWith(f, i, "I64")) {
      spec.lengthBits = 64;
      i += 3;
    } else if (StartsWith(f, i, "I32")) {
      i += 3;
    } else if (StartsWith(f, i, "hh")) {
      spec.lengthBits = 8;
      spec.shortLength = true;
      i += 2;
    } else if (StartsWith(f, i, "ll")) {
      spec.lengthBits = 64;
      i += 2;
    } else if (i < f.size() && f[i] == 'h') {
      spec.lengthBits = 16;
      spec.shortLength = true;
      ++i;
    } else if (i < f.size() && std::strchr("IjztqL", f[i]) != nullptr && f[i] != '\0') {
      spec.lengthBits = 64;
      ++i;
    } else if (i < f.size() && (f[i] == 'l' || f[i] == 'w')) {
      ++i;
    }
    if (i >= f.size()) {
      sink.Put(f.data() + start, i - start);
      break;
    }
    const char conv = f[i];
    const bool known = std::strchr("diuoxXcCsSfFeEgGaA", conv) != nullptr && conv != '\0';
    if (!known) {
      // Not a conversion (or one that takes a pointer, such as %n and %p):
      // copied as it stands; a letter belongs to it, anything else is text.
      const bool letter = (conv >= 'a' && conv <= 'z') || (conv >= 'A' && conv <= 'Z');
      if (letter) ++i;
      if (conv == 'p' || conv == 'n') ++next;
      sink.Put(f.data() + start, i - start);
      continue;
    }
    ++i;
    const ErrorArg* a = next < argCount ? &args[next] : nullptr;
    ++next;
    char spec32[48];
    char buffer[MAX_FIELD + 400];
    int n = -1;
    if (!ok || a == nullptr) {
      n = -1;
    } else if (conv == 'd' || conv == 'i') {
      if (IsInteger(*a)) {
        int bits = 0;
        const uint64_t raw = IntegerBits(*a, spec, &bits);
        const int64_t v = SignedOf(raw, bits);
        spec.Build(spec32, sizeof spec32, "ll", 'd');
        n = std::snprintf(buffer, sizeof buffer, spec32, static_cast<long long>(v));
      }
    } else if (conv == 'u' || conv == 'o' || conv == 'x' || conv == 'X') {
      if (IsInteger(*a)) {
        int bits = 0;
        const uint64_t v = IntegerBits(*a, spec, &bits);
        spec.Build(spec32, sizeof spec32, "ll", conv);
        n = std::snprintf(buffer, sizeof buffer, spec32, static_cast<unsigned long long>(v));
      }
    } else if (conv == 'c' || conv == 'C') {
      if (IsInteger(*a)) {
        const char ch = static_cast<char>(a->kind == ErrorArg::INT ? a->i : static_cast<int64_t>(a->u));
        // A NUL would end the message: it shows as nothing.
        PutPadded(sink, spec, &ch, ch != '\0' ? 1 : 0);
        continue;
      }
    } else if (conv == 's' || conv == 'S') {
      if (a->kind == ErrorArg::TEXT) {
        const char* s = a->text != nullptr ? a->text : "(null)";
        size_t len = a->text != nullptr ? a->length : 6;
        if (spec.precision >= 0) len = CutAtCharacter(s, len, static_cast<size_t>(spec.precision));
        PutPadded(sink, spec, s, len);
        continue;
      }
    } else if (a->kind != ErrorArg::TEXT) {  // decimal conversions; integers are converted
      const double v = a->kind == ErrorArg::DOUBLE ? a->d
                       : a->kind == ErrorArg::INT  ? static_cast<double>(a->i)
                                                   : static_cast<double>(a->u);
      spec.Build(spec32, sizeof spec32, "", conv);
      n = std::snprintf(buffer, sizeof buffer, spec32, v);
    }
    if (n < 0) {
      sink.Put(f.data() + start, i - start);  // no fitting argument: as it stands
      continue;
    }
    sink.Put(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
  }
  size_t len = sink.len;
  if (sink.cut) len = LastBoundary(out, len);
  out[len] = '\0';
  return len;
}

}  // namespace vt
