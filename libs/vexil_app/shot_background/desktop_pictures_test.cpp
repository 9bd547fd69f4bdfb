// The catalogue of the desktop's own pictures, over temporary roots.
#include "vexil_app/shot_background/desktop_pictures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::shot_background {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

std::vector<std::string> names(const std::vector<DesktopPicture>& pictures) {
  std::vector<std::string> out;
  for (const auto& p : pictures) out.push_back(p.name);
  return out;
}

TEST(DesktopPictures, FolderListingInByteOrderWithoutVariants) {
  vexil_core::testing::TempDir dir("pictures");
  const fs::path root = dir / "backgrounds";
  for (const char* name : {"B.jpg", "A.jpg", "A Dark.jpg", ".hidden.jpg", "9 Hills.png",
                           "10 Hills.png", "notes.txt", "gnome/Sky-dark.png", "gnome/Sky.png"})
    touch(root / name);
  touch(dir / "wallpapers" / "Flow" / "contents" / "images" / "1920x1080.png");
  touch(dir / "wallpapers" / "Flow" / "contents" / "images" / "3840x2160.png");
  const auto found = scan_desktop_pictures({root, dir / "wallpapers"}, dir / "no-xml");
  EXPECT_EQ(names(found),
            (std::vector<std::string>{"10 Hills", "9 Hills", "A", "B", "Flow", "gnome/Sky"}));
  EXPECT_EQ(found[4].image.filename(), "3840x2160.png");
  EXPECT_EQ(found[2].image, fs::canonical(root / "A.jpg"));
}

TEST(DesktopPictures, GnomeListKeepsItsOrderAndStaysInsideTheRoots) {
  vexil_core::testing::TempDir dir("pictures");
  const fs::path root = dir / "backgrounds";
  touch(root / "z.png");
  touch(root / "a.png");
  touch(dir / "outside.png");
  fs::create_symlink(dir / "outside.png", root / "link.png");
  fs::create_directories(dir / "xml");
  std::ofstream(dir / "xml" / "list.xml")
      << "<wallpapers><wallpaper><filename>" << (root / "z.png").string()
      << "</filename></wallpaper><wallpaper><filename>" << (root / ".." / "outside.png").string()
      << "</filename><filename>" << (root / "link.png").string() << "</filename><filename> "
      << (root / "a.png").string() << " </filename></wallpaper></wallpapers>";
  const auto found = scan_desktop_pictures({root}, dir / "xml");
  EXPECT_EQ(names(found), (std::vector<std::string>{"z", "a"}));

  // Without a usable list, the link out of the root is skipped in the listing as well.
  const auto listed = scan_desktop_pictures({root}, dir / "none");
  EXPECT_EQ(names(listed), (std::vector<std::string>{"a", "z"}));
  EXPECT_TRUE(scan_desktop_pictures({dir / "missing"}, dir / "xml").empty());
}

}  // namespace
}  // namespace vexil_app::shot_background
