#include "vexil_core/testing/temp_dir.h"

#include <unistd.h>

#include <atomic>

namespace vexil_core::testing {

TempDir::TempDir(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("vexil-" + prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vexil_core::testing
