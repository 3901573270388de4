// A temporary working folder for tests that load files through the resource
// locator: made and entered on construction, left and removed on
// destruction. Compiled projects are written into it with our writer.
#pragma once
#include <string>

#include "tools/project_writer.h"

namespace vt::test {

class ProjectFolder {
 public:
  ProjectFolder();
  ~ProjectFolder();
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes the files so that the locator finds them by their names.
  void Write(const tools::ProjectFiles& files);
  void Write(const tools::ProjectDescription& project) { Write(tools::BuildProjectFiles(project)); }
  // Writes a file under its file-system name (UTF-8 or raw bytes, '/'
  // separators, relative to the folder), making the folders on the way.
  void WriteHostFile(const std::string& hostPath, const std::string& bytes);
  // Removes one file (by the name the runtime asks for).
  void Remove(const std::string& name);

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace vt::test
