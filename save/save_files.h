// Save files: the path of a save name in the save folder, and the filled
// buffers written as the entries of a save file. Whatever the path (a new
// file, entries appended to an old one, or the old one rewritten with
// entries of the same numbers replaced in place), the whole new image is
// handed to the platform, which replaces the file only once every byte is
// on the disk: a failed write leaves the old file as it was.
#pragma once
#include <cstdint>
#include <string>

namespace vt {

// The save command (save/commands/save_command.h), in whose name a failed
// write is reported.
inline constexpr uint8_t SLOT_SAVE_DATA = 84;

// Lower-cases the name and turns '/' into '\' (in place), refuses a name
// longer than 32 bytes (102160) or with a '\' (102150), and gives the save
// folder + the name + ".sd" (unless it ends so). 0, or -1 after the report
// naming command `slot`.
int32_t BuildSaveFilePath(uint8_t slot, char* name, std::string* path);
// Writes every filled buffer as an entry of the save file at path: a new
// file, appended to the old one, or the old one rewritten with entries of
// the same numbers replaced in place. The file is replaced whole, so a
// failure leaves it as it was. The buffers are left as they are. 0, or -1
// after the report or box (saveName names the file in reports).
int32_t WriteSaveFile(const std::string& path, const char* saveName);

}  // namespace vt
