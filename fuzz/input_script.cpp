// Runs bytes as an input script through its parser. A script that parses
// gives events in frame order with every field in its range; one that does
// not names a line of the text. The bytes are in a buffer of exactly their
// size, so a read past the text is caught. Writes seeds (every event,
// comments, blank lines, CR LF ends, two-byte names and numbers past 2^64)
// into an empty corpus folder named on the command line.
#include "platform/input/input_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

void WriteSeeds(const std::string& folder) {
  const std::string seeds[] = {
      "30 key 13 down\n31 key 13 up\n40 mouse 320 240\n41 click left\n45 wheel -1\n",
      "# comment\n\n50 drop Z:\\a\\b.png\n50 drop Z:\\\x8A\x47\\\n60 joy 0 x 0 y 32767 buttons 1\n61 joy 0 off\n",
      "90 close 0\r\n90 answer no\r\n91 answer yes\r\n92 click right\r\n93 click middle\r\n",
      "90 menu 30002\n91 popup 0x7531\n92 popup 0\n93 tray right\n94 tray left\n95 tray double\n",
      "1 joy 15 buttons 0xFFFFFFFF x -32768\n2 wheel 273\n3 mouse -32767 32767\n",
      "30 key 13 sideways\n",
      "18446744073709551617 close 0\n281474976710656 menu 0x10000000000000001\n",
  };
  int n = 0;
  for (const std::string& s : seeds)
    fuzz::WriteSeed(folder, "seed" + std::to_string(n++), std::vector<uint8_t>(s.begin(), s.end()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  const std::vector<char> bytes(data, data + size);
  const std::string_view text(bytes.data(), bytes.size());
  std::vector<plat::ScriptedInput> events;
  plat::InputScriptError error;
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (!plat::ParseInputScript(text, &events, &error)) {
    if (error.line < 1 || error.line > lines || error.problem.empty()) std::abort();
  } else {
    for (size_t i = 0; i < events.size(); ++i) {
      const plat::ScriptedInput& e = events[i];
      if (i > 0 && events[i - 1].frame > e.frame) std::abort();
      // 2^48 is the last frame; a click's release comes one later.
      if (e.frame > (uint64_t{1} << 48) + 1) std::abort();
      if (e.line < 1 || e.line > lines) std::abort();
      if (e.key < 0 || e.key > 255 || e.slot < 0 || e.slot > 15 || e.window < 0 || e.window > 3) std::abort();
      if (e.kind == plat::ScriptedInputKind::DROP && e.names.empty()) std::abort();
      if (e.kind == plat::ScriptedInputKind::TRAY && e.trayMessage == 0) std::abort();
    }
  }
  fuzz::ResetBetweenRuns();
  return 0;
}
