#include "shell/command_line.h"

#include <algorithm>

namespace vt {

std::string g_commandLine[COMMAND_LINE_SLOTS];
int32_t g_argumentCount = 0;
std::vector<std::string> g_processArguments;

void CopyCommandLine() {
  const int32_t given = static_cast<int32_t>(g_processArguments.size()) - 1;
  g_argumentCount = std::clamp(given, 0, COMMAND_LINE_SLOTS - 1);
  for (int i = 0; i < COMMAND_LINE_SLOTS; ++i) {
    const bool present = i <= g_argumentCount && static_cast<size_t>(i) < g_processArguments.size();
    g_commandLine[i] = present ? g_processArguments[static_cast<size_t>(i)] : std::string();
  }
}

void ResetCommandLine() {
  for (auto& slot : g_commandLine) slot.clear();
  g_argumentCount = 0;
  g_processArguments.clear();
}

}  // namespace vt
