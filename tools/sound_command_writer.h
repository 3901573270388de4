// Writing the sound commands into a script with the argument ids of our
// command definitions (media/commands/sound_commands.h).
//
//   FlowWriter w;
//   WriteSoundControl(w, {.path = X().Text("bgm"), .file = X().Text("sound\\tone"), .play = 1, .fadeMs = 500});
//   WriteSoundStatus(w, X().Text("bgm"), SOUND_INFO_LEVEL, X().Var(1000, '`'));
//   WriteSoundDelete(w, X().Text("bgm"));
#pragma once
#include <cstdint>
#include <optional>

#include "media/commands/sound_commands.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The control command: texts for the path and file, numbers for the rest;
// only what is set is written.
struct SoundControlCall {
  ExpressionBuilder path;
  std::optional<int64_t> enabled{};
  std::optional<ExpressionBuilder> file{};
  std::optional<int64_t> play{};  // 1 start (fade in), other values fade out and stop
  std::optional<int64_t> pause{};
  std::optional<int64_t> fadeMs{};
  std::optional<int64_t> startMs{};
  std::optional<int64_t> loopStartMs{};
  std::optional<int64_t> loopEndMs{};
  std::optional<int64_t> passes{};
  std::optional<ExpressionBuilder> level{};
  std::optional<int64_t> pan{};
  std::optional<int64_t> frequency{};
};

void WriteSoundControl(FlowWriter& w, const SoundControlCall& call);
void WriteSoundDelete(FlowWriter& w, const ExpressionBuilder& path);
// The status command asking for `info` (a SOUND_INFO_* id) into the
// destination element (by reference).
void WriteSoundStatus(FlowWriter& w, const ExpressionBuilder& path, int info, const ExpressionBuilder& destination);

}  // namespace vt::tools
