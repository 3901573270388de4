// Writing the filled buffers as the entries of a save file. Whatever the
// path (a new file, entries appended to an old one, or the old one rewritten
// with entries of the same numbers replaced in place), the whole new image
// is handed to the platform, which replaces the file only once every byte
// is on the disk: a failed write leaves the old file as it was.
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/byte_order.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "common/sjis.h"
#include "platform/files/files.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "save/commands/save_commands.h"

namespace vt {

namespace {

// 102140: the file could not be written, with the file error's number and
// text.
void ReportNotWritten(const char* saveName, int hostErrno) {
  const int number = FileErrorNumberOfErrno(hostErrno);
  ReportScriptErrorFormat(ERROR_SAVE_FILE_NOT_WRITTEN, 1, CommandName(SLOT_SAVE_DATA), saveName,
                          number >= 0 ? number : hostErrno, FileErrorTextOfErrno(hostErrno));
}

// The new image of the file as pieces: its own header bytes, entry-number
// words, and ranges of the buffers and of the old file.
class FileImage {
 public:
  FileImage() {
    // Every entry-number word has its place before any piece points at it.
    words_.reserve(DNO_BUFFER_COUNT);
  }
  uint8_t* header() { return header_; }
  uint64_t size() const { return size_; }
  void Add(const void* data, size_t length) {
    pieces_.push_back({data, length});
    size_ += length;
  }
  // A record of a buffer: its number word and its item.
  void AddRecord(int32_t dno) {
    uint8_t word[4];
    WriteLe32(word, static_cast<uint32_t>(dno));
    words_.push_back({word[0], word[1], word[2], word[3]});
    Add(words_.back().data(), 4);
    const DnoBuffer& b = DnoBufferOf(dno);
    Add(b.data, b.size);
  }
  void SetEntry(int32_t dno, uint64_t offset) {
    WriteLe32(header_ + TableOffsetOf(dno), static_cast<uint32_t>(offset));
  }
  int Write(const std::string& path) const { return plat::ReplaceFile(path, pieces_.data(), pieces_.size()); }

 private:
  uint8_t header_[SAVE_RECORDS_START] = {};
  std::vector<std::array<uint8_t, 4>> words_;
  std::vector<plat::FilePiece> pieces_;
  uint64_t size_ = 0;
};

bool Filled(int32_t dno) { return DnoBufferOf(dno).size != 0; }

// Appends a record for every filled buffer not yet written, in ascending
// number; their count.
uint32_t AppendRemaining(FileImage& image, const bool* written) {
  uint32_t appended = 0;
  for (int32_t dno = 1; dno <= DNO_BUFFER_COUNT; ++dno) {
    if (!Filled(dno) || written[dno - 1]) continue;
    image.SetEntry(dno, image.size());
    image.AddRecord(dno);
    ++appended;
  }
  return appended;
}

// The old file read whole; false after the report.
bool ReadOldFile(const std::string& path, const char* saveName, std::vector<uint8_t>* bytes) {
  const int handle = plat::OpenFileRead(path);
  if (handle == 0) {
    ReportNotWritten(saveName, EACCES);
    return false;
  }
  const int64_t size = plat::FileSizeOf(handle);
  try {
    bytes->resize(size > 0 ? static_cast<size_t>(size) : 0);
  } catch (const std::bad_alloc&) {
    plat::CloseFile(handle);
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return false;
  }
  const int64_t n = size >= 0 ? plat::ReadFile(handle, bytes->data(), size) : -1;
  plat::CloseFile(handle);
  if (n != size) {
    ReportNotWritten(saveName, EIO);
    return false;
  }
  return true;
}

// The old file's records from byte 4112, each within the file and of an
// entry number 1..1024: their offsets, or false after the box naming the
// first bad number (the file is then left alone).
bool WalkRecords(const std::vector<uint8_t>& file, std::vector<uint32_t>* offsets) {
  const size_t size = file.size();
  size_t at = SAVE_RECORDS_START;
  while (at < size) {
    const uint32_t dno = size - at >= 4 ? ReadLe32(file.data() + at) : 0;
    const bool whole =
        size - at >= SAVE_RECORD_OVERHEAD && ReadLe32(file.data() + at + 8) <= size - at - SAVE_RECORD_OVERHEAD;
    if (dno < 1 || dno > SAVE_TABLE_ENTRIES || !whole) {
      ShowMessageBox("", SysText("( DNO = %d ) 不正なDNO番号を検出しました。"), static_cast<int>(dno));
      return false;
    }
    offsets->push_back(static_cast<uint32_t>(at));
    at += SAVE_RECORD_OVERHEAD + ReadLe32(file.data() + at + 8);
  }
  return true;
}

// Makes the folder a file path lies in, with every missing level: 0 or the
// errno.
int MakeFolderOf(const std::string& path) {
  size_t end = 0;
  for (const char* p = path.c_str(); *p != '\0'; p = SjisNext(p))
    if (*p == '\\' || *p == '/') end = static_cast<size_t>(p - path.c_str()) + 1;
  return end == 0 ? 0 : plat::MakeFolder(std::string_view(path).substr(0, end));
}

}  // namespace

int32_t BuildSaveFilePath(uint8_t slot, char* name, std::string* path) {
  LowerCaseAscii(name);
  ReplaceByteSjis(name, '/', '\\');
  if (std::strlen(name) > MAX_SAVE_NAME_LENGTH) {
    ReportScriptErrorFormat(ERROR_SAVE_NAME_TOO_LONG, 1, CommandName(slot), name);
    return -1;
  }
  for (const char* p = name; *p != '\0'; p = SjisNext(p)) {
    if (*p == '\\') {
      ReportScriptErrorFormat(ERROR_SAVE_NAME_SEPARATOR, 1, CommandName(slot), name);
      return -1;
    }
  }
  *path = std::string(g_saveFolder) + name;
  if (!EndsWithNoCase(name, SAVE_FILE_EXTENSION)) *path += SAVE_FILE_EXTENSION;
  return 0;
}

int32_t WriteSaveFile(const std::string& path, const char* saveName) {
  FileImage image;
  bool written[DNO_BUFFER_COUNT] = {};
  const plat::PathInfo info = plat::StatPath(path);
  std::vector<uint8_t> old;

  if (!info.exists) {
    // A new file: every missing folder on its way is made first.
    const int error = MakeFolderOf(path);
    if (error != 0) {
      ReportNotWritten(saveName, error);
      return -1;
    }
    image.Add(image.header(), SAVE_RECORDS_START);
    const uint32_t count = AppendRemaining(image, written);
    std::memcpy(image.header(), SAVE_MAGIC, 4);
    WriteLe32(image.header() + 4, SAVE_VERSION);
    WriteLe32(image.header() + 8, count);
    WriteLe32(image.header() + 12, SAVE_TABLE_ENTRIES);
  } else {
    if (info.isFolder) {
      ReportNotWritten(saveName, EISDIR);
      return -1;
    }
    if (!ReadOldFile(path, saveName, &old)) return -1;
    if (old.size() < 4 || std::memcmp(old.data(), SAVE_MAGIC, 4) != 0) {
      ReportScriptError(ERROR_NOT_A_SAVE_FILE, 1);
      return -1;
    }
    if (old.size() < 8 || ReadLe32(old.data() + 4) != SAVE_VERSION) {
      ReportScriptError(ERROR_SAVE_FILE_VERSION, 1);
      return -1;
    }
    // A file cut short inside its offset table is no save file either.
    if (old.size() < SAVE_RECORDS_START) {
      ReportScriptError(ERROR_NOT_A_SAVE_FILE, 1);
      return -1;
    }
    std::memcpy(image.header(), old.data(), SAVE_RECORDS_START);
    const uint32_t oldCount = ReadLe32(old.data() + 8);
    bool replaces = false;
    for (int32_t dno = 1; dno <= DNO_BUFFER_COUNT && !replaces; ++dno)
      replaces = Filled(dno) && ReadLe32(old.data() + TableOffsetOf(dno)) != 0;

    if (!replaces) {
      // Append: the old bytes stay, the new records follow them.
      image.Add(image.header(), SAVE_RECORDS_START);
      image.Add(old.data() + SAVE_RECORDS_START, old.size() - SAVE_RECORDS_START);
      const uint32_t appended = AppendRemaining(image, written);
      WriteLe32(image.header() + 8, oldCount + appended);
      WriteLe32(image.header() + 12, SAVE_TABLE_ENTRIES);
    } else {
      // Rewrite: the old records in their order, each replaced by the
      // buffer of its number (the first record of a number only) or copied;
      // the table is built afresh from them.
      std::vector<uint32_t> offsets;
      if (!WalkRecords(old, &offsets)) return -1;
      std::memset(image.header() + SAVE_HEADER_SIZE, 0, SAVE_RECORDS_START - SAVE_HEADER_SIZE);
      image.Add(image.header(), SAVE_RECORDS_START);
      for (const uint32_t at : offsets) {
        const auto dno = static_cast<int32_t>(ReadLe32(old.data() + at));
        image.SetEntry(dno, image.size());
        if (Filled(dno) && !written[dno - 1]) {
          image.AddRecord(dno);
          written[dno - 1] = true;
        } else {
          image.Add(old.data() + at, SAVE_RECORD_OVERHEAD + ReadLe32(old.data() + at + 8));
        }
      }
      const uint32_t appended = AppendRemaining(image, written);
      if (appended != 0) WriteLe32(image.header() + 8, oldCount + appended);
    }
  }
  // Offsets are 32-bit: a larger file cannot be written.
  int error = image.size() > UINT32_MAX ? EFBIG : 0;
  if (error == 0) error = image.Write(path);
  if (error != 0) {
    ReportNotWritten(saveName, error);
    return -1;
  }
  return 0;
}

}  // namespace vt
