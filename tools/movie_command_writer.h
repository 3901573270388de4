// Writing the movie and Flash commands into a script with the argument ids
// of our command definitions (media/commands/movie_commands.h,
// media/commands/flash_commands.h).
//
//   FlowWriter w;
//   WriteMoviePlay(w, {.file = X().Text("movie\\intro.mpg"), .play = 1, .volume = 128});
//   WriteMoviePlay(w, {.x = 10, .xOperator = ASSIGN_ADD});
//   WriteMovieStatus(w, MOVIE_INFO_PLAYING, X().Var(1000));
//   WriteMovieStop(w);
#pragma once
#include <cstdint>
#include <optional>

#include "media/commands/flash_commands.h"
#include "media/commands/movie_commands.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The play command (the Flash open takes the same shape, with the user
// value in place of the volume); only what is set is written.
struct MoviePlayCall {
  std::optional<ExpressionBuilder> file{};
  std::optional<int64_t> play{};
  std::optional<int64_t> x{};
  std::optional<int64_t> y{};
  std::optional<int64_t> width{};
  std::optional<int64_t> height{};
  std::optional<int64_t> volume{};  // the Flash open's user value
  uint8_t xOperator = 0;            // how x is applied (ASSIGN_*)
};

void WriteMoviePlay(FlowWriter& w, const MoviePlayCall& call);
void WriteMovieStop(FlowWriter& w);
// The status asking for `info` (a MOVIE_INFO_* id; the probe with its file
// name) into the destination element.
void WriteMovieStatus(FlowWriter& w, int info, const ExpressionBuilder& destination);
void WriteMovieProbe(FlowWriter& w, const ExpressionBuilder& file, const ExpressionBuilder& destination);

void WriteFlashOpen(FlowWriter& w, const MoviePlayCall& call);
void WriteFlashClose(FlowWriter& w);
void WriteFlashStatus(FlowWriter& w, int info, const ExpressionBuilder& destination);

}  // namespace vt::tools
