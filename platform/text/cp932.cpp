#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/text/ascii_case.h"

namespace plat {
namespace {

// One converter per direction, guarded: iconv handles keep shift state.
struct Converter {
  iconv_t handle;
  std::mutex mutex;
  Converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
  ~Converter() {
    if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }

  std::string Convert(std::string_view in) {
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    if (handle == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    Run(in, &out, false);
    return out;
  }

  // The whole input or nothing: false at the first byte that does not
  // convert.
  bool ConvertStrict(std::string_view in, std::string* out) {
    std::lock_guard<std::mutex> lock(mutex);
    out->clear();
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    return Run(in, out, true);
  }

 private:
  // Appends the conversion of in to *out, the mutex held. A byte that does
  // not convert becomes '?' and the conversion goes on; when strict it ends
  // the conversion instead: false, and *out emptied.
  bool Run(std::string_view in, std::string* out, bool strict) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t r = iconv(handle, &src, &srcLeft, &dst, &dstLeft);
      out->append(buffer, sizeof buffer - dstLeft);
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        if (strict) {
          out->clear();
          return false;
        }
        // An invalid or cut sequence: replace one byte and go on.
        out->push_back('?');
        ++src;
        --srcLeft;
      }
    }
    return true;
  }
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}
}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) { return ToUtf8().Convert(cp932); }
std::string Utf8ToCp932(std::string_view utf8) { return ToCp932().Convert(utf8); }
bool Utf8ToCp932Exact(std::string_view utf8, std::string* cp932) { return ToCp932().ConvertStrict(utf8, cp932); }

std::string ConvertCp932ToUtf8(const char* text, size_t n) {
  struct ThreadConverter {
    iconv_t handle = iconv_open("UTF-8", "CP932");
    ~ThreadConverter() {
      if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
    }
  };
  static thread_local ThreadConverter converter;
  if (text == nullptr || n == 0) return {};
  if (converter.handle == reinterpret_cast<iconv_t>(-1)) return std::string(text, n);
  // At most three UTF-8 bytes per CP932 byte (a one-byte katakana); names
  // of up to a few hundred bytes convert on the stack.
  char small[1024];
  std::unique_ptr<char[]> large;
  const size_t capacity = 3 * n + 1;
  char* out = small;
  if (capacity > sizeof small) {
    large.reset(new char[capacity]);
    out = large.get();
  }
  iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(text);
  size_t srcLeft = n;
  char* dst = out;
  size_t dstLeft = capacity;
  while (srcLeft > 0) {
    const size_t r = iconv(converter.handle, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    iconv(converter.handle, nullptr, nullptr, nullptr, nullptr);
    if (errno == E2BIG || dstLeft == 0) break;  // cannot happen within 3n bytes
    *dst++ = '?';
    --dstLeft;
    ++src;
    --srcLeft;
  }
  return std::string(out, static_cast<size_t>(dst - out));
}

std::string FoldCp932Case(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsCp932LeadByte(out[i]))
      ++i;
    else
      out[i] = LowerAscii(out[i]);
  }
  return out;
}

std::string_view CutCp932(std::string_view text, size_t maxBytes) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = IsCp932LeadByte(text[n]) ? 2 : 1;
    if (n + step > maxBytes || n + step > text.size()) break;
    n += step;
  }
  return text.substr(0, n);
}

}  // namespace plat
