// Paths of the object tree's form: '/'-separated CP932 segments, resolved
// against a base folder. The object tree (script/object_tree.h) finds its
// nodes by them, and the resource locator (data/resources.h) normalises
// file names with the same rules.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr size_t PATH_BUFFER_SIZE = 256;  // current folders and resolved paths

// Writes the absolute path of path relative to base into out (a buffer of
// PATH_BUFFER_SIZE bytes). Returns 1 when the path named a group (trailing
// '/'), 0 for a plain name, -1 after an error (out is then empty): a blank
// in a segment while allowBlanks is 0, or a result that does not fit out.
// A path starting with ':' starts at the root; "../" and "./" segments are
// resolved; a path without '.', '/' and ':' is simply joined to the base.
int8_t ResolvePath(char* out, const char* path, const char* base, int8_t allowBlanks);

}  // namespace vt
