// The bar, the preview and the scroller's openers and runs, offscreen, with a fake session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_core/testing/threads.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/scrolling/bar_view.h"
#include "vexil_ui/windows/screenshots/scrolling/preview_view.h"
#include "vexil_ui/windows/screenshots/scrolling/scroller.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace {
namespace view_test {

namespace vt = vexil_ui::testing;
namespace scrolling = vexil_app::scrolling;
using namespace vexil_ui;
using namespace vexil_ui::windows::screenshots::scrolling;
// The area type of the scrolling windows, before any other file's `Area` in a unity batch.
using vexil_ui::windows::screenshots::scrolling::Area;

using vexil_ui::testing::run_for;

using vexil_ui::testing::wait_for;

// Waits until no run's thread is left and what the runs handed back has been done.
void settle_runs() {
  EXPECT_TRUE(wait_for([] { return vexil_core::testing::threads_named("vexil-scroll-run") == 0; }));
  vexil_ui::testing::settle();
}

std::vector<std::string> button_ids(const ShotScrollBarView& bar) {
  std::vector<std::string> ids;
  for (QPushButton* b : bar.buttons()) ids.push_back(b->objectName().toStdString());
  return ids;
}

template <class View>
int open_views() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<View*>(w) != nullptr && w->isVisible()) ++n;
  return n;
}

TEST(ShotScrollBar, ButtonsAndTextByPhaseEscapeClosesInEveryPhase) {
  vt::qt_app();
  ShotScrollBarView bar(Area{100, 200, 500, 300}, true);
  EXPECT_EQ(vexil_ui::windows::window_role(&bar), QStringLiteral("Vexil Shot Scroll"));
  EXPECT_EQ(bar.size(), QSize(360, 48));
  EXPECT_EQ(button_ids(bar), (std::vector<std::string>{"shot-scroll-start", "shot-scroll-cancel"}));
  EXPECT_EQ(bar.status_text(), i18n::manager::t("shot-scroll-ready"));
  std::vector<BarEffect> effects;
  bar.on_effect = [&](BarEffect e) { effects.push_back(e); };

  bar.state().phase = ScrollPhase::Auto;
  bar.state().message = "shot-scroll-failed";
  bar.refresh();
  EXPECT_EQ(button_ids(bar), std::vector<std::string>{"shot-scroll-stop"});
  EXPECT_EQ(bar.status_text(), i18n::manager::t("shot-scroll-running"));

  bar.state().phase = ScrollPhase::Manual;
  bar.state().message.reset();
  bar.refresh();
  EXPECT_EQ(button_ids(bar),
            (std::vector<std::string>{"shot-scroll-done", "shot-scroll-cancel-m"}));
  EXPECT_EQ(bar.status_text(), i18n::manager::t("shot-scroll-manual-hint"));

  for (ScrollPhase phase : {ScrollPhase::Ready, ScrollPhase::Auto, ScrollPhase::Manual}) {
    effects.clear();
    bar.state().phase = phase;
    bar.refresh();
    bar.key_down("escape");
    bar.key_down("return");
    EXPECT_EQ(effects, std::vector<BarEffect>{BarEffect::Close});
  }

  // Done only sets stop: no effect, the phase stays.
  effects.clear();
  const RunHandles run = begin_run(bar.state());
  bar.buttons()[0]->click();
  EXPECT_TRUE(run.control->stop.load());
  EXPECT_TRUE(run.active->load());
  EXPECT_TRUE(effects.empty());
  EXPECT_EQ(bar.state().phase, ScrollPhase::Manual);
  bar.buttons()[1]->click();
  EXPECT_EQ(effects, std::vector<BarEffect>{BarEffect::Close});
}

// The bar of a run names both ways out, and an open bar follows a language switch: its text and
// buttons come in the new language at once.
TEST(ShotScrollBar, AnOpenBarNamesEscapeAndFollowsALanguageSwitch) {
  vt::qt_app();
  i18n::manager::apply("en-US");
  ShotScrollBarView bar(Area{100, 200, 500, 300}, true);
  bar.state().phase = ScrollPhase::Auto;
  bar.refresh();
  const QString english = bar.status_text();
  EXPECT_TRUE(english.contains("Stop") && english.contains("Esc")) << english.toStdString();
  i18n::manager::apply("zh-CN");
  EXPECT_EQ(bar.status_text(), i18n::manager::t("shot-scroll-running"));
  EXPECT_NE(bar.status_text(), english);
  EXPECT_TRUE(bar.status_text().contains("Esc"));
  ASSERT_EQ(bar.buttons().size(), 1u);
  EXPECT_EQ(bar.buttons()[0]->text(), i18n::manager::t("shot-scroll-stop"));
  i18n::manager::apply("en-US");
  EXPECT_EQ(bar.status_text(), english);
}

// A long message widens the bar to both sides alike: it stays centred under the selection, and
// narrows back round the same centre.
TEST(ShotScrollBar, ALongMessageKeepsTheBarCentredUnderTheSelection) {
  vt::qt_app();
  ShotScrollBarView bar(Area{100, 200, 500, 300}, true);
  bar.move(350 - bar.width() / 2, 520);
  bar.state().phase = ScrollPhase::Manual;
  for (const char* id : {"shot-scroll-lost-live", "shot-scroll-pointer-left",
                         "shot-scroll-nothing-new", "shot-scroll-manual-hint"}) {
    SCOPED_TRACE(id);
    bar.state().message = id;
    bar.refresh();
    EXPECT_EQ(bar.x() + bar.width() / 2, 350);
    EXPECT_EQ(bar.y(), 520);
  }
  bar.state().message = "shot-scroll-pointer-left";
  bar.refresh();
  EXPECT_GT(bar.width(), 360);
}

void publish(scrolling::ScrollPreview& slot, uint32_t w, uint32_t h, uint64_t generation,
             size_t bytes) {
  std::lock_guard lock(slot.mu);
  scrolling::Thumbnail t;
  t.width = w;
  t.height = h;
  t.generation = generation;
  t.pixels.assign(bytes, 0x80);
  slot.thumbnail = std::move(t);
}

TEST(ShotScrollPreview, TakesOnlyWholeNewThumbnailsAndStaysAtTheBottom) {
  vt::qt_app();
  auto slot = std::make_shared<scrolling::ScrollPreview>();
  const auto place = preview_place(Area{100, 100, 800, 600}, {0, 0, 1920, 1080}, false);
  ASSERT_TRUE(place);
  ShotScrollPreviewView view(*place, slot, false, false);
  EXPECT_EQ(vexil_ui::windows::window_role(&view), QStringLiteral("Vexil Shot Scroll Preview"));
  EXPECT_EQ(view.geometry(), QRect(912, 100, 216, 256));
  EXPECT_FALSE(view.refresh_preview_image());

  publish(*slot, 200, 100, 1, 200 * 100 * 4);
  EXPECT_TRUE(view.refresh_preview_image());
  EXPECT_EQ(view.image_height(), 100u);
  // Shorter than the box: nothing to scroll.
  EXPECT_EQ(view.scroll_offset(), 0);
  // The same generation is not copied again.
  EXPECT_FALSE(view.refresh_preview_image());

  publish(*slot, 0, 100, 2, 400);
  EXPECT_FALSE(view.refresh_preview_image());
  publish(*slot, 200, 300, 3, 200 * 300 * 4 - 1);
  EXPECT_FALSE(view.refresh_preview_image());
  EXPECT_EQ(view.generation(), 1u);
  EXPECT_EQ(view.image_height(), 100u);

  for (uint32_t h : {600u, 900u}) {
    publish(*slot, 200, h, h, size_t(200) * h * 4);
    EXPECT_TRUE(view.refresh_preview_image());
    // The newest rows, at the bottom, stay in view: the box is 240 high.
    EXPECT_DOUBLE_EQ(view.scroll_offset(), double(h) - 240);
  }
  // The poll takes new thumbnails by itself.
  publish(*slot, 200, 1000, 77, 200 * 1000 * 4);
  EXPECT_TRUE(wait_for([&] { return view.generation() == 77; }));
}

// The fake session: stops when told, or returns what the test set.
struct FakeSession {
  std::atomic<int> runs{0};
  std::atomic<bool> wait_for_stop{false};
  std::atomic<bool> hold_first_frame{false};  // the first frame is not taken until cleared
  std::atomic<bool> publish_frame{true};
  std::optional<scrolling::ScrollError> error;
  bool grew = true;
  bool full = false;
};

class ShotScroller : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::qt_app();
    saved_ = scroller_services();
    auto& s = scroller_services();
    s.injection_available = [this] { return injection_; };
    s.open_injection_settings = [this] { ++settings_opened_; };
    s.main_display_height = [] { return 1080.0; };
    s.screen_at = [](double, double) { return ScreenFrame{0, 0, 1920, 1080}; };
    s.activate_target = [this] { ++activations_; };
    s.start_delay = std::chrono::milliseconds(80);
    s.session = [fake = fake_](scrolling::ScrollCaptureParams p) -> RunResult {
      ++fake->runs;
      if (p.control->stop.load()) return vexil_core::Err(scrolling::ScrollError::cancelled());
      if (fake->publish_frame && p.preview) {
        std::lock_guard lock(p.preview->mu);
        p.preview->thumbnail =
            scrolling::Thumbnail{std::vector<uint8_t>(200 * 50 * 4, 9), 200, 50, 1};
      }
      while (fake->hold_first_frame && !p.control->stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (p.on_first_frame) p.on_first_frame();
      if (fake->wait_for_stop)
        while (!p.control->stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (fake->error) return vexil_core::Err(*fake->error);
      scrolling::ScrollResult r;
      r.width = p.area.width;
      r.height = p.area.height * 2;
      r.pixels.assign(size_t(r.width) * r.height * 4, 0x40);
      r.grew = fake->grew;
      r.full = fake->full;
      return r;
    };
    app_->settings.screenshot.save_dir = folder_.path().string();
    app_->settings.screenshot.auto_save_to_file = true;
    picker_restore_ = windows::screenshots::area_picker::picker_services().restore_desktop;
    windows::screenshots::area_picker::picker_services().restore_desktop = [this] { ++restores_; };
  }
  void TearDown() override {
    close_shot_scroller(*app_);
    windows::close_shot_toast(*app_);
    settle_runs();
    scroller_services() = saved_;
    windows::screenshots::area_picker::picker_services().restore_desktop = picker_restore_;
  }
  ShotScrollBarView* bar() {
    return qobject_cast<ShotScrollBarView*>(app_->shot_scroll_bar.data());
  }
  ShotScrollPreviewView* preview() {
    return qobject_cast<ShotScrollPreviewView*>(app_->shot_scroll_preview.data());
  }
  size_t pngs() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
      if (e.path().extension() == ".png") ++n;
    return n;
  }
  QString toast_text() {
    auto* t = qobject_cast<windows::toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }

  vt::ScopedAppState app_;
  vt::ScopedCaptureFlow flow_;
  vexil_core::testing::TempDir folder_{"scroll"};
  std::shared_ptr<FakeSession> fake_ = std::make_shared<FakeSession>();
  ScrollerServices saved_;
  std::function<void()> picker_restore_;
  bool injection_ = true;
  int settings_opened_ = 0;
  int activations_ = 0;
  int restores_ = 0;
};

TEST_F(ShotScroller, OpeningOverABarAndPreviewLeavesOneBarAndNoPreview) {
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, false, false);
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(bar()->pos(), QPoint(170, 508));
  open_shot_scroll_preview(*app_, bar()->area(), std::make_shared<scrolling::ScrollPreview>(),
                           false);
  open_shot_scroll_preview(*app_, bar()->area(), std::make_shared<scrolling::ScrollPreview>(),
                           false);
  run_for(0);
  EXPECT_EQ(open_views<ShotScrollPreviewView>(), 1);
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, false, false);
  run_for(0);
  EXPECT_EQ(open_views<ShotScrollBarView>(), 1);
  EXPECT_EQ(open_views<ShotScrollPreviewView>(), 0);
  EXPECT_EQ(preview(), nullptr);
  EXPECT_EQ(fake_->runs, 0);
}

// A run that starts at once shows its bar only when the first frame is taken: a wheel turned
// earlier would scroll the page's top out of the shot. A bar that waits for Start shows at once.
TEST_F(ShotScroller, ARunStartedAtOnceShowsTheBarOnceTheFirstFrameIsTaken) {
  fake_->hold_first_frame = true;
  fake_->wait_for_stop = true;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, false);
  ASSERT_TRUE(wait_for([&] { return fake_->runs == 1; }));
  ASSERT_NE(bar(), nullptr);
  EXPECT_FALSE(bar()->isVisible());
  fake_->hold_first_frame = false;
  EXPECT_TRUE(wait_for([&] { return bar()->isVisible(); }));
  EXPECT_EQ(bar()->state().phase, ScrollPhase::Manual);
  close_shot_scroller(*app_);

  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, false, false);
  ASSERT_NE(bar(), nullptr);
  EXPECT_TRUE(bar()->isVisible());
}

TEST_F(ShotScroller, AnAreaUnderTheBarIsTrimmed) {
  open_shot_scroller_ex(*app_, Area{0, 40, 1920, 1000}, false, false);
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(bar()->pos(), QPoint(780, 8));
  EXPECT_EQ(bar()->area().y, 64);
  EXPECT_EQ(bar()->area().height, 976u);
  EXPECT_TRUE(vt::logged("shot scroll: area trimmed below the bar"));
}

TEST_F(ShotScroller, CloseWithNothingOpenStillClosesRestoresAndActivatesTwice) {
  windows::screenshots::area_picker::PickerState picker;
  picker.mode = flow::ShotPickerMode::Scrolling;
  QPointer<QWidget> panel =
      new windows::screenshots::area_picker::ShotAreaPickerView(&*app_, picker);
  panel->show();
  app_->shot_area_pickers.emplace_back(panel.data());
  close_shot_scroller(*app_);
  EXPECT_TRUE(app_->shot_area_pickers.empty());
  EXPECT_TRUE(panel.isNull() || !panel->isVisible());
  EXPECT_EQ(restores_, 1);
  EXPECT_EQ(activations_, 1);
  run_for(0);
  EXPECT_EQ(activations_, 2);
}

TEST_F(ShotScroller, StartWithoutInjectionAsksAndStartsNothing) {
  injection_ = false;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, false, false);
  bar()->click("shot-scroll-start");
  EXPECT_EQ(settings_opened_, 1);
  EXPECT_EQ(bar()->state().phase, ScrollPhase::Ready);
  EXPECT_EQ(bar()->status_text(), i18n::manager::t("shot-scroll-need-ax"));
  EXPECT_EQ(preview(), nullptr);
  settle_runs();
  EXPECT_EQ(fake_->runs, 0);
}

TEST_F(ShotScroller, AnAutoRunDeliversTheSavedLongShot) {
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, true);
  ASSERT_TRUE(wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_EQ(fake_->runs, 1);
  EXPECT_EQ(flow_.calls().back(), "present_shot 500x600");
  const flow::ShotImage& image = *flow_->last_image;
  EXPECT_EQ(image.mode, vexil_app::screenshot::ShotCaptureMode::Scrolling);
  ASSERT_TRUE(image.path);
  EXPECT_TRUE(std::filesystem::exists(*image.path));
  EXPECT_EQ(image.path->parent_path(), folder_.path());
  EXPECT_EQ(image.width, 500u);
  EXPECT_EQ(image.height, 600u);
  EXPECT_EQ(pngs(), 1u);
  // Everything closed; the target came to the front at the close (twice) and after presenting.
  EXPECT_EQ(bar(), nullptr);
  EXPECT_EQ(preview(), nullptr);
  run_for(0);
  EXPECT_EQ(activations_, 3);
  EXPECT_TRUE(toast_text().isEmpty());
}

TEST_F(ShotScroller, ATruncatedRunSaysSo) {
  fake_->full = true;
  app_->settings.screenshot.auto_save_to_file = false;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, true);
  ASSERT_TRUE(wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_FALSE(flow_->last_image->path);
  EXPECT_EQ(pngs(), 0u);
  EXPECT_EQ(toast_text(), i18n::manager::t("shot-scroll-truncated"));
  // It says how to get the rest, and stays long enough to read and act on.
  auto* toast = qobject_cast<windows::toast::ShotToastView*>(app_->shot_toast_window.data());
  ASSERT_NE(toast, nullptr);
  EXPECT_GT(toast->remaining_ms(), windows::kLastingNoticeMs - 2000);
  // A quick outcome told after it waits its turn: the notice keeps the screen.
  windows::open_shot_toast(QStringLiteral("Copied"));
  run_for(300);
  EXPECT_EQ(toast_text(), i18n::manager::t("shot-scroll-truncated"));
}

TEST_F(ShotScroller, AFailedSaveClosesAllAndPresentsNothing) {
  app_->settings.screenshot.save_dir = (folder_.path() / "file").string();
  { std::ofstream(folder_.path() / "file") << "x"; }
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, true);
  ASSERT_TRUE(wait_for([&] { return !toast_text().isEmpty(); }));
  EXPECT_EQ(toast_text(), i18n::manager::t("shot-scroll-failed"));
  EXPECT_TRUE(flow_.calls().empty());
  EXPECT_EQ(bar(), nullptr);
  EXPECT_TRUE(vt::logged("shot scroll save: err=", true));
}

// Stopping an automatic run before anything new came, or ending a manual one not scrolled, says
// so on the bar and delivers no one-frame shot. A manual run starts again under the message, so
// that the Done it names is on the bar.
TEST_F(ShotScroller, StoppingBeforeAnythingNewCameSaysSoAndDeliversNothing) {
  fake_->wait_for_stop = true;
  fake_->grew = false;
  struct Case {
    bool autoscroll;
    ScrollPhase phase;
    const char* button;
  };
  for (const Case c : {Case{true, ScrollPhase::Auto, "shot-scroll-stop"},
                       Case{false, ScrollPhase::Manual, "shot-scroll-done"}}) {
    SCOPED_TRACE(c.button);
    const int runs = fake_->runs;
    open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, c.autoscroll);
    ASSERT_TRUE(wait_for([&] { return fake_->runs == runs + 1; }));
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->state().phase, c.phase);
    ASSERT_TRUE(wait_for([&] { return preview() != nullptr && preview()->generation() == 1; }));
    bar()->click(c.button);
    const ScrollPhase after = c.autoscroll ? ScrollPhase::Ready : ScrollPhase::Manual;
    const int runs_after = c.autoscroll ? runs + 1 : runs + 2;
    ASSERT_TRUE(wait_for([&] {
      return bar()->state().phase == after && fake_->runs == runs_after &&
             bar()->status_text() == i18n::manager::t("shot-scroll-nothing-new");
    }));
    if (!c.autoscroll) {
      bool done = false;
      for (const auto& b : bar_buttons(bar()->state().phase)) done |= b.id == "shot-scroll-done";
      EXPECT_TRUE(done);
    }
    EXPECT_TRUE(flow_.calls().empty());
    close_shot_scroller(*app_);
  }
}

TEST_F(ShotScroller, AnAutoRunThatDidNotMoveOffersManual) {
  fake_->grew = false;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, true);
  ASSERT_TRUE(wait_for(
      [&] { return bar() && bar()->state().phase == ScrollPhase::Ready && fake_->runs == 1; }));
  EXPECT_EQ(bar()->status_text(), i18n::manager::t("shot-scroll-try-manual"));
  // The whole message shows, in both languages: the bar is as wide as it needs.
  for (const char* locale : {"en-US", "zh-CN"}) {
    SCOPED_TRACE(locale);
    i18n::manager::init(std::string(locale));
    bar()->refresh();
    const auto* label = bar()->findChild<QLabel*>("shot-scroll-status");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), i18n::manager::t("shot-scroll-try-manual"));
  }
  i18n::manager::init(std::nullopt);
  EXPECT_EQ(preview(), nullptr);
  EXPECT_TRUE(flow_.calls().empty());
}

TEST_F(ShotScroller, FailuresReportOnTheBarOrAsAToast) {
  fake_->error = scrolling::ScrollError::encode("no frame");
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, false);
  ASSERT_TRUE(wait_for(
      [&] { return bar() && bar()->state().phase == ScrollPhase::Ready && fake_->runs == 1; }));
  EXPECT_EQ(bar()->status_text(), i18n::manager::t("shot-scroll-failed"));
  EXPECT_TRUE(vt::logged("shot scroll: err=", true));

  // Without injection a manual run is refused by the session: the preview stays.
  fake_->error = scrolling::ScrollError::accessibility_required();
  fake_->wait_for_stop = false;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, false);
  ASSERT_TRUE(wait_for(
      [&] { return bar() && bar()->state().phase == ScrollPhase::Ready && fake_->runs == 2; }));
  EXPECT_EQ(bar()->status_text(), i18n::manager::t("shot-scroll-need-ax"));
  EXPECT_EQ(settings_opened_, 1);
  EXPECT_NE(preview(), nullptr);
}

TEST_F(ShotScroller, EscapeMidRunLeavesNothing) {
  fake_->wait_for_stop = true;
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, true, false);
  ASSERT_TRUE(wait_for([&] { return fake_->runs == 1; }));
  bar()->key_down("escape");
  ASSERT_TRUE(wait_for([&] { return bar() == nullptr; }));
  settle_runs();
  EXPECT_TRUE(flow_.calls().empty());
  EXPECT_TRUE(toast_text().isEmpty());
  EXPECT_EQ(pngs(), 0u);
}

TEST_F(ShotScroller, StopBeforeTheFirstFrameDeliversNothing) {
  // The session finds stop already set: cancelled, everything closes.
  open_shot_scroller_ex(*app_, Area{100, 200, 500, 300}, false, false);
  ShotScrollBarView* b = bar();
  b->state().phase = ScrollPhase::Ready;
  scroller_services().session =
      [inner = scroller_services().session](scrolling::ScrollCaptureParams p) {
        p.control->stop.store(true);
        return inner(std::move(p));
      };
  b->click("shot-scroll-start");
  ASSERT_TRUE(wait_for([&] { return bar() == nullptr; }));
  settle_runs();
  EXPECT_TRUE(flow_.calls().empty());
  EXPECT_TRUE(toast_text().isEmpty());
}

}  // namespace view_test
}  // namespace
