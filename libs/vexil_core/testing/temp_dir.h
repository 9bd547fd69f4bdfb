// A fresh folder under the system's temporary folder for one test, removed with the object.
#pragma once

#include <filesystem>
#include <string>

namespace vexil_core::testing {

class TempDir {
 public:
  // `prefix` names the folder ("vexil-<prefix>-<pid>-<n>") so a leftover tells whose it was.
  explicit TempDir(const std::string& prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vexil_core::testing
