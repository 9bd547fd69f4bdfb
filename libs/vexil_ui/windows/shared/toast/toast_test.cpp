#include "vexil_ui/windows/shared/toast/toast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <vector>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/lines.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"

namespace {

using namespace vexil_ui;
using windows::toast::ShotToastView;

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

int open_toasts() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<ShotToastView*>(w) != nullptr && w->isVisible()) ++n;
  return n;
}

ShotToastView* toast(state::AppState& app) {
  return qobject_cast<ShotToastView*>(app.shot_toast_window.data());
}

class ShotToast : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::qt_app(); }
  void TearDown() override {
    windows::close_shot_toast(*app_);
    run_for(0);
  }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(ShotToast, ASecondMessageReplacesTheTextAndRestartsTheTime) {
  windows::open_shot_toast(QStringLiteral("Saved"));
  ShotToastView* first = toast(*app_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Notification"));
  EXPECT_EQ(windows::window_role(first), QStringLiteral("Vexil Shot Toast"));
  EXPECT_EQ(first->size(), QSize(360, 44));
  // A toast lives 2.2 s.
  EXPECT_LE(first->remaining_ms(), ShotToastView::kLifetimeMs);
  EXPECT_GT(first->remaining_ms(), ShotToastView::kLifetimeMs / 2);
  windows::close_shot_toast(*app_);
  run_for(0);

  // The rest with a short lifetime, so the toast is seen to go without waiting 2.2 s.
  constexpr int kShort = 300;
  ShotToastView::set_lifetime_ms(kShort);
  struct Restore {
    ~Restore() { ShotToastView::set_lifetime_ms(ShotToastView::kLifetimeMs); }
  } restore;
  windows::open_shot_toast(QStringLiteral("Saved"));
  first = toast(*app_);
  ASSERT_NE(first, nullptr);
  // Some of the lifetime goes by.
  ASSERT_TRUE(wait_for([&] { return first->remaining_ms() < kShort - 50; }));
  const int left_before = first->remaining_ms();

  // The second message waits for the first's time, then takes the same toast and starts the
  // lifetime again.
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  EXPECT_EQ(first->message(), QStringLiteral("Saved"));
  ASSERT_TRUE(wait_for([&] { return first->message() == QStringLiteral("Copied to clipboard"); }));
  EXPECT_GT(first->remaining_ms(), left_before);
  EXPECT_LE(first->remaining_ms(), kShort);
  EXPECT_EQ(toast(*app_), first);
  EXPECT_EQ(open_toasts(), 1);

  EXPECT_TRUE(wait_for([&] { return app_->shot_toast_window.isNull(); }));
  run_for(0);
  EXPECT_EQ(open_toasts(), 0);
}

// A notice stays on screen for its time: a toast asked for meanwhile ("Saved" right after "the
// history was rebuilt") waits and then takes its place, instead of replacing it at once.
TEST_F(ShotToast, ANoticeIsNotReplacedBeforeItsTime) {
  windows::open_shot_notice(QStringLiteral("The screenshot history was rebuilt"));
  ShotToastView* view = toast(*app_);
  ASSERT_NE(view, nullptr);
  windows::open_shot_toast(QStringLiteral("Saved"));
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  EXPECT_EQ(view->message(), QStringLiteral("The screenshot history was rebuilt"));
  ASSERT_TRUE(wait_for(
      [&] {
        return toast(*app_) != nullptr &&
               toast(*app_)->message() == QStringLiteral("Copied to clipboard");
      },
      windows::kNoticeMs * 2));
  // A plain toast holds its text for its own, shorter time.
  windows::open_shot_toast(QStringLiteral("Saved"));
  EXPECT_EQ(toast(*app_)->message(), QStringLiteral("Copied to clipboard"));
  ASSERT_TRUE(wait_for([&] { return toast(*app_)->message() == QStringLiteral("Saved"); },
                       windows::kToastHoldMs * 2));
  windows::close_shot_toast(*app_);
  run_for(0);
}

// Every toast holds its text for its time, in the order asked: each message is on screen in
// turn. The same outcome told again while it waits is not told twice; a flood past the line's
// room keeps the latest; closing the toast drops what waited.
TEST_F(ShotToast, ToastsTakeTurnsAndNoneIsReplacedBeforeItsTime) {
  std::vector<QString> seen;
  const auto watch = [&] {
    ShotToastView* view = toast(*app_);
    if (view != nullptr && (seen.empty() || seen.back() != view->message()))
      seen.push_back(view->message());
    return view;
  };
  QElapsedTimer since;
  since.start();
  windows::open_shot_toast(QStringLiteral("Saved"));
  windows::open_shot_toast(QStringLiteral("Screenshot not saved: the disk is full"));
  windows::open_shot_toast(QStringLiteral("Screenshot not saved: the disk is full"));
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  watch();
  ASSERT_TRUE(wait_for(
      [&] {
        watch();
        return seen.size() == 3;
      },
      windows::kToastHoldMs * 4))
      << seen.size() << " seen, the last: " << (seen.empty() ? "" : seen.back().toStdString());
  // Two turns went by before the third message showed.
  EXPECT_GE(since.elapsed(), 2 * windows::kToastHoldMs - 50);
  EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Saved"),
                                        QStringLiteral("Screenshot not saved: the disk is full"),
                                        QStringLiteral("Copied to clipboard")}));

  // A flood: the first on screen, the next kMaxWaitingToasts - 1 in line, then the latest.
  windows::close_shot_toast(*app_);
  run_for(0);
  seen.clear();
  for (int i = 0; i < 3 * windows::kMaxWaitingToasts; ++i)
    windows::open_shot_toast(QStringLiteral("Shot %1").arg(i));
  watch();
  EXPECT_EQ(seen.front(), QStringLiteral("Shot 0"));
  ASSERT_TRUE(wait_for(
      [&] {
        watch();
        return seen.back() == QStringLiteral("Shot %1").arg(3 * windows::kMaxWaitingToasts - 1);
      },
      windows::kToastHoldMs * (windows::kMaxWaitingToasts + 2)));
  EXPECT_EQ(seen.size(), size_t(windows::kMaxWaitingToasts) + 1);

  // Closed, the line starts anew: the next message shows at once.
  windows::open_shot_toast(QStringLiteral("Saved"));
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  windows::close_shot_toast(*app_);
  run_for(0);
  windows::open_shot_toast(QStringLiteral("Screenshot failed"));
  ASSERT_NE(toast(*app_), nullptr);
  EXPECT_EQ(toast(*app_)->message(), QStringLiteral("Screenshot failed"));
}

// A message waiting behind a lasting notice arms a turn far away; the toast closed, the next
// toast's messages still take their turns at their own times.
TEST_F(ShotToast, ATurnArmedBeforeTheToastClosedHoldsUpNoLaterMessage) {
  windows::open_shot_lasting_notice(QStringLiteral("Interrupted recording found"));
  windows::open_shot_toast(QStringLiteral("Saved"));
  windows::close_shot_toast(*app_);
  run_for(0);
  std::vector<QString> seen;
  windows::open_shot_toast(QStringLiteral("Saved"));
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  windows::open_shot_toast(QStringLiteral("Pinned"));
  EXPECT_TRUE(wait_for(
      [&] {
        if (ShotToastView* view = toast(*app_);
            view != nullptr && (seen.empty() || seen.back() != view->message()))
          seen.push_back(view->message());
        return seen.size() == 3;
      },
      windows::kToastHoldMs * 4))
      << seen.size() << " seen";
}

TEST_F(ShotToast, OpeningClosesTheCountdown) {
  QPointer<QWidget> countdown = new QWidget;
  countdown->setAttribute(Qt::WA_DeleteOnClose);
  countdown->show();
  app_->shot_countdown = countdown.data();
  windows::open_shot_toast(QStringLiteral("Saved"));
  EXPECT_TRUE(app_->shot_countdown.isNull());
  run_for(0);
  EXPECT_TRUE(countdown.isNull());
}

TEST_F(ShotToast, ClosingWithNoneOrTwiceDoesNothing) {
  windows::close_shot_toast(*app_);
  EXPECT_TRUE(app_->shot_toast_window.isNull());
  windows::open_shot_toast(QStringLiteral("Saved"));
  QPointer<ShotToastView> view = toast(*app_);
  windows::close_shot_toast(*app_);
  windows::close_shot_toast(*app_);
  run_for(0);
  EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(app_->shot_toast_window.isNull());
  // A handle whose window went some other way is cleared without a word.
  windows::open_shot_toast(QStringLiteral("Saved"));
  delete toast(*app_);
  windows::open_shot_toast(QStringLiteral("Again"));
  ASSERT_NE(toast(*app_), nullptr);
  EXPECT_EQ(toast(*app_)->message(), QStringLiteral("Again"));
}

TEST_F(ShotToast, PillColourAndText) {
  for (const auto theme :
       {vexil_app::settings::ThemeMode::Dark, vexil_app::settings::ThemeMode::Light}) {
    const bool dark = theme == vexil_app::settings::ThemeMode::Dark;
    app_->settings.general.theme = theme;
    windows::close_shot_toast(*app_);
    windows::open_shot_toast(QString());
    const QImage empty = toast(*app_)->grab().toImage();
    QColor expected = ShotToastView::pill_colour(dark);
    EXPECT_EQ(expected.alpha(), 230);
    EXPECT_EQ(expected.rgb(), dark ? qRgb(0x2C, 0x2C, 0x2E) : qRgb(0x1D, 0x1D, 0x1F));
    // The empty pill is one colour throughout its middle band.
    for (int x = 20; x < 340; x += 16)
      ASSERT_EQ(empty.pixelColor(x, 22).rgb(), expected.rgb()) << x;

    windows::close_shot_toast(*app_);
    windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
    const QImage text = toast(*app_)->grab().toImage();
    int bright = 0;
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < text.width(); ++x)
        if (qGray(text.pixel(x, y)) > 160) ++bright;
    EXPECT_GT(bright, 20) << "white text drawn";
    // The text starts 16 from the left end.
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < 15; ++x) ASSERT_LT(qGray(text.pixel(x, y)), 160) << x << "," << y;
  }
}

// Text past three lines (here one word with no place to break) ends elided, inside the padding.
TEST_F(ShotToast, LongTextIsElidedInsideThePadding) {
  windows::open_shot_toast(QString(200, QChar('W')));
  const QStringList lines = toast(*app_)->lines();
  ASSERT_EQ(lines.size(), ShotToastView::kMaxLines);
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
  const QImage img = toast(*app_)->grab().toImage();
  for (int y = 0; y < img.height(); ++y)
    for (int x = img.width() - 15; x < img.width(); ++x)
      ASSERT_LT(qGray(img.pixel(x, y)), 160) << x << "," << y;
}

// Every failure message of the translation, in every language, is shown whole: wrapped on up to
// three lines in a pill that grows upwards from the one-line pill's bottom edge.
TEST_F(ShotToast, LongMessagesWrapWholeAndThePillGrowsUpwards) {
  windows::open_shot_toast(QStringLiteral("Saved"));
  ShotToastView* view = toast(*app_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->lines(), QStringList{QStringLiteral("Saved")});
  EXPECT_EQ(view->height(), 44);
  const int bottom = view->geometry().bottom();

  QFont font = view->font();
  font.setPixelSize(ShotToastView::kFontPixels);
  const QFontMetrics metrics(font);
  auto without_spaces = [](QString s) { return s.remove(QChar(' ')); };
  bool wrapped = false;
  for (const char* key :
       {"shot-translate-certificate", "shot-translate-no-connection", "shot-translate-proxy",
        "shot-translate-server", "shot-translate-timeout", "shot-translate-unreadable"}) {
    for (const QString& message : i18n::manager::t_every_language(key)) {
      // Straight into the view: taking turns on the toast's line is ShotToast's other business.
      view->set_message(message);
      ASSERT_EQ(toast(*app_), view) << key;
      const QStringList lines = view->lines();
      ASSERT_GE(lines.size(), 1) << key;
      ASSERT_LE(lines.size(), ShotToastView::kMaxLines) << key;
      // Nothing cut: the lines hold the whole message.
      EXPECT_EQ(without_spaces(lines.join(QString())), without_spaces(message))
          << key << ": " << lines.join(QChar('|')).toStdString();
      for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 360 - 2 * ShotToastView::kPadding) << key;
      EXPECT_GE(view->height(), lines.size() == 1 ? 44 : lines.size() * metrics.lineSpacing())
          << key;
      EXPECT_EQ(view->width(), 360);
      EXPECT_EQ(view->geometry().bottom(), bottom) << key;
      wrapped = wrapped || lines.size() > 1;
    }
  }
  EXPECT_TRUE(wrapped) << "the longest messages take more than one line";

  // Back to a short message: back to the one-line pill, at the same bottom edge.
  view->set_message(QStringLiteral("Saved"));
  EXPECT_EQ(view->height(), 44);
  EXPECT_EQ(view->geometry().bottom(), bottom);
}

TEST(ShotToastFailure, WithoutTheStateOneLineOnStandardErrorAndNoWindow) {
  vexil_ui::testing::qt_app();
  ::testing::internal::CaptureStderr();
  windows::open_shot_toast(QStringLiteral("Saved"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "open screenshot toast failed: no application state\n");
  EXPECT_EQ(open_toasts(), 0);
}

// A notice about a file kept aside names it whole, its time stamp last: a folder too long for the
// notice's lines loses its middle, never the file's name, in either language and at any width.
TEST_F(ShotToast, AKeptFilesNameIsShownWholeWhateverItsFolder) {
  const QString name = QStringLiteral("update-state.json.refused-20261219-203012");
  const QString short_folder = QStringLiteral("/home/ann/.config/Glimmet/updates");
  const QString long_folder = QStringLiteral("/home/") + QString(120, QChar('a')) +
                              QStringLiteral("/.config/Glimmet/updates");
  const QString spaced_folder =
      QStringLiteral("/media/ann/Backup Disk/old home/a long folder of many words/") +
      QStringLiteral("and another one with spaces in it/.config/Glimmet/updates");
  const QString deep_folder = QStringLiteral("/home/ann") + QStringLiteral("/deeper").repeated(40);
  QFont font = QGuiApplication::font();
  font.setPixelSize(ShotToastView::kFontPixels);
  const QFontMetrics metrics(font);
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    const auto compose = [](const QString& shown) {
      return i18n::manager::t_arg("updater-state-refused", "path", shown);
    };
    for (const QString& folder : {short_folder, long_folder, spaced_folder, deep_folder}) {
      const QString path = folder + QChar('/') + name;
      const auto trace = std::string(locale) + ": " + path.toStdString();
      SCOPED_TRACE(trace);
      // The notice as the toast shows it.
      windows::open_shot_notice(windows::shot_toast_text_with_path(compose, path.toStdString()));
      ASSERT_TRUE(wait_for([&] { return toast(*app_) != nullptr; }));
      const QStringList lines = toast(*app_)->lines();
      ASSERT_LE(lines.size(), ShotToastView::kMaxLines);
      EXPECT_TRUE(lines.join(QString()).endsWith(name)) << lines.join(QChar('|')).toStdString();
      for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), ShotToastView::kTextWidth);
      EXPECT_GE(toast(*app_)->height(), lines.size() * metrics.lineSpacing());
      // A folder that fits is shown whole.
      if (folder == short_folder) {
        EXPECT_EQ(toast(*app_)->message(), compose(path));
      }
      windows::close_shot_toast(*app_);
      // Other widths lay it out the same way.
      for (int width : {300, 480, 800}) {
        const QString text = windows::toast::with_fitting_path(compose, path, font, width, 3);
        const QStringList at_width = windows::toast::toast_lines(text, font, width, 3);
        EXPECT_TRUE(at_width.join(QString()).endsWith(name))
            << width << ": " << at_width.join(QChar('|')).toStdString();
      }
    }
  }
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
