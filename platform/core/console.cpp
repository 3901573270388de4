/*
 * Converts each CP932 text to UTF-8, appends a line end and writes the line with one fwrite,
 * flushing at once so nothing waits in the stream's buffer.
 */
#include "platform/core/console.h"

#include <cstdio>
#include <string>

#include "platform/text/cp932.h"

namespace plat {

namespace {
void WriteLine(std::FILE* stream, std::string_view text) {
  const std::string line = Cp932ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}
}  // namespace

void WriteErrorLine(std::string_view text) { WriteLine(stderr, text); }

void WriteOutputLine(std::string_view text) { WriteLine(stdout, text); }

}  // namespace plat
