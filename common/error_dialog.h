// The error dialog: shown once per run with the first report's message. In
// development mode it has an edit button that opens the reported script
// source at the reported line in the program the desktop associates with
// the file, with that editor's command-line form for a line number.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// Shows the message with the reported location (file null: none). Only the
// first call of a run shows anything; false when a dialog was shown before.
bool ShowErrorDialogAt(const char* message, const char* file, int32_t line);

// The text a dialog's text control receives: every line feed becomes
// carriage return + line feed, cut at a whole character to fit out
// (outSize bytes with the terminator). Returns the length.
size_t SetDialogTextCrlf(char* out, size_t outSize, const char* text);

// 1 and the file name part of path (after the last '\' or '/', two-byte
// characters kept whole) in out; 0 and the empty text when the path is
// empty or ends with a separator. A name longer than out is cut at a whole
// character.
int32_t FileNameFromPath(char* out, size_t outSize, const char* path);

// The parameters for the editor program named programFileName (compared
// without regard to case) to open path at line; any other program gets the
// path alone. Returns the length.
size_t FormatEditorArguments(char* out, size_t outSize, const char* programFileName, const char* path, int32_t line);

// The edit button's action: the source path is the program folder followed
// by file; its associated program is started with the editor's parameters.
void OpenSourceInEditor(const char* file, int32_t line);

}  // namespace vt
