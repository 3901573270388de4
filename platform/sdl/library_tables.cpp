// Opens the real back end's libraries at their first call and fills their
// tables (platform/sdl/sdl_api.h, x11_api.h, dbus_api.h).
#define VT_LIBRARY_TABLES
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/console.h"
#include "platform/sdl/dbus_api.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/x11_api.h"

namespace plat::sdl {

namespace {

// Ends the program as the dynamic loader ends one whose library is missing.
[[noreturn]] void Fail(const std::string& line) {
  WriteErrorLine("vantir: " + line);
  std::_Exit(127);
}

// Open for the life of the process.
void* Open(const char* soname) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    Fail(std::string(soname) + " cannot be opened" + (why != nullptr ? std::string(": ") + why : std::string()));
  }
  return library;
}

template <typename T>
void Find(void* library, const char* soname, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(dlsym(library, name));
  if (*slot == nullptr) Fail(std::string(soname) + " lacks " + name);
}

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
constexpr const char* X11_LIBRARY = "libX11.so.6";
constexpr const char* XEXT_LIBRARY = "libXext.so.6";
constexpr const char* DBUS_LIBRARY = "libdbus-1.so.3";

}  // namespace

const SdlFunctions& Sdl() {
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

const DbusFunctions& Dbus() {
  static const DbusFunctions functions = [] {
    DbusFunctions f;
    void* dbus = Open(DBUS_LIBRARY);
#define VT_FIND(name) Find(dbus, DBUS_LIBRARY, #name, &f.name);
    VT_DBUS_FUNCTIONS(VT_FIND)
#undef VT_FIND
    return f;
  }();
  return functions;
}

}  // namespace plat::sdl

namespace plat::detail {

void OpenRealBackendLibraries() { sdl::Sdl(); }

}  // namespace plat::detail
