// Lines for whoever started the program: diagnostics on standard error and
// the program's own answers (its version) on standard output. The engine
// writes no stream itself. Texts are CP932 like every engine text and are
// written as UTF-8, one line each. The same in both back ends.
#pragma once
#include <string_view>

namespace plat {

// Writes text and a line end to standard error.
void WriteErrorLine(std::string_view text);
// Writes text and a line end to standard output.
void WriteOutputLine(std::string_view text);

}  // namespace plat
