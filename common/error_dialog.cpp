/*
 * Shows an error message in a dialog at most once until the shared g_errorDialogShown flag is
 * cleared, after turning each line feed into CR LF. In development mode the dialog gets an edit
 * button that calls OpenSourceInEditor. That function joins the program folder and the reported
 * file, asks the platform for the associated executable, and takes its file name.
 * FormatEditorArguments matches that name without regard to case against EDITORS to pick a
 * parameter format and an argument order, and the executable is then started with those
 * parameters.
 */
#include "common/error_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/cursor.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "platform/desktop/error_dialog.h"
#include "platform/system/programs.h"
#include "common/error_format.h"
#include "common/errors.h"
#include "data/project_config.h"

namespace vt {
namespace {

// Larger than any message turned to CR LF (1023 bytes, each at most two).
constexpr size_t DIALOG_TEXT_SIZE = 2048;
// Passed to the %c conversions, so the format strings need no escaped quotes.
constexpr char QUOTE = 34;

// How an editor's parameter format takes its values.
enum class EditorOrder : uint8_t {
  // Each order fixes the argument list that FormatEditorArguments passes to snprintf, so an
  // entry's format must take exactly its order's conversions in that sequence.
  LINE_PATH,              // n, p
  QUOTE_PATH_QUOTE_LINE,  // quote, p, quote, n
  PATH_LINE,              // p, n
  QUOTE_PATH_LINE_QUOTE,  // quote, p, n, quote
  LINE_QUOTE_PATH_QUOTE,  // n, quote, p, quote
  PATH,                   // p
};

struct EditorEntry {
  const char* program;
  const char* format;
  EditorOrder order;
};

// The editors that can be told a line, in the order they are matched.
constexpr EditorEntry EDITORS[] = {
    {"apsaly.exe", " /j%d %s", EditorOrder::LINE_PATH},
    {"EmEditor.exe", " %c%s%c /l %d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"Ginnie.exe", " %c%s%c /r%d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"GinnieFE.exe", " %c%s%c /r%d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"Jcref.exe", " %c%s%c /r%d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"JmEdit2.exe", " %c%s%c/%d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"K2Editor.exe", " %s /j%d", EditorOrder::PATH_LINE},
    {"MIW.exe", " %c%s+%d%c", EditorOrder::QUOTE_PATH_LINE_QUOTE},
    {"oseditor2.exe", " /j%d %s", EditorOrder::LINE_PATH},
    {"otbedit.exe", " %s /r%d", EditorOrder::PATH_LINE},
    {"QXW32.exe", " -J%d %c%s%c", EditorOrder::LINE_QUOTE_PATH_QUOTE},
    {"tepa.exe", " /j%d %c%s%c", EditorOrder::LINE_QUOTE_PATH_QUOTE},
    {"TeraPad.exe", " /jl=%d %s", EditorOrder::LINE_PATH},
    {"whinny.exe", " %c%s/%d%c", EditorOrder::QUOTE_PATH_LINE_QUOTE},
    {"WZEDITOR.exe", " %s /j%d", EditorOrder::PATH_LINE},
    {"sakura.exe", " %c%s%c -Y=%d", EditorOrder::QUOTE_PATH_QUOTE_LINE},
    {"hidemaru.exe", " /j%d %c%s%c", EditorOrder::LINE_QUOTE_PATH_QUOTE},
};
// Used for any name not in EDITORS, including an empty one; the path is passed unquoted.
constexpr EditorEntry OTHER_EDITOR = {"", " %s", EditorOrder::PATH};

// The length snprintf reports, limited to what was written and cut at a
// whole character.
size_t Written(const char* out, int n, size_t outSize) {
  // A negative snprintf result is an encoding failure, so it counts as nothing written.
  if (n < 0) return 0;
  // When output was truncated, n can exceed what fits; for example, with outSize 10 and n 25, at
  // most 9 bytes are kept, backed off to a whole character.
  return CutAtCharacter(out, static_cast<size_t>(n), outSize - 1);
}

}  // namespace

size_t SetDialogTextCrlf(char* out, size_t outSize, const char* text) {
  if (out == nullptr || outSize == 0) return 0;
  size_t o = 0;
  // A null text gives the empty string.
  for (const char* p = text; p != nullptr && *p != '\0';) {
    if (*p == '\n') {
      // A CR LF pair is never split: if both bytes don't fit, copying stops.
      if (o + 2 > outSize - 1) break;
      out[o++] = '\r';
      out[o++] = '\n';
      ++p;
      continue;
    }
    // A two-byte character is copied whole or not at all, so the output never ends inside one.
    const char* next = SjisNext(p);
    const size_t n = static_cast<size_t>(next - p);
    if (o + n > outSize - 1) break;
    std::memcpy(out + o, p, n);
    o += n;
    p = next;
  }
  out[o] = '\0';
  return o;
}

int32_t FileNameFromPath(char* out, size_t outSize, const char* path) {
  if (out == nullptr || outSize == 0) return 0;
  out[0] = '\0';
  if (path == nullptr || *path == '\0') return 0;
  const char* name = path;
  // Stepping by character keeps a trail byte equal to a separator from being taken as one.
  for (const char* p = path; *p != '\0'; p = SjisNext(p))
    if (*p == '\\' || *p == '/') name = p + 1;
  // A path ending in a separator has no name part.
  if (*name == '\0') return 0;
  const size_t n = CutAtCharacter(name, std::strlen(name), outSize - 1);
  std::memcpy(out, name, n);
  out[n] = '\0';
  return 1;
}

size_t FormatEditorArguments(char* out, size_t outSize, const char* programFileName, const char* path, int32_t line) {
  if (out == nullptr || outSize == 0) return 0;
  const EditorEntry* editor = &OTHER_EDITOR;
  for (const auto& e : EDITORS) {
    // A null name compares as empty, which no entry has, so OTHER_EDITOR is used.
    if (EqualNoCase(programFileName != nullptr ? programFileName : "", e.program)) {
      editor = &e;
      break;
    }
  }
  const char* p = path != nullptr ? path : "";
  // The variadic %d conversions read an int.
  const int n = line;
  int written = -1;
  switch (editor->order) {
    case EditorOrder::LINE_PATH:
      written = std::snprintf(out, outSize, editor->format, n, p);
      break;
    case EditorOrder::QUOTE_PATH_QUOTE_LINE:
      written = std::snprintf(out, outSize, editor->format, QUOTE, p, QUOTE, n);
      break;
    case EditorOrder::PATH_LINE:
      written = std::snprintf(out, outSize, editor->format, p, n);
      break;
    case EditorOrder::QUOTE_PATH_LINE_QUOTE:
      written = std::snprintf(out, outSize, editor->format, QUOTE, p, n, QUOTE);
      break;
    case EditorOrder::LINE_QUOTE_PATH_QUOTE:
      written = std::snprintf(out, outSize, editor->format, n, QUOTE, p, QUOTE);
      break;
    case EditorOrder::PATH:
      written = std::snprintf(out, outSize, editor->format, p);
      break;
  }
  const size_t len = Written(out, written, outSize);
  // Written can return less than snprintf wrote, so the terminator goes at the cut length.
  out[len] = '\0';
  return len;
}

void OpenSourceInEditor(const char* file, int32_t line) {
  if (file == nullptr) return;
  char path[PROGRAM_PATH_SIZE + 512];
  // A path too long for the buffer is cut at a whole character.
  const size_t pathLength = Written(path, std::snprintf(path, sizeof path, "%s%s", g_programFolder, file), sizeof path);
  path[pathLength] = '\0';
  const std::string program = plat::FindExecutable(path);
  char name[264];
  // The result is ignored; with no program, name stays empty and OTHER_EDITOR is picked.
  FileNameFromPath(name, sizeof name, program.c_str());
  char parameters[sizeof path + 64];
  FormatEditorArguments(parameters, sizeof parameters, name, path, line);
  // The parameters are built first, but nothing starts when no associated program was found.
  if (program.empty()) return;
  plat::StartProgram(MainWindow().handle, program, parameters);
}

bool ShowErrorDialogAt(const char* message, const char* file, int32_t line) {
  // The atomic exchange lets only one caller, even among concurrent reports, show a dialog.
  if (g_errorDialogShown.exchange(1) != 0) return false;
  RequestCursorShown();
  plat::EditButton edit = plat::EditButton::ABSENT;
  // Outside development mode there is no button; without a file it is shown but disabled.
  if (g_projectConfig.developmentMode != 0)
    edit = file != nullptr ? plat::EditButton::ENABLED : plat::EditButton::DISABLED;
  char control[DIALOG_TEXT_SIZE];
  // The explicit length, not a terminator search, bounds the text the dialog receives.
  const size_t length = SetDialogTextCrlf(control, sizeof control, message);
  const char* title = g_errorDialogTitle != nullptr ? g_errorDialogTitle : "";
  plat::RunErrorDialog(MainWindow().handle, title, std::string_view(control, length), edit,
                       [file, line] { OpenSourceInEditor(file, line); });
  return true;
}

}  // namespace vt
