#include "vexil_app/shot_background/desktop_pictures.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "vexil_core/ascii.h"
#include "vexil_core/fs.h"

namespace vexil_app::shot_background {

namespace fs = std::filesystem;

namespace {

bool is_picture(const fs::path& p) {
  const std::string ext = vexil_core::ascii::lower(p.extension().string());
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".heic" || ext == ".heif" ||
         ext == ".webp" || ext == ".avif";
}

bool is_dark_variant(const std::string& text) {
  const std::string l = vexil_core::ascii::lower(text);
  return text.find(" Dark.") != std::string::npos || l.find("-dark.") != std::string::npos ||
         l.find("/images_dark/") != std::string::npos;
}

// The canonical path when it is a regular file inside one of the canonical roots.
std::optional<fs::path> inside_roots(const fs::path& p, const std::vector<fs::path>& roots) {
  std::error_code ec;
  const fs::path real = fs::canonical(p, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  for (const fs::path& root : roots) {
    const auto rel = real.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != ".." && rel.native() != ".") return real;
  }
  return std::nullopt;
}

// The key of a picture: its path below the root that holds it, without the extension.
std::optional<std::string> key_of(const fs::path& real, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    const auto rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    fs::path stem = rel;
    stem.replace_extension();
    return stem.generic_string();
  }
  return std::nullopt;
}

std::vector<fs::path> canonical_roots(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  for (const auto& r : roots) {
    std::error_code ec;
    fs::path c = fs::canonical(r, ec);
    if (!ec && fs::is_directory(c, ec)) out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> xml_filenames(const fs::path& xml_dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(xml_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".xml") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> names;
  for (const auto& f : files) {
    // A list of a few dozen pictures; a longer file is not read.
    const std::string text = vexil_core::fs::read_file(f, 1 << 20).value_or(std::string());
    size_t at = 0;
    while ((at = text.find("<filename>", at)) != std::string::npos) {
      at += 10;
      const size_t end = text.find("</filename>", at);
      if (end == std::string::npos) break;
      std::string name = text.substr(at, end - at);
      const auto first = name.find_first_not_of(" \t\r\n");
      const auto last = name.find_last_not_of(" \t\r\n");
      if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
      at = end;
    }
  }
  return names;
}

// "1920x1080" in a file stem: its area, else 0.
uint64_t stem_area(const fs::path& p) {
  const std::string stem = p.stem().string();
  const char* begin = stem.data();
  const char* end = begin + stem.size();
  uint64_t w = 0, h = 0;
  const auto [mid, e1] = std::from_chars(begin, end, w);
  if (e1 != std::errc() || mid == end || *mid != 'x') return 0;
  const auto [last, e2] = std::from_chars(mid + 1, end, h);
  if (e2 != std::errc() || last != end || w > 1000000 || h > 1000000) return 0;
  return w * h;
}

void walk(const fs::path& dir, int depth, const std::vector<fs::path>& roots,
          std::vector<DesktopPicture>& out) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  for (const auto& e : entries) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code sub;
    if (e.is_directory(sub)) {
      const fs::path images = e.path() / "contents" / "images";
      if (fs::is_directory(images, sub)) {
        // A KDE package: its largest picture, keyed by the package folder.
        std::optional<fs::path> best;
        uint64_t best_area = 0;
        for (fs::directory_iterator it(images, sub), end; !sub && it != end; it.increment(sub)) {
          if (!is_picture(it->path())) continue;
          const uint64_t area = stem_area(it->path());
          if (!best || area > best_area) best = it->path(), best_area = area;
        }
        if (best) {
          const auto real = inside_roots(*best, roots);
          const auto key = real ? key_of(fs::canonical(e.path(), sub), roots) : std::nullopt;
          if (real && key) out.push_back({*key + "/", *real});
        }
        continue;
      }
      if (depth < 2) walk(e.path(), depth + 1, roots, out);
      continue;
    }
    if (!is_picture(e.path()) || is_dark_variant(e.path().string())) continue;
    const auto real = inside_roots(e.path(), roots);
    if (!real) continue;
    if (const auto key = key_of(*real, roots)) out.push_back({*key, *real});
  }
}

}  // namespace

std::vector<fs::path> default_picture_roots() {
  return {"/usr/share/backgrounds", "/usr/share/wallpapers"};
}

std::vector<DesktopPicture> scan_desktop_pictures(const std::vector<fs::path>& roots_in,
                                                  const fs::path& xml_dir) {
  const std::vector<fs::path> roots = canonical_roots(roots_in);
  std::vector<DesktopPicture> out;
  if (roots.empty()) return out;
  auto add = [&](DesktopPicture p) {
    if (std::none_of(out.begin(), out.end(), [&](const auto& q) { return q.name == p.name; }))
      out.push_back(std::move(p));
  };
  for (const std::string& name : xml_filenames(xml_dir)) {
    if (is_dark_variant(name) || !is_picture(name)) continue;
    const auto real = inside_roots(name, roots);
    if (!real) continue;
    if (auto key = key_of(*real, roots)) add({*key, *real});
  }
  if (!out.empty()) return out;
  std::vector<DesktopPicture> found;
  for (const auto& root : roots) walk(root, 0, roots, found);
  for (auto& p : found)
    if (!p.name.empty() && p.name.back() == '/') p.name.pop_back();
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  for (auto& p : found) add(std::move(p));
  return out;
}

const std::vector<DesktopPicture>& desktop_pictures() {
  static const std::vector<DesktopPicture> pictures =
      scan_desktop_pictures(default_picture_roots(), "/usr/share/gnome-background-properties");
  return pictures;
}

const DesktopPicture* find_desktop_picture(std::string_view key) {
  for (const auto& p : desktop_pictures())
    if (p.name == key) return &p;
  return nullptr;
}

}  // namespace vexil_app::shot_background
