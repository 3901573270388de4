// SDL2 as the real back end calls it: opened at the first call rather than
// bound by the dynamic loader at the program's start, so that a headless run
// never loads it nor the libraries it needs (sound servers, Wayland, X11,
// D-Bus: more than forty). Every file of the real back end includes this in
// place of <SDL.h>; below, each SDL function it calls names its slot in
// the table (platform/sdl/library_tables.cpp opens and fills it).
#pragma once
#include <SDL.h>

// Declared by <SDL_syswm.h>, which brings Xlib's names along: its slot is
// in platform/sdl/x11_api.h.
struct SDL_SysWMinfo;

// An X-macro: each X(name) entry is one SDL function the back end calls. It is expanded into the
// fields of SdlFunctions and again in library_tables.cpp, where each name is looked up by its
// string in libSDL2; a listed name that the opened library lacks ends the program at the first use
// of the table. A new SDL call needs an entry here and a redirect below, spelled the same; without
// the redirect the call reaches SDL's own symbol directly, outside this table.
#define VT_SDL_FUNCTIONS(X)             \
  X(SDL_CloseAudioDevice)               \
  X(SDL_CreateColorCursor)              \
  X(SDL_CreateRGBSurfaceWithFormat)     \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer)                 \
  X(SDL_CreateSystemCursor)             \
  X(SDL_CreateTexture)                  \
  X(SDL_CreateTextureFromSurface)       \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyRenderer)                \
  X(SDL_DestroyTexture)                 \
  X(SDL_DestroyWindow)                  \
  X(SDL_DisableScreenSaver)             \
  X(SDL_EnableScreenSaver)              \
  X(SDL_FillRect)                       \
  X(SDL_FlashWindow)                    \
  X(SDL_FreeCursor)                     \
  X(SDL_FreeSurface)                    \
  X(SDL_GameControllerClose)            \
  X(SDL_GameControllerGetAxis)          \
  X(SDL_GameControllerGetButton)        \
  X(SDL_GameControllerGetJoystick)      \
  X(SDL_GameControllerOpen)             \
  X(SDL_GameControllerUpdate)           \
  X(SDL_GetClipboardText)               \
  X(SDL_GetClosestDisplayMode)          \
  X(SDL_GetCurrentDisplayMode)          \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_GetDefaultCursor)               \
  X(SDL_GetDesktopDisplayMode)          \
  X(SDL_GetDisplayBounds)               \
  X(SDL_GetDisplayMode)                 \
  X(SDL_GetDisplayUsableBounds)         \
  X(SDL_GetError)                       \
  X(SDL_GetGlobalMouseState)            \
  X(SDL_GetKeyFromScancode)             \
  X(SDL_GetKeyboardState)               \
  X(SDL_GetModState)                    \
  X(SDL_GetMouseState)                  \
  X(SDL_GetNumDisplayModes)             \
  X(SDL_GetWindowDisplayIndex)          \
  X(SDL_GetWindowFlags)                 \
  X(SDL_GetWindowFromID)                \
  X(SDL_GetWindowID)                    \
  X(SDL_GetWindowPosition)              \
  X(SDL_GetWindowSize)                  \
  X(SDL_GetWindowSurface)               \
  X(SDL_HasClipboardText)               \
  X(SDL_HideWindow)                     \
  X(SDL_InitSubSystem)                  \
  X(SDL_IsGameController)               \
  X(SDL_JoystickClose)                  \
  X(SDL_JoystickGetAttached)            \
  X(SDL_JoystickGetAxis)                \
  X(SDL_JoystickGetButton)              \
  X(SDL_JoystickGetDeviceInstanceID)    \
  X(SDL_JoystickInstanceID)             \
  X(SDL_JoystickNumAxes)                \
  X(SDL_JoystickNumButtons)             \
  X(SDL_JoystickOpen)                   \
  X(SDL_MaximizeWindow)                 \
  X(SDL_MinimizeWindow)                 \
  X(SDL_NumJoysticks)                   \
  X(SDL_OpenAudioDevice)                \
  X(SDL_PauseAudioDevice)               \
  X(SDL_PollEvent)                      \
  X(SDL_PushEvent)                      \
  X(SDL_QuitSubSystem)                  \
  X(SDL_RaiseWindow)                    \
  X(SDL_RenderClear)                    \
  X(SDL_RenderCopy)                     \
  X(SDL_RenderPresent)                  \
  X(SDL_RestoreWindow)                  \
  X(SDL_SetClipboardText)               \
  X(SDL_SetCursor)                      \
  X(SDL_SetHint)                        \
  X(SDL_SetRenderDrawColor)             \
  X(SDL_SetTextInputRect)               \
  X(SDL_SetTextureBlendMode)            \
  X(SDL_SetWindowAlwaysOnTop)           \
  X(SDL_SetWindowBordered)              \
  X(SDL_SetWindowDisplayMode)           \
  X(SDL_SetWindowFullscreen)            \
  X(SDL_SetWindowInputFocus)            \
  X(SDL_SetWindowPosition)              \
  X(SDL_SetWindowResizable)             \
  X(SDL_SetWindowSize)                  \
  X(SDL_SetWindowTitle)                 \
  X(SDL_ShowCursor)                     \
  X(SDL_ShowWindow)                     \
  X(SDL_StartTextInput)                 \
  X(SDL_StopTextInput)                  \
  X(SDL_UpdateTexture)                  \
  X(SDL_UpdateWindowSurface)            \
  X(SDL_UpperBlit)                      \
  X(SDL_WaitEventTimeout)               \
  X(SDL_WarpMouseGlobal)                \
  X(SDL_WasInit)                        \
  X(SDL_free)                           \
  X(SDL_strcasecmp)                     \
  X(SDL_strcasestr)                     \
  X(SDL_strcmp)

namespace plat::sdl {

// One function pointer per listed name, each field named as the SDL function it holds, so the
// redirect below turns a call SDL_X(args) into a call through Sdl().SDL_X with no change at the
// call site. Every field is filled before Sdl() returns, since a failed lookup ends the program
// instead.
struct SdlFunctions {
// decltype(&::name) takes the exact pointer type from SDL's declaration, so a call through the
// slot is checked as the direct call would be. This must expand before the redirecting macros
// exist: a macro argument not used with # or ## is expanded first, so once SDL_X is a table read,
// ::name would become ::(::plat::sdl::Sdl().SDL_X) and fail to compile.
#define VT_SDL_SLOT(name) decltype(&::name) name;
  VT_SDL_FUNCTIONS(VT_SDL_SLOT)
#undef VT_SDL_SLOT
};

// The table, filled at the first call; a library that cannot be opened, or
// lacks a function, ends the program as the dynamic loader would have
// (a line on standard error, status 127).
const SdlFunctions& Sdl();

}  // namespace plat::sdl

#ifndef VT_LIBRARY_TABLES
// library_tables.cpp defines VT_LIBRARY_TABLES before including this header, so its &f.name still
// names the field rather than a table read; everywhere else each SDL name below becomes a read of
// its slot. Each use calls Sdl(): the first, from whichever thread, opens libSDL2 and fills the
// whole table, and later ones return the same table.
#define SDL_CloseAudioDevice (::plat::sdl::Sdl().SDL_CloseAudioDevice)
// The parentheses make the slot read one operand, so SDL_CreateColorCursor(args) calls through the
// pointer. Since the name now stands for a table field, &SDL_CreateColorCursor yields the address
// of that const field, a pointer to a pointer, not the function's address.
#define SDL_CreateColorCursor (::plat::sdl::Sdl().SDL_CreateColorCursor)
#define SDL_CreateRGBSurfaceWithFormat (::plat::sdl::Sdl().SDL_CreateRGBSurfaceWithFormat)
#define SDL_CreateRGBSurfaceWithFormatFrom (::plat::sdl::Sdl().SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateRenderer (::plat::sdl::Sdl().SDL_CreateRenderer)
#define SDL_CreateSystemCursor (::plat::sdl::Sdl().SDL_CreateSystemCursor)
#define SDL_CreateTexture (::plat::sdl::Sdl().SDL_CreateTexture)
#define SDL_CreateTextureFromSurface (::plat::sdl::Sdl().SDL_CreateTextureFromSurface)
#define SDL_CreateWindow (::plat::sdl::Sdl().SDL_CreateWindow)
#define SDL_DestroyRenderer (::plat::sdl::Sdl().SDL_DestroyRenderer)
#define SDL_DestroyTexture (::plat::sdl::Sdl().SDL_DestroyTexture)
#define SDL_DestroyWindow (::plat::sdl::Sdl().SDL_DestroyWindow)
#define SDL_DisableScreenSaver (::plat::sdl::Sdl().SDL_DisableScreenSaver)
#define SDL_EnableScreenSaver (::plat::sdl::Sdl().SDL_EnableScreenSaver)
#define SDL_FillRect (::plat::sdl::Sdl().SDL_FillRect)
#define SDL_FlashWindow (::plat::sdl::Sdl().SDL_FlashWindow)
#define SDL_FreeCursor (::plat::sdl::Sdl().SDL_FreeCursor)
#define SDL_FreeSurface (::plat::sdl::Sdl().SDL_FreeSurface)
// input.cpp calls these controller functions from ReadSdlPads only after PadsReady has brought up
// the game-controller subsystem through the SDL_InitSubSystem slot.
#define SDL_GameControllerClose (::plat::sdl::Sdl().SDL_GameControllerClose)
#define SDL_GameControllerGetAxis (::plat::sdl::Sdl().SDL_GameControllerGetAxis)
#define SDL_GameControllerGetButton (::plat::sdl::Sdl().SDL_GameControllerGetButton)
#define SDL_GameControllerGetJoystick (::plat::sdl::Sdl().SDL_GameControllerGetJoystick)
#define SDL_GameControllerOpen (::plat::sdl::Sdl().SDL_GameControllerOpen)
#define SDL_GameControllerUpdate (::plat::sdl::Sdl().SDL_GameControllerUpdate)
// The returned text must be released with SDL_free, the slot near the end of this list.
#define SDL_GetClipboardText (::plat::sdl::Sdl().SDL_GetClipboardText)
#define SDL_GetClosestDisplayMode (::plat::sdl::Sdl().SDL_GetClosestDisplayMode)
#define SDL_GetCurrentDisplayMode (::plat::sdl::Sdl().SDL_GetCurrentDisplayMode)
#define SDL_GetCurrentVideoDriver (::plat::sdl::Sdl().SDL_GetCurrentVideoDriver)
#define SDL_GetDefaultCursor (::plat::sdl::Sdl().SDL_GetDefaultCursor)
#define SDL_GetDesktopDisplayMode (::plat::sdl::Sdl().SDL_GetDesktopDisplayMode)
#define SDL_GetDisplayBounds (::plat::sdl::Sdl().SDL_GetDisplayBounds)
#define SDL_GetDisplayMode (::plat::sdl::Sdl().SDL_GetDisplayMode)
#define SDL_GetDisplayUsableBounds (::plat::sdl::Sdl().SDL_GetDisplayUsableBounds)
#define SDL_GetError (::plat::sdl::Sdl().SDL_GetError)
// input.cpp's ReadPointer falls back to this when the X11 pointer query fails; it gives the
// position on the whole desktop, not within a window.
#define SDL_GetGlobalMouseState (::plat::sdl::Sdl().SDL_GetGlobalMouseState)
// Layout() calls this once, inside its call_once, and only when VANTIR_KEYBOARD names neither
// layout.
#define SDL_GetKeyFromScancode (::plat::sdl::Sdl().SDL_GetKeyFromScancode)
#define SDL_GetKeyboardState (::plat::sdl::Sdl().SDL_GetKeyboardState)
#define SDL_GetModState (::plat::sdl::Sdl().SDL_GetModState)
#define SDL_GetMouseState (::plat::sdl::Sdl().SDL_GetMouseState)
#define SDL_GetNumDisplayModes (::plat::sdl::Sdl().SDL_GetNumDisplayModes)
#define SDL_GetWindowDisplayIndex (::plat::sdl::Sdl().SDL_GetWindowDisplayIndex)
#define SDL_GetWindowFlags (::plat::sdl::Sdl().SDL_GetWindowFlags)
#define SDL_GetWindowFromID (::plat::sdl::Sdl().SDL_GetWindowFromID)
#define SDL_GetWindowID (::plat::sdl::Sdl().SDL_GetWindowID)
#define SDL_GetWindowPosition (::plat::sdl::Sdl().SDL_GetWindowPosition)
#define SDL_GetWindowSize (::plat::sdl::Sdl().SDL_GetWindowSize)
#define SDL_GetWindowSurface (::plat::sdl::Sdl().SDL_GetWindowSurface)
#define SDL_HasClipboardText (::plat::sdl::Sdl().SDL_HasClipboardText)
#define SDL_HideWindow (::plat::sdl::Sdl().SDL_HideWindow)
// Returns 0 on success, which PadsReady compares against; since PadsReady runs it under call_once,
// a failure is not retried for the life of the process.
#define SDL_InitSubSystem (::plat::sdl::Sdl().SDL_InitSubSystem)
#define SDL_IsGameController (::plat::sdl::Sdl().SDL_IsGameController)
#define SDL_JoystickClose (::plat::sdl::Sdl().SDL_JoystickClose)
#define SDL_JoystickGetAttached (::plat::sdl::Sdl().SDL_JoystickGetAttached)
#define SDL_JoystickGetAxis (::plat::sdl::Sdl().SDL_JoystickGetAxis)
#define SDL_JoystickGetButton (::plat::sdl::Sdl().SDL_JoystickGetButton)
#define SDL_JoystickGetDeviceInstanceID (::plat::sdl::Sdl().SDL_JoystickGetDeviceInstanceID)
#define SDL_JoystickInstanceID (::plat::sdl::Sdl().SDL_JoystickInstanceID)
#define SDL_JoystickNumAxes (::plat::sdl::Sdl().SDL_JoystickNumAxes)
#define SDL_JoystickNumButtons (::plat::sdl::Sdl().SDL_JoystickNumButtons)
#define SDL_JoystickOpen (::plat::sdl::Sdl().SDL_JoystickOpen)
#define SDL_MaximizeWindow (::plat::sdl::Sdl().SDL_MaximizeWindow)
#define SDL_MinimizeWindow (::plat::sdl::Sdl().SDL_MinimizeWindow)
#define SDL_NumJoysticks (::plat::sdl::Sdl().SDL_NumJoysticks)
#define SDL_OpenAudioDevice (::plat::sdl::Sdl().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::plat::sdl::Sdl().SDL_PauseAudioDevice)
#define SDL_PollEvent (::plat::sdl::Sdl().SDL_PollEvent)
#define SDL_PushEvent (::plat::sdl::Sdl().SDL_PushEvent)
#define SDL_QuitSubSystem (::plat::sdl::Sdl().SDL_QuitSubSystem)
#define SDL_RaiseWindow (::plat::sdl::Sdl().SDL_RaiseWindow)
#define SDL_RenderClear (::plat::sdl::Sdl().SDL_RenderClear)
#define SDL_RenderCopy (::plat::sdl::Sdl().SDL_RenderCopy)
#define SDL_RenderPresent (::plat::sdl::Sdl().SDL_RenderPresent)
#define SDL_RestoreWindow (::plat::sdl::Sdl().SDL_RestoreWindow)
#define SDL_SetClipboardText (::plat::sdl::Sdl().SDL_SetClipboardText)
#define SDL_SetCursor (::plat::sdl::Sdl().SDL_SetCursor)
#define SDL_SetHint (::plat::sdl::Sdl().SDL_SetHint)
#define SDL_SetRenderDrawColor (::plat::sdl::Sdl().SDL_SetRenderDrawColor)
#define SDL_SetTextInputRect (::plat::sdl::Sdl().SDL_SetTextInputRect)
#define SDL_SetTextureBlendMode (::plat::sdl::Sdl().SDL_SetTextureBlendMode)
#define SDL_SetWindowAlwaysOnTop (::plat::sdl::Sdl().SDL_SetWindowAlwaysOnTop)
#define SDL_SetWindowBordered (::plat::sdl::Sdl().SDL_SetWindowBordered)
#define SDL_SetWindowDisplayMode (::plat::sdl::Sdl().SDL_SetWindowDisplayMode)
#define SDL_SetWindowFullscreen (::plat::sdl::Sdl().SDL_SetWindowFullscreen)
#define SDL_SetWindowInputFocus (::plat::sdl::Sdl().SDL_SetWindowInputFocus)
#define SDL_SetWindowPosition (::plat::sdl::Sdl().SDL_SetWindowPosition)
#define SDL_SetWindowResizable (::plat::sdl::Sdl().SDL_SetWindowResizable)
#define SDL_SetWindowSize (::plat::sdl::Sdl().SDL_SetWindowSize)
#define SDL_SetWindowTitle (::plat::sdl::Sdl().SDL_SetWindowTitle)
#define SDL_ShowCursor (::plat::sdl::Sdl().SDL_ShowCursor)
#define SDL_ShowWindow (::plat::sdl::Sdl().SDL_ShowWindow)
#define SDL_StartTextInput (::plat::sdl::Sdl().SDL_StartTextInput)
#define SDL_StopTextInput (::plat::sdl::Sdl().SDL_StopTextInput)
#define SDL_UpdateTexture (::plat::sdl::Sdl().SDL_UpdateTexture)
#define SDL_UpdateWindowSurface (::plat::sdl::Sdl().SDL_UpdateWindowSurface)
// SDL's header defines SDL_BlitSurface as a macro for SDL_UpperBlit, so a call written as
// SDL_BlitSurface reaches this slot too.
#define SDL_UpperBlit (::plat::sdl::Sdl().SDL_UpperBlit)
#define SDL_WaitEventTimeout (::plat::sdl::Sdl().SDL_WaitEventTimeout)
#define SDL_WarpMouseGlobal (::plat::sdl::Sdl().SDL_WarpMouseGlobal)
#define SDL_WasInit (::plat::sdl::Sdl().SDL_WasInit)
// Frees memory SDL allocated, such as SDL_GetClipboardText's result; as a slot of the same table
// it releases it with the allocator of the very library that made it.
#define SDL_free (::plat::sdl::Sdl().SDL_free)
// input.cpp's Layout() compares VANTIR_KEYBOARD with "jis" and "us" through this slot, so even
// that comparison needs the opened library.
#define SDL_strcasecmp (::plat::sdl::Sdl().SDL_strcasecmp)
#define SDL_strcasestr (::plat::sdl::Sdl().SDL_strcasestr)
#define SDL_strcmp (::plat::sdl::Sdl().SDL_strcmp)
#endif
