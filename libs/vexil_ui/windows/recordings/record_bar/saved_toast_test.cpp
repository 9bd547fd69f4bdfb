// The notice after a take is saved: its name in the user's language, one window however many
// takes end, and its button showing the bundle in the file manager.
#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"

namespace vexil_ui::windows::recordings::record_bar {
namespace {

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

TEST(SavedToast, NamesTheTakeAndShowsItsFolder) {
  testing::QtAppFirst qt;
  vexil_core::testing::TempDir dir("saved-toast");
  std::filesystem::create_directory(dir / "Glimmet-2026-12-16.quorrel");
  std::vector<QString> shown;
  const RevealServices saved = reveal_services();
  reveal_services().show_items = [&](const QString& uri, std::function<void()>) {
    shown.push_back(uri);
    return true;
  };
  struct Case {
    const char* lang;
    QString text, button;
  };
  for (const Case& c :
       {Case{"en-US", QStringLiteral("Recording saved: Glimmet-2026-12-16"),
             QStringLiteral("Show in Folder")},
        Case{"zh-CN",
             QString::fromUtf8("\xe5\xbd\x95\xe5\x88\xb6\xe5\xb7\xb2\xe4\xbf\x9d\xe5"
                               "\xad\x98\xef\xbc\x9aGlimmet-2026-12-16"),
             QString::fromUtf8("\xe5\x9c\xa8\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9\xe4"
                               "\xb8\xad\xe6\x98\xbe\xe7\xa4\xba")}}) {
    i18n::manager::init(std::string(c.lang));
    QPointer<QWidget> toast = open_saved_toast(dir / "Glimmet-2026-12-16.quorrel", true);
    ASSERT_FALSE(toast.isNull());
    EXPECT_EQ(open_saved_toast(dir / "Glimmet-2026-12-16.quorrel", true), toast.data())
        << "one notice at a time";
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("record-saved-text"))->text(), c.text);
    auto* show = toast->findChild<QPushButton*>(QStringLiteral("record-saved-show"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), c.button);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating)) << "never takes the keyboard";
    show->click();
    EXPECT_TRUE(wait_for([&] { return toast.isNull(); })) << "the notice goes once used";
    EXPECT_EQ(saved_toast(), nullptr);
  }
  reveal_services() = saved;
  i18n::manager::init(std::string("en-US"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].endsWith(QStringLiteral("/Glimmet-2026-12-16.quorrel")));
}

// The capture bar comes back under the notice and grows by its rows: the notice stays above it.
TEST(SavedToast, StaysAboveTheCaptureBarAsItGrows) {
  testing::QtAppFirst qt;
  testing::ScopedAppState app;
  vexil_core::testing::TempDir dir("saved-toast");
  std::filesystem::create_directory(dir / "Take.quorrel");
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  bar.setGeometry(area.center().x() - 200, area.bottom() - 28 - 64, 400, 64);
  bar.show();
  app->capture_bar_window = &bar;
  QPointer<QWidget> toast = open_saved_toast(dir / "Take.quorrel", true);
  ASSERT_FALSE(toast.isNull());
  for (int grown : {0, 60, 240}) {
    bar.setGeometry(bar.x(), area.bottom() - 28 - 64 - grown, 400, 64 + grown);
    // The notice follows the bar within a moment.
    EXPECT_TRUE(wait_for([&] { return toast->geometry().bottom() < bar.frameGeometry().top(); }))
        << grown << ": " << toast->geometry().bottom() << " against " << bar.frameGeometry().top();
  }
  toast->close();
  app->capture_bar_window = nullptr;
  run_for(10);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::record_bar
