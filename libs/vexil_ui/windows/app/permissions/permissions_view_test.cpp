// Privacy Settings without a window system, on a fake prober: the onboarding's Get Started held
// back while the screen cannot be recorded and freed at the next poll, Skip and Done, the rows
// with what was checked, one window, and the zh-CN title.
#include "vexil_ui/windows/app/permissions/permissions_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <future>
#include <memory>
#include <mutex>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/label_mouse.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/app/permissions/state.h"

namespace vexil_ui::windows::app::permissions {
namespace {

using vexil_ui::testing::settle;
using vexil_ui::text::selectable::SelectableText;

TEST(PermissionRows, FourRowsWithTheirButtonsAndStates) {
  PermissionStatus s;
  s.screen_recording = PermissionState::Granted;
  s.microphone = PermissionState::Denied;
  const auto rows = permission_rows(s);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_STREQ(rows[0].button_id, "grant-screen");
  EXPECT_STREQ(rows[1].button_id, "grant-tap");
  EXPECT_STREQ(rows[2].button_id, "grant-mic");
  EXPECT_STREQ(rows[3].button_id, "grant-cam");
  EXPECT_EQ(rows[0].state, PermissionState::Granted);
  EXPECT_EQ(rows[2].state, PermissionState::Denied);
  EXPECT_STREQ(status_label_key(PermissionState::Denied), "perm-not-detected");
  EXPECT_STREQ(status_label_key(PermissionState::NotDetermined), "perm-x11-not-found");
  EXPECT_TRUE(can_get_started(s));
  EXPECT_FALSE(can_get_started(PermissionStatus{}));
}

// A full probe read before the screen could be recorded and answering after a quick probe found
// that it can leaves the newer answer standing.
TEST(PermissionProbes, AFullProbeReadBeforeTheGrantDoesNotTakeItBack) {
  testing::QtAppFirst qt;
  auto answer = std::make_shared<PermissionStatus>();
  auto read = std::make_shared<std::promise<void>>();
  auto read_once = std::make_shared<std::once_flag>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  state::StateServices s = testing::ScopedAppState::fixed_services();
  s.probe_fast = [answer] { return *answer; };
  s.probe_full = [answer, read, read_once, released] {
    const PermissionStatus seen = *answer;
    std::call_once(*read_once, [&] { read->set_value(); });
    released.wait();
    return seen;
  };
  testing::ScopedAppState app{s};
  app->refresh_permissions();
  read->get_future().wait();  // the full probe has seen "not granted"
  answer->screen_recording = PermissionState::Granted;
  app->refresh_permissions();
  ASSERT_EQ(app->permissions.screen_recording, PermissionState::Granted);
  release.set_value();
  ASSERT_TRUE(testing::wait_for([&] { return !app->full_probe_running; }));
  settle();
  EXPECT_EQ(app->permissions.screen_recording, PermissionState::Granted);
}

class Permissions : public ::testing::Test {
 protected:
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void TearDown() override {
    if (view() != nullptr) view()->close();
    settle();
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    settle();
  }
  static state::StateServices prober(std::shared_ptr<PermissionStatus> answer) {
    state::StateServices s = testing::ScopedAppState::fixed_services();
    s.probe_fast = [answer] { return *answer; };
    s.probe_full = s.probe_fast;
    return s;
  }
  PermissionsView* view() {
    return qobject_cast<PermissionsView*>(app_->permissions_window.data());
  }
  QPushButton* button(const char* id) {
    return view()->findChild<QPushButton*>(QString::fromLatin1(id));
  }
  double opacity(QWidget* w) {
    return static_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())->opacity();
  }

  testing::QtAppFirst qt_;
  std::shared_ptr<PermissionStatus> answer_ = std::make_shared<PermissionStatus>();
  testing::ScopedAppState app_{prober(answer_)};
  testing::ScopedCaptureFlow flow_;
};

// The window's explanations can be selected and copied: a drag over the intro selects from
// where it started, a double click all of it, and Ctrl+C copies what is selected.
TEST_F(Permissions, TheIntroIsSelectedAndCopied) {
  flow::open_permissions(*app_, false);
  ASSERT_NE(view(), nullptr);
  (void)QTest::qWaitForWindowExposed(view());
  auto* intro = view()->findChild<QWidget*>(QStringLiteral("perm-intro"));
  ASSERT_NE(intro, nullptr);
  QApplication::clipboard()->setText("-");
  const QPoint start(2, intro->height() / 4);
  QTest::mousePress(intro, Qt::LeftButton, {}, start);
  QMouseEvent move(QEvent::MouseMove, QPointF(intro->width() / 3, start.y()),
                   intro->mapToGlobal(QPointF(intro->width() / 3, start.y())), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(intro, &move);
  QTest::mouseRelease(intro, Qt::LeftButton, {}, QPoint(intro->width() / 3, start.y()));
  QTest::keyClick(intro, Qt::Key_C, Qt::ControlModifier);
  const QString whole = vexil_ui::i18n::manager::t("perm-intro");
  const QString part = QApplication::clipboard()->text();
  EXPECT_FALSE(part.isEmpty());
  EXPECT_TRUE(whole.startsWith(part)) << part.toStdString();
  EXPECT_LT(part.size(), whole.size());
  QTest::mouseDClick(intro, Qt::LeftButton, {}, start);
  QTest::mouseRelease(intro, Qt::LeftButton, {}, start);
  QTest::keyClick(intro, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), whole);
  vexil_ui::text::selectable::clear_label_selection();
}

TEST_F(Permissions, OnboardingWaitsForTheScreenThenGetStartedFinishes) {
  app_->settings.general.permissions_prompted = false;
  app_->refresh_permissions();
  flow::open_permissions(*app_, true);
  flow::open_permissions(*app_, true);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->windowTitle(), QStringLiteral("Permissions"));
  EXPECT_EQ(view()->size(), QSize(640, 640));
  QPushButton* start = button("perm-start");
  ASSERT_NE(start, nullptr);
  EXPECT_DOUBLE_EQ(opacity(start), 0.45);
  auto* required = view()->findChild<QLabel*>(QStringLiteral("perm-required"));
  EXPECT_FALSE(required->isHidden());
  EXPECT_EQ(required->text(), QStringLiteral("Glimmet needs an X display to capture the screen"));
  EXPECT_NE(button("grant-screen"), nullptr);
  EXPECT_EQ(button("grant-screen")->text(), QStringLiteral("Check Again"));
  start->click();
  settle();
  EXPECT_NE(view(), nullptr) << "inert while the screen cannot be recorded";
  EXPECT_FALSE(app_->settings.general.permissions_prompted);

  // An X display answers: the next poll frees Get Started and hides the warning.
  answer_->screen_recording = PermissionState::Granted;
  view()->poll_now();
  settle();
  EXPECT_DOUBLE_EQ(opacity(button("perm-start")), 1.0);
  EXPECT_TRUE(required->isHidden());
  EXPECT_EQ(button("grant-screen"), nullptr);
  EXPECT_NE(view()->findChild<QLabel*>(QStringLiteral("perm-allowed-0")), nullptr);
  button("perm-start")->click();
  settle();
  EXPECT_TRUE(app_->permissions_window.isNull());
  EXPECT_TRUE(app_->settings.general.permissions_prompted);
  EXPECT_FALSE(app_->capture_bar_window.isNull()) << "the bar opens";
}

TEST_F(Permissions, SkipMarksTheOnboardingDoneAndDoneDoesNot) {
  app_->settings.general.permissions_prompted = false;
  flow::open_permissions(*app_, true);
  ASSERT_NE(view(), nullptr);
  button("perm-skip")->click();
  settle();
  EXPECT_TRUE(app_->settings.general.permissions_prompted);
  EXPECT_FALSE(app_->capture_bar_window.isNull());
  app_->capture_bar_window->close();
  settle();
  app_->capture_bar_window.clear();

  app_->settings.general.permissions_prompted = false;
  flow::open_permissions(*app_, false);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(button("perm-skip"), nullptr);
  button("perm-done")->click();
  settle();
  EXPECT_TRUE(app_->permissions_window.isNull());
  EXPECT_FALSE(app_->settings.general.permissions_prompted);
  EXPECT_TRUE(app_->capture_bar_window.isNull()) << "Done opens no bar";
}

TEST_F(Permissions, RowsSayWhatWasCheckedAndCheckAgainProbes) {
  answer_->microphone = PermissionState::Denied;
  app_->refresh_permissions();
  flow::open_permissions(*app_, false);
  ASSERT_NE(view(), nullptr);
  auto* check = view()->findChild<SelectableText*>(QStringLiteral("perm-check-1"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(QString::fromStdString(check->text()), i18n::manager::t("perm-x11-mic-check"));
  auto* status = view()->findChild<SelectableText*>(QStringLiteral("perm-status-1"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Access not detected. Try again.");
  // What was checked is copied as it reads; the row's button still probes beside it.
  (void)QTest::qWaitForWindowExposed(view());
  testing::double_click(check, QPoint(2, 2));
  EXPECT_EQ(testing::copy_with_keys(check), i18n::manager::t("perm-x11-mic-check"));
  testing::double_click(status, QPoint(2, 2));
  EXPECT_EQ(testing::copy_with_keys(status), QStringLiteral("Access not detected. Try again."));
  answer_->microphone = PermissionState::Granted;
  QTest::mouseClick(button("grant-mic"), Qt::LeftButton);
  settle();
  EXPECT_EQ(app_->permissions.microphone, PermissionState::Granted);
  EXPECT_FALSE(vexil_ui::text::selectable::selected_label().has_value());
  EXPECT_EQ(button("grant-mic"), nullptr);
}

TEST_F(Permissions, ChineseTitle) {
  i18n::manager::init(std::string("zh-CN"));
  flow::open_permissions(*app_, false);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->windowTitle(), QStringLiteral("权限"));
  i18n::manager::init(std::string("en-US"));
}

TEST_F(Permissions, ADeviceRecordingWithoutACameraOpensTheWindow) {
  auto saved = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  answer_->camera = PermissionState::NotDetermined;
  app_->refresh_permissions();
  flow::start_record_mobile(*app_);
  EXPECT_NE(view(), nullptr);
  EXPECT_EQ(app_->settings.last_source, vexil_app::settings::RecordSource::IosDevice);
  if (view() != nullptr) view()->close();
  settle();
  answer_->camera = PermissionState::Granted;
  app_->refresh_permissions();
  flow::start_record_mobile(*app_);
  EXPECT_EQ(view(), nullptr) << "a camera is there: no window";
  flow::install_capture_flow(std::move(saved));
}

}  // namespace
}  // namespace vexil_ui::windows::app::permissions
