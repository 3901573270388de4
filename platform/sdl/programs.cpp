// The real programs: the desktop's program for a file, found through
// xdg-mime and the desktop entries of the XDG data folders, and programs
// started without a shell.
#include "platform/system/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/files/files.h"
#include "platform/system/programs_backend.h"
#include "platform/system/spawn.h"
#include "platform/text/cp932.h"

extern char** environ;

namespace plat {
namespace {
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
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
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
    if (out.size() < 4096) out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& dir : dirs) {
    std::string text;
    if (!ReadHostFile(dir + "/applications/" + desktopId, &text)) continue;
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] == '[') inEntry = line.rfind("[Desktop Entry]", 0) == 0;
      if (inEntry && line.rfind("Exec=", 0) == 0) return FirstExecWord(line.substr(5));
    }
  }
  return {};
}

std::string SearchPath(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string list = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string candidate = list.substr(start, end - start) + "/" + program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// The desktop's program for a file-system path (UTF-8), or the empty text.
std::string DesktopProgramOf(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return {};
  const std::string type = ReadProgramOutput({"xdg-mime", "query", "filetype", host});
  if (type.empty()) return {};
  const std::string desktopId = ReadProgramOutput({"xdg-mime", "query", "default", type});
  if (desktopId.empty()) return {};
  return SearchPath(ExecOfDesktopEntry(desktopId));
}

// The file is found like every game path: relative to the working folder,
// without regard to case.
std::string AskTheDesktop(std::string_view pathCp932) {
  const std::string host = ResolveGamePath(pathCp932);
  return host.empty() ? std::string() : Utf8ToCp932(DesktopProgramOf(host));
}

// An executable file starts itself with the parameters; any other file (a
// document, a folder) starts the desktop's program for it with the file as
// its one argument. The wait is for that program.
bool OpenOnSystem(std::string_view pathCp932, std::string_view parametersCp932, bool wait) {
  std::string host = ResolveGamePath(pathCp932);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
  // The program gets the file's full path: it may work in another folder.
  if (host[0] != '/') {
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return false;
    host = std::string(folder) + (host == "." ? "" : "/" + host);
  }
  std::vector<std::string> args;
  if (S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0) {
    args.push_back(host);
    for (const auto& a : SplitCommandLine(parametersCp932)) args.push_back(detail::HostArgument(a));
  } else {
    const std::string program = DesktopProgramOf(host);
    if (program.empty()) return false;
    args = {program, host};
  }
  pid_t pid = 0;
  if (!SpawnWithoutInput(args[0], args, false, &pid)) return false;
  if (!wait) {
    ReapDetached(pid);
    return true;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

bool StartOnSystem(WindowHandle, std::string_view programCp932, std::string_view parametersCp932) {
  std::vector<std::string> args;
  args.push_back(detail::HostArgument(programCp932));
  for (const auto& a : SplitCommandLine(parametersCp932)) args.push_back(detail::HostArgument(a));
  pid_t pid = 0;
  if (!SpawnWithoutInput(args[0], args, true, &pid)) return false;
  ReapDetached(pid);
  return true;
}
}  // namespace

const detail::ProgramsBackend detail::SDL_PROGRAMS = {
    .findExecutable = AskTheDesktop,
    .startProgram = StartOnSystem,
    .openWithShell = OpenOnSystem,
};

}  // namespace plat
