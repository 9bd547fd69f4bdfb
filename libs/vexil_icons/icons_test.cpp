#include "vexil_icons/icons.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vexil_icons/assets.h"

namespace vexil_icons {
namespace {

TEST(Icons, EveryAssetEntryResolves) {
  int assets = 0;
  int drawn = 0;
  for (std::size_t i = 0; i < ICON_COUNT; ++i) {
    const IconSource found = source(icon_at(i));
    if (found.set == IconSet::Drawn) {
      ++drawn;
      EXPECT_TRUE(found.asset_path.empty()) << found.name;
      continue;
    }
    ++assets;
    const std::string folder = found.set == IconSet::Phosphor ? "icons/phosphor/" : "icons/remix/";
    EXPECT_EQ(found.asset_path, folder + std::string(found.name) + ".svg");
    EXPECT_TRUE(svg_for_path(found.asset_path).has_value()) << found.asset_path;
  }
  EXPECT_EQ(assets, 117);
  EXPECT_EQ(drawn, 5);
  for (const Icon icon : {Icon::BracketsDashLeft, Icon::Brackets, Icon::BracketsDashRight,
                          Icon::ArrowsVertical, Icon::Blur}) {
    EXPECT_EQ(source(icon).set, IconSet::Drawn);
  }
  // Three entries show the documents of earlier ones.
  EXPECT_EQ(svg_for_path(source(Icon::MagnifierTool).asset_path),
            svg_for_path(source(Icon::MagnifyingGlass).asset_path));
  EXPECT_EQ(source(Icon::CameraTool).asset_path, source(Icon::VideoCamera).asset_path);
  EXPECT_EQ(source(Icon::CameraSlashTool).asset_path, source(Icon::VideoCameraSlash).asset_path);
  EXPECT_EQ(source(Icon::RoundedCorner).set, IconSet::Remix);
  EXPECT_EQ(source(Icon::ShadowLine).set, IconSet::Remix);
  EXPECT_EQ(static_cast<int>(Icon::CameraSlashTool), 121);

  EXPECT_FALSE(svg_for_path("icons/phosphor/no-such-icon.svg"));
  EXPECT_FALSE(svg_for_path("icons/logo.png"));
  EXPECT_FALSE(svg_for_path(""));
}

TEST(Icons, NamesFindTheFirstIconOfThatName) {
  for (std::size_t i = 0; i < ICON_COUNT; ++i) {
    const Icon icon = icon_at(i);
    const auto found = icon_named(source(icon).name);
    ASSERT_TRUE(found.has_value()) << source(icon).name;
    // A later entry reusing an earlier one's document is found as the earlier one.
    EXPECT_LE(static_cast<std::size_t>(*found), i) << source(icon).name;
    EXPECT_EQ(source(*found).name, source(icon).name);
  }
  EXPECT_EQ(icon_named("magnifying-glass"), Icon::MagnifyingGlass);
  EXPECT_EQ(icon_named("video-camera"), Icon::VideoCamera);
  EXPECT_EQ(icon_named("Cursor"), std::nullopt);
  EXPECT_EQ(icon_named(""), std::nullopt);
}

TEST(Icons, DocumentsUseTheirViewBoxAndOnlyCurrentColor) {
  std::set<std::string> seen;
  int documents = 0;
  for (const vexil_core::EmbeddedFile& file : embedded_assets()) {
    if (!file.path.ends_with(".svg") || file.path == "icons/logo.svg") continue;
    ++documents;
    const std::string text(file.bytes);
    const bool phosphor = file.path.starts_with("icons/phosphor/");
    EXPECT_NE(text.find(phosphor ? R"(viewBox="0 0 256 256")" : R"(viewBox="0 0 24 24")"),
              std::string::npos)
        << file.path;
    EXPECT_EQ(text.find("style="), std::string::npos) << file.path;
    EXPECT_EQ(text.find('#'), std::string::npos) << file.path;
    EXPECT_EQ(text.find("rgb"), std::string::npos) << file.path;
    // Every colour attribute (fill, stroke, stop-color, color) names currentColor or none.
    for (const std::string attribute : {"fill=\"", "stroke=\"", "color=\""}) {
      for (std::size_t at = text.find(attribute); at != std::string::npos;
           at = text.find(attribute, at + 1)) {
        const std::size_t start = at + attribute.size();
        const std::string value = text.substr(start, text.find('"', start) - start);
        EXPECT_TRUE(value == "currentColor" || value == "none") << file.path << ": " << value;
      }
    }
    EXPECT_NE(text.find("currentColor"), std::string::npos) << file.path;
    seen.insert(std::string(file.path));
  }
  EXPECT_EQ(documents, 114);
}

}  // namespace
}  // namespace vexil_icons
