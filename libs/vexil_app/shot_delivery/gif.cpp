#include "vexil_app/shot_delivery/gif.h"

#include <cctype>
#include <iterator>

#include "vexil_core/fs.h"
#include "vexil_core/open_file.h"
#include "vexil_core/percent.h"

namespace vexil_app::shot_delivery {

using vexil_core::Err;

vexil_core::Result<std::vector<uint8_t>, std::string> read_gif_file(
    const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".gif") return Err{std::string("not a gif")};
  auto text = vexil_core::fs::read_file(path);
  if (!text.ok())
    return Err{std::string("cannot read gif: ") + vexil_core::fs::refusal(path, text.error())};
  if (text->size() < 6) return Err{std::string("gif is empty")};
  return std::vector<uint8_t>(text->begin(), text->end());
}

std::string file_uri(const std::filesystem::path& path) {
  return "file://" + vexil_core::percent_encode(std::filesystem::absolute(path).string(), "/");
}

}  // namespace vexil_app::shot_delivery
