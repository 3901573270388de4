/*
 * Copies the game's arguments into the fixed command-line slots that scripts read. Each slot holds
 * its own malloc'd, NUL-terminated copy, and every call frees the previous copy before replacing
 * it.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vt {

std::vector<std::string> g_processArguments;

namespace {
char* HeapCopy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // A failed allocation is turned into std::bad_alloc rather than leaving a null slot.
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}
}  // namespace

void CopyCommandLine() {
  // The program itself is not counted. An empty argument list gives -1, which is clamped to 0.
  const int32_t given = static_cast<int32_t>(g_processArguments.size()) - 1;
  g_argumentCount = std::clamp(given, 0, COMMAND_LINE_SLOTS - 1);
  for (int i = 0; i < COMMAND_LINE_SLOTS; ++i) {
    // Slots past the count get an empty string, so every slot always holds a valid string.
    const bool present = i <= g_argumentCount && static_cast<size_t>(i) < g_processArguments.size();
    std::free(g_commandLine[i]);
    g_commandLine[i] = HeapCopy(present ? g_processArguments[static_cast<size_t>(i)] : std::string());
  }
}

void ResetCommandLine() { g_processArguments.clear(); }

}  // namespace vt
