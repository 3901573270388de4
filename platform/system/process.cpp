/*
 * Translates between game paths in drive form and file-system paths, tracks the current folder and
 * the folder the program started from, names the XDG special folders, starts programs and probes
 * folders for writability. The public calls that vary by back end go through
 * detail::Installed().process, and the real back end comes back to the System* and LaunchOnSystem
 * functions here. SetCurrentFolder records the starting folder once, under g_startFolderMutex,
 * before its first chdir. That lets PathFromStartFolder rebase relative paths afterwards.
 */
#include "platform/system/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/system/process_backend.h"
#include "platform/system/spawn.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
// Only a letter and a colon are checked, so "C:foo" also counts as drive form.
bool IsDriveForm(std::string_view path) {
  return path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':';
}

// The current folder before the program first changed it (empty until
// then).
std::mutex g_startFolderMutex;
std::string g_startFolder;

// Only the first successful call stores anything. getcwd with a null buffer allocates the text,
// which is freed here. A failure leaves the folder empty, so a later call tries again.
void RememberStartFolder() {
  std::lock_guard<std::mutex> lock(g_startFolderMutex);
  if (!g_startFolder.empty()) return;
  if (char* current = ::getcwd(nullptr, 0)) {
    g_startFolder = current;
    std::free(current);
  }
}

// A game path (drive form, or relative to the current folder) as the file
// system names it.
std::string HostOfGamePath(std::string_view cp932) { return ResolveGamePath(cp932); }

// An argument in drive form is resolved to a file-system path. Anything else is only converted to
// UTF-8, so "/q" stays "/q".
std::string HostArgument(std::string_view cp932) {
  return IsDriveForm(cp932) ? HostOfGamePath(cp932) : Cp932ToUtf8(cp932);
}

// An unset or relative HOME counts as no home, and every folder derived from it is then empty too.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return (home != nullptr && home[0] == '/') ? std::string(home) : std::string();
}

// XDG_DOCUMENTS_DIR from the user-dirs file: a quoted value in which
// "$HOME" stands for the home folder; only absolute results count.
std::string DocumentsFromUserDirs(const std::string& home) {
  // An absolute XDG_CONFIG_HOME wins; otherwise ~/.config is used, and nothing at all when there
  // is no home.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config = (configHome != nullptr && configHome[0] == '/') ? std::string(configHome)
                             : home.empty()                                  ? std::string()
                                                                             : home + "/.config";
  if (config.empty()) return {};
  // A file that cannot be read (missing, a folder, a FIFO) names nothing.
  std::string text;
  if (!ReadHostFile(config + "/user-dirs.dirs", &text)) return {};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t i = line.find_first_not_of(" \t");
    // 18 is the length of "XDG_DOCUMENTS_DIR=". The first such line decides, even when its value
    // is then rejected.
    if (i == std::string::npos || line.compare(i, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
    std::string value = line.substr(i + 18);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      // substr(5) drops "$HOME". For example, home "/home/a" with value "$HOME/Docs" gives
      // "/home/a/Docs".
      value = home + value.substr(5);
    }
    return (!value.empty() && value[0] == '/') ? value : std::string();
  }
  return {};
}

std::string SpecialFolderHost(SpecialFolder folder) {
  const std::string home = HomeFolder();
  // Only APP_DATA is tested for; any other value is treated as the documents folder.
  if (folder == SpecialFolder::APP_DATA) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
    return home.empty() ? std::string() : home + "/.local/share";
  }
  std::string documents = DocumentsFromUserDirs(home);
  if (!documents.empty()) return documents;
  return home.empty() ? std::string() : home + "/Documents";
}
}  // namespace

std::string ExecutableHostPath() { return detail::Installed().process->executableHostPath(); }

std::string detail::SystemExecutableHostPath() {
  // readlink does not terminate its result, and a result that fills the buffer may be cut off. The
  // buffer then doubles and the read repeats until a shorter result shows it is complete.
  std::string path(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string CanonicalFolderPath(std::string_view hostUtf8) {
  if (hostUtf8.empty()) return {};
  // realpath allocates its result, freed below, and fails for missing paths. The stat then rejects
  // anything that is not a folder.
  char* resolved = ::realpath(std::string(hostUtf8).c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string path = resolved;
  std::free(resolved);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  if (path.back() != '/') path += '/';
  return path;
}

// Runs of '/' count as one separator. For example, "/home//a/" gives "Z:\home\a\" and "/" gives
// "Z:\".
bool DriveFormOfHostPath(std::string_view host, std::string* out) {
  out->clear();
  if (host.empty() || host[0] != '/') return false;
  std::string drive = "Z:";
  size_t i = 0;
  while (i < host.size()) {
    // host[i] is '/': skip repeated separators.
    while (i < host.size() && host[i] == '/') ++i;
    if (i >= host.size()) break;
    size_t end = host.find('/', i);
    if (end == std::string_view::npos) end = host.size();
    std::string component;
    if (!Utf8ToCp932Exact(host.substr(i, end - i), &component)) return false;
    drive += '\\';
    drive += component;
    i = end;
  }
  // A root path has no components, so "Z:" alone receives its separator here.
  if (host.back() == '/' || drive == "Z:") drive += '\\';
  *out = std::move(drive);
  return true;
}

bool SetCurrentFolder(std::string_view pathCp932) {
  RememberStartFolder();
  const std::string host = ResolveGamePath(pathCp932);
  // An empty resolution means the resolver found nothing for the path.
  const bool ok = !host.empty() && ::chdir(host.c_str()) == 0;
  // The cache is dropped even when chdir failed.
  ForgetFolderCache();
  Record("SetCurrentFolder", Cp932ToUtf8(pathCp932) + (ok ? "" : " failed"));
  return ok;
}

std::string PathFromStartFolder(std::string_view hostUtf8) {
  std::string path(hostUtf8);
  if (path.empty() || path[0] == '/') return path;
  std::lock_guard<std::mutex> lock(g_startFolderMutex);
  if (g_startFolder.empty()) return path;  // still the folder it was started from
  return g_startFolder + (g_startFolder.back() == '/' ? "" : "/") + path;
}

bool HostPathExists(std::string_view hostUtf8) {
  struct stat st;
  return !hostUtf8.empty() && ::stat(std::string(hostUtf8).c_str(), &st) == 0;
}

std::string GetSpecialFolder(SpecialFolder folder) { return detail::Installed().process->specialFolder(folder); }

std::string detail::SystemSpecialFolder(SpecialFolder folder) {
  std::string host = SpecialFolderHost(folder);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::string drive;
  if (host.empty() || !DriveFormOfHostPath(host, &drive)) return {};
  return drive;
}

bool LaunchProgram(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                   int* exitCode) {
  int ignored = 0;
  // A null exitCode is allowed; the back end still gets a zeroed place to write, as its contract
  // expects.
  if (exitCode == nullptr) exitCode = &ignored;
  *exitCode = 0;
  return detail::Installed().process->launch(programCp932, argumentsCp932, wait, exitCode);
}

bool detail::LaunchOnSystem(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                            int* exitCode) {
  std::vector<std::string> args;
  args.push_back(HostOfGamePath(programCp932));
  // A program the resolver cannot find is never spawned.
  if (args[0].empty()) return false;
  for (const auto& a : argumentsCp932) args.push_back(HostArgument(a));
  pid_t pid = 0;
  if (!SpawnWithoutInput(args[0], args, false, &pid)) return false;
  if (!wait) {
    // Without wait, the child is passed to ReapDetached and the call returns at once.
    ReapDetached(pid);
    return true;
  }
  int status = 0;
  // A wait interrupted by a signal is retried. Any other error returns false, even though the
  // program was started.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ProbeFolderWritable(std::string_view folderCp932, std::string_view prefix) {
  std::string host = ResolveGamePath(folderCp932);
  bool ok = false;
  if (!host.empty()) {
    // A file without a name in the folder first: the folder itself does
    // not change, so its listing stays trusted (a folder changed moments
    // ago is read again at every lookup that misses in it). A file system
    // without such files, or a refusal, asks again with a named file.
    ok = MakesUnnamedFileIn(host);
    if (!ok) {
      if (host.back() != '/') host += '/';
      std::string name = host + std::string(prefix) + "XXXXXX";
      // mkstemp rewrites the six X's in place, which is why the name's own buffer is passed.
      const int fd = ::mkstemp(name.data());
      if (fd >= 0) {
        ok = ::write(fd, "", 0) == 0;
        ::close(fd);
        ::unlink(name.c_str());
      }
    }
  }
  Record("ProbeFolderWritable", Cp932ToUtf8(folderCp932) + (ok ? " writable" : " read-only"));
  return ok;
}

}  // namespace plat
