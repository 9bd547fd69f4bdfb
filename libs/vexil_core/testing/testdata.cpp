#include "vexil_core/testing/testdata.h"

namespace vexil_core::testing {

const std::filesystem::path& testdata_dir() {
  static const std::filesystem::path dir(VEXIL_TESTDATA_DIR_PATH);
  return dir;
}

}  // namespace vexil_core::testing
