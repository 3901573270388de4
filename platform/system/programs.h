// Other programs: the program the desktop associates with a file, and
// starting a program with a Windows-style parameter text. Texts are CP932;
// paths may be in the drive form the engine shows ("Z:\home\user\a.txt")
// or POSIX paths. The headless back end answers with a scripted program and
// records every start instead of starting anything.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

// The program that opens the file by default (its full path), or the empty
// text when there is none or the desktop cannot say. The file is a game
// path (platform/files/files.h), found without regard to case.
std::string FindExecutable(std::string_view pathCp932);

// Starts the program without waiting for it, with the parameters split the
// way a Windows command line is (blanks separate, double quotes group), never
// through a shell. False when it could not be started.
bool StartProgram(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932);

// Opens a file the way the desktop does, never through a shell. path is a
// game path (platform/files/files.h). An executable file starts with the
// parameters split as a command line (SplitCommandLine); any other file
// starts the program FindExecutable names for it, with the file as its one
// argument, and the parameters are not used. With wait, returns once that
// program has ended; without, the program is left to run and collected
// when it ends. False when nothing could be started. Headless records the
// call and starts nothing; a wait is over at once.
bool OpenWithShell(std::string_view pathCp932, std::string_view parametersCp932, bool wait);

// The Windows command-line rules: blanks and tabs separate arguments, double
// quotes group (a doubled quote inside quotes is a quote), backslashes are
// literal except before a quote (2n backslashes + quote: n backslashes and a
// grouping quote; 2n + 1: n backslashes and a literal quote). Two-byte
// characters are kept whole, so a trail byte 0x5C is no backslash.
std::vector<std::string> SplitCommandLine(std::string_view parametersCp932);

// The file system path (UTF-8) of a drive-form or POSIX path: the drive
// stands for the root, '\' separates, and a component that does not exist
// with its own letter case is matched without regard to ASCII case.
std::string HostPathFromWindows(std::string_view pathCp932);

// A program that the engine starts from a file it names itself (not the
// desktop's choice for a document) and then watches. commandLineCp932 is a
// Windows command line whose first word is the program's game path,
// relative to the current folder; the child gets the first word as its
// argument 0 and inherits the current folder and the environment. Both back
// ends start it for real (headless records the start too). 0 when it could
// not be started.
using ProcessHandle = int;
ProcessHandle StartProcess(std::string_view commandLineCp932);
// Waits at most waitMs milliseconds of real time for the process to end;
// true once it has ended (at once when it ended before). A bad handle
// counts as ended.
bool WaitForProcess(ProcessHandle process, uint32_t waitMs);
// Asks a running process to end (SIGTERM) without waiting for it.
void EndProcess(ProcessHandle process);
// Forgets the handle; a process still running is left to run and collected
// when it ends.
void CloseProcess(ProcessHandle process);

// Headless only: the program FindExecutable answers from now on (empty: none).
void ScriptAssociatedProgram(std::string_view programCp932);

void ResetPrograms();

}  // namespace plat
