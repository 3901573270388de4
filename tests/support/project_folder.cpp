#include "tests/support/project_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vt::test {

namespace fs = std::filesystem;

ProjectFolder::ProjectFolder() {
  previous_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "vantir-project-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::current_path(path_);
}

ProjectFolder::~ProjectFolder() {
  std::error_code error;
  fs::current_path(previous_, error);
  fs::remove_all(path_, error);
}

void ProjectFolder::Write(const tools::ProjectFiles& files) {
  if (!tools::WriteProjectFiles(files, path_)) throw std::runtime_error("project not written");
  // TEMPORARY: while the loose-file source opens names as given (without
  // turning '\' into folders), each file is also written under its literal
  // name. Remove once the locator resolves Windows paths.
  for (const auto& [name, bytes] : files) {
    std::ofstream out(fs::path(path_) / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

void ProjectFolder::Remove(const std::string& name) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::error_code error;
  fs::remove(fs::path(path_) / relative, error);
  fs::remove(fs::path(path_) / name, error);
}

}  // namespace vt::test
