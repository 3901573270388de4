// TEMPORARY: the release operations of parts of the engine that are not
// built yet, called by the shutdown in its order. Each does nothing and goes
// when its own part lands; on the headless platform each call is recorded
// as "ShutdownStep" with its name, so tests can see the order.
#pragma once
#include <cstdint>

namespace vt {

void StopWorkerThreads();
void ReleaseEmotePlayers();
void ReleaseEmoteDriver();
void ReleaseRenderTargets();
void ReleaseDirect3D();
void ReleaseMovieGraph();
void CloseMciMovie();
void DestroyMenuTables();
void EnterWindowedMode();
void ReleaseTextSurfaces();
void FreeSaveBuffer(int32_t slot);
void ReleaseFlashControl();
void DestroyFlashWindow();
void UnloadEmoteLibraries();

}  // namespace vt
