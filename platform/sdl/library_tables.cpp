// Opens the real back end's libraries at their first call and fills their
// tables (platform/sdl/sdl_api.h, x11_api.h, dbus_api.h).
#define VT_LIBRARY_TABLES
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/console.h"
#include "platform/sdl/dbus_api.h"
#include "platform/sdl/dbus_library.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/x11_api.h"

namespace plat::sdl {

namespace {

// Ends the program as the dynamic loader ends one whose library is missing.
[[noreturn]] void Fail(const std::string& line) {
  WriteErrorLine("vantir: " + line);
  // std::_Exit skips atexit handlers and static destructors and ends the process at once with
  // status 127.
  std::_Exit(127);
}

// Open for the life of the process; null with the reason in *why.
void* TryOpen(const char* soname, std::string* why) {
  // RTLD_NOW resolves all of the library's own references at open, so a broken dependency fails
  // here rather than at a later call; RTLD_LOCAL keeps its symbols out of the lookups of libraries
  // opened later. No handle is ever closed.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may return null; its text, when present, is appended to the reason.
    const char* error = dlerror();
    *why = std::string(soname) + " cannot be opened" + (error != nullptr ? std::string(": ") + error : std::string());
  }
  return library;
}

template <typename T>
bool TryFind(void* library, const char* soname, const char* name, T* slot, std::string* why) {
  *slot = reinterpret_cast<T>(dlsym(library, name));
  // On a miss *why is set and *slot is left null; on a hit *why is untouched.
  if (*slot == nullptr) *why = std::string(soname) + " lacks " + name;
  return *slot != nullptr;
}

void* Open(const char* soname) {
  std::string why;
  void* library = TryOpen(soname, &why);
  if (library == nullptr) Fail(why);
  return library;
}

template <typename T>
void Find(void* library, const char* soname, const char* name, T* slot) {
  std::string why;
  if (!TryFind(library, soname, name, slot, &why)) Fail(why);
}

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
constexpr const char* X11_LIBRARY = "libX11.so.6";
constexpr const char* XEXT_LIBRARY = "libXext.so.6";
constexpr const char* DBUS_LIBRARY = "libdbus-1.so.3";

}  // namespace

const SdlFunctions& Sdl() {
  // A function-local static is initialized once even when first calls race; the others wait, and a
  // failed lookup ends the process before any caller gets the table.
  static const SdlFunctions functions = [] {
    SdlFunctions f;
    void* sdl = Open(SDL_LIBRARY);
#define VT_FIND(name) Find(sdl, SDL_LIBRARY, #name, &f.name);
    VT_SDL_FUNCTIONS(VT_FIND)
#undef VT_FIND
    return f;
  }();
  return functions;
}

const X11Functions& X11() {
  static const X11Functions functions = [] {
    X11Functions f;
    void* x11 = Open(X11_LIBRARY);
    void* xext = Open(XEXT_LIBRARY);
    // Opening SDL again returns the handle already held, with its reference count raised, not a
    // second copy; SDL_GetWindowWMInfo is looked up here by name because VT_SDL_FUNCTIONS leaves
    // it out.
    void* sdl = Open(SDL_LIBRARY);
#define VT_FIND(name) Find(x11, X11_LIBRARY, #name, &f.name);
    VT_X11_FUNCTIONS(VT_FIND)
#undef VT_FIND
#define VT_FIND(name) Find(xext, XEXT_LIBRARY, #name, &f.name);
    VT_XEXT_FUNCTIONS(VT_FIND)
#undef VT_FIND
    Find(sdl, SDL_LIBRARY, "SDL_GetWindowWMInfo", &f.SDL_GetWindowWMInfo);
    return f;
  }();
  return functions;
}

namespace {

// libdbus's table, or why it could not be filled.
struct DbusTable {
  DbusFunctions functions{};
  std::string why;  // empty when every function was found
};

std::mutex g_dbusMutex;
std::string g_dbusLibrary = DBUS_LIBRARY;
// Reset only by ScriptDbusLibrary; until then a failed load is kept, reason included, and never
// retried.
std::unique_ptr<DbusTable> g_dbus;  // filled at the first call

const DbusTable& LoadDbus() {
  std::lock_guard<std::mutex> lock(g_dbusMutex);
  if (g_dbus == nullptr) {
    g_dbus = std::make_unique<DbusTable>();
    DbusTable& t = *g_dbus;
    const char* soname = g_dbusLibrary.c_str();
    void* dbus = TryOpen(soname, &t.why);
// Once why is set, by a failed open or the first missing name, every later lookup is skipped, so
// why names the first failure.
#define VT_FIND(name) \
  if (dbus != nullptr && t.why.empty()) TryFind(dbus, soname, #name, &t.functions.name, &t.why);
    VT_DBUS_FUNCTIONS(VT_FIND)
#undef VT_FIND
  }
  return *g_dbus;
}

}  // namespace

bool TryLoadDbus(std::string* why) {
  const DbusTable& table = LoadDbus();
  if (!table.why.empty()) *why = table.why;
  return table.why.empty();
}

const DbusFunctions& Dbus() {
  const DbusTable& table = LoadDbus();
  // Unlike TryLoadDbus, a failed load ends the program here.
  if (!table.why.empty()) Fail(table.why);
  return table.functions;
}

void ScriptDbusLibrary(const std::string& library) {
  std::lock_guard<std::mutex> lock(g_dbusMutex);
  // An empty name restores the default; dropping the table makes the next call open the library
  // afresh.
  g_dbusLibrary = library.empty() ? DBUS_LIBRARY : library;
  g_dbus.reset();
}

}  // namespace plat::sdl

namespace plat::detail {

// Filling SDL's table now makes a missing or incomplete libSDL2 end the program here rather than
// at the first SDL call.
void OpenRealBackendLibraries() { sdl::Sdl(); }

}  // namespace plat::detail
