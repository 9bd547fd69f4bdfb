// The sentence told when an annotation file is not saved, from the error the save itself gives:
// it names the file and, for a fault of the file system, its folder and the cause, in both
// languages.
#include "vexil_ui/windows/shared/shot_output/package_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vexil_core/testing/temp_dir.h"

namespace vexil_ui::windows {
namespace {

namespace stdfs = std::filesystem;
namespace package = vexil_app::shot_package;

package::ShotPackageInput picture(uint32_t height_claimed) {
  package::ShotPackageInput in;
  in.background = std::make_shared<const std::vector<uint8_t>>(3 * 2 * 4, uint8_t{0x80});
  in.width = 3;
  in.height = height_claimed;  // more rows than the pixels hold: the picture cannot be encoded
  return in;
}

TEST(PackageMessages, AnAnnotationThatIsNotSavedNamesTheFileAndWhy) {
  vexil_core::testing::TempDir dir("package-messages");
  std::ofstream(dir.path() / "plain") << "a file where a folder should be";
  stdfs::create_directories(dir.path() / "taken.glim" / "inside");
  struct Case {
    const char* name;
    stdfs::path file;
    uint32_t height;
    const char* id;
    bool names_folder;
  } cases[] = {
      // /sys refuses new entries; /proc has no such parent.
      {"read-only", "/sys/glimmet-notes/notes.glim", 2, "shot-package-save-failed-read-only", true},
      {"missing", "/proc/glimmet/notes/notes.glim", 2, "shot-package-save-failed-no-folder", true},
      {"a file for a folder", dir.path() / "plain" / "notes.glim", 2,
       "shot-package-save-failed-not-a-file", true},
      {"a folder for the file", dir.path() / "taken.glim", 2, "shot-package-save-failed-not-a-file",
       true},
      {"a picture that cannot be encoded", dir.path() / "short.glim", 3, "shot-package-save-failed",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = package::save_shot_package_at(c.file, picture(c.height), true, 1700000000);
    ASSERT_FALSE(saved.ok());
    const PackageMessage message = package_save_failure(saved.error(), c.file);
    EXPECT_EQ(message.id, c.id) << saved.error().text;
    for (const char* locale : {"zh-CN", "en-US"}) {
      i18n::manager::init(std::string(locale));
      const std::string said = message.text().toStdString();
      EXPECT_NE(said.find(c.file.filename().string()), std::string::npos) << locale << ": " << said;
      EXPECT_EQ(said.find(c.file.parent_path().string()) != std::string::npos, c.names_folder)
          << locale << ": " << said;
      EXPECT_EQ(said.find('{'), std::string::npos) << locale << ": " << said;
    }
  }
  EXPECT_FALSE(stdfs::exists("/sys/glimmet-notes"));
  EXPECT_TRUE(stdfs::is_directory(dir.path() / "taken.glim" / "inside"));
}

// A cause the catalogues have no sentence of their own for is told in the system's words.
TEST(PackageMessages, AnUnnamedCauseOfTheSystemIsToldInItsWords) {
  i18n::manager::init(std::string("en-US"));
  package::PackageError busy{package::PackageFault::Refused, "busy",
                             std::make_error_code(std::errc::device_or_resource_busy)};
  const PackageMessage message = package_save_failure(busy, "/home/u/Pictures/notes.glim");
  EXPECT_EQ(message.id, "shot-package-save-failed-other");
  EXPECT_EQ(
      message.text().toStdString(),
      "Annotation notes.glim not saved in /home/u/Pictures: the system said: " + busy.io.message());
}

}  // namespace
}  // namespace vexil_ui::windows
