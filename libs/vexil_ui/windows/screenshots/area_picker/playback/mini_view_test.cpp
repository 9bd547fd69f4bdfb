// The pickers around a recording in playback (offscreen): losing the active state holds them,
// regaining it releases them; the mini window stands in for them, at most one, shows the first
// exporting picker's percent, cancels every export, and gives way when the program returns.
#include "vexil_ui/windows/recordings/area_recording/mini_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

namespace vexil_ui::windows::screenshots::area_picker::playback {
namespace {
namespace region_mini_view_test {

namespace srr = recordings::area_recording;
namespace rr = vexil_app::region_record;

constexpr int kW = 1000, kH = 700;

class StillInputs : public srr::RegionInputs {
 public:
  std::optional<std::pair<double, double>> pointer() override { return std::pair{10.0, 10.0}; }
  uint8_t buttons() override { return 0; }
  std::vector<std::string> key_presses() override { return {}; }
};

std::vector<srr::RegionPlayMiniView*> minis() {
  std::vector<srr::RegionPlayMiniView*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = dynamic_cast<srr::RegionPlayMiniView*>(w); m != nullptr && m->isVisible())
      out.push_back(m);
  return out;
}

class RegionMini : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    for (int i = 0; i < 2; ++i) {
      PickerState state;
      auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4, 60);
      state.still = Still{pixels, kW, kH, 1};
      state.anchor = PointF{200, 150};
      state.cursor = PointF{600, 450};
      state.settled = true;
      state.annotation_on = true;
      auto view = std::make_unique<ShotAreaPickerView>(&*app_, std::move(state));
      view->setAttribute(Qt::WA_DeleteOnClose, false);
      view->resize(kW, kH);
      app_->shot_area_pickers.emplace_back(view.get());
      views_.push_back(std::move(view));
    }
    picker_monitors::key_chain().paused.store(false);
  }

  void TearDown() override {
    close_region_minis();
    QCoreApplication::processEvents();
    for (auto& v : views_) end_region_recording(*v);
    QCoreApplication::processEvents();
    app_->shot_area_pickers.clear();
    picker_monitors::key_chain().paused.store(false);
  }

  // Records a second on the picker and stops: playback.
  srr::RegionRecorder* play(ShotAreaPickerView& view) {
    PickerAction record;
    record.kind = PickerActionKind::kRecordArea;
    view.dispatch_action(record);
    srr::RegionRecorder* r = region_recorder(view);
    if (r == nullptr) return nullptr;
    r->inputs = std::make_unique<StillInputs>();
    r->grab = [](const srr::CaptureRect& rect) {
      std::vector<uint8_t> px(size_t{rect.width} * rect.height * 4, 120);
      srr::CaptureResult out;
      out.ok = true;
      out.frame = rr::RegionFrame::from_bgra(0, px, rect.width, rect.height).value();
      return out;
    };
    r->clock = [this] { return now_; };
    r->state()->started_at = now_;
    for (int i = 0; i < 20; ++i) {
      now_ += std::chrono::milliseconds(srr::kRecordTickMs);
      r->tick_now();
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
    r->dispatch(srr::kStartStop, 0);
    QCoreApplication::processEvents();  // the playback report is queued
    return r;
  }

  testing::ScopedAppState app_;
  std::vector<std::unique_ptr<ShotAreaPickerView>> views_;
  srr::Instant now_ = srr::Instant{} + std::chrono::hours(2);
};

TEST_F(RegionMini, AwayDuringPlaybackHoldsThePickersAndBackReleasesThem) {
  srr::RegionRecorder* r = play(*views_[0]);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->state()->phase, srr::RegionPhase::Playback);
  EXPECT_TRUE(app_->picker_activation);
  EXPECT_TRUE(app_->region_playback);

  r->state()->open_menu = srr::RegionMenu::Speed;
  picker_monitors::key_chain().letter_key.store('c');
  apply_region_activation(*app_, false);
  EXPECT_TRUE(picker_monitors::key_chain().paused.load());
  EXPECT_EQ(picker_monitors::key_chain().letter_key.load(), 0u);
  EXPECT_TRUE(views_[0]->inactive_hold);
  EXPECT_TRUE(views_[1]->inactive_hold);
  EXPECT_EQ(r->state()->open_menu, srr::RegionMenu::None);
  EXPECT_TRUE(r->state()->exp.playing);  // playback goes on

  apply_region_activation(*app_, true);
  EXPECT_FALSE(picker_monitors::key_chain().paused.load());
  EXPECT_FALSE(views_[0]->inactive_hold);
  EXPECT_FALSE(views_[1]->inactive_hold);

  // Leaving area recording disarms: activation changes reach nothing any more.
  end_region_recording(*views_[0]);
  QCoreApplication::processEvents();
  EXPECT_FALSE(app_->picker_activation);
  apply_region_activation(*app_, false);
  EXPECT_FALSE(picker_monitors::key_chain().paused.load());
  EXPECT_FALSE(views_[0]->inactive_hold);
}

TEST_F(RegionMini, TheMiniWindowStandsInAndGivesWayOnReturn) {
  // Not in playback: no mini window.
  PickerAction record;
  record.kind = PickerActionKind::kRecordArea;
  views_[1]->dispatch_action(record);
  ASSERT_NE(region_recorder(*views_[1]), nullptr);
  region_recorder(*views_[1])->play(srr::kOpenMini);
  EXPECT_TRUE(minis().empty());
  EXPECT_FALSE(region_recorder(*views_[1])->state()->mini_open);
  end_region_recording(*views_[1]);

  srr::RegionRecorder* r = play(*views_[0]);
  ASSERT_NE(r, nullptr);
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  EXPECT_TRUE(r->state()->mini_open);
  EXPECT_FALSE(r->state()->exp.playing);
  EXPECT_TRUE(picker_monitors::key_chain().paused.load());
  EXPECT_EQ(vexil_ui::windows::window_role(minis()[0]), "Vexil Region Mini");
  EXPECT_FALSE(minis()[0]->layout().percent);
  // The round x says what it closes (the mini window is never active, the tip shows all the
  // same); the worded restore button needs no tip.
  EXPECT_TRUE(minis()[0]->testAttribute(Qt::WA_AlwaysShowToolTips));
  const auto centre = [](const srr::BarRect& r) {
    return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2));
  };
  QTest::mouseMove(minis()[0], centre(minis()[0]->layout().close.rect));
  EXPECT_EQ(minis()[0]->toolTip(), "Close playback");
  QTest::mouseMove(minis()[0], centre(minis()[0]->layout().restore.rect));
  EXPECT_TRUE(minis()[0]->toolTip().isEmpty());

  // A second opening leaves one mini window.
  open_region_mini(*views_[0]);
  QCoreApplication::processEvents();
  EXPECT_EQ(minis().size(), 1u);

  // Away with the mini up changes nothing; back closes it and brings the pickers back.
  apply_region_activation(*app_, false);
  EXPECT_FALSE(views_[0]->inactive_hold);
  EXPECT_EQ(minis().size(), 1u);
  apply_region_activation(*app_, true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(minis().empty());
  EXPECT_FALSE(r->state()->mini_open);
  // The restored pickers listen again (Escape, their keys).
  EXPECT_FALSE(picker_monitors::key_chain().paused.load());

  // The restore button does the same.
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  minis()[0]->click("region-mini-restore");
  QCoreApplication::processEvents();
  EXPECT_TRUE(minis().empty());
  EXPECT_FALSE(r->state()->mini_open);
  EXPECT_FALSE(picker_monitors::key_chain().paused.load());
}

TEST_F(RegionMini, TwoExportsShowTheFirstPercentAndCancelStopsBoth) {
  srr::RegionRecorder* first = play(*views_[0]);
  srr::RegionRecorder* second = play(*views_[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  auto flag1 = std::make_shared<std::atomic<bool>>(false);
  auto flag2 = std::make_shared<std::atomic<bool>>(false);
  first->state()->exp.exporting = true;
  first->state()->exp.export_progress = 30;
  first->state()->exp.export_job = flag1;
  second->state()->exp.exporting = true;
  second->state()->exp.export_progress = 70;
  second->state()->exp.export_job = flag2;
  srr::RegionPlayMiniView* mini = minis()[0];
  mini->refresh();
  ASSERT_TRUE(mini->layout().percent);
  EXPECT_EQ(mini->layout().percent->text, "Saving 30%");
  ASSERT_TRUE(mini->layout().cancel);
  mini->click("region-mini-cancel");
  EXPECT_TRUE(flag1->load());
  EXPECT_TRUE(flag2->load());
  EXPECT_EQ(minis().size(), 1u);  // Cancel leaves the window open
  first->state()->exp.exporting = false;
  second->state()->exp.exporting = false;
  mini->refresh();
  EXPECT_FALSE(mini->layout().percent);
}

TEST_F(RegionMini, CloseAsksBeforeAnUnsavedClipGoesAndNotAfterASave) {
  srr::RegionRecorder* r = play(*views_[0]);
  ASSERT_NE(r, nullptr);
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  srr::RegionPlayMiniView* mini = minis()[0];

  // An unsaved clip: the close asks, and the clip and pickers stay.
  mini->click("region-mini-close");
  QCoreApplication::processEvents();
  ASSERT_EQ(minis().size(), 1u);
  EXPECT_TRUE(mini->asking());
  ASSERT_TRUE(mini->layout().question);
  EXPECT_EQ(mini->layout().question->text, "Discard this clip?");
  EXPECT_EQ(mini->layout().close.id, "region-mini-discard");
  EXPECT_EQ(app_->shot_area_pickers.size(), 2u);
  EXPECT_EQ(region_recorder(*views_[0]), r);
  EXPECT_FALSE(r->state()->rec.frames.empty());

  // The way back still answers while it asks.
  mini->click("region-mini-restore");
  QCoreApplication::processEvents();
  EXPECT_TRUE(minis().empty());
  EXPECT_FALSE(r->state()->mini_open);

  // Discard is the user's word: the pickers close with the clip.
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  minis()[0]->click("region-mini-close");
  minis()[0]->click("region-mini-discard");
  QCoreApplication::processEvents();
  EXPECT_TRUE(minis().empty());
  EXPECT_TRUE(app_->shot_area_pickers.empty());
}

TEST_F(RegionMini, CloseOfAClipInASavedFileClosesAtOnce) {
  srr::RegionRecorder* r = play(*views_[0]);
  ASSERT_NE(r, nullptr);
  srr::RegionRecordState& s = *r->state();
  const vexil_core::testing::TempDir dir("region-mini");
  const std::filesystem::path saved = dir.path() / "clip.gif";
  std::ofstream(saved) << "GIF89a";
  srr::RegionExportMemo memo;
  memo.path = saved.native();
  memo.format = s.options.format;
  memo.fps = srr::snap_region_fps(s.options.format, s.options.fps);
  memo.quality = srr::snap_region_quality(s.options.quality);
  memo.trim_start_ms = s.options.trim_start_ms;
  memo.trim_end_ms = s.options.trim_end_ms;
  memo.frame_count = s.rec.frames.size();
  memo.keyframe_count = s.rec.keyframes.size();
  memo.show_cursor = s.options.show_cursor;
  memo.show_left_click = s.options.show_left_click;
  memo.show_right_click = s.options.show_right_click;
  memo.show_scroll = s.options.show_scroll;
  memo.show_keys = s.options.show_keys;
  memo.progress = s.options.progress;
  memo.key_filter = s.options.key_filter;
  s.exp.last_export = memo;

  // Trimmed since the save: the file no longer holds the clip as it is, so the close asks.
  s.options.trim_start_ms += 100;
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  minis()[0]->click("region-mini-close");
  QCoreApplication::processEvents();
  ASSERT_EQ(minis().size(), 1u);
  EXPECT_TRUE(minis()[0]->asking());
  minis()[0]->click("region-mini-restore");
  QCoreApplication::processEvents();

  s.options.trim_start_ms -= 100;
  r->play(srr::kOpenMini);
  ASSERT_EQ(minis().size(), 1u);
  minis()[0]->click("region-mini-close");
  QCoreApplication::processEvents();
  EXPECT_TRUE(minis().empty());
  EXPECT_TRUE(app_->shot_area_pickers.empty());
}

}  // namespace region_mini_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::playback
