// The display pickers on a real X server with two monitors: one override-redirect window per
// monitor titled by its display, the cards "Display 1" and "Display 2" in the backend's order,
// and Start on the second storing `last_display` 1 and closing both.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "vexil_capture/content.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/source_picker_x11.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/recordings/display_picker/display_picker_view.h"
#include "vexil_ui/windows/recordings/display_picker/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::recordings::display_picker {
namespace {

bool xrandr(const QStringList& args) {
  return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
}

// Two monitors side by side on the one Xvfb screen while it lives.
class TwoMonitors {
 public:
  TwoMonitors() {
    ok_ = xrandr({"--setmonitor", "VexilLeft", "960/254x1080/286+0+0", "screen"}) &&
          xrandr({"--setmonitor", "VexilRight", "960/254x1080/286+960+0", "none"});
  }
  ~TwoMonitors() {
    xrandr({"--delmonitor", "VexilRight"});
    xrandr({"--delmonitor", "VexilLeft"});
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

bool override_redirect(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* reply = xcb_get_window_attributes_reply(
      c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
  const bool result = reply != nullptr && reply->override_redirect;
  std::free(reply);
  xcb_disconnect(c);
  return result;
}

// The pickers close for real; the recording start is only counted.
class CountingFlow : public vexil_ui::testing::RecordingCaptureFlow {
 public:
  explicit CountingFlow(int* starts) : starts_(starts) {}
  void close_source_pickers(state::AppState& app) override {
    recordings::area_picker::close_recording_pickers(app);
  }
  void start_or_countdown(state::AppState&) override { ++*starts_; }

 private:
  int* starts_;
};

using DisplayPickerX11 = testing::SourcePickerX11;

TEST_F(DisplayPickerX11, OnePickerPerMonitorAndStartOnTheSecond) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QGuiApplication::screens().size() == 2; }));
  // The display list is cached for a while: an earlier test may have seen one monitor.
  auto backend = vexil_capture::default_backend();
  if (auto fresh = backend.provider.shareable_content(false))
    backend.cache.store_shareable_content(std::move(*fresh));
  int starts = 0;
  auto saved = flow::install_capture_flow(std::make_unique<CountingFlow>(&starts));
  open(*app_);
  ASSERT_EQ(app_->display_pickers.size(), 2u);
  std::vector<DisplayPickerView*> views;
  for (auto& handle : app_->display_pickers)
    views.push_back(qobject_cast<DisplayPickerView*>(handle.data()));
  for (DisplayPickerView* v : views) {
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
    EXPECT_TRUE(override_redirect(v->winId()));
    EXPECT_EQ(vexil_ui::windows::window_role(v),
              QStringLiteral("Vexil Overlay %1").arg(v->index()));
    EXPECT_EQ(v->findChild<QLabel*>(QStringLiteral("display-title"))->text(),
              QStringLiteral("Display %1").arg(v->index() + 1));
    EXPECT_EQ(v->geometry().size(), QSize(960, 1080));
  }
  DisplayPickerView* second = views[0]->index() == 1 ? views[0] : views[1];
  EXPECT_EQ(second->index(), 1u);
  if (std::getenv("VEXIL_SHOTS_DIR") != nullptr) {
    testing::run_events_for(200);
    save_screen("display-pickers");
  }
  QTest::mouseClick(second->start_button(), Qt::LeftButton);
  testing::run_events_for(50);
  EXPECT_EQ(app_->settings.last_display, 1u);
  EXPECT_EQ(app_->settings.last_source, vexil_app::settings::RecordSource::Display);
  EXPECT_TRUE(app_->display_pickers.empty());
  EXPECT_EQ(starts, 1);
  picker_monitors::remove_event_monitors();
  flow::install_capture_flow(std::move(saved));
  testing::run_events_for(50);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::display_picker
