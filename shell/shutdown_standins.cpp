// TEMPORARY: see shutdown_standins.h.
#include "shell/shutdown_standins.h"

#include <string>

#include "platform/backend.h"
#include "platform/record.h"

namespace vt {

namespace {
// Records a step only on the headless platform, as a ShutdownStep entry carrying the step's name,
// so the call order of ShutDownEngine can be checked. Elsewhere it does nothing.
void Note(const std::string& name) {
  if (plat::IsHeadless()) plat::Record("ShutdownStep", name);
}
}  // namespace

void StopWorkerThreads() { Note("StopWorkerThreads"); }
void ReleaseEmotePlayers() { Note("ReleaseEmotePlayers"); }
void ReleaseEmoteDriver() { Note("ReleaseEmoteDriver"); }
void ReleaseRenderTargets() { Note("ReleaseRenderTargets"); }
void ReleaseDirect3D() { Note("ReleaseDirect3D"); }
void ReleaseMovieGraph() { Note("ReleaseMovieGraph"); }
void CloseMciMovie() { Note("CloseMciMovie"); }
void DestroyMenuTables() { Note("DestroyMenuTables"); }
void EnterWindowedMode() { Note("EnterWindowedMode"); }
void ReleaseTextSurfaces() { Note("ReleaseTextSurfaces"); }
// The slot becomes part of the record: the shutdown's FreeSaveBuffer(-1) records "FreeSaveBuffer
// -1".
void FreeSaveBuffer(int32_t slot) { Note("FreeSaveBuffer " + std::to_string(slot)); }
void ReleaseFlashControl() { Note("ReleaseFlashControl"); }
void DestroyFlashWindow() { Note("DestroyFlashWindow"); }
void UnloadEmoteLibraries() { Note("UnloadEmoteLibraries"); }

}  // namespace vt
