// Shared libraries loaded at run time (the motion plug-in): open by a full
// file-system path, look a symbol up, close. Never searched on the
// system's library path. The same in both back ends (dlopen needs no
// display); each call is recorded for the headless tests.
#pragma once
#include <string>

namespace plat {

// Opens the library at an absolute host path (UTF-8), resolving all of its
// symbols now and keeping them local: its handle, or null when the file is
// missing, is no regular file (a FIFO, a folder) or cannot be loaded.
void* OpenLibrary(const std::string& hostPath);
// The address of a symbol the library exports, or null.
void* FindLibrarySymbol(void* library, const char* name);
// Closes a handle OpenLibrary gave (null is ignored).
void CloseLibrary(void* library);

// The folder of the running program as a host path ending in '/', empty
// when it cannot be read.
std::string ExecutableFolder();
// The value of an environment variable, empty when it is not set.
std::string EnvironmentVariable(const char* name);

}  // namespace plat
