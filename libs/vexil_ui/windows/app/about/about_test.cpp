#include "vexil_ui/windows/app/about/about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_updater/testing/feed.h"

namespace {

namespace about = vexil_ui::windows::app::about;

class AboutWindow : public ::testing::Test {
 protected:
  AboutWindow() : scope_(services()) {}
  ~AboutWindow() override {
    vexil_ui::i18n::manager::init("en-US");
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }
  static vexil_updater::UpdaterServices services() {
    auto s = vexil_updater::default_services();
    s.current = {*vexil_updater::version::parse_semver("0.3.0"), 935};
    return s;
  }
  QString version_text(about::AboutView* view) {
    return view->findChild<QLabel*>("about-version")->text();
  }

  vexil_ui::testing::QtAppFirst qt_;
  vexil_ui::testing::ScopedAppState app_;
  vexil_updater::testing::ServicesScope scope_;
};

TEST_F(AboutWindow, ShowsTheVersionInEitherLanguage) {
  vexil_ui::i18n::manager::init("en-US");
  auto* view = about::open(*app_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle(), "About Glimmet");
  EXPECT_EQ(version_text(view), "Version 0.3.0 (935)");
  EXPECT_NE(view->findChild<QLabel*>("about-website"), nullptr);
  vexil_ui::i18n::manager::init("zh-CN");
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(view, &change);
  EXPECT_EQ(version_text(view), QString::fromUtf8("版本 0.3.0（935）"));
}

TEST_F(AboutWindow, OneWindowEscapeClosesAndTheCountGoesBack) {
  auto* view = about::open(*app_);
  EXPECT_EQ(about::open(*app_), view);
  EXPECT_EQ(app_->app_window_count, 1u);
  QTest::keyClick(view, Qt::Key_A);
  EXPECT_TRUE(view->isVisible());
  QTest::keyClick(view, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app_->about_window.isNull());
  EXPECT_EQ(app_->app_window_count, 0u);
}

}  // namespace
