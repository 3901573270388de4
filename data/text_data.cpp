#include "data/text_data.h"

#include <cstdlib>
#include <cstring>

#include "common/sjis.h"
#include "script/command_arguments.h"
#include "data/compiled_file.h"
#include "common/errors.h"
#include "data/resources.h"
#include "script/variables.h"

namespace vt {

namespace {

// Where array mode stores its fields.
struct ArrayTarget {
  int32_t variable;
  int64_t next;  // the element of the next field
  bool refused;  // the variable holds no texts
};

bool StoreField(void* context, const char* bytes, size_t length) {
  auto* target = static_cast<ArrayTarget*>(context);
  const int64_t element = target->next++;
  // A field longer than the working buffer keeps its first whole characters.
  const size_t kept = CutAtCharacter(bytes, length, TEXT_DATA_FIELD_SIZE - 1);
  if (WriteElementCountedString(target->variable, element, bytes, static_cast<uint32_t>(kept)) == 0) return true;
  // An element past the end is skipped; a variable that holds no texts has
  // been reported once and takes no more.
  const VariableRecord* v = VariableAt(target->variable);
  target->refused = v != nullptr && v->type != VARIABLE_STRING && element < v->elementCount;
  return !target->refused;
}

// The file's name as the locator takes it: lower case, '\' between folders.
void PrepareName(char* name) {
  LowerCaseAscii(name);
  ReplaceByteSjis(name, '/', '\\');
}

}  // namespace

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

int32_t StoreTextDataFields(const char* bytes, size_t length, int32_t variable) {
  // The last line ends with the CR LF appended here.
  char* text = static_cast<char*>(std::malloc(length + 2));
  if (text == nullptr) {
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  if (length > 0) std::memcpy(text, bytes, length);
  text[length] = '\r';
  text[length + 1] = '\n';
  ArrayTarget target{variable, 0, false};
  ScanTextData(text, length + 2, StoreField, &target);
  std::free(text);
  return target.refused ? -1 : 0;
}

uint64_t CountTextDataFields(const char* bytes, size_t length) {
  return 1 + ScanTextData(bytes, length, nullptr, nullptr);
}

int32_t CmdReadTextData() {
  if (EvaluateCommandArguments(SLOT_READ_TEXT_DATA) != 0) return -1;
  const ArgumentEntry* nameArgument = GivenArgument(TEXT_DATA_NAME);
  const ArgumentEntry* result = GivenArgument(TEXT_DATA_RESULT);
  const int32_t variable = result != nullptr ? result->variable : 0;
  const int32_t element = result != nullptr ? result->element : 0;
  const char* given = nameArgument != nullptr && nameArgument->text != nullptr ? nameArgument->text : "";
  char name[LOCATOR_NAME_SIZE] = {};
  const size_t nameLength = std::strlen(given);
  if (nameLength < LOCATOR_NAME_SIZE) {
    std::memcpy(name, given, nameLength);
    PrepareName(name);
  }

  for (const int mode : {TEXT_DATA_ARRAY, TEXT_DATA_COUNT}) {
    if (GivenArgument(mode) == nullptr) continue;
    // A name longer than the locator's buffers names no file.
    if (nameLength >= LOCATOR_NAME_SIZE) {
      ReportErrorFormat(ERROR_FILE_NOT_FOUND, 1, given);
      return -1;
    }
    uint32_t size = 0;
    uint8_t* data = ReadCompiledFile(name, &size);
    if (data == nullptr) return -1;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (mode == TEXT_DATA_ARRAY) {
      const int32_t stored = StoreTextDataFields(bytes, size, variable);
      std::free(data);
      if (stored != 0) return -1;
      continue;
    }
    WriteElementInt(variable, element, static_cast<int64_t>(CountTextDataFields(bytes, size)));
    std::free(data);
  }
  return 0;
}

}  // namespace vt
