// Writing the file commands and the text-data command into a script, with
// the argument ids of our command definitions.
//
//   FlowWriter w;
//   WriteFileOperation(w, {.pathA = X().Text("save\\shot"), .layer = X().Text("W0/"), .format =
//   ImageFileFormat::JPEG}); WriteFileQuery(w, FileSubject::IMAGE, X().Text("bg"), FileQuestion::EXISTS,
//   X().Var(1000)); WriteReadTextData(w, X().Text("data\\table.csv"), TextDataMode::ARRAY, X().Var(1001));
#pragma once
#include <cstdint>
#include <optional>

#include "data/commands/file_commands.h"  // SLOT_FILE_* and the argument ids
#include "data/text_data.h"      // SLOT_READ_TEXT_DATA and its argument ids
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

enum class ImageFileFormat : uint8_t { BMP = FILE_OP_BMP, PNG = FILE_OP_PNG, JPEG = FILE_OP_JPEG };

// The arguments of a file operation; each is given only when set. Texts are
// text expressions; a step's switch is given as 1; the preloads take the
// cache list 1..4.
struct FileOperationCall {
  std::optional<ExpressionBuilder> pathA = {};
  std::optional<ExpressionBuilder> pathB = {};
  std::optional<ExpressionBuilder> folder = {};
  bool makeFolders = false;
  bool copy = false;
  bool remove = false;
  bool open = false;
  bool openAndWait = false;
  std::optional<ExpressionBuilder> parameters = {};
  std::optional<ExpressionBuilder> quality = {};
  std::optional<ExpressionBuilder> layer = {};
  std::optional<ExpressionBuilder> layerNumber = {};
  std::optional<ImageFileFormat> format = {};  // none: the default (PNG)
  std::optional<ExpressionBuilder> preloadImage = {};
  std::optional<ExpressionBuilder> preloadSound = {};
};
void WriteFileOperation(FlowWriter& w, const FileOperationCall& call);

enum class FileSubject : uint8_t {
  FOLDER = FILE_QUERY_FOLDER,
  DATA = FILE_QUERY_DATA,
  IMAGE = FILE_QUERY_IMAGE,
  SOUND = FILE_QUERY_SOUND,
};
enum class FileQuestion : uint8_t {
  EXISTS = FILE_QUERY_EXISTS,
  SIZE = FILE_QUERY_SIZE,
  PROGRAM = FILE_QUERY_PROGRAM,
};
// One question about the subject (a text expression) into the result (a
// variable read, which names the element).
void WriteFileQuery(FlowWriter& w, FileSubject subject, const ExpressionBuilder& name, FileQuestion question,
                    const ExpressionBuilder& result);

enum class TextDataMode : uint8_t { ARRAY = 1, COUNT = 2, BOTH = 3 };
// Reads the named text file into the result variable's elements, or its
// field count into the result element, or both.
void WriteReadTextData(FlowWriter& w, const ExpressionBuilder& name, TextDataMode mode,
                       const ExpressionBuilder& result);

}  // namespace vt::tools
