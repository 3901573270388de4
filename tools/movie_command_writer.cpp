/*
 * Turns movie and Flash command calls into FlowWriter entries. Each public function picks a slot
 * and builds that slot's argument list. The play command and the Flash open share WriteOpen, which
 * differs only in the slot and in the id given to the volume field. Optional fields that are unset
 * write no argument.
 */
#include "tools/movie_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {

ExpressionBuilder Int(int64_t v) { return ExpressionBuilder().Int(v); }

void WriteOpen(FlowWriter& w, uint8_t slot, const MoviePlayCall& call, int volumeId) {
  std::vector<ScriptArgument> args;
  if (call.file) args.push_back(Argument(MOVIE_ARG_FILE, *call.file, KIND_TEXT));
  // Adds an integer argument only when the optional holds a value. The op value goes through as
  // Argument's fourth parameter, and only x passes a non-zero one.
  const auto number = [&](int id, const std::optional<int64_t>& v, uint8_t op = 0) {
    if (v) args.push_back(Argument(static_cast<uint8_t>(id), Int(*v), KIND_INTEGER, op));
  };
  number(MOVIE_ARG_PLAY, call.play);
  number(MOVIE_ARG_X, call.x, call.xOperator);
  number(MOVIE_ARG_Y, call.y);
  number(MOVIE_ARG_WIDTH, call.width);
  number(MOVIE_ARG_HEIGHT, call.height);
  number(volumeId, call.volume);
  w.Add(slot, std::move(args));
}

}  // namespace

void WriteMoviePlay(FlowWriter& w, const MoviePlayCall& call) { WriteOpen(w, SLOT_MOVIE_PLAY, call, MOVIE_ARG_VOLUME); }

void WriteMovieStop(FlowWriter& w) { w.Add(SLOT_MOVIE_STOP, {}); }

void WriteMovieStatus(FlowWriter& w, int info, const ExpressionBuilder& destination) {
  // The info id itself serves as the argument id and carries the constant 1; the destination
  // follows under the output id.
  w.Add(SLOT_MOVIE_STATUS, {Argument(static_cast<uint8_t>(info), Int(1)), Argument(MOVIE_INFO_OUTPUT, destination)});
}

void WriteMovieProbe(FlowWriter& w, const ExpressionBuilder& file, const ExpressionBuilder& destination) {
  w.Add(SLOT_MOVIE_STATUS, {Argument(MOVIE_INFO_PROBE, file, KIND_TEXT), Argument(MOVIE_INFO_OUTPUT, destination)});
}

void WriteFlashOpen(FlowWriter& w, const MoviePlayCall& call) {
  WriteOpen(w, SLOT_FLASH_OPEN, call, FLASH_ARG_USER_VALUE);
}

void WriteFlashClose(FlowWriter& w) { w.Add(SLOT_FLASH_CLOSE, {}); }

void WriteFlashStatus(FlowWriter& w, int info, const ExpressionBuilder& destination) {
  w.Add(SLOT_FLASH_STATUS, {Argument(static_cast<uint8_t>(info), Int(1)), Argument(FLASH_INFO_OUTPUT, destination)});
}

}  // namespace vt::tools
