#include "vexil_app/shot_delivery/gif.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "vexil_core/percent.h"

namespace vexil_app::shot_delivery {

using vexil_core::Err;

vexil_core::Result<std::vector<uint8_t>, std::string> read_gif_file(
    const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".gif") return Err{std::string("not a gif")};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err{std::string("cannot read gif: ") + path.string()};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return Err{std::string("cannot read gif: ") + path.string()};
  if (bytes.size() < 6) return Err{std::string("gif is empty")};
  return bytes;
}

std::string file_uri(const std::filesystem::path& path) {
  return "file://" + vexil_core::percent_encode(std::filesystem::absolute(path).string(), "/");
}

}  // namespace vexil_app::shot_delivery
