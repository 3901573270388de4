// Runs bytes through the motion bridge's text handling against a plug-in
// that records its calls: as a variable text (ApplyEmoteVariables), as the
// snapshot and timeline names a device re-creation replays
// (ReplayEmoteState), as variable names the plug-in reports to the listing
// (ListEmoteVariables, split at NUL bytes), and as CP932 bytes converted
// to UTF-8 (ConvertCp932ToUtf8). Each copy is a buffer of exactly its size,
// so a read past the text is caught. Writes seeds (variable texts with
// two-byte names, long names, cut characters) into an empty corpus folder
// named on the command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "platform/text/cp932.h"
#include "tools/emote_recording_plugin.h"

namespace {

const std::string POUND = "\x81\x92";

void WriteSeeds(const std::string& folder) {
  const std::vector<std::string> seeds = {
      "mouth" + POUND + "250" + POUND + "eye" + POUND + "-1000" + POUND,
      "\x88\x81" + POUND + "1" + POUND + "\x83\x92" + POUND + "2" + POUND,
      std::string(600, 'n') + POUND + "5" + POUND + "a" + POUND + "99999999999999999999999" + POUND,
      "a" + POUND + "5" + POUND + "\x83",
      std::string("x\0y\0\x95\x5C", 6),
  };
  int n = 0;
  for (const std::string& s : seeds)
    fuzz::WriteSeed(folder, "seed" + std::to_string(n++), std::vector<uint8_t>(s.begin(), s.end()));
}

// A heap copy of the text up to its first NUL, at most limit - 1 bytes,
// terminated, in a block of `size` bytes (malloc, for the layer's fields).
char* Field(const uint8_t* data, size_t n, size_t size) {
  char* block = static_cast<char*>(std::calloc(size, 1));
  if (block == nullptr) std::abort();
  const size_t length = strnlen(reinterpret_cast<const char*>(data), std::min(n, size - 1));
  std::memcpy(block, data, length);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  vt::tools::InstallRecordingEmotePlugin();
  vt::tools::RecordingPlugin().record = false;
  vt::tools::RecordingPlugin().playing = true;
  vt::LayerRecord layer = {};
  layer.motionPlayer = static_cast<vt::EmotePlayer*>(vt::tools::RecordingPlayer());

  // The variable text, terminated right after the bytes.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  vt::ApplyEmoteVariables(&layer, text.get());

  // A snapshot and two timeline names to replay.
  vt::EmotePlayerTable[0] = &layer;
  layer.motionVariables = Field(data, size, vt::EMOTE_TEXT_SIZE);
  layer.motionMainTimeline = Field(data, size, vt::EMOTE_NAME_SIZE);
  layer.motionSubTimeline = Field(data + size / 2, size - size / 2, vt::EMOTE_NAME_SIZE);
  vt::ReplayEmoteState();
  if (layer.motionVariables != nullptr) std::abort();  // replayed and freed

  // Names the plug-in reports, cut at NUL bytes.
  auto& variables = vt::tools::RecordingPlugin().variables;
  for (size_t start = 0; start <= size;) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    variables.push_back({std::string(reinterpret_cast<const char*>(data) + start, end - start), 1.5f});
    start = end + 1;
  }
  std::unique_ptr<char[]> listed(new char[vt::EMOTE_TEXT_SIZE]);
  vt::ListEmoteVariables(&layer, listed.get());
  if (std::strlen(listed.get()) >= vt::EMOTE_TEXT_SIZE) std::abort();

  // The counted conversion reads exactly its bytes.
  std::unique_ptr<char[]> bytes(new char[size == 0 ? 1 : size]);
  std::memcpy(bytes.get(), data, size);
  if (plat::ConvertCp932ToUtf8(bytes.get(), size).size() > 3 * size) std::abort();

  vt::EmotePlayerTable[0] = nullptr;
  std::free(layer.motionMainTimeline);
  std::free(layer.motionSubTimeline);
  fuzz::ResetBetweenRuns();
  return 0;
}
