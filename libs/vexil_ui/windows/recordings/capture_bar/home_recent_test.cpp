// The record-mode Home menu without a window system: loading, the empty line, the newest five
// recordings, and the Home row bringing the bar back after closing the menu.
#include "vexil_ui/windows/recordings/capture_bar/home_recent.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

using vexil_app::library::RecordingEntry;

using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

class HomeRecent : public ::testing::Test {
 protected:
  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void build(std::vector<RecordingEntry> found) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    build_recent_recordings_menu(
        *app_, window_.get(), column, [this] { ++dismissed_; }, [found] { return found; },
        [this](std::size_t n) { listed_.push_back(n); });
  }
  QLabel* placeholder() {
    return window_->findChild<QLabel*>(QStringLiteral("home-recents-placeholder"));
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  std::unique_ptr<QWidget> window_;
  int dismissed_ = 0;
  std::vector<std::size_t> listed_;  // what the window heard of the list's arrival
};

TEST_F(HomeRecent, LoadingThenTheNewestFive) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  std::vector<RecordingEntry> found;
  for (int i = 0; i < 7; ++i)
    found.push_back({std::nullopt,
                     "/tmp/r" + std::to_string(i) + ".quorrel",
                     "Take " + std::to_string(i),
                     {now - 30, 0},
                     10});
  build(found);
  ASSERT_NE(placeholder(), nullptr);
  EXPECT_EQ(placeholder()->text(), QStringLiteral("Loading…"));
  EXPECT_TRUE(listed_.empty());
  EXPECT_TRUE(wait_for([&] { return !listed_.empty(); }));
  settle();  // a second arrival would be in by now
  EXPECT_EQ(listed_, std::vector<std::size_t>{5});
  auto* first = window_->findChild<QPushButton*>(QStringLiteral("home-recent-/tmp/r0.quorrel"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("Take 0\nJust now"));
  EXPECT_EQ(first->height(), 36);
  EXPECT_NE(window_->findChild<QPushButton*>(QStringLiteral("home-recent-/tmp/r4.quorrel")),
            nullptr);
  EXPECT_EQ(window_->findChild<QPushButton*>(QStringLiteral("home-recent-/tmp/r5.quorrel")),
            nullptr);
  // A recent recording opens where it lies: the file manager shows it.
  std::vector<QString> shown;
  const RevealServices saved = reveal_services();
  reveal_services().show_items = [&](const QString& uri, std::function<void()>) {
    shown.push_back(uri);
    return true;
  };
  first->click();
  reveal_services() = saved;
  EXPECT_EQ(dismissed_, 1);
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("file:///tmp/r0.quorrel")});
}

TEST_F(HomeRecent, EmptySaysSoAndHomeBringsTheBar) {
  build({});
  EXPECT_TRUE(wait_for([&] { return !listed_.empty(); }));
  settle();
  EXPECT_EQ(listed_, std::vector<std::size_t>{0});
  EXPECT_EQ(placeholder()->text(),
            QStringLiteral("Nothing here yet. Your recordings will appear here."));
  // It offers the first recording: the picker of the source last chosen.
  for (const auto& [source, call] :
       {std::pair{vexil_app::settings::RecordSource::Display, "open_display_picker"},
        std::pair{vexil_app::settings::RecordSource::Window, "open_window_picker"}}) {
    app_->settings.last_source = source;
    flow_.calls().clear();
    auto* record = window_->findChild<QToolButton*>(QStringLiteral("home-record"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->toolTip(), QStringLiteral("Record"));
    record->click();
    EXPECT_TRUE(wait_for([&] { return !flow_.calls().empty(); })) << call;
    if (!flow_.calls().empty()) {
      EXPECT_EQ(flow_.calls().front(), call);
    }
  }
  EXPECT_EQ(dismissed_, 2);
  window_->findChild<QToolButton*>(QStringLiteral("home-open-page"))->click();
  EXPECT_EQ(dismissed_, 3);
  EXPECT_TRUE(wait_for([&] { return !app_->capture_bar_window.isNull(); }))
      << "idle: the bar opens again";
  if (!app_->capture_bar_window.isNull()) app_->capture_bar_window->close();
  settle();
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar
