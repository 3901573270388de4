/*
 * Reads the compiled command-definitions block into per-slot arrays of command names, argument
 * counts, argument names, evaluation types and check classes, followed by the 37 file-error texts
 * and the key-code map. Only after a successful parse does it install the command handlers. The
 * block stays in g_definitionsBlock until FreeDefinitions releases it together with the arrays and
 * clears the file-error texts. Lookups check the slot and argument id against slotCount and the
 * slot's argument count, and return a neutral value outside them. It also maps host errno values
 * to the table's numbering and applies the option flags command.
 */
#include "script/command_table.h"

#include <cerrno>
#include <cstdlib>

#include "common/sjis.h"
#include "script/command_arguments.h"
#include "data/compiled_file.h"

namespace vt {

CommandDefinitions g_commandDefinitions = {};
const char* g_fileErrorTexts[FILE_ERROR_TEXT_COUNT] = {};
uint8_t g_keyCodeMap[KEY_CODE_MAP_SIZE] = {};
CommandHandler g_commandTable[COMMAND_SLOT_COUNT] = {};
#define VT_ONES16 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
// Eight groups of sixteen ones fill all 128 bytes, so every flag starts at 1.
uint8_t g_commandOptionFlags[OPTION_FLAG_COUNT] = {VT_ONES16, VT_ONES16, VT_ONES16, VT_ONES16,
                                                   VT_ONES16, VT_ONES16, VT_ONES16, VT_ONES16};
#undef VT_ONES16

namespace {

uint8_t* g_definitionsBlock = nullptr;
// Returned for any slot or id the definitions do not cover; it is none of the four evaluation
// types.
constexpr uint8_t EVAL_NONE = 0xFF;

void FreeDefinitions() {
  CommandDefinitions& d = g_commandDefinitions;
  if (d.argumentNames != nullptr)
    for (int32_t s = 0; s < d.slotCount; ++s) std::free(d.argumentNames[s]);
  std::free(d.commandNames);
  std::free(d.argumentCounts);
  std::free(d.argumentNames);
  std::free(d.evaluationTypes);
  std::free(d.checkClasses);
  // Zeroing the struct makes a second call free nothing more, because argumentNames is null and
  // slotCount is 0.
  d = CommandDefinitions{};
  std::free(g_definitionsBlock);
  g_definitionsBlock = nullptr;
  for (auto& t : g_fileErrorTexts) t = nullptr;
}

// Walks the definitions of the block into the arrays. False when the block
// ends before the last definition, the 37 texts or the key-code map.
bool ParseDefinitions(ByteReader& in) {
  CommandDefinitions& d = g_commandDefinitions;
  // The count sits after eight leading bytes and is followed by four bytes that are skipped.
  in.Seek(8);
  const int32_t count = in.I32();
  in.Skip(4);
  // Each definition takes at least two bytes (an empty name and A).
  if (in.failed || count < 0 || static_cast<size_t>(count) > in.Left() / 2) return false;
  d.count = count;
  // For example, a count of 50 gives 119 slots; calloc leaves slots 50..118 with zero arguments
  // and null per-slot pointers.
  d.slotCount = count > COMMAND_SLOT_COUNT ? count : COMMAND_SLOT_COUNT;
  const size_t slots = static_cast<size_t>(d.slotCount);
  d.commandNames = static_cast<const char**>(std::calloc(slots, sizeof(char*)));
  d.argumentCounts = static_cast<uint8_t*>(std::calloc(slots, 1));
  d.argumentNames = static_cast<const char***>(std::calloc(slots, sizeof(char**)));
  d.evaluationTypes = static_cast<const uint8_t**>(std::calloc(slots, sizeof(uint8_t*)));
  d.checkClasses = static_cast<const uint8_t**>(std::calloc(slots, sizeof(uint8_t*)));
  // On failure the arrays already stored in d are released by the caller's FreeDefinitions.
  if (d.commandNames == nullptr || d.argumentCounts == nullptr || d.argumentNames == nullptr ||
      d.evaluationTypes == nullptr || d.checkClasses == nullptr)
    return false;
  static const char EMPTY[] = "";
  // Every slot first gets "", so CommandName never returns null for a slot the file leaves out.
  for (size_t s = 0; s < slots; ++s) d.commandNames[s] = EMPTY;

  for (int32_t s = 0; s < count; ++s) {
    d.commandNames[s] = in.Text();
    const uint8_t a = in.U8();
    if (in.failed) return false;
    d.argumentCounts[s] = a;
    if (a == 0) continue;
    // The types and classes are not contiguous in the file (they follow each
    // name), so they live in one allocation with the name pointers.
    auto* names = static_cast<const char**>(std::malloc(a * (sizeof(char*) + 2)));
    if (names == nullptr) return false;
    // The layout is the pointers, then the types, then the classes; for example, a = 3 with 8-byte
    // pointers puts the types at bytes 24..26 and the classes at 27..29, 30 bytes in all.
    auto* types = reinterpret_cast<uint8_t*>(names + a);
    uint8_t* classes = types + a;
    // Storing the block before filling it lets FreeDefinitions release it even if a later read
    // fails.
    d.argumentNames[s] = names;
    d.evaluationTypes[s] = types;
    d.checkClasses[s] = classes;
    for (int i = 0; i < a; ++i) {
      names[i] = in.Text();
      types[i] = in.U8();
      classes[i] = in.U8();
      if (in.failed) return false;
    }
  }
  for (auto& t : g_fileErrorTexts) {
    t = in.Text();
    if (in.failed) return false;
  }
  // A block with fewer than 256 bytes left gives null here. The bytes are copied, so the map does
  // not refer into the block.
  const uint8_t* map = in.Bytes(KEY_CODE_MAP_SIZE);
  if (map == nullptr) return false;
  std::memcpy(g_keyCodeMap, map, KEY_CODE_MAP_SIZE);
  return true;
}

}  // namespace

int32_t LoadCommandDefinitions() {
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(COMMAND_DEFINITIONS_FILE, &size);
  if (block == nullptr) return -1;
  return LoadCommandDefinitionsFromBlock(block, size);
}

int32_t LoadCommandDefinitionsFromBlock(uint8_t* block, uint32_t size) {
  // The previous definitions and block are freed first. From here the new block is owned, even if
  // the parse fails.
  FreeDefinitions();
  g_definitionsBlock = block;
  ByteReader in{block, size};
  if (!ParseDefinitions(in)) {
    FreeDefinitions();
    ReportDamagedFile(COMMAND_DEFINITIONS_FILE);
    return -1;
  }
  // Handlers are installed only after a complete parse.
  InstallCommandHandlers();
  return 0;
}

uint8_t ArgumentEvaluationType(int slot, int id) {
  const CommandDefinitions& d = g_commandDefinitions;
  // Slots with no arguments have a count of 0, so their null per-slot pointers are never indexed.
  if (slot < 0 || slot >= d.slotCount || id < 0 || id >= d.argumentCounts[slot]) return EVAL_NONE;
  return d.evaluationTypes[slot][id];
}

uint8_t ArgumentCheckClass(int slot, int id) {
  const CommandDefinitions& d = g_commandDefinitions;
  if (slot < 0 || slot >= d.slotCount || id < 0 || id >= d.argumentCounts[slot]) return 0;
  return d.checkClasses[slot][id];
}

const char* ArgumentName(int slot, int id) {
  const CommandDefinitions& d = g_commandDefinitions;
  if (slot < 0 || slot >= d.slotCount || id < 0 || id >= d.argumentCounts[slot]) return "";
  return d.argumentNames[slot][id];
}

const char* CommandName(int slot) {
  const CommandDefinitions& d = g_commandDefinitions;
  if (slot < 0 || slot >= d.slotCount) return "";
  return d.commandNames[slot];
}

const char* FileErrorText(int errorNumber) {
  // This also covers -1 from FileErrorNumberOfErrno and any text left null.
  if (errorNumber >= 0 && errorNumber < FILE_ERROR_TEXT_COUNT && g_fileErrorTexts[errorNumber] != nullptr)
    return g_fileErrorTexts[errorNumber];
  return SysText("不明なエラーです。");
}

int FileErrorNumberOfErrno(int hostErrno) {
  // The table's numbering: 15, 26 and 35 have no error.
  static constexpr struct {
    int host;
    int number;
  } NUMBERS[] = {
      {0, 0},       {EPERM, 1},   {ENOENT, 2},  {ESRCH, 3},   {EINTR, 4},   {EIO, 5},      {ENXIO, 6},
      {E2BIG, 7},   {ENOEXEC, 8}, {EBADF, 9},   {ECHILD, 10}, {EAGAIN, 11}, {ENOMEM, 12},  {EACCES, 13},
      {EFAULT, 14}, {EBUSY, 16},  {EEXIST, 17}, {EXDEV, 18},  {ENODEV, 19}, {ENOTDIR, 20}, {EISDIR, 21},
      {EINVAL, 22}, {ENFILE, 23}, {EMFILE, 24}, {ENOTTY, 25}, {EFBIG, 27},  {ENOSPC, 28},  {ESPIPE, 29},
      {EROFS, 30},  {EMLINK, 31}, {EPIPE, 32},  {EDOM, 33},   {ERANGE, 34}, {EDEADLK, 36},
  };
  for (const auto& n : NUMBERS)
    if (n.host == hostErrno) return n.number;
  return -1;
}

// For example, host ENOENT gives number 2 and so g_fileErrorTexts[2].
const char* FileErrorTextOfErrno(int hostErrno) { return FileErrorText(FileErrorNumberOfErrno(hostErrno)); }

int32_t CmdNoOperation() { return 0; }

void ApplyOptionFlags(const uint8_t* given, const int64_t* values, int count) {
  // Ids 0 and 1 are never applied. Id 2 sets byte 1 and id 120 sets byte 119; only the low byte is
  // kept, so a value of 257 stores 1. Bytes 0 and 120..127 are never written here.
  for (int d = 2; d <= 120 && d < count; ++d)
    if (given[d]) g_commandOptionFlags[d - 1] = static_cast<uint8_t>(values[d] & 0xFF);
}

int32_t CmdSetOptionFlags() {
  // If evaluation fails, every flag keeps its value.
  if (EvaluateCommandArguments(15) != 0) return -1;
  uint8_t given[ARGUMENT_ID_COUNT] = {};
  int64_t values[ARGUMENT_ID_COUNT] = {};
  for (int d = 0; d < ARGUMENT_ID_COUNT; ++d) {
    const ArgumentEntry* a = GivenArgument(d);
    // An id the instruction omits stays not given, so its flag byte keeps its previous value.
    if (a == nullptr) continue;
    given[d] = 1;
    values[d] = a->value;
  }
  ApplyOptionFlags(given, values, ARGUMENT_ID_COUNT);
  return 0;
}

void ResetCommandTable() {
  FreeDefinitions();
  for (auto& h : g_commandTable) h = CmdUnknown;
  for (auto& f : g_commandOptionFlags) f = 1;
  for (auto& k : g_keyCodeMap) k = 0;
}

}  // namespace vt
