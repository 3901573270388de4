// The resource locator: every file the runtime reads after start-up is found
// by name among three sources, in one fixed order (a loose file under the
// working folder, the compiler's hand-over table, the pack index), and read
// whole into one heap block that the caller frees with std::free.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int LOCATOR_NAME_SIZE = 264;  // name buffers, terminator included

// File type codes.
enum FileTypeCode : uint8_t {
  FILE_TYPE_OTHER = 0,
  FILE_TYPE_BMP = 1,
  FILE_TYPE_PNG = 2,
  FILE_TYPE_JPG = 3,
  FILE_TYPE_GIF = 4,
  FILE_TYPE_WAV = 5,
  FILE_TYPE_OGG = 6,
  FILE_TYPE_PSD = 7,
  FILE_TYPE_VCG = 8,
  FILE_TYPE_PSB = 9,
};

// Sources.
inline constexpr int8_t SOURCE_NONE = 0;
inline constexpr int8_t SOURCE_LOOSE = 1;
inline constexpr int8_t SOURCE_PACK = 2;
inline constexpr int8_t SOURCE_HANDOVER = 3;

struct ResourceLocation {
  uint32_t size = 0;        // set by the reader
  uint8_t* data = nullptr;  // set by the reader; the caller frees it
  int8_t source = SOURCE_NONE;
  uint8_t type = FILE_TYPE_OTHER;
  int32_t packEntry = 0;
  int32_t packNumber = 0;
  int64_t entryPosition = 0;
  int32_t handoverIndex = 0;
};

// Tries the three sources for the exact name: the source number (1, 2, 3)
// when found, 0 when not, negative when a source failed.
int LocateExact(ResourceLocation* location, const char* name, int setType);
// Normalises name and probes the extensions of mode 0 (images) or 1
// (sounds): 0 found, 1 not found, -1 failure. foundName holds
// LOCATOR_NAME_SIZE bytes.
int LocateResource(ResourceLocation* location, char* foundName, char* name, int mode);

bool LooseFileExists(const char* name);
uint8_t FileTypeFromExtension(const char* name);

// Readers, one per source: 0 on success (data and size set), negative after
// a report.
int ReadLooseFile(ResourceLocation* location, const char* name);
int ReadPackEntry(ResourceLocation* location, const char* name);
int ReadFromHandover(ResourceLocation* location, const char* name);
// Calls the reader of the location's source.
int ReadLocatedFile(ResourceLocation* location, const char* name);

void LowerCaseAscii(char* text);
void ReplaceByteSjis(char* text, char from, char to);

}  // namespace vt
