// The script commands that reach the platform directly: the clipboard, the
// message box and the text input dialog, a registry value, the frame rate
// and the end of the program (optionally with a relaunch).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/registry.h"

namespace vt {

inline constexpr uint8_t SLOT_COPY_TEXT_TO_CLIPBOARD = 5;
inline constexpr uint8_t SLOT_PASTE_TEXT_FROM_CLIPBOARD = 6;
inline constexpr uint8_t SLOT_MESSAGE_BOX = 10;
inline constexpr uint8_t SLOT_END_PROGRAM = 14;
inline constexpr uint8_t SLOT_SET_FRAME_RATE = 29;
inline constexpr uint8_t SLOT_READ_REGISTRY = 76;

// At most this many bytes of the clipboard's text are read; a two-byte
// character that starts at the last of them is taken whole.
inline constexpr size_t PASTE_TEXT_LIMIT = 1024;
// The buffer a registry value is read into.
inline constexpr size_t REGISTRY_VALUE_SIZE = 1024;

int32_t CmdCopyTextToClipboard();
int32_t CmdPasteTextFromClipboard();
int32_t CmdMessageBox();
int32_t CmdEndProgram();
int32_t CmdSetFrameRate();
int32_t CmdReadRegistry();

// The paste command's text from the clipboard's bytes: control bytes
// (0..31) dropped, two-byte characters kept whole, at most PASTE_TEXT_LIMIT
// bytes of the source read.
std::string PastedText(std::string_view clipboard);

// Reads one value of the registry into buffer (size bytes, zero-filled
// first): 0 on success, -1 when the key or value is missing or the data
// does not fit.
int32_t QueryRegistryString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* buffer,
                            size_t size);

}  // namespace vt
