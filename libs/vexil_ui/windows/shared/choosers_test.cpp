// Where the file choosers start: the screenshot folder first, the folder last chosen in the same
// chooser after; the chooser is replaced, so no dialog shows.
#include "vexil_ui/windows/shared/choosers.h"

#include <gtest/gtest.h>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows::choosers {
namespace {

namespace stdfs = std::filesystem;

struct ChooserTest : ::testing::Test {
  ChooserTest() {
    testing::qt_app();
    forget_choices();
    set_chooser([this](const Request& r, Answer answer) {
      shown.push_back(r);
      answer(next);
    });
    stdfs::create_directories(shots);
    stdfs::create_directories(elsewhere);
  }
  ~ChooserTest() override {
    set_chooser(std::nullopt);
    forget_choices();
  }

  std::optional<stdfs::path> run(Kind kind) {
    std::optional<stdfs::path> answered;
    choose({kind, "Choose", {}, {}}, shots, [&](std::optional<stdfs::path> p) { answered = p; });
    return answered;
  }

  testing::ScopedAppState app;
  vexil_app::settings::testing::TempDir dir;
  stdfs::path shots = dir.path() / "shots";
  stdfs::path elsewhere = dir.path() / "elsewhere";
  std::vector<Request> shown;
  std::optional<stdfs::path> next;
};

TEST_F(ChooserTest, StartsInTheScreenshotFolderThenWhereTheUserChose) {
  next = elsewhere / "cat.png";
  EXPECT_EQ(run(Kind::OpenImage), elsewhere / "cat.png");
  next = std::nullopt;  // cancelled: the last chosen folder stays
  EXPECT_EQ(run(Kind::OpenImage), std::nullopt);
  EXPECT_EQ(run(Kind::OpenImage), std::nullopt);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].folder, shots);
  EXPECT_EQ(shown[1].folder, elsewhere);
  EXPECT_EQ(shown[2].folder, elsewhere);
  // Each chooser keeps its own folder.
  run(Kind::SaveShot);
  EXPECT_EQ(shown.back().folder, shots);
  EXPECT_EQ(shown.back().kind, Kind::SaveShot);
}

TEST_F(ChooserTest, FoldersThatAreGoneAreSkipped) {
  next = elsewhere / "cat.png";
  run(Kind::OpenImage);
  stdfs::remove_all(elsewhere);
  run(Kind::OpenImage);
  EXPECT_EQ(shown.back().folder, shots) << "the chosen folder was removed";
  stdfs::remove_all(shots);
  // No screenshot folder: the pictures folder (parent of the default screenshot folder), else
  // the home folder; never the working folder.
  const stdfs::path start = start_folder(Kind::OpenImage, shots);
  const stdfs::path pictures = vexil_app::settings::default_screenshot_dir().parent_path();
  std::error_code ec;
  if (stdfs::is_directory(pictures, ec))
    EXPECT_EQ(start, pictures);
  else
    EXPECT_NE(start, stdfs::current_path());
}

// The export chooser's type filter speaks the user's language; its patterns stay as they are.
TEST(ChooserFilter, TheExportFilterIsInTheUsersLanguage) {
  testing::qt_app();
  EXPECT_EQ(file_filter(Kind::ExportShot), "Images (*.png *.webp *.jpg *.jpeg *.gif)");
  i18n::manager::init("zh-CN");
  const QString chinese = file_filter(Kind::ExportShot);
  i18n::manager::init("en-US");
  EXPECT_TRUE(chinese.startsWith(QString::fromUtf8("图片 ("))) << chinese.toStdString();
  EXPECT_TRUE(chinese.endsWith("(*.png *.webp *.jpg *.jpeg *.gif)"));
}

// The image chooser offers the pictures the program reads first, then any file.
TEST(ChooserFilter, TheImageChooserOffersPicturesThenAnyFile) {
  testing::qt_app();
  const QStringList filters = file_filter(Kind::OpenImage).split(";;");
  ASSERT_EQ(filters.size(), 2);
  EXPECT_TRUE(filters[0].startsWith("Images (")) << filters[0].toStdString();
  for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"})
    EXPECT_TRUE(filters[0].contains(QString(" ") + pattern) ||
                filters[0].contains(QString("(") + pattern))
        << pattern;
  EXPECT_EQ(filters[1], "All Files (*)");
}

}  // namespace
}  // namespace vexil_ui::windows::choosers
