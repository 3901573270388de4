#include "data/commands/file_commands.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/sjis.h"
#include "data/resources.h"
#include "images/image_writers.h"
#include "layers/find_layer.h"
#include "layers/layer_record.h"
#include "platform/files/files.h"
#include "platform/system/programs.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

enum class ImageFormat : uint8_t { BMP, PNG, JPEG };

int64_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : 0;
}

bool Given(int id) { return GivenArgument(id) != nullptr; }

// Copies text into a LOCATOR_NAME_SIZE buffer; false when it does not fit.
bool CopyPath(const char* text, char* out) {
  const size_t length = std::strlen(text);
  if (length >= LOCATOR_NAME_SIZE) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

bool AppendToPath(char* path, const char* suffix) {
  const size_t length = std::strlen(path);
  const size_t more = std::strlen(suffix);
  if (length + more >= LOCATOR_NAME_SIZE) return false;
  std::memcpy(path + length, suffix, more + 1);
  return true;
}

// Lower case, '\' between folders.
void NormalisePath(char* path) {
  LowerCaseAscii(path);
  ReplaceByteSjis(path, '/', '\\');
}

// The text's last character is '\' or '/' (not the trail byte of a
// two-byte character).
bool EndsWithSeparator(const char* text) {
  const char* last = nullptr;
  for (const char* p = text; *p != '\0'; p = SjisNext(p)) last = p;
  return last != nullptr && (*last == '\\' || *last == '/');
}

// '*' any run of characters, '?' one character (a two-byte character is
// one); ASCII letters without regard to case.
bool MatchWildcard(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
      continue;
    }
    const size_t patternLength = static_cast<size_t>(SjisNext(pattern) - pattern);
    const size_t nameLength = static_cast<size_t>(SjisNext(name) - name);
    if (*pattern != '\0' &&
        ((*pattern == '?') || (patternLength == nameLength && EqualNoCase(pattern, name, nameLength)))) {
      pattern += patternLength;
      name += nameLength;
      continue;
    }
    if (star == nullptr) return false;
    pattern = star + 1;
    resume = SjisNext(resume);
    name = resume;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// A name matches the pattern, where a final ".*" also matches a name
// without an extension ("*.*" matches every name).
bool MatchesFileName(const std::string& pattern, const std::string& name) {
  if (MatchWildcard(pattern.c_str(), name.c_str())) return true;
  const size_t n = pattern.size();
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 &&
         MatchWildcard(pattern.substr(0, n - 2).c_str(), name.c_str());
}

// ---- The file operation's steps --------------------------------------------

// Preloads path A into a cache list: 0, or -1 for a list outside 1..4 or a
// read that failed (reported by the reader). A file found nowhere is no
// error.
int32_t Preload(int id, char* pathA, int mode) {
  const int64_t value = ValueOf(id);
  if (value < 1 || value > MEMORY_CACHE_LISTS) return -1;
  LowerCaseAscii(pathA);
  const int32_t list = static_cast<int32_t>(value - 1);
  const int32_t count = g_memoryFileCache.lists[list].count;
  // The locator rewrites the name it is given.
  char name[LOCATOR_NAME_SIZE];
  std::memcpy(name, pathA, std::strlen(pathA) + 1);
  return AddToMemoryCache(list, count, name, mode, count >= MEMORY_CACHE_MAX_ENTRIES) < 0 ? -1 : 0;
}

// Writes the named layer's picture to path A: 0, or -1.
int32_t WriteLayerImage(char* pathA) {
  LowerCaseAscii(pathA);
  std::string layerPath = TextOf(FILE_OP_LAYER);
  if (Given(FILE_OP_LAYER_NUMBER)) layerPath += "." + std::to_string(ValueOf(FILE_OP_LAYER_NUMBER));
  char resolved[PATH_BUFFER_SIZE];
  int8_t mode = 0;
  const ObjectNode* node = FindLayer(layerPath.c_str(), resolved, &mode);
  if (mode < 0) return -1;
  if (node == nullptr || node->payload == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(SLOT_FILE_OPERATION), resolved);
    return -1;
  }
  const auto* layer = static_cast<const LayerRecord*>(node->payload);

  ImageFormat format = ImageFormat::PNG;
  if (ValueOf(FILE_OP_BMP) == 1) format = ImageFormat::BMP;
  if (ValueOf(FILE_OP_PNG) == 1) format = ImageFormat::PNG;
  if (ValueOf(FILE_OP_JPEG) == 1) format = ImageFormat::JPEG;
  const char* extension = format == ImageFormat::BMP ? ".bmp" : format == ImageFormat::PNG ? ".png" : ".jpg";
  if (!EndsWithNoCase(pathA, extension) && !AppendToPath(pathA, extension)) return -1;
  // The writers hold the setting to their own range.
  const bool hasQuality = Given(FILE_OP_QUALITY);
  const int quality = static_cast<int>(std::clamp<int64_t>(ValueOf(FILE_OP_QUALITY), -1000, 1000));
  int32_t written = 0;
  switch (format) {
    case ImageFormat::BMP:
      written = WriteLayerBmp(layer, pathA);
      break;
    case ImageFormat::PNG:
      written = WriteLayerPng(layer, pathA, hasQuality ? quality : PNG_DEFAULT_LEVEL);
      break;
    case ImageFormat::JPEG:
      written = WriteLayerJpeg(layer, pathA, hasQuality ? quality : JPEG_DEFAULT_QUALITY);
      break;
  }
  return written == 0 ? 0 : -1;
}

// ---- The file query ----------------------------------------------------------

bool ExistsWithExtensions(const char* name, std::initializer_list<const char*> extensions) {
  if (ExistsOnDiskOrPack(name)) return true;
  for (const char* extension : extensions) {
    char probe[LOCATOR_NAME_SIZE];
    std::memcpy(probe, name, std::strlen(name) + 1);
    if (AppendToPath(probe, extension) && ExistsOnDiskOrPack(probe)) return true;
  }
  return false;
}

bool SubjectExists(int kind, const char* subject) {
  bool isFolder = false;
  uint64_t size = 0;
  switch (kind) {
    case FILE_QUERY_FOLDER:
      return FindFirstMatch(subject, &isFolder, &size) && isFolder;
    case FILE_QUERY_DATA:
      return ExistsOnDiskOrPack(subject);
    case FILE_QUERY_IMAGE:
      return ExistsWithExtensions(subject, {".bmp", ".png", ".jpg", ".gif", ".psd"});
    case FILE_QUERY_SOUND:
      return ExistsWithExtensions(subject, {".ogg", ".wav"});
    default:
      return false;
  }
}

// The size of a loose data file, whole whatever its size; 0 for a folder,
// a missing file and other subjects.
int64_t SubjectSize(int kind, const char* subject) {
  bool isFolder = false;
  uint64_t size = 0;
  if (kind != FILE_QUERY_DATA || !FindFirstMatch(subject, &isFolder, &size) || isFolder) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
}

// The desktop's program for the subject into the result: a text into a
// string element, 0 into a number; nothing for a folder subject.
void WriteProgram(int kind, const char* subject, int32_t variable, int32_t element) {
  const VariableRecord* v = VariableAt(variable);
  const bool intoText = v != nullptr && v->type == VARIABLE_STRING;
  if (!intoText) {
    WriteElementInt(variable, element, 0);
    return;
  }
  std::string program;
  if (kind >= 0 && kind != FILE_QUERY_FOLDER) program = plat::FindExecutable(subject);
  program.resize(CutAtCharacter(program.data(), program.size(), LOCATOR_NAME_SIZE - 1));
  WriteElementString(variable, element, program.c_str());
}

}  // namespace

void MakeFolders(const char* path) {
  std::string prefix;
  for (const char* p = path; *p != '\0';) {
    const char* next = SjisNext(p);
    if (*p == '\\' && next == p + 1 && !prefix.empty()) plat::MakeFolder(prefix);
    prefix.append(p, static_cast<size_t>(next - p));
    p = next;
  }
}

bool ExistsOnDiskOrPack(const char* name) {
  ResourceLocation location;
  return LocateExact(&location, name, 0) > 0;
}

bool FindFirstMatch(const char* name, bool* isFolder, uint64_t* size) {
  std::string path = name;
  while (path.size() > 1 && EndsWithSeparator(path.c_str())) path.pop_back();
  if (path.empty()) return false;
  // The last component starts behind the last separator.
  size_t lastStart = 0;
  for (const char* p = path.c_str(); *p != '\0'; p = SjisNext(p))
    if (*p == '\\' || *p == '/') lastStart = static_cast<size_t>(p - path.c_str()) + 1;
  const std::string last = path.substr(lastStart);
  if (last.find_first_of("*?") == std::string::npos) {
    const plat::PathInfo info = plat::StatPath(path);
    *isFolder = info.isFolder;
    *size = info.size;
    return info.exists;
  }
  const std::string folder = path.substr(0, lastStart);
  std::vector<plat::FolderItem> items;
  if (!plat::ListFolder(folder.empty() ? "." : folder, &items)) return false;
  for (const plat::FolderItem& item : items) {
    if (!MatchesFileName(last, item.name)) continue;
    const plat::PathInfo info = plat::StatPath(folder + item.name);
    if (!info.exists) continue;
    *isFolder = info.isFolder;
    *size = info.size;
    return true;
  }
  return false;
}

int32_t CmdFileOperation() {
  if (EvaluateCommandArguments(SLOT_FILE_OPERATION) != 0) return -1;
  // Step 1: the paths. Any that does not fit its buffer refuses the command.
  char pathA[LOCATOR_NAME_SIZE];
  char pathB[LOCATOR_NAME_SIZE];
  char folder[LOCATOR_NAME_SIZE];
  if (!CopyPath(TextOf(FILE_OP_PATH_A), pathA) || !CopyPath(TextOf(FILE_OP_PATH_B), pathB) ||
      !CopyPath(TextOf(FILE_OP_FOLDER), folder))
    return -1;
  ReplaceByteSjis(pathA, '/', '\\');
  NormalisePath(pathB);
  NormalisePath(folder);
  if (!EndsWithSeparator(folder) && !AppendToPath(folder, "\\")) return -1;
  const char* parameters = TextOf(FILE_OP_PARAMETERS);

  if (Given(FILE_OP_PRELOAD_IMAGE) && Preload(FILE_OP_PRELOAD_IMAGE, pathA, LOCATE_IMAGE) != 0) return -1;
  if (Given(FILE_OP_PRELOAD_SOUND) && Preload(FILE_OP_PRELOAD_SOUND, pathA, LOCATE_SOUND) != 0) return -1;
  if (Given(FILE_OP_LAYER) && WriteLayerImage(pathA) != 0) return -1;
  if (Given(FILE_OP_MAKE_FOLDERS)) MakeFolders(folder);
  if (Given(FILE_OP_COPY)) {
    LowerCaseAscii(pathA);
    plat::CopyFile(pathA, pathB);
  }
  if (Given(FILE_OP_DELETE)) {
    // Only save data is deleted: ".sd" is appended unless the name has it.
    LowerCaseAscii(pathA);
    if (EndsWithNoCase(pathA, ".sd") || AppendToPath(pathA, ".sd")) plat::RemoveFile(pathA);
    if (Given(FILE_OP_FOLDER)) plat::RemoveFolder(folder);
  }
  if (pathA[0] != '\0') {
    if (Given(FILE_OP_OPEN)) {
      plat::OpenWithShell(pathA, parameters, false);
      return 0;
    }
    if (Given(FILE_OP_OPEN_AND_WAIT)) {
      plat::OpenWithShell(pathA, parameters, true);
      return 0;
    }
  }
  return 0;
}

int32_t CmdFileQuery() {
  if (EvaluateCommandArguments(SLOT_FILE_QUERY) != 0) return -1;
  int kind = -1;
  for (int id : {FILE_QUERY_FOLDER, FILE_QUERY_DATA, FILE_QUERY_IMAGE, FILE_QUERY_SOUND})
    if (Given(id)) kind = id;
  // A subject that does not fit its buffer names nothing.
  char subject[LOCATOR_NAME_SIZE] = {};
  if (kind < 0 || !CopyPath(TextOf(kind), subject)) kind = -1;
  NormalisePath(subject);
  const ArgumentEntry* result = GivenArgument(FILE_QUERY_RESULT);
  const int32_t variable = result != nullptr ? result->variable : 0;
  const int32_t element = result != nullptr ? result->element : 0;

  if (Given(FILE_QUERY_EXISTS)) {
    // 1 or 0 into a number; a string variable reports 101140.
    WriteElementInt(variable, element, SubjectExists(kind, subject) ? 1 : 0);
    return 0;
  }
  if (Given(FILE_QUERY_SIZE)) {
    WriteElementInt(variable, element, SubjectSize(kind, subject));
    return 0;
  }
  if (Given(FILE_QUERY_PROGRAM)) WriteProgram(kind, subject, variable, element);
  return 0;
}

}  // namespace vt
