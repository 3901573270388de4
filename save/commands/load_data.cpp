// Loading one entry of a save file or a memory slot. Everything read is
// checked before it is used: the table offset, the item header, the stored
// size against the rest of the file or slot, the raw size, every sub-item,
// every raw field and the layer block. A damaged entry is refused with the
// report or box of its fault and changes nothing.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "common/byte_order.h"
#include "common/frame_state.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "platform/files/files.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "data/compiled_file.h"
#include "common/errors.h"
#include "save/commands/save_commands.h"
#include "script/commands/variable_commands.h"
#include "script/variables.h"

namespace vt {

namespace {

// An entry's item as read: its header and its stored bytes, read from a
// file into a block of their own or lying in a memory slot.
struct StoredItem {
  uint8_t kind = 0;
  uint16_t variable = 0;
  uint32_t rawSize = 0;
  const uint8_t* stored = nullptr;
  size_t storedSize = 0;
  std::unique_ptr<uint8_t[]> owned;
};

// The raw bytes of a variable, checked against the variable they go into.
struct StoredVariable {
  int32_t type = 0;
  const uint8_t* values = nullptr;
  uint32_t valueSize = 0;
  int64_t elements = 0;  // strings: the elements the values hold
};

// The longest string element a load takes; a longer one marks the file as
// damaged (the box below) and stops the load.
constexpr uint32_t SAVED_STRING_LIMIT = 4096;

int32_t Internal() {
  ReportScriptError(ERROR_BAD_SAVE_DATA, 1);
  return -1;
}

void UncompressErrorBox() { ShowMessageBox(nullptr, "Uncompress Error."); }

int32_t LoadMemoryBox() {
  ShowMessageBox(nullptr, "%s", SysText("[Load]メモリ不足エラーです。"));
  return -1;
}

// The declaration command of a variable type, for 102120; a type without
// one names nothing.
const char* DeclarationName(int8_t type) {
  switch (type) {
    case VARIABLE_INTEGER:
      return CommandName(SLOT_DECLARE_INTEGER);
    case VARIABLE_DECIMAL:
      return CommandName(SLOT_DECLARE_DECIMAL);
    case VARIABLE_STRING:
      return CommandName(SLOT_DECLARE_STRING);
    default:
      return "";
  }
}

// A block for the stored bytes, not cleared: the read fills it whole.
bool AllocateStored(StoredItem* item, uint32_t size) {
  item->owned.reset(new (std::nothrow) uint8_t[size != 0 ? size : 1]);
  item->stored = item->owned.get();
  item->storedSize = size;
  return item->owned != nullptr;
}

// Closes a file handle on every way out.
struct OpenFile {
  int handle;
  ~OpenFile() { plat::CloseFile(handle); }
  bool ReadAt(uint64_t position, void* out, size_t length) const {
    return plat::SeekFile(handle, static_cast<int64_t>(position)) &&
           plat::ReadFile(handle, out, static_cast<int64_t>(length)) == static_cast<int64_t>(length);
  }
};

// Reads entry dno of a save file: 0 with the item, 1 after entry 1024
// restored the memory slots, or -1 after the report.
int32_t ReadFileEntry(const LoadRequest& r, StoredItem* item) {
  const OpenFile file{plat::OpenFileRead(r.filePath)};
  if (file.handle == 0) {
    ReportScriptErrorFormat(ERROR_SAVE_FILE_NOT_OPENED, 1, CommandName(SLOT_LOAD_DATA),
                            ArgumentName(SLOT_LOAD_DATA, SAVE_ARG_NAME), r.saveName);
    return -1;
  }
  const int64_t fileSize = plat::FileSizeOf(file.handle);
  const uint64_t size = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
  uint8_t head[8] = {};
  if (size < 4 || !file.ReadAt(0, head, 4) || std::memcmp(head, SAVE_MAGIC, 4) != 0) {
    ReportScriptError(ERROR_NOT_A_SAVE_FILE, 1);
    return -1;
  }
  if (size < 8 || !file.ReadAt(4, head + 4, 4) || ReadLe32(head + 4) != SAVE_VERSION) {
    ReportScriptError(ERROR_SAVE_FILE_VERSION, 1);
    return -1;
  }
  uint8_t word[4];
  if (TableOffsetOf(r.dno) + uint64_t{4} > size || !file.ReadAt(TableOffsetOf(r.dno), word, 4)) return Internal();
  const uint32_t offset = ReadLe32(word);
  if (offset == 0) {
    ReportScriptErrorFormat(ERROR_NO_SAVE_ENTRY, 1, CommandName(SLOT_LOAD_DATA),
                            ArgumentName(SLOT_LOAD_DATA, SAVE_ARG_DNO));
    return -1;
  }
  uint8_t header[ITEM_HEADER_SIZE];
  if (uint64_t{offset} + SAVE_RECORD_OVERHEAD > size || !file.ReadAt(offset + uint64_t{4}, header, sizeof header))
    return Internal();
  item->kind = header[0];
  item->variable = ReadLe16(header + 2);
  const uint32_t storedSize = ReadLe32(header + 4);
  item->rawSize = ReadLe32(header + 8);
  if (storedSize > size - offset - SAVE_RECORD_OVERHEAD) return Internal();
  // Entry 1024 holds the memory slots: an item header of kind 0 and
  // variable 0, and the slots within its stored size.
  if (r.dno == PACKED_SLOTS_DNO && (item->kind != ITEM_VARIABLE || item->variable != 0)) return Internal();
  if (!AllocateStored(item, storedSize)) return LoadMemoryBox();
  if (!file.ReadAt(offset + uint64_t{SAVE_RECORD_OVERHEAD}, item->owned.get(), storedSize)) return Internal();
  if (r.dno == PACKED_SLOTS_DNO) return RestoreMemorySlots(item->stored, storedSize) == 0 ? 1 : -1;
  return 0;
}

// Reads entry dno of a memory slot: 0 with the item, or -1 after the
// report. A slot holds no entry 1024.
int32_t ReadSlotEntry(const LoadRequest& r, StoredItem* item) {
  MemorySaveSlot& slot = g_memorySlots[r.slot];
  const auto noEntry = [] {
    ReportScriptErrorFormat(ERROR_NO_SAVE_ENTRY, 1, CommandName(SLOT_LOAD_DATA),
                            ArgumentName(SLOT_LOAD_DATA, SAVE_ARG_DNO));
    return -1;
  };
  if (slot.size == 0) return noEntry();
  slot.cursor = 0;
  const uint8_t* magic = nullptr;
  if (!ReadSlotBytes(slot, 4, &magic) || std::memcmp(magic, SAVE_MAGIC, 4) != 0) {
    ReportScriptError(ERROR_NOT_A_SAVE_FILE, 1);
    return -1;
  }
  uint32_t version = 0;
  if (!ReadSlotUint32(slot, &version) || version != SAVE_VERSION) {
    ReportScriptError(ERROR_SAVE_FILE_VERSION, 1);
    return -1;
  }
  uint32_t count = 0;
  uint32_t slots = 0;
  uint32_t offset = 0;
  if (!ReadSlotUint32(slot, &count) || !ReadSlotUint32(slot, &slots)) return Internal();
  slot.cursor = TableOffsetOf(r.dno);
  if (!ReadSlotUint32(slot, &offset)) return Internal();
  if (offset == 0 || r.dno == PACKED_SLOTS_DNO) return noEntry();
  slot.cursor = offset;
  uint32_t number = 0;
  uint8_t kind = 0;
  uint8_t one = 0;
  int16_t variable = 0;
  uint32_t storedSize = 0;
  const uint8_t* stored = nullptr;
  if (!ReadSlotUint32(slot, &number) || !ReadSlotByte(slot, &kind) || !ReadSlotByte(slot, &one) ||
      !ReadSlotInt16(slot, &variable) || !ReadSlotUint32(slot, &storedSize) || !ReadSlotUint32(slot, &item->rawSize) ||
      !ReadSlotBytes(slot, storedSize, &stored))
    return Internal();
  item->kind = kind;
  item->variable = static_cast<uint16_t>(variable);
  item->stored = stored;  // the slot stays as it is while the entry loads
  item->storedSize = storedSize;
  return 0;
}

// Raw bytes of an item; not cleared, as inflating fills them whole.
struct RawBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// Raw bytes of rawSize inflated from stored bytes: false after the box.
bool Inflate(const uint8_t* stored, size_t storedSize, uint32_t rawSize, RawBytes* raw) {
  if (rawSize > MAX_ITEM_RAW_SIZE) {
    LoadMemoryBox();
    return false;
  }
  // Sizes no stream can reach are refused before anything is allocated.
  if (!RawSizeIsPossible(storedSize, rawSize)) {
    UncompressErrorBox();
    return false;
  }
  raw->data.reset(new (std::nothrow) uint8_t[rawSize != 0 ? rawSize : 1]);
  if (raw->data == nullptr) {
    LoadMemoryBox();
    return false;
  }
  raw->size = rawSize;
  return DecompressSaveEntry(stored, storedSize, raw->data.get(), rawSize) == 0;
}

// Checks raw variable bytes against variable V in the order of the
// reports; 0 with *out filled, or -1 after the report or box.
int32_t CheckStoredVariable(int32_t variable, bool whole, const uint8_t* raw, size_t rawSize, const char* savePath,
                            StoredVariable* out) {
  const VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return Internal();
  ByteReader in{raw, rawSize};
  const int32_t type = in.I32();
  const int32_t dimensions = in.I32();
  if (in.failed) return Internal();
  if (type != v->type) {
    if (type < VARIABLE_INTEGER || type > VARIABLE_STRING) return Internal();
    ReportScriptErrorFormat(ERROR_SAVED_TYPE_DIFFERS, 1, CommandName(SLOT_LOAD_DATA), DeclarationName(v->type));
    return -1;
  }
  if (type < VARIABLE_INTEGER || type > VARIABLE_STRING) return Internal();
  if (dimensions < 0 || dimensions > MAX_DIMENSIONS) return Internal();
  int32_t sizes[MAX_DIMENSIONS] = {};
  for (int32_t d = 0; d < dimensions; ++d) sizes[d] = in.I32();
  const uint32_t valueSize = in.U32();
  if (in.failed) return Internal();
  if (valueSize > MAX_STORED_VALUE_SIZE) {
    ReportScriptError(ERROR_SAVED_VALUE_TOO_LARGE, 1);
    return -1;
  }
  if (whole) {
    if (dimensions != v->dimensionCount) {
      ReportScriptError(ERROR_SAVED_DIMENSION_COUNT, 1);
      return -1;
    }
    for (int32_t d = 0; d < dimensions; ++d) {
      if (sizes[d] != v->dimensionSizes[d]) {
        ReportScriptError(ERROR_SAVED_DIMENSION_SIZE, 1);
        return -1;
      }
    }
  } else if (dimensions > 0) {
    ReportScriptError(ERROR_SAVED_DIMENSION_COUNT, 1);
    return -1;
  }
  const uint8_t* values = in.Bytes(valueSize);
  if (values == nullptr) return Internal();
  out->type = type;
  out->values = values;
  out->valueSize = valueSize;
  if (type != VARIABLE_STRING) {
    // Exactly the variable's elements, or exactly one.
    const uint64_t count = whole ? static_cast<uint64_t>(v->elementCount > 0 ? v->elementCount : 0) : 1;
    if (valueSize != count * 8) {
      ReportScriptError(ERROR_SAVED_VALUE_TOO_LARGE, 1);
      return -1;
    }
    return 0;
  }
  // Strings: the product of the sizes (one without dimensions), each a
  // length and its bytes; all are read before any is stored.
  int64_t count = 1;
  for (int32_t d = 0; d < dimensions && whole; ++d)
    count = sizes[d] <= 0 ? 0 : std::min<int64_t>(count * sizes[d], int64_t{1} << 40);
  ByteReader text{values, valueSize};
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t length = text.U32();
    if (text.failed) return Internal();
    if (length > SAVED_STRING_LIMIT) {
      ShowMessageBox("",
                     SysText("※不正セーブファイルの可能性※\r\n\r\n[%s]\r\n\r\nこのままこのセーブファイルを読み込むと、"
                             "予期せぬ動作をおこなう恐れがあります。\r\n読み込みを強制的に中断します。"),
                     savePath);
      return -1;
    }
    if (!text.Skip(length)) return Internal();
  }
  out->elements = count;
  return 0;
}

template <typename T>
void CopyNumbers(T* to, const uint8_t* from, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count != 0) std::memcpy(to, from, count * 8);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = std::bit_cast<T>(ReadLe64(from + i * 8));
  }
}

void StoreVariable(int32_t variable, bool whole, int64_t element, const StoredVariable& s) {
  VariableRecord* v = VariableAt(variable);
  // Element indexes count by their low 32 bits, as in the element services.
  const auto index = static_cast<int64_t>(static_cast<int32_t>(element));
  if (s.type == VARIABLE_STRING) {
    ByteReader text{s.values, s.valueSize};
    for (int64_t i = 0; i < s.elements; ++i) {
      const uint32_t length = text.U32();
      const uint8_t* bytes = text.Bytes(length);
      WriteElementCountedString(variable, whole ? i : index, reinterpret_cast<const char*>(bytes), length);
    }
    return;
  }
  size_t first = 0;
  const size_t count = s.valueSize / 8;
  if (!whole) {
    if (index < 0 || index >= v->elementCount) return;  // outside the variable: nothing
    first = static_cast<size_t>(index);
  }
  if (s.type == VARIABLE_INTEGER && v->intElements != nullptr) CopyNumbers(v->intElements + first, s.values, count);
  if (s.type == VARIABLE_DECIMAL && v->decimalElements != nullptr)
    CopyNumbers(v->decimalElements + first, s.values, count);
}

// A group: every sub-item inflated (into one block) and checked, then all
// stored.
int32_t LoadGroup(const StoredItem& item, const char* savePath) {
  struct Part {
    int32_t variable;
    const uint8_t* stored;
    uint32_t storedSize;
    uint32_t rawSize;
    size_t rawAt;  // in the block
    StoredVariable checked;
  };
  std::vector<Part> parts;
  const size_t size = item.storedSize;
  uint64_t rawTotal = 0;
  for (size_t at = 0; at < size;) {
    if (size - at < ITEM_HEADER_SIZE) return Internal();
    const uint8_t* sub = item.stored + at;
    Part part{};
    part.variable = ReadLe16(sub + 2);
    part.stored = sub + ITEM_HEADER_SIZE;
    part.storedSize = ReadLe32(sub + 4);
    part.rawSize = ReadLe32(sub + 8);
    if (part.storedSize > size - at - ITEM_HEADER_SIZE || part.rawSize > item.rawSize) return Internal();
    if (!RawSizeIsPossible(part.storedSize, part.rawSize)) {
      UncompressErrorBox();
      return -1;
    }
    part.rawAt = static_cast<size_t>(rawTotal);
    rawTotal += part.rawSize;
    parts.push_back(part);
    at += ITEM_HEADER_SIZE + size_t{part.storedSize};
  }
  if (rawTotal > MAX_ITEM_RAW_SIZE) return LoadMemoryBox();
  const std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawTotal != 0 ? rawTotal : 1]);
  if (raw == nullptr) return LoadMemoryBox();
  for (Part& p : parts) {
    uint8_t* bytes = raw.get() + p.rawAt;
    if (DecompressSaveEntry(p.stored, p.storedSize, bytes, p.rawSize) != 0) return -1;
    if (CheckStoredVariable(p.variable, true, bytes, p.rawSize, savePath, &p.checked) != 0) return -1;
  }
  for (const Part& p : parts) StoreVariable(p.variable, true, 0, p.checked);
  return 0;
}

}  // namespace

int32_t DecompressSaveEntry(const uint8_t* stored, size_t storedSize, uint8_t* destination, size_t room) {
  if (!RawSizeIsPossible(storedSize, room) || !InflateSaveBytes(stored, storedSize, destination, room)) {
    UncompressErrorBox();
    return -1;
  }
  return 0;
}

int32_t RestoreVariable(int32_t variable, bool whole, const uint8_t* raw, size_t rawSize, int64_t element,
                        const char* savePath) {
  StoredVariable checked;
  if (CheckStoredVariable(variable, whole, raw, rawSize, savePath, &checked) != 0) return -1;
  StoreVariable(variable, whole, element, checked);
  return 0;
}

int32_t LoadSaveEntry(const LoadRequest& r) {
  // Numbers outside the buffers and slots name nothing: refused before any
  // table or slot is read.
  if (r.dno < 1 || r.dno > DNO_BUFFER_COUNT) return Internal();
  if (r.filePath == nullptr && (r.slot < 0 || r.slot >= MEMORY_SLOT_COUNT)) return Internal();
  StoredItem item;
  const int32_t read = r.filePath != nullptr ? ReadFileEntry(r, &item) : ReadSlotEntry(r, &item);
  if (read != 0) return read > 0 ? 0 : -1;
  const char* savePath = r.filePath != nullptr ? r.filePath : "";
  if (item.kind == ITEM_GROUP) {
    LoadGroup(item, savePath);
    return -1;  // the task goes on in the next frame
  }
  if (item.kind != ITEM_VARIABLE && item.kind != ITEM_LAYER) return Internal();
  if (r.layer != nullptr && item.kind == ITEM_LAYER) {
    // Inflated straight into the new layer's pixels.
    if (RestoreLayerObject(r.layer, r.layerPath, item.stored, item.storedSize, item.rawSize) != 0) return -1;
    ResetFrameReference();
    return 0;
  }
  RawBytes raw;
  if (!Inflate(item.stored, item.storedSize, item.rawSize, &raw)) return -1;
  item.owned.reset();
  if (r.layer != nullptr) {
    ReportScriptError(ERROR_VARIABLE_ITEM_AS_LAYER, 1);
    return -1;
  }
  if (item.kind == ITEM_LAYER) {
    ReportScriptError(ERROR_LAYER_ITEM_AS_VARIABLE, 1);
    return -1;
  }
  if (r.variable < 0) return Internal();
  return RestoreVariable(r.variable, r.whole, raw.data.get(), raw.size, r.element, savePath) == 0 ? 0 : -1;
}

int32_t CmdLoadData() {
  if (EvaluateCommandArguments(SLOT_LOAD_DATA) != 0) return -1;
  const ArgumentEntry* name = GivenArgument(SAVE_ARG_NAME);
  const ArgumentEntry* slot = GivenArgument(SAVE_ARG_SLOT);
  const ArgumentEntry* dno = GivenArgument(SAVE_ARG_DNO);
  const ArgumentEntry* variable = GivenArgument(SAVE_ARG_VARIABLE);
  LoadRequest request;
  char layerPath[PATH_BUFFER_SIZE] = {};
  if (GivenArgument(SAVE_ARG_LAYER) != nullptr) {
    request.layer = FindLayerOfArguments(SLOT_LOAD_DATA, layerPath);
    if (request.layer == nullptr) return -1;
    request.layerPath = layerPath;
  }
  std::string path;
  if (name != nullptr) {
    if (slot == nullptr) {
      if (BuildSaveFilePath(SLOT_LOAD_DATA, name->text, &path) != 0) return -1;
      request.filePath = path.c_str();
      request.saveName = name->text;
    } else {
      // The slot is read; the name is only brought into shape.
      LowerCaseAscii(name->text);
      ReplaceByteSjis(name->text, '/', '\\');
    }
  } else if (slot == nullptr) {
    return Internal();  // neither a file nor a slot
  }
  if (variable != nullptr) {
    request.variable = variable->variable;
    request.element = variable->element;
    request.whole = variable->wholeArray != 0;
  }
  request.slot = slot != nullptr ? static_cast<int32_t>(std::clamp<int64_t>(slot->value, -1, MEMORY_SLOT_COUNT)) : 0;
  request.dno = dno != nullptr ? static_cast<int32_t>(std::clamp<int64_t>(dno->value, 0, DNO_BUFFER_COUNT + 1)) : 0;
  return LoadSaveEntry(request);
}

}  // namespace vt
