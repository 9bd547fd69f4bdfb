#include "vexil_app/shot_delivery/gif.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace vexil_app::shot_delivery {

using vexil_core::Err;

vexil_core::Result<std::vector<uint8_t>, std::string> read_gif_file(
    const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".gif") return Err(std::string("not a gif"));
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err(std::string("cannot read gif: ") + path.string());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return Err(std::string("cannot read gif: ") + path.string());
  if (bytes.size() < 6) return Err(std::string("gif is empty"));
  return bytes;
}

std::string file_uri(const std::filesystem::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace vexil_app::shot_delivery
