// A motion plug-in inside the process, for tests, fuzzing and benchmarks of
// the bridge without a library: InstallRecordingEmotePlugin fills the
// bridge's entry table with functions that record each call as one line
// (ordinal, arguments) and answer from a small state: the variables
// (name, value) that entry 228/229/234 report, a byte for 252 and the
// answers of 244, 246 and 255. The bridge counts as loaded until
// ResetEmoteBridge.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vt::tools {

struct RecordingEmotePlugin {
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, float>> variables;  // what 228, 229, 234 report
  bool playing = false;                                  // 246's and 255's answer
  bool record = true;                                    // false: calls are not kept
};

// The plug-in's state (one per process) after it was installed.
RecordingEmotePlugin& RecordingPlugin();
// Clears the state and installs the entries; g_emoteAvailable := 1.
void InstallRecordingEmotePlugin();
// A player handle the recording plug-in accepts.
void* RecordingPlayer();

}  // namespace vt::tools
