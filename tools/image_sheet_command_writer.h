// Writing the image-sheet commands into a script, with the argument ids of
// our command definitions: load a sheet and/or show a frame, free it, and
// ask for its frame count or info values.
//
//   FlowWriter w;
//   WriteImageSheetCommand(w, {.path = X().Text("sprite"), .file = X().Text("anim.vsh"), .frame = X().Int(0)});
//   WriteImageSheetInfo(w, {.path = X().Text("sprite"), .target = X().Var(1000, '`'),
//                           .selector = SHEET_ARG_COUNT});
#pragma once
#include <optional>

#include "images/commands/image_sheet_commands.h"  // SLOT_IMAGE_SHEET*, SHEET_ARG_*
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

struct ImageSheetCall {
  std::optional<ExpressionBuilder> path = std::nullopt;  // without it the command does nothing
  std::optional<ExpressionBuilder> number = std::nullopt;
  std::optional<ExpressionBuilder> file = std::nullopt;
  std::optional<ExpressionBuilder> frame = std::nullopt;
};
void WriteImageSheetCommand(FlowWriter& w, const ImageSheetCall& call);

void WriteImageSheetFree(FlowWriter& w, const ExpressionBuilder& path,
                         std::optional<ExpressionBuilder> number = std::nullopt);

// The answer of selector (SHEET_ARG_COUNT, SHEET_ARG_INFO1..3; 0 for none)
// into the element target names by reference.
struct ImageSheetInfoCall {
  ExpressionBuilder path;
  std::optional<ExpressionBuilder> number = std::nullopt;
  std::optional<ExpressionBuilder> target = std::nullopt;
  int selector = SHEET_ARG_COUNT;
};
void WriteImageSheetInfo(FlowWriter& w, const ImageSheetInfoCall& call);

}  // namespace vt::tools
