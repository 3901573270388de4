// How the platform layer runs one back end at a time. Each module with two
// back ends declares its interface in platform/X_backend.h, a struct of
// function pointers; platform/headless/X.cpp and platform/sdl/X.cpp each
// define one instance of it, and the module's public functions
// (platform/X.cpp) call the instance of the installed set. SelectBackend
// installs a set once at start (platform/core/backend.cpp lists both sets).
// For the platform layer's own files.
#pragma once
#include "platform/core/backend.h"

namespace plat::detail {

struct AudioBackend;
struct ClipboardBackend;
struct ClockBackend;
struct CursorBackend;
struct DialogsBackend;
struct DisplayBackend;
struct ErrorDialogBackend;
struct FilesBackend;
struct HostSystemBackend;
struct InputBackend;
struct MemoryStatusBackend;
struct MovieBackend;
struct MenusBackend;
struct ProcessBackend;
struct ProgramsBackend;
struct RecordBackend;
struct RegistryBackend;
struct SharedMemoryBackend;
struct SurfaceBackend;
struct ThreadsBackend;
struct TrayBackend;
struct WindowsBackend;

// One back end: an instance of every module's interface.
struct BackendSet {
  Backend kind;
  const AudioBackend* audio;
  const ClipboardBackend* clipboard;
  const ClockBackend* clock;
  const CursorBackend* cursor;
  const DialogsBackend* dialogs;
  const DisplayBackend* display;
  const ErrorDialogBackend* errorDialog;
  const FilesBackend* files;
  const HostSystemBackend* hostSystem;
  const InputBackend* input;
  const MemoryStatusBackend* memoryStatus;
  const MovieBackend* movie;
  const MenusBackend* menus;
  const ProcessBackend* process;
  const ProgramsBackend* programs;
  const RecordBackend* record;
  const RegistryBackend* registry;
  const SharedMemoryBackend* sharedMemory;
  const SurfaceBackend* surface;
  const ThreadsBackend* threads;
  const TrayBackend* tray;
  const WindowsBackend* windows;
};

// The installed set: the headless one until SelectBackend chooses another.
const BackendSet& Installed();

#ifdef VANTIR_HAVE_SDL
// Opens SDL2 (platform/sdl/sdl_api.h) when the real back end is chosen, as
// the dynamic loader would have at the start: a library that cannot be
// opened ends the program before anything else is done.
void OpenRealBackendLibraries();
#endif

}  // namespace plat::detail
