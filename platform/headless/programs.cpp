// The headless programs: the desktop's program for a file is the one a test
// scripted, and starting a program is recorded without starting anything.
#include "platform/system/programs.h"

#include <mutex>

#include "platform/core/record.h"
#include "platform/system/programs_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
std::mutex g_programMutex;
std::string g_scriptedProgram;  // CP932

std::string ScriptedProgram(std::string_view pathCp932) {
  std::string program;
  {
    std::lock_guard<std::mutex> lock(g_programMutex);
    program = g_scriptedProgram;
  }
  Record("FindExecutable", "path=" + Cp932ToUtf8(pathCp932) + " program=" + Cp932ToUtf8(program));
  return program;
}

bool RecordStart(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932) {
  Record("StartProgram", "owner=" + std::to_string(owner) + " program=" + Cp932ToUtf8(programCp932) +
                             " parameters=" + Cp932ToUtf8(parametersCp932));
  return true;
}
// Nothing is started (the shared part has recorded the call); a wait is
// over at once.
bool OpenNothing(std::string_view, std::string_view, bool) { return true; }
}  // namespace

const detail::ProgramsBackend detail::HEADLESS_PROGRAMS = {
    .findExecutable = ScriptedProgram,
    .startProgram = RecordStart,
    .openWithShell = OpenNothing,
};

void ScriptAssociatedProgram(std::string_view programCp932) {
  std::lock_guard<std::mutex> lock(g_programMutex);
  g_scriptedProgram = std::string(programCp932);
}

void ResetPrograms() { ScriptAssociatedProgram({}); }

}  // namespace plat
