#pragma once

#include <string_view>

namespace vexil_core {

// A file compiled into the program (cmake/VexilEmbed.cmake): its path relative to the folder it
// was embedded from and its bytes. The bytes are followed by a zero that `bytes` does not count.
struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

}  // namespace vexil_core
