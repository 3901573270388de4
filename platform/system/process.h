// The running process and the programs it starts: the program file's own
// path, the drive form in which the engine sees absolute paths, the current
// folder, the user's special folders, starting a program (with or without
// waiting for it) and the probe of whether a folder takes new files.
//
// The drive form: the file system's root is the drive "Z:", so
// "/home/user/game/" is seen as "Z:\home\user\game\". Texts are CP932.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The program file as the file system names it (UTF-8, from
// /proc/self/exe); empty when it cannot be read. Headless: the scripted path
// when one is set.
std::string ExecutableHostPath();

// The absolute path of an existing folder (UTF-8, links resolved, ending in
// '/'), relative paths taken from the current folder; empty when the path
// names no folder.
std::string CanonicalFolderPath(std::string_view hostUtf8);

// The drive form of an absolute file-system path (UTF-8, '/' separators):
// "Z:" and each component converted to CP932, '\' between them; a trailing
// '/' stays as a trailing '\'. False (and out empty) when the path is not
// absolute or holds a character that CP932 cannot hold (such a path could
// not be found again from its drive form).
bool DriveFormOfHostPath(std::string_view hostUtf8, std::string* outCp932);

// Makes a game path (drive form or relative, any letter case) the current
// folder; false when it does not name a folder. The resolver's folder cache
// is forgotten, as relative names now mean other files.
bool SetCurrentFolder(std::string_view pathCp932);

// A file-system path given relative to the folder the program was started
// from (as the paths in its environment are), for use after the current
// folder changed: relative paths are taken from the folder that was current
// before the first SetCurrentFolder; absolute ones stay.
std::string PathFromStartFolder(std::string_view hostUtf8);

// Whether a file-system path names anything (a file, a folder, ...).
bool HostPathExists(std::string_view hostUtf8);

enum class SpecialFolder { APP_DATA, DOCUMENTS };
// The user's application-data folder ($XDG_DATA_HOME, else
// ~/.local/share) or documents folder (XDG_DOCUMENTS_DIR of
// ~/.config/user-dirs.dirs, else ~/Documents), in drive form without a
// trailing '\', not created. Empty when it cannot be named.
std::string GetSpecialFolder(SpecialFolder folder);

// Starts a program (a game path or a file-system path) with these
// arguments, never through a shell. With wait, returns once it has ended
// and stores its exit code (-1 when it did not end normally). False when it
// could not be started. Headless: records the start and starts nothing
// (exit code 0).
bool LaunchProgram(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                   int* exitCode);

// Whether a new file can be made in the folder: creates a file without a
// name there where the file system has them (the folder is left as it
// was), else a uniquely named file with the prefix, removed again whatever
// happened.
bool ProbeFolderWritable(std::string_view folderCp932, std::string_view prefix);

// Headless only: the program path and special folders answered from now on
// (empty: the real one).
void ScriptExecutableHostPath(std::string_view hostUtf8);
void ScriptSpecialFolder(SpecialFolder folder, std::string_view pathCp932);

void ResetProcess();

}  // namespace plat
