/*
 * Creates a unique temporary folder, remembers the working directory and enters the new folder, so
 * relative file lookups land there. The destructor goes back and deletes the folder with its
 * contents, ignoring errors. Both ends call ForgetFolderCache so that no listing of the folder
 * just left is kept.
 */
#include "tests/support/project_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/files/files.h"

namespace vt::test {

namespace fs = std::filesystem;

ProjectFolder::ProjectFolder() {
  previous_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "vantir-project-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX of the buffer in place, so pattern holds the created path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::current_path(path_);
  plat::ForgetFolderCache();
}

ProjectFolder::~ProjectFolder() {
  std::error_code error;
  fs::current_path(previous_, error);
  fs::remove_all(path_, error);
  plat::ForgetFolderCache();
}

void ProjectFolder::Write(const tools::ProjectFiles& files) {
  if (!tools::WriteProjectFiles(files, path_)) throw std::runtime_error("project not written");
}

void ProjectFolder::WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  const fs::path path = fs::path(path_) / hostPath;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("file not written: " + hostPath);
}

void ProjectFolder::Remove(const std::string& name) {
  std::string relative = name;
  // Backslash separators in runtime names become slashes before joining the folder path.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::error_code error;
  fs::remove(fs::path(path_) / relative, error);
}

}  // namespace vt::test
