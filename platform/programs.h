// Other programs: the program the desktop associates with a file, and
// starting a program with a Windows-style parameter text. Texts are CP932;
// paths may be in the drive form the engine shows ("Z:\home\user\a.txt")
// or POSIX paths. The headless back end answers with a scripted program and
// records every start instead of starting anything.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace plat {

// The program that opens the file by default (its full path), or the empty
// text when there is none or the desktop cannot say.
std::string FindExecutable(std::string_view pathCp932);

// Starts the program without waiting for it, with the parameters split the
// way a Windows command line is (blanks separate, double quotes group), never
// through a shell. False when it could not be started.
bool StartProgram(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932);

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

// Headless only: the program FindExecutable answers from now on (empty: none).
void ScriptAssociatedProgram(std::string_view programCp932);

void ResetPrograms();

}  // namespace plat
