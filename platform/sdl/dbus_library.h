// Whether libdbus, which only a tray icon needs, can be opened: a desktop
// without it goes without a tray icon and nothing else.
#pragma once
#include <string>

namespace plat::sdl {

// Opens libdbus and fills its table (platform/sdl/dbus_api.h) at the first
// call: false, with the reason in *why, when it cannot be opened or lacks a
// function.
bool TryLoadDbus(std::string* why);

// Tests only: the library opened in place of "libdbus-1.so.3" (a name or a
// path; empty for that one), tried afresh at the next call. Set while no
// tray icon is shown.
void ScriptDbusLibrary(const std::string& library);

}  // namespace plat::sdl
