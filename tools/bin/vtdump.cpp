// Prints the instructions of a compiled script file: vtdump FILE.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/script_writer.h"

// Exits with 2 for a wrong argument count, 1 when the file cannot be opened or parsed, and 0 once
// the listing is on standard output.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtdump SCRIPT_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vtdump: cannot open %s\n", argv[1]);
    return 1;
  }
  // Reads the whole file as raw bytes; the extra parentheses keep this from being parsed as a
  // function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  // An empty result means failure, with the reason left in error for the message below.
  const auto script = vt::tools::ParseScript(bytes, vt::tools::DefaultScriptKey(), &error);
  if (!script) {
    std::fprintf(stderr, "vtdump: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string listing = vt::tools::DumpScript(*script);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return 0;
}
