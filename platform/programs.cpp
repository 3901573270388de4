/*
 * Finds and starts outside programs for Windows-style calls whose paths and command lines are in
 * CP932. With the real back end, FindExecutable asks xdg-mime for the file's type and default
 * desktop entry, then reads that entry's Exec program. In headless mode, FindExecutable returns
 * the scripted program and StartProgram only records. StartProcess spawns in both modes and hands
 * out numbered handles to children kept in a mutex-guarded map. Waiting, ending and closing look
 * children up there and collect their exits without blocking. Windows paths become host paths by
 * matching each component against its folder, ignoring ASCII case.
 */
#include "platform/programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/ascii_case.h"
#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/record.h"
#include "platform/spawn.h"

// The child programs receive this process's environment through posix_spawnp.
extern char** environ;

namespace plat {
namespace {
std::mutex g_programMutex;
std::string g_scriptedProgram;  // CP932

// ended caches a collected exit, so a reaped pid is never waited on again.
struct Child {
  pid_t pid = 0;
  bool ended = false;
};
std::mutex g_childMutex;
std::map<ProcessHandle, Child> g_children;
// Handles start at 1, so 0 can mean that nothing started.
ProcessHandle g_nextProcess = 1;

// Collects the child's exit without blocking; true when it has ended.
bool Reap(Child* child) {
  if (child->ended) return true;
  int status = 0;
  pid_t r = 0;
  // waitpid is retried when a signal interrupts it. With WNOHANG it returns 0 while the child
  // still runs.
  while ((r = ::waitpid(child->pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // ECHILD means there is no such child left to wait for, which also counts as ended.
  if (r == child->pid || (r < 0 && errno == ECHILD)) child->ended = true;
  return child->ended;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A drive form needs a letter, a colon and a separator. For example, "C:\x" qualifies but "C:"
// does not.
bool IsDriveForm(std::string_view path) {
  return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// An argument for the host: drive-form paths become file system paths.
std::string HostArgument(std::string_view cp932) {
  // Arguments that are not drive-form paths are only re-encoded from CP932 to UTF-8.
  return IsDriveForm(cp932) ? HostPathFromWindows(cp932) : Cp932ToUtf8(cp932);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// Runs a program with no shell and returns what it wrote to standard output
// (at most 4 KiB), or the empty text when it could not run or failed.
std::string ReadProgramOutput(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  // Both ends are close-on-exec. The child's standard output gets the write end through dup2,
  // which does not carry that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null and standard error is discarded, so the child waits on no
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0].
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return {};
  }
  std::string out;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Whole reads are appended while fewer than 4096 bytes are held. For example, 4000 held plus a
    // 512-byte read gives 4512. Later reads are drained and dropped, so the child never blocks on
    // a full pipe.
    if (out.size() < 4096) out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Output is discarded when the child died by a signal or exited with a non-zero status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return Trimmed(out);
}

// The first word of a desktop entry's Exec line (double quotes group).
std::string FirstExecWord(const std::string& exec) {
  std::string word;
  size_t i = 0;
  while (i < exec.size() && exec[i] == ' ') ++i;
  bool quoted = false;
  for (; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted && i + 1 < exec.size()) {
      word.push_back(exec[++i]);
    } else if (c == ' ' && !quoted) {
      break;
    } else {
      word.push_back(c);
    }
  }
  return word;
}

// The search covers the user data folder (XDG_DATA_HOME, or ~/.local/share), then each
// XDG_DATA_DIRS entry. In each, it looks in applications/ for the entry file. The first Exec= line
// inside a [Desktop Entry] section wins.
std::string ExecOfDesktopEntry(const std::string& desktopId) {
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome != '\0') {
    dirs.emplace_back(dataHome);
  } else if (home != nullptr) {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = (dataDirs != nullptr && *dataDirs != '\0') ? dataDirs : "/usr/local/share:/usr/share";
  // Splitting on ':' skips empty pieces. The <= bound still takes the last piece: "/a::/b" gives
  // /a and /b.
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& dir : dirs) {
    std::ifstream file(dir + "/applications/" + desktopId);
    if (!file) continue;
    std::string line;
    bool inEntry = false;
    while (std::getline(file, line)) {
      // Every section header turns inEntry on or off, so Exec lines of other sections are ignored.
      if (!line.empty() && line[0] == '[') inEntry = line.rfind("[Desktop Entry]", 0) == 0;
      if (inEntry && line.rfind("Exec=", 0) == 0) return FirstExecWord(line.substr(5));
    }
  }
  return {};
}

std::string SearchPath(const std::string& program) {
  // An empty name or one containing a slash is returned unchanged.
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string list = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string candidate = list.substr(start, end - start) + "/" + program;
    // The first executable candidate wins; empty PATH pieces are skipped.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Each step that yields nothing makes the whole result empty.
std::string FindExecutableReal(std::string_view pathCp932) {
  const std::string host = HostArgument(pathCp932);
  if (!Exists(host)) return {};
  const std::string type = ReadProgramOutput({"xdg-mime", "query", "filetype", host});
  if (type.empty()) return {};
  const std::string desktopId = ReadProgramOutput({"xdg-mime", "query", "default", type});
  if (desktopId.empty()) return {};
  return Utf8ToCp932(SearchPath(ExecOfDesktopEntry(desktopId)));
}

bool StartProgramReal(std::string_view programCp932, std::string_view parametersCp932) {
  std::vector<std::string> args;
  args.push_back(HostArgument(programCp932));
  for (const auto& a : SplitCommandLine(parametersCp932)) args.push_back(HostArgument(a));
  pid_t pid = 0;
  // No handle is returned to the caller, so the started child is handed straight to ReapDetached.
  if (!SpawnWithoutInput(args[0], args, true, &pid)) return false;
  ReapDetached(pid);
  return true;
}
}  // namespace

// Splits the line with Windows argument rules. 2n backslashes before a quote give n backslashes,
// and the quote then toggles quoting. 2n+1 backslashes give n backslashes and a literal quote.
// Inside quotes, "" gives one quote. For example, a "b c" d\"e gives a, b c and d"e.
std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = s.size();
  for (;;) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = s[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      // A lead byte and its trail byte stay together, so a trail byte equal to '\\' is not read as
      // a backslash.
      if (IsCp932LeadByte(c) && i + 1 < n) {
        arg.append(s.substr(i, 2));
        i += 2;
      } else if (c == '\\') {
        size_t k = 0;
        while (i + k < n && s[i + k] == '\\') ++k;
        if (i + k < n && s[i + k] == '"') {
          arg.append(k / 2, '\\');
          i += k;
          if (k % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(k, '\\');
          i += k;
        }
      } else if (c == '"') {
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    // A pair of quotes with nothing between them still gives an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string HostPathFromWindows(std::string_view pathCp932) {
  std::string_view rest = pathCp932;
  // A drive letter makes the path absolute and is dropped: "C:\Game\x" becomes /Game/x.
  const bool absolute = IsDriveForm(rest) || (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'));
  if (IsDriveForm(rest)) rest.remove_prefix(2);
  // Split into components on '\' and '/', keeping two-byte characters whole.
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (IsCp932LeadByte(c) && i + 1 < rest.size()) {
      part.append(rest.substr(i, 2));
      ++i;
    } else if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(Cp932ToUtf8(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(Cp932ToUtf8(part));
  std::string path = absolute ? "/" : "";
  bool matching = true;  // stop looking once a component is missing
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string name = parts[k];
    const std::string folder = path.empty() ? "." : path;
    // When the exact component is missing, the folder is scanned for a name equal to it ignoring
    // ASCII case. For example, /game/DATA becomes /game/data. Once a component has no match, the
    // rest are copied as given.
    if (matching && !Exists(path + name)) {
      matching = false;
      if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          if (EqualsIgnoringAsciiCase(name, entry->d_name)) {
            name = entry->d_name;
            matching = true;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    path += name;
    // Components are joined by '/', with no separator after the last one.
    if (k + 1 < parts.size()) path += '/';
  }
  return path;
}

std::string FindExecutable(std::string_view pathCp932) {
  if (!IsHeadless()) return FindExecutableReal(pathCp932);
  std::string program;
  {
    std::lock_guard<std::mutex> lock(g_programMutex);
    program = g_scriptedProgram;
  }
  Record("FindExecutable", "path=" + Cp932ToUtf8(pathCp932) + " program=" + Cp932ToUtf8(program));
  return program;
}

bool StartProgram(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932) {
  if (!IsHeadless()) return StartProgramReal(programCp932, parametersCp932);
  Record("StartProgram", "owner=" + std::to_string(owner) + " program=" + Cp932ToUtf8(programCp932) +
                             " parameters=" + Cp932ToUtf8(parametersCp932));
  return true;
}

ProcessHandle StartProcess(std::string_view commandLineCp932) {
  const std::vector<std::string> words = SplitCommandLine(commandLineCp932);
  if (words.empty()) return 0;
  // The program is resolved as a game path. An empty result means nothing starts and the handle is
  // 0.
  const std::string program = ResolveGamePath(words[0]);
  // Argument 0 keeps the name as the program was started, like a Windows
  // command line; the file started is the resolved one.
  std::vector<std::string> argvText{Cp932ToUtf8(words[0])};
  for (size_t i = 1; i < words.size(); ++i) argvText.push_back(HostArgument(words[i]));
  pid_t pid = 0;
  // The process is spawned even in headless mode; only the recording depends on the mode.
  const bool started = !program.empty() && SpawnWithoutInput(program, argvText, false, &pid);
  if (IsHeadless())
    Record("StartProcess", "commandLine=" + Cp932ToUtf8(commandLineCp932) + (started ? " started" : " failed"));
  if (!started) return 0;
  std::lock_guard<std::mutex> lock(g_childMutex);
  const ProcessHandle handle = g_nextProcess++;
  g_children.emplace(handle, Child{pid, false});
  return handle;
}

// An unknown handle counts as ended. The wait works on a copy, so the lock is not held while
// sleeping, and the result is written back afterwards.
bool WaitForProcess(ProcessHandle process, uint32_t waitMs) {
  Child child;
  {
    std::lock_guard<std::mutex> lock(g_childMutex);
    const auto it = g_children.find(process);
    if (it == g_children.end()) return true;
    child = it->second;
  }
  // Waits in slices of at most one millisecond, so an end is seen promptly.
  for (uint32_t waited = 0;; ++waited) {
    if (Reap(&child) || waited >= waitMs) break;
    const timespec slice{0, 1000000L};
    ::nanosleep(&slice, nullptr);
  }
  std::lock_guard<std::mutex> lock(g_childMutex);
  const auto it = g_children.find(process);
  // The write-back is skipped when CloseProcess removed the handle during the wait.
  if (it != g_children.end()) it->second.ended = child.ended;
  return child.ended;
}

void EndProcess(ProcessHandle process) {
  std::lock_guard<std::mutex> lock(g_childMutex);
  const auto it = g_children.find(process);
  // A child that has ended, or a handle that is unknown, gets no signal. Otherwise SIGTERM is sent
  // without waiting.
  if (it == g_children.end() || Reap(&it->second)) return;
  ::kill(it->second.pid, SIGTERM);
}

// The handle is removed first. A child still running is then handed to ReapDetached.
void CloseProcess(ProcessHandle process) {
  Child child;
  {
    std::lock_guard<std::mutex> lock(g_childMutex);
    const auto it = g_children.find(process);
    if (it == g_children.end()) return;
    child = it->second;
    g_children.erase(it);
  }
  if (Reap(&child)) return;
  ReapDetached(child.pid);
}

void ScriptAssociatedProgram(std::string_view programCp932) {
  std::lock_guard<std::mutex> lock(g_programMutex);
  g_scriptedProgram = std::string(programCp932);
}

// Resetting empties the scripted program that headless FindExecutable returns.
void ResetPrograms() { ScriptAssociatedProgram({}); }

}  // namespace plat
