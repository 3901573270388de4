/*
 * Builds the sound control, delete and status commands as argument lists and adds each one to the
 * shared FlowWriter under its command slot, so commands appear in the order these functions are
 * called. The control command always begins with the path as text, then appends only the optional
 * fields that are set, in a fixed order.
 */
#include "tools/sound_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {
ExpressionBuilder Int(int64_t v) { return ExpressionBuilder().Int(v); }
}  // namespace

void WriteSoundControl(FlowWriter& w, const SoundControlCall& call) {
  std::vector<ScriptArgument> args{Argument(SOUND_ARG_PATH, call.path, KIND_TEXT)};
  // Captures args by reference so every set number appends to the same list; an unset optional
  // adds nothing, so a call with only a path writes one argument.
  const auto number = [&](int id, const std::optional<int64_t>& v) {
    if (v) args.push_back(Argument(id, Int(*v)));
  };
  number(SOUND_ARG_ENABLED, call.enabled);
  if (call.file) args.push_back(Argument(SOUND_ARG_FILE, *call.file, KIND_TEXT));
  number(SOUND_ARG_PLAY, call.play);
  number(SOUND_ARG_PAUSE, call.pause);
  number(SOUND_ARG_FADE_MS, call.fadeMs);
  number(SOUND_ARG_START_MS, call.startMs);
  number(SOUND_ARG_LOOP_START_MS, call.loopStartMs);
  number(SOUND_ARG_LOOP_END_MS, call.loopEndMs);
  number(SOUND_ARG_PASSES, call.passes);
  // Unlike the other numbers, the level is passed through as an expression rather than wrapped as
  // an integer literal.
  if (call.level) args.push_back(Argument(SOUND_ARG_LEVEL, *call.level));
  number(SOUND_ARG_PAN, call.pan);
  number(SOUND_ARG_FREQUENCY, call.frequency);
  w.Add(SLOT_SOUND_CONTROL, std::move(args));
}

void WriteSoundDelete(FlowWriter& w, const ExpressionBuilder& path) {
  w.Add(SLOT_SOUND_DELETE, {Argument(SOUND_ARG_PATH, path, KIND_TEXT)});
}

void WriteSoundStatus(FlowWriter& w, const ExpressionBuilder& path, int info, const ExpressionBuilder& destination) {
  // The info id serves as the argument id itself, with the value 1 marking which item is asked
  // for; the destination comes last.
  w.Add(SLOT_SOUND_STATUS,
        {Argument(SOUND_ARG_PATH, path, KIND_TEXT), Argument(info, Int(1)), Argument(SOUND_INFO_OUTPUT, destination)});
}

}  // namespace vt::tools
