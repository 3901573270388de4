#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/files/files_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

// Handles are file descriptors plus one, so that 0 means none.
int FdOf(int handle) { return handle > 0 ? handle - 1 : -1; }

// The comparison key of a CP932 name.
std::string FoldName(std::string_view name) { return FoldCp932Case(name); }

bool IsAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// A name on disk as CP932: converted when it is UTF-8 that CP932 can hold,
// else its raw bytes (folders unpacked without conversion keep CP932 names).
std::string DiskNameToCp932(std::string_view name) {
  if (IsAscii(name)) return std::string(name);
  std::string cp932;
  if (Utf8ToCp932Exact(name, &cp932)) return cp932;
  return std::string(name);
}

std::atomic<uint64_t> g_statCalls{0};
std::atomic<uint64_t> g_listCalls{0};

int CountedStat(const std::string& path, struct stat* st) {
  g_statCalls.fetch_add(1, std::memory_order_relaxed);
  return ::stat(path.empty() ? "." : path.c_str(), st);
}

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A folder changed less than this long before it was read may change again
// without its time stamp moving (time stamps are coarse: a clock tick, and
// whole seconds on some file systems); such a listing is read again at its
// next use.
constexpr int64_t RACY_WINDOW_NS = 2'000'000'000;
// Beyond this many folders the cache starts over.
constexpr size_t MAX_CACHED_FOLDERS = 4096;

struct DiskName {
  std::string cp932;
  std::string host;
};

struct FolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  bool racy = true;
  // Folded CP932 name -> the names on disk that fold to it, sorted by their
  // host bytes (two names can differ only in case on Linux).
  std::unordered_map<std::string, std::vector<DiskName>> byKey;
};

std::mutex g_cacheMutex;
// Keyed by the host folder path as the resolver builds it ("" is the
// current folder).
std::unordered_map<std::string, FolderListing> g_folders;

std::string HostOf(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder == "/") return "/" + std::string(name);
  return folder + "/" + std::string(name);
}

bool ReadListing(const std::string& folder, const struct stat& st, FolderListing* listing) {
  const int64_t listedAt = NowNs();
  g_listCalls.fetch_add(1, std::memory_order_relaxed);
  DIR* dir = ::opendir(HostOf(folder).c_str());
  if (dir == nullptr) return false;
  listing->byKey.clear();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    std::string cp932 = DiskNameToCp932(name);
    std::string key = FoldName(cp932);
    listing->byKey[std::move(key)].push_back({std::move(cp932), std::string(name)});
  }
  ::closedir(dir);
  for (auto& [key, names] : listing->byKey)
    if (names.size() > 1)
      std::sort(names.begin(), names.end(), [](const DiskName& a, const DiskName& b) { return a.host < b.host; });
  listing->device = st.st_dev;
  listing->inode = st.st_ino;
  listing->mtimeNs = MtimeNs(st);
  listing->racy = listedAt - listing->mtimeNs < RACY_WINDOW_NS;
  return true;
}

// The listing of a folder, or null when it is not a readable folder. A
// cached listing is used as it stands unless validate is set, racy or not:
// without a stat its time stamp is not asked (the walk reads it again on a
// miss). A validated one costs one stat, and a read of the folder only when
// it changed or was racy.
const FolderListing* GetListing(const std::string& folder, bool validate) {
  auto it = g_folders.find(folder);
  if (it != g_folders.end() && !validate) return &it->second;
  struct stat st;
  if (CountedStat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (it != g_folders.end()) g_folders.erase(it);
    return nullptr;
  }
  if (it != g_folders.end() && !it->second.racy && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
      it->second.mtimeNs == MtimeNs(st))
    return &it->second;
  FolderListing fresh;
  if (!ReadListing(folder, st, &fresh)) {
    if (it != g_folders.end()) g_folders.erase(it);
    return nullptr;
  }
  if (it == g_folders.end() && g_folders.size() >= MAX_CACHED_FOLDERS) g_folders.clear();
  FolderListing& slot = g_folders[folder];
  slot = std::move(fresh);
  return &slot;
}

// A cached listing whose time stamp can be trusted.
bool HasTrustedListing(const std::string& folder) {
  const auto it = g_folders.find(folder);
  return it != g_folders.end() && !it->second.racy;
}

// The name on disk of a component: the one whose CP932 bytes equal it, else
// the smallest of those equal to it without regard to ASCII case.
const std::string* FindDiskName(const FolderListing& listing, const std::string& component) {
  const auto it = listing.byKey.find(FoldName(component));
  if (it == listing.byKey.end()) return nullptr;
  for (const DiskName& name : it->second)
    if (name.cp932 == component) return &name.host;
  return &it->second.front().host;
}

struct GamePath {
  bool valid = true;
  bool absolute = false;
  std::vector<std::string> components;  // CP932; ".." only at the start of a relative path
};

// Splits a game path at '\' and '/' outside double-byte characters and
// applies "." and ".." as Windows does, lexically. Trailing dots and blanks
// of a component are dropped ("a." names "a"). A drive "Z:" is the root of
// the file system; other drives name nothing here.
GamePath ParseGamePath(std::string_view path) {
  GamePath parsed;
  size_t i = 0;
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    if (path[0] != 'z' && path[0] != 'Z') {
      parsed.valid = false;
      return parsed;
    }
    parsed.absolute = true;
    i = 2;
  } else if (!path.empty() && isSeparator(path[0])) {
    parsed.absolute = true;
  }
  while (i <= path.size()) {
    size_t end = i;
    while (end < path.size() && !isSeparator(path[end])) end += IsCp932LeadByte(path[end]) ? 2 : 1;
    end = std::min(end, path.size());
    std::string component(path.substr(i, end - i));
    i = end + 1;
    if (component == "..") {
      if (!parsed.components.empty() && parsed.components.back() != "..")
        parsed.components.pop_back();
      else if (!parsed.absolute)
        parsed.components.push_back(component);
      continue;
    }
    if (component == ".") continue;
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
    if (!component.empty()) parsed.components.push_back(std::move(component));
  }
  return parsed;
}

struct Resolution {
  bool valid = false;
  bool found = false;  // every component exists on disk
  std::string host;    // "" for the current folder
};

Resolution Resolve(std::string_view gamePath) {
  Resolution r;
  const GamePath parsed = ParseGamePath(gamePath);
  if (!parsed.valid) return r;
  r.valid = true;
  const std::string root = parsed.absolute ? "/" : "";
  const size_t count = parsed.components.size();
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  // The quick walk trusts the cached listings of the folders on the way and
  // checks only the folder that holds the last component. When a folder it
  // was led to has gone, a listing on the way was stale: walk again
  // checking every folder.
  for (int checkAll = 0; checkAll < 2; ++checkAll) {
    std::string host = root;
    size_t i = 0;
    bool retry = false;
    for (; i < count; ++i) {
      const std::string& component = parsed.components[i];
      if (component == "..") {
        host = Join(host, "..");
        continue;
      }
      // A name that exists as written is the name on disk (the exact match
      // wins over case variants), so a folder without a trusted listing is
      // not read for a plain ASCII name: one stat answers.
      if (IsAscii(component) && !HasTrustedListing(host)) {
        struct stat st;
        const std::string exact = Join(host, component);
        if (CountedStat(exact, &st) == 0) {
          host = exact;
          continue;
        }
      }
      const bool validate = checkAll || i + 1 == count;
      const FolderListing* listing = GetListing(host, validate);
      const std::string* name = listing ? FindDiskName(*listing, component) : nullptr;
      if (listing != nullptr && name == nullptr && !validate) {
        listing = GetListing(host, true);
        name = listing ? FindDiskName(*listing, component) : nullptr;
      }
      if (listing == nullptr && !checkAll && host != root) {
        retry = true;
        break;
      }
      if (name == nullptr) break;
      host = Join(host, *name);
    }
    if (retry) continue;
    r.found = i == count;
    // What does not exist is named as it stands, converted to UTF-8 (so a
    // new file goes beside the existing folders it was meant for).
    for (; i < count; ++i) host = Join(host, Cp932ToUtf8(parsed.components[i]));
    r.host = std::move(host);
    return r;
  }
  return r;
}

// The one way a file is opened here. Anything that exists and is not a
// regular file is refused before it is opened: a FIFO would wait for its
// other end, a device may act on being opened. The open does not wait
// either, in case the name changed meanwhile (a FIFO without a reader
// refuses a writer at once); the type is checked again on what was opened,
// and reads and writes then wait as usual. A descriptor, or -1 with errno
// set.
int OpenRegular(const std::string& host, int flags) {
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return -1;
    }
  } else if ((flags & O_CREAT) == 0) {
    return -1;
  }
  const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(opened.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

std::string ResolveGamePath(std::string_view gamePath) {
  const Resolution r = Resolve(gamePath);
  if (!r.valid) return std::string();
  return r.host.empty() ? std::string(".") : r.host;
}

PathInfo StatPath(std::string_view gamePath) {
  PathInfo info;
  const Resolution r = Resolve(gamePath);
  if (!r.found) return info;
  struct stat st;
  if (CountedStat(r.host, &st) != 0) return info;
  // Only files and folders are there for the engine: a FIFO, a socket or a
  // device would block or never end when read.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return info;
  info.exists = true;
  info.isFolder = S_ISDIR(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

int OpenFileRead(std::string_view gamePath) {
  const Resolution r = Resolve(gamePath);
  if (!r.found) return 0;
  const int fd = OpenRegular(HostOf(r.host), O_RDONLY);
  return fd < 0 ? 0 : fd + 1;
}

int64_t FileSizeOf(int handle) {
  struct stat st;
  if (FdOf(handle) < 0 || ::fstat(FdOf(handle), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool SeekFile(int handle, int64_t position) {
  if (FdOf(handle) < 0 || position < 0) return false;
  return ::lseek(FdOf(handle), static_cast<off_t>(position), SEEK_SET) >= 0;
}

int64_t ReadFile(int handle, void* buffer, int64_t length) {
  if (FdOf(handle) < 0 || length < 0) return -1;
  int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < length) {
    const ssize_t n = ::read(FdOf(handle), out + done, static_cast<size_t>(length - done));
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

void CloseFile(int handle) {
  if (FdOf(handle) >= 0) ::close(FdOf(handle));
}

bool ListFolder(std::string_view gamePath, std::vector<FolderItem>* items) {
  items->clear();
  const Resolution r = Resolve(gamePath);
  if (!r.found) return false;
  const std::string folder = HostOf(r.host);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  g_listCalls.fetch_add(1, std::memory_order_relaxed);
  std::vector<std::pair<std::string, FolderItem>> named;  // host name, item
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    FolderItem item;
    item.name = DiskNameToCp932(name);
    if (e->d_type == DT_DIR) {
      item.isFolder = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      item.isFolder = CountedStat(folder + "/" + std::string(name), &st) == 0 && S_ISDIR(st.st_mode);
    }
    named.emplace_back(std::string(name), std::move(item));
  }
  ::closedir(dir);
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    const std::string ka = FoldName(a.second.name), kb = FoldName(b.second.name);
    return ka != kb ? ka < kb : a.first < b.first;
  });
  for (auto& [host, item] : named) items->push_back(std::move(item));
  return true;
}

void ForgetFolderCache() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_folders.clear();
}

ResolverCounters GetResolverCounters() {
  return {g_statCalls.load(std::memory_order_relaxed), g_listCalls.load(std::memory_order_relaxed)};
}

bool MakesUnnamedFileIn(const std::string& hostFolder) {
  const int fd = ::open(hostFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, "", 0) == 0;
  ::close(fd);
  return written;
}

bool ReadHostFile(const std::string& hostPath, std::string* bytes) {
  bytes->clear();
  const int fd = OpenRegular(hostPath, O_RDONLY);
  if (fd < 0) return false;
  // To the end, whatever the size said (the kernel's files say 0).
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) bytes->clear();
  return ok;
}

bool IsRegularHostFile(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* OpenHostStream(const std::string& hostPath, const char* mode) {
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  const int fd = OpenRegular(hostPath, flags);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

bool RemoveFile(std::string_view gamePath) {
  const std::string host = ResolveGamePath(gamePath);
  struct stat st;
  bool done = false;
  if (!host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) done = ::unlink(host.c_str()) == 0;
  Record("RemoveFile", "path=" + Cp932ToUtf8(gamePath) + (done ? " done" : " failed"));
  return done;
}

namespace {

// The folder part and the name part of a host path ("." for a bare name).
void SplitHostPath(const std::string& host, std::string* folder, std::string* name) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = host;
  } else {
    *folder = slash == 0 ? std::string("/") : host.substr(0, slash);
    *name = host.substr(slash + 1);
  }
}

// Writes all bytes, or up to *limit of them (then fails with limitError);
// 0 or the errno.
int WriteAll(int fd, const uint8_t* data, size_t length, uint64_t* limit, int limitError) {
  while (length > 0) {
    size_t chunk = length;
    if (*limit < chunk) chunk = static_cast<size_t>(*limit);
    if (chunk == 0) return limitError;
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    length -= static_cast<size_t>(n);
    *limit -= static_cast<uint64_t>(n);
  }
  return 0;
}

// Makes a new temporary file beside the target: its descriptor, or -1 with
// *error set.
int MakeTemporary(const std::string& folder, const std::string& name, std::string* path, int* error) {
  static std::atomic<uint32_t> counter{0};
  // Short enough for any name: the name's start says what it belonged to.
  const std::string stem = folder + "/." + name.substr(0, std::min<size_t>(name.size(), 200));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    const uint32_t n = counter.fetch_add(1) ^ (static_cast<uint32_t>(::getpid()) << 12);
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(n));
    *path = stem + suffix;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      *error = errno;
      return -1;
    }
  }
  *error = EEXIST;
  return -1;
}

// Writes a new file's bytes into the open temporary file: 0 or the errno.
// limit counts down the bytes a scripted write fault lets through (WriteAll).
using FillFile = std::function<int(int fd, uint64_t* limit, int limitError)>;

int ReplaceAt(const std::string& host, const FillFile& fill, const ReplaceFault& fault) {
  std::string folder;
  std::string name;
  SplitHostPath(host, &folder, &name);
  if (name.empty()) return EISDIR;
  struct stat target;
  const bool exists = ::stat(host.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) return EISDIR;

  if (fault.point == ReplaceFaultPoint::OPEN) return fault.error;
  std::string temporary;
  int error = 0;
  int fd = MakeTemporary(folder, name, &temporary, &error);
  if (fd < 0) return error;
  // The new file keeps the old one's permissions.
  if (exists) ::fchmod(fd, target.st_mode & 07777);

  uint64_t limit = fault.point == ReplaceFaultPoint::WRITE ? fault.bytesWritten : UINT64_MAX;
  error = fill(fd, &limit, fault.error);
  if (error == 0) {
    if (fault.point == ReplaceFaultPoint::FLUSH)
      error = fault.error;
    else if (::fsync(fd) != 0)
      error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (fault.point == ReplaceFaultPoint::RENAME)
      error = fault.error;
    else if (::rename(temporary.c_str(), host.c_str()) != 0)
      error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself is on the disk once the folder is. A file system that
  // cannot flush a folder has already done what it can: the result of this
  // step does not undo a replacement that has happened.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return 0;
}

std::string Outcome(int error) { return error == 0 ? " done" : " failed errno=" + std::to_string(error); }

}  // namespace

int MakeFolder(std::string_view gamePath) {
  const std::string host = ResolveGamePath(gamePath);
  int error = host.empty() ? ENOENT : 0;
  // Every level from the top: each must be a folder or is made.
  for (size_t end = host.empty() ? std::string::npos : 0; error == 0 && end != std::string::npos;) {
    end = host.find('/', end + 1);
    const std::string level = host.substr(0, end);
    if (level.empty() || level == "." || level == "..") continue;
    struct stat st;
    if (::stat(level.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
      continue;
    }
    if (errno != ENOENT) {
      error = errno;
    } else if (::mkdir(level.c_str(), 0777) != 0) {
      // Made meanwhile by someone else: fine when it is a folder.
      error = errno == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : errno;
    }
  }
  Record("MakeFolder", "path=" + Cp932ToUtf8(gamePath) + Outcome(error));
  return error;
}

namespace {
// The scripted fault for the replacement about to start, with the errno a
// failure at its point usually has when the script gave none.
ReplaceFault TakeReplaceFault() {
  ReplaceFault fault = detail::Installed().files->takeReplaceFault();
  if (fault.point != ReplaceFaultPoint::NONE && fault.error == 0)
    fault.error = fault.point == ReplaceFaultPoint::WRITE  ? ENOSPC
                  : fault.point == ReplaceFaultPoint::OPEN ? EACCES
                                                           : EIO;
  return fault;
}
}  // namespace

int ReplaceFile(std::string_view gamePath, const FilePiece* pieces, size_t count) {
  const ReplaceFault fault = TakeReplaceFault();
  const std::string host = ResolveGamePath(gamePath);
  const FillFile fill = [pieces, count](int fd, uint64_t* limit, int limitError) {
    int error = 0;
    for (size_t i = 0; i < count && error == 0; ++i)
      error = WriteAll(fd, static_cast<const uint8_t*>(pieces[i].data), pieces[i].length, limit, limitError);
    return error;
  };
  const int error = host.empty() ? ENOENT : ReplaceAt(host, fill, fault);
  uint64_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += pieces[i].length;
  Record("ReplaceFile", "path=" + Cp932ToUtf8(gamePath) + " bytes=" + std::to_string(bytes) + Outcome(error));
  return error;
}

int CopyFile(std::string_view fromGamePath, std::string_view toGamePath) {
  const ReplaceFault fault = TakeReplaceFault();
  int error = 0;
  const Resolution from = Resolve(fromGamePath);
  const std::string to = ResolveGamePath(toGamePath);
  int source = -1;
  if (!from.found || to.empty()) {
    error = ENOENT;
  } else {
    source = OpenRegular(HostOf(from.host), O_RDONLY);
    if (source < 0) error = errno;
  }
  if (error == 0) {
    const FillFile fill = [source](int fd, uint64_t* limit, int limitError) {
      uint8_t buffer[64 * 1024];
      for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int e = WriteAll(fd, buffer, static_cast<size_t>(n), limit, limitError); e != 0) return e;
      }
    };
    error = ReplaceAt(to, fill, fault);
  }
  if (source >= 0) ::close(source);
  Record("CopyFile", "from=" + Cp932ToUtf8(fromGamePath) + " to=" + Cp932ToUtf8(toGamePath) + Outcome(error));
  return error;
}

int RemoveFolder(std::string_view gamePath) {
  const Resolution r = Resolve(gamePath);
  struct stat st;
  int error = 0;
  if (!r.found || r.host.empty() || ::stat(r.host.c_str(), &st) != 0)
    error = ENOENT;
  else if (!S_ISDIR(st.st_mode))
    error = ENOTDIR;
  else if (::rmdir(r.host.c_str()) != 0)
    error = errno;
  Record("RemoveFolder", "path=" + Cp932ToUtf8(gamePath) + Outcome(error));
  return error;
}

}  // namespace plat
