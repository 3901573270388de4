// A first locator that knows loose files only; the hand-over table and the
// packs join it later.
#include "runtime/resources.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/errors.h"
#include "runtime/sjis.h"

namespace vt {

// A file counts as present only if it can be opened for reading, so one that exists but cannot be
// opened counts as absent.
bool LooseFileExists(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Compares the name's ending with each table entry in order and returns the first match's type, so
// "a.txt" matches none and gives FILE_TYPE_OTHER.
uint8_t FileTypeFromExtension(const char* name) {
  static const struct {
    const char* ext;
    uint8_t type;
  } kTypes[] = {{".bmp", FILE_TYPE_BMP}, {".png", FILE_TYPE_PNG}, {".jpg", FILE_TYPE_JPG},
                {".gif", FILE_TYPE_GIF}, {".psd", FILE_TYPE_PSD}, {".vcg", FILE_TYPE_VCG},
                {".psb", FILE_TYPE_PSB}, {".wav", FILE_TYPE_WAV}, {".ogg", FILE_TYPE_OGG}};
  for (const auto& t : kTypes)
    if (EndsWithNoCase(name, t.ext)) return t.type;
  return FILE_TYPE_OTHER;
}

int LocateExact(ResourceLocation* location, const char* name, int setType) {
  // Both fields are cleared first, so a reused location shows no source and type OTHER when
  // nothing is found; with setType 0, a found file also keeps type OTHER.
  location->source = SOURCE_NONE;
  location->type = FILE_TYPE_OTHER;
  if (LooseFileExists(name)) {
    location->source = SOURCE_LOOSE;
    if (setType) location->type = FileTypeFromExtension(name);
    return SOURCE_LOOSE;
  }
  return 0;
}

int ReadLooseFile(ResourceLocation* location, const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) {
    ReportErrorFormat(104010, 1, name);
    return -3;
  }
  // The length comes from seeking to the end; a failed ftell gives -1, which the check below
  // catches after the allocation.
  std::fseek(f, 0, SEEK_END);
  const long length = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // At least one byte is requested, so an empty file still gets a block and ends with size 0.
  auto* block = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (block == nullptr || length < 0) {
    std::fclose(f);
    std::free(block);
    ReportErrorFormat(104030, 1, name);
    return -3;
  }
  if (std::fread(block, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
    std::fclose(f);
    std::free(block);
    return -3;
  }
  std::fclose(f);
  location->data = block;
  location->size = static_cast<uint32_t>(length);
  return 0;
}

// Only the loose source is read here; every other source gives -3.
int ReadLocatedFile(ResourceLocation* location, const char* name) {
  switch (location->source) {
    case SOURCE_LOOSE:
      return ReadLooseFile(location, name);
    default:
      return -3;
  }
}

}  // namespace vt
