// The parts of the real back end that SDL2 serves. SDL is started lazily,
// video only when a call needs it. Without a display the calls here fail and
// the caller falls back to its headless behaviour; where SDL starts anyway
// on a driver that draws nowhere, windows are made but dialogs fail.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plat::sdl {

// Starts SDL's video part on first use; false when there is no display.
bool VideoReady();
// True when a dialog window would be on a screen: video is ready and SDL
// did not fall back to a driver without a display (offscreen, dummy).
bool DialogsVisible();
// The desktop mode of display 0 (depth as bytes per pixel x 8).
bool DesktopMode(int32_t* width, int32_t* height, int32_t* bitsPerPixel, int32_t* refreshHz);

bool ShowMessageBox(const std::string& captionUtf8, const std::string& textUtf8, uint32_t flags, int* answer);
// The desktop clipboard's text: false when SDL cannot reach it (no
// display), else true with *written or *text (nothing: no text) filled.
bool SetClipboardText(const std::string& textUtf8, bool* written);
bool GetClipboardText(std::optional<std::string>* textUtf8);
bool GlobalMouse(int32_t* x, int32_t* y);

// A window of the given client size, hidden unless visible; its SDL window
// id, 0 when it could not be made.
uint32_t CreateWindow(const std::string& titleUtf8, int32_t width, int32_t height, bool visible);
void DestroyWindow(uint32_t id);
void ShowWindow(uint32_t id, bool show);
// Where the window's client area starts on the screen.
bool WindowPosition(uint32_t id, int32_t* x, int32_t* y);
// Restores the window when minimised and raises it.
void RaiseWindow(uint32_t id);

}  // namespace plat::sdl
