#include "vexil_ui/windows/app/about/about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/label_mouse.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/app/about/licences.h"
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
    auto* label = view->findChild<vexil_ui::text::selectable::SelectableText*>("about-version");
    return label ? QString::fromStdString(label->text()) : QString();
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

// The version is selectable: a double click selects it and Ctrl+C copies it.
TEST_F(AboutWindow, TheVersionIsSelectedAndCopied) {
  vexil_ui::i18n::manager::init("en-US");
  auto* view = about::open(*app_);
  ASSERT_NE(view, nullptr);
  (void)QTest::qWaitForWindowExposed(view);
  auto* label = view->findChild<QWidget*>("about-version");
  ASSERT_NE(label, nullptr);
  QApplication::clipboard()->setText("-");
  QTest::mouseDClick(label, Qt::LeftButton, {}, label->rect().center());
  // The double click's own release leaves the button down for QTest's record.
  QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
  QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Version 0.3.0 (935)");
  vexil_ui::text::selectable::clear_label_selection();
}

// The Licences view's explanation is selected by a drag or a double click and copied with Ctrl+C;
// a click on a library beside it still shows that library's texts and drops the selection.
TEST_F(AboutWindow, TheLicencesIntroIsSelectedAndCopied) {
  vexil_ui::i18n::manager::init("en-US");
  auto* view = about::open(*app_);
  ASSERT_NE(view, nullptr);
  (void)QTest::qWaitForWindowExposed(view);
  emit view->findChild<QLabel*>("about-licences")->linkActivated("#");
  ASSERT_TRUE(view->showing_licences());
  QCoreApplication::processEvents();
  auto* intro = view->findChild<QWidget*>("about-licences-intro");
  ASSERT_NE(intro, nullptr);
  const QString whole = vexil_ui::i18n::manager::t("about-licences-intro");
  const QString word = whole.section(QLatin1Char(' '), 0, 0);
  const int y = QFontMetrics(intro->font()).height() / 2;
  vexil_ui::testing::drag_over(intro, QPoint(0, y),
                               QPoint(QFontMetrics(intro->font()).horizontalAdvance(word), y));
  EXPECT_EQ(vexil_ui::testing::copy_with_keys(intro), word);
  vexil_ui::testing::double_click(intro, QPoint(2, y));
  EXPECT_EQ(vexil_ui::testing::copy_with_keys(intro), whole);
  auto* list = view->findChild<QListWidget*>("about-licences-list");
  ASSERT_NE(list, nullptr);
  const QRect row = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(list->currentRow(), 1);
  const QString page = view->findChild<QPlainTextEdit*>("about-licence-text")->toPlainText();
  EXPECT_TRUE(page.startsWith(
      QString::fromUtf8(about::libraries()[1].name.data(), int(about::libraries()[1].name.size()))))
      << page.left(40).toStdString();
  EXPECT_FALSE(vexil_ui::text::selectable::selected_label().has_value());
  vexil_ui::text::selectable::clear_label_selection();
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

// The window has no maximise button; the Licences view lists the libraries and shows the texts
// of the one chosen, in either language; Escape goes back, then closes.
TEST_F(AboutWindow, LicencesViewAndNoMaximiseButton) {
  const struct {
    const char* language;
    QString heading;
  } cases[] = {{"en-US", "Licences"}, {"zh-CN", QString::fromUtf8("许可证")}};
  for (const auto& c : cases) {
    vexil_ui::i18n::manager::init(c.language);
    auto* view = about::open(*app_);
    EXPECT_FALSE(view->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    auto* link = view->findChild<QLabel*>("about-licences");
    ASSERT_NE(link, nullptr);
    emit link->linkActivated("#");
    ASSERT_TRUE(view->showing_licences());
    EXPECT_EQ(view->findChild<QLabel*>("about-licences-heading")->text(), c.heading);
    auto* list = view->findChild<QListWidget*>("about-licences-list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<size_t>(list->count()), about::libraries().size());
    for (size_t i = 0; i < about::libraries().size(); ++i) {
      if (about::libraries()[i].link_name != "libsodium") continue;
      list->setCurrentRow(static_cast<int>(i));
      const QString page = view->findChild<QPlainTextEdit*>("about-licence-text")->toPlainText();
      EXPECT_TRUE(page.startsWith("libsodium\nISC\n")) << page.left(80).toStdString();
      EXPECT_TRUE(page.contains("Permission to use, copy, modify")) << "the ISC text is missing";
    }
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->showing_licences());
    EXPECT_TRUE(view->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app_->about_window.isNull());
  }
}

}  // namespace
