#include "data/text_data.h"

#include "common/sjis.h"

namespace vt {

uint64_t ScanTextData(const char* bytes, size_t length, TextDataSink sink, void* context) {
  uint64_t fields = 0;
  size_t fieldStart = 0;
  bool doubleQuote = false;
  bool singleQuote = false;
  bool textSeen = false;
  bool pending = false;  // a ',' was seen on this line
  bool lineEmpty = true;
  const auto emit = [&](size_t start, size_t end) {
    ++fields;
    return sink == nullptr || sink(context, bytes + start, end - start);
  };
  size_t i = 0;
  while (i < length) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (pending) {
        if (!emit(fieldStart, i)) break;
      } else if (lineEmpty) {
        if (!emit(i, i)) break;
      }
      i += (c == '\r' && i + 1 < length && bytes[i + 1] == '\n') ? 2 : 1;
      fieldStart = i;
      doubleQuote = singleQuote = textSeen = pending = false;
      lineEmpty = true;
    } else if (c == '"') {
      doubleQuote = !doubleQuote;
      ++i;
    } else if (c == '\'') {
      singleQuote = !singleQuote;
      ++i;
    } else if ((c == ' ' || c == '\t') && !textSeen) {
      ++i;
      fieldStart = i;
    } else if (c == ',' && !doubleQuote && !singleQuote) {
      if (!emit(fieldStart, i)) break;
      ++i;
      fieldStart = i;
      pending = true;
      textSeen = lineEmpty = false;
    } else {
      i += (IsLeadByte(c) && i + 1 < length) ? 2 : 1;
      textSeen = true;
      lineEmpty = false;
    }
  }
  return fields;
}

uint64_t CountTextDataFields(const char* bytes, size_t length) {
  return 1 + ScanTextData(bytes, length, nullptr, nullptr);
}

}  // namespace vt
