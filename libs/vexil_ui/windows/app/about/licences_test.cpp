// The licences About shows cover the program's link line: every library the agent needs (its
// ELF NEEDED entries, as `readelf` prints them) has a row, with a licence and its texts.
#include "vexil_ui/windows/app/about/licences.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vexil_ui/testing/linked_libraries.h"

namespace {

namespace about = vexil_ui::windows::app::about;

TEST(AboutLicences, EveryLinkedLibraryIsListed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build links its runtime and keeps libraries the release drops";
#endif
  const std::set<std::string> needed = vexil_ui::testing::needed_libraries(VEXIL_GLIMMET_AGENT_EXE);
  ASSERT_GT(needed.size(), 10u) << "cannot read the link line of " << VEXIL_GLIMMET_AGENT_EXE;
  std::set<std::string> listed;
  for (const auto& lib : about::libraries()) listed.insert(std::string(lib.link_name));
  for (const auto& lib : needed) EXPECT_TRUE(listed.count(lib)) << lib << " has no licence row";
  // Named in the list but not linked: a stale row (rows of libraries that come in through
  // another one are marked "-").
  for (const auto& lib : listed) {
    if (lib != "-") {
      EXPECT_TRUE(needed.count(lib)) << lib << " is listed but not linked";
    }
  }
}

TEST(AboutLicences, EveryRowHasALicenceAndItsTexts) {
  const auto texts = about::licence_texts();
  ASSERT_FALSE(about::libraries().empty());
  for (const auto& lib : about::libraries()) {
    EXPECT_FALSE(lib.name.empty());
    EXPECT_FALSE(lib.licence.empty()) << lib.name;
    ASSERT_FALSE(lib.texts.empty()) << lib.name;
    for (int i : lib.texts) {
      ASSERT_GE(i, 0);
      ASSERT_LT(static_cast<size_t>(i), texts.size());
      EXPECT_GT(texts[static_cast<size_t>(i)].text.size(), 100u) << lib.name;
    }
  }
  // The libraries whose licences ask for their notices to be shown are there by name.
  std::set<std::string> names;
  for (const auto& lib : about::libraries()) names.insert(std::string(lib.link_name));
  for (const char* lib : {"libQt6Core", "libavcodec", "libtesseract", "libZXing", "libsodium",
                          "libzip", "libwebp", "libimagequant", "libsqlite3", "libcurl"})
    EXPECT_TRUE(names.count(lib)) << lib;
}

}  // namespace
