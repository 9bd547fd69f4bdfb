// Share from the editor: the private file it hands on (its name, modes, a folder per share, the
// clean-up of old ones), and offscreen the File menu's Share row through the share menu's three
// actions, with a toast when the file cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <fstream>

#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/output/file_menu.h"
#include "vexil_ui/windows/screenshots/editor/output/share_file.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor::output {
namespace {
namespace share_test {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(ShareFile, NamesModesAndOneFolderPerShare) {
  const struct {
    const char* stem;
    const char* name;
  } names[] = {{"Shot 1", "Shot 1.png"}, {"", "Screenshot.png"}, {"..", "Screenshot.png"},
               {"a/b\\c", "a_b_c.png"},  {"x\ny", "x_y.png"},    {"报告", "报告.png"}};
  for (const auto& c : names) EXPECT_EQ(share_file_name(c.stem), c.name) << c.stem;

  vexil_core::testing::TempDir dir("share-file");
  const fs::path root = dir / "glimmet" / "share";
  const std::vector<uint8_t> png{1, 2, 3};
  auto first = write_share_file(root, "Shot.png", png);
  auto second = write_share_file(root, "Shot.png", png);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->filename(), "Shot.png");
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_EQ(mode_of(first->parent_path()), 0700u);
  EXPECT_EQ(mode_of(*first), 0600u);
  EXPECT_EQ(fs::file_size(*first), 3u);

  // A day later both folders go; a link in the root is never followed.
  fs::create_directory_symlink(dir.path(), root / "elsewhere");
  remove_old_shares(root, fs::file_time_type::clock::now() + std::chrono::hours(25));
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_FALSE(fs::exists(*second));
  EXPECT_TRUE(fs::exists(dir / "glimmet"));

  // A root that is a link is refused.
  const fs::path linked = dir / "linked";
  fs::create_directory_symlink(dir / "glimmet", linked);
  EXPECT_FALSE(write_share_file(linked, "Shot.png", png));
}

Shot solid(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  s.path = "/pictures/Report draft.png";
  return s;
}

class EditorShare : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    open_with_services().open_file = [this](const fs::path& p, std::function<void()>) {
      opened_.push_back(p);
      return true;
    };
    view_ = new ShotAnnotateView(&*app_, new_state(solid(64, 48), {}, OpeningLook{}, false));
  }
  void TearDown() override {
    delete view_.data();
    close_shot_toast(*app_);
    open_with_services() = {};
  }
  QMenu* menu(const char* id) { return view_->findChild<QMenu*>(QString::fromLatin1(id)); }
  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }

  vexil_core::testing::TempDir dir_{"editor-share"};
  vexil_core::testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path().string()};
  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
  std::vector<fs::path> opened_;
};

TEST_F(EditorShare, TheShareRowOffersTheFlattenedPictureThreeWays) {
  view_->open_file_menu();
  QMenu* file = menu("shot-annotate-file-pop");
  ASSERT_NE(file, nullptr);
  QStringList rows;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) rows << a->objectName();
  EXPECT_EQ(rows, (QStringList{"shot-file-open", "shot-file-export", "shot-file-save",
                               "shot-file-copy", "shot-file-share", "shot-file-close"}));
  file->findChild<QAction*>("shot-file-share")->trigger();
  file->close();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return menu("shot-share-menu") != nullptr; }));
  EXPECT_FALSE(view_->record().saving);

  QMenu* share = menu("shot-share-menu");
  const auto find = [share](const char* id) { return share->findChild<QAction*>(id); };
  ASSERT_NE(find("shot-share-open-with"), nullptr);
  find("shot-share-open-with")->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  const fs::path file_path = opened_[0];
  EXPECT_EQ(file_path.filename(), "Report draft.png");
  EXPECT_EQ(file_path.parent_path().parent_path(), dir_ / "glimmet" / "share");
  EXPECT_EQ(QImage(QString::fromStdString(file_path.string())).size(), QSize(64, 48));

  // The file is read on the pool; the copy and its toast come back to the interface thread.
  find("shot-share-copy-file")->trigger();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return toast() == QStringLiteral("Copied to clipboard"); }));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("image/png"));
  EXPECT_TRUE(mime->data("text/uri-list").startsWith("file://"));
  EXPECT_TRUE(mime->data("x-special/gnome-copied-files").startsWith("copy\nfile://"));
}

// The File menu's rows run their commands: Export opens the export sheet, Copy puts the finished
// picture on the clipboard, Close closes the editor.
TEST_F(EditorShare, FileMenuRowsExportCopyAndClose) {
  view_->show();
  const auto trigger = [this](const char* id) {
    view_->open_file_menu();
    QMenu* file = menu("shot-annotate-file-pop");
    ASSERT_NE(file, nullptr);
    file->findChild<QAction*>(id)->trigger();
    file->close();
  };
  trigger("shot-file-export");
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return view_->export_sheet() != nullptr && view_->export_sheet()->isVisible(); }));
  view_->export_sheet()->close();

  QGuiApplication::clipboard()->clear();
  trigger("shot-file-copy");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat("image/png");
  }));
  EXPECT_EQ(QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png")).size(),
            QSize(64, 48));

  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->record().saving; }));
  trigger("shot-file-close");
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view_.isNull() || !view_->isVisible(); }));
}

TEST_F(EditorShare, AFolderThatCannotBeMadeIsAToastAndBusyBlocksASecondShare) {
  std::ofstream(dir_ / "glimmet") << "not a folder";
  view_->share();
  EXPECT_TRUE(view_->record().saving);
  view_->share();  // ignored while the first runs
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->record().saving; }));
  EXPECT_EQ(toast(), QStringLiteral("Couldn’t share this screenshot"));
  EXPECT_EQ(menu("shot-share-menu"), nullptr);
}

}  // namespace share_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
