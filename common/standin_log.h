// What the stand-ins of modules not built yet leave on the headless
// platform log, so that tests see the order in which the frame and the
// shutdown reach them. The real back end drops every record. This file goes
// with the last stand-in.
#pragma once
#include <cstdint>
#include <string_view>

namespace vt {

// While set, the stand-ins the frame calls record each call as "FrameStep"
// with their name (and detail); tests set it.
extern uint8_t g_recordFrameStandIns;
void NoteFrameStep(std::string_view name, std::string_view detail = {});
// The release stand-ins the shutdown calls record each call as
// "ShutdownStep" with their name (and detail), always.
void NoteShutdownStep(std::string_view name, std::string_view detail = {});

void ResetStandInLog();

}  // namespace vt
