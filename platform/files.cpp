/*
 * Gives the engine file access over POSIX calls: each game path is made a host path by
 * ResolveGamePath, which turns '\' into '/' and converts CP932 to UTF-8, and that path is then
 * opened, stat'ed or listed. Open files are handles equal to the descriptor plus one, so 0 means
 * none; FdOf maps them back, and a handle of 0 or less is refused before any system call.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/cp932.h"

namespace plat {
namespace {

// Handles are file descriptors plus one, so that 0 means none.
int FdOf(int handle) { return handle > 0 ? handle - 1 : -1; }

std::string FoldAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string ResolveGamePath(std::string_view gamePath) {
  // Turn '\' into '/' outside two-byte characters, then convert to UTF-8.
  std::string slashed(gamePath);
  for (size_t i = 0; i < slashed.size(); ++i) {
    const auto b = static_cast<uint8_t>(slashed[i]);
    // Bytes 0x81-0x9F and 0xE0-0xFC lead a double-byte character whose second byte is skipped,
    // since it may be 0x5C: the pair 0x95 0x5C stays as it is, while a lone 0x5C becomes '/'.
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      ++i;
      continue;
    }
    if (slashed[i] == '\\') slashed[i] = '/';
  }
  return Cp932ToUtf8(slashed);
}

PathInfo StatPath(std::string_view gamePath) {
  PathInfo info;
  struct stat st;
  if (::stat(ResolveGamePath(gamePath).c_str(), &st) != 0) return info;
  info.exists = true;
  info.isFolder = S_ISDIR(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

int OpenFileRead(std::string_view gamePath) {
  const int fd = ::open(ResolveGamePath(gamePath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  // A folder can be opened with O_RDONLY, so it is refused here, which keeps every handle a file
  // that can be read.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  return fd + 1;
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

int64_t TellFile(int handle) {
  if (FdOf(handle) < 0) return -1;
  return static_cast<int64_t>(::lseek(FdOf(handle), 0, SEEK_CUR));
}

int64_t ReadFile(int handle, void* buffer, int64_t length) {
  if (FdOf(handle) < 0 || length < 0) return -1;
  int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  // Reads repeat until length bytes have arrived or the file ends; an error returns -1 and drops
  // the count already read.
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
  // An empty game path lists the current folder.
  const std::string folder = ResolveGamePath(gamePath.empty() ? std::string_view(".") : gamePath);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    FolderItem item;
    item.name = Utf8ToCp932(name);
    struct stat st;
    const std::string full = folder + "/" + std::string(name);
    // stat follows links, so a link to a folder counts as a folder; an entry whose stat fails
    // counts as a file.
    item.isFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items->push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(items->begin(), items->end(),
            [](const FolderItem& a, const FolderItem& b) { return FoldAscii(a.name) < FoldAscii(b.name); });
  return true;
}

void ForgetFolderCache() {}

}  // namespace plat
