#include "common/standin_log.h"

#include <string>

#include "platform/record.h"

namespace vt {

uint8_t g_recordFrameStandIns = 0;

namespace {
void Note(std::string_view what, std::string_view name, std::string_view detail) {
  std::string text(name);
  if (!detail.empty()) text.append(" ").append(detail);
  plat::Record(what, text);
}
}  // namespace

void NoteFrameStep(std::string_view name, std::string_view detail) {
  if (g_recordFrameStandIns) Note("FrameStep", name, detail);
}

void NoteShutdownStep(std::string_view name, std::string_view detail) { Note("ShutdownStep", name, detail); }

void ResetStandInLog() { g_recordFrameStandIns = 0; }

}  // namespace vt
