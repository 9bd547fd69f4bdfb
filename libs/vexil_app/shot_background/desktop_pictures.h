// The desktop's own pictures, offered as the wallpaper pack kept as `macos` in stored styles:
// found once per process under the system's background folders, each known by a key (its path
// below the root without the extension, or a KDE package's folder) and the file that holds it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_app::shot_background {

struct DesktopPicture {
  std::string name;  // the key
  std::filesystem::path image;
};

// "/usr/share/backgrounds" and "/usr/share/wallpapers".
std::vector<std::filesystem::path> default_picture_roots();

// The pictures under `roots`: the GNOME background lists (`xml_dir`, "*.xml" in name order,
// their <filename> entries in order) when they name any picture inside the roots, else the
// pictures up to two folders deep and KDE packages (the largest of "contents/images"), ordered by
// the bytes of their keys. Dark variants, dot files and anything resolving outside the roots are
// left out; the first picture of a key wins.
std::vector<DesktopPicture> scan_desktop_pictures(const std::vector<std::filesystem::path>& roots,
                                                  const std::filesystem::path& xml_dir);

// The scan of the default roots, made on first use and kept for the process.
const std::vector<DesktopPicture>& desktop_pictures();
const DesktopPicture* find_desktop_picture(std::string_view key);

}  // namespace vexil_app::shot_background
