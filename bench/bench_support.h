// Shared by the benchmark programs: a game folder of their own for the run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// A new folder under the temporary folder, named from `prefix`, entered for
// the object's life; left and removed on destruction.
class EnteredTempFolder {
 public:
  explicit EnteredTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~EnteredTempFolder() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
  }
  EnteredTempFolder(const EnteredTempFolder&) = delete;
  EnteredTempFolder& operator=(const EnteredTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace bench
