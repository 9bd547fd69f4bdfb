#include "vexil_ui/windows/screenshots/scrolling/run.h"

#include <gtest/gtest.h>

#include <QImage>

#include "vexil_app/screenshot/screenshot.h"

namespace {

using namespace vexil_ui::windows::screenshots::scrolling;
using vexil_app::screenshot::ScreenshotError;

TEST(ScrollBarState, TextAndButtonsByPhase) {
  BarState bar;
  EXPECT_EQ(status_id(bar), "shot-scroll-ready");
  auto buttons = bar_buttons(ScrollPhase::Ready);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, "shot-scroll-start");
  EXPECT_TRUE(buttons[0].primary);
  EXPECT_EQ(buttons[1].id, "shot-scroll-cancel");
  EXPECT_EQ(buttons[1].text_id, "common-cancel");

  bar.message = "shot-scroll-failed";
  EXPECT_EQ(status_id(bar), "shot-scroll-failed");
  bar.phase = ScrollPhase::Auto;
  // The automatic run always says it scrolls.
  EXPECT_EQ(status_id(bar), "shot-scroll-running");
  buttons = bar_buttons(ScrollPhase::Auto);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].id, "shot-scroll-stop");

  bar.phase = ScrollPhase::Manual;
  EXPECT_EQ(status_id(bar), "shot-scroll-failed");
  bar.message.reset();
  EXPECT_EQ(status_id(bar), "shot-scroll-manual-hint");
  buttons = bar_buttons(ScrollPhase::Manual);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, "shot-scroll-done");
  EXPECT_EQ(buttons[1].id, "shot-scroll-cancel-m");
}

TEST(ScrollBarState, StopAndDoneOnlySetStopEscapeAndCancelClose) {
  for (const char* id : {"shot-scroll-stop", "shot-scroll-done"}) {
    BarState bar;
    bar.phase = ScrollPhase::Auto;
    const RunHandles run = begin_run(bar);
    EXPECT_EQ(press(bar, id), BarEffect::None);
    EXPECT_TRUE(run.control->stop.load());
    EXPECT_TRUE(run.active->load());
    EXPECT_EQ(bar.phase, ScrollPhase::Auto);
  }
  BarState idle;
  EXPECT_EQ(press(idle, "shot-scroll-stop"), BarEffect::None);  // no run: nothing to stop
  EXPECT_EQ(press(idle, "shot-scroll-cancel"), BarEffect::Close);
  EXPECT_EQ(press(idle, "shot-scroll-cancel-m"), BarEffect::Close);
  EXPECT_EQ(press(idle, "shot-scroll-start"), BarEffect::StartAuto);
  EXPECT_EQ(key("escape"), BarEffect::Close);
  EXPECT_EQ(key("a"), BarEffect::None);
}

TEST(ScrollRunStart, OnlyFromReadyAndOnlyWithInjection) {
  BarState bar;
  StartPlan plan = start_auto_scroll(bar, false);
  EXPECT_FALSE(plan.begin);
  EXPECT_TRUE(plan.ask_permission);
  EXPECT_EQ(bar.phase, ScrollPhase::Ready);
  EXPECT_EQ(bar.message, "shot-scroll-need-ax");

  plan = start_auto_scroll(bar, true);
  EXPECT_TRUE(plan.begin);
  EXPECT_EQ(bar.phase, ScrollPhase::Auto);
  EXPECT_FALSE(bar.message);

  // A run is going on: a second start does nothing.
  plan = start_auto_scroll(bar, true);
  EXPECT_FALSE(plan.begin);
  EXPECT_FALSE(plan.ask_permission);
  bar.phase = ScrollPhase::Manual;
  EXPECT_FALSE(start_auto_scroll(bar, false).ask_permission);

  BarState manual;
  start_manual(manual);
  EXPECT_EQ(manual.phase, ScrollPhase::Manual);
  EXPECT_EQ(manual.message, "shot-scroll-manual-hint");
}

TEST(ScrollRunStart, ANewRunSupersedesTheOldOne) {
  BarState bar;
  const RunHandles first = begin_run(bar);
  const RunHandles second = begin_run(bar);
  EXPECT_FALSE(first.active->load());
  EXPECT_TRUE(first.control->stop.load());
  EXPECT_TRUE(second.active->load());
  EXPECT_FALSE(second.control->stop.load());
  end_run(bar);
  EXPECT_FALSE(second.active->load());
  EXPECT_TRUE(second.control->stop.load());
  EXPECT_FALSE(bar.active);
  EXPECT_FALSE(bar.control);
}

TEST(ScrollRunFinish, EveryOutcomeWithTheBarOpenAndClosed) {
  using O = OutcomeKind;
  struct Case {
    const char* name;
    RunOutcome outcome;
    bool active, manual, stopped, bar_open;
    bool close_scroller, open_settings;
    std::optional<std::string> bar_message, toast;
    bool close_preview, deliver;
  };
  const RunOutcome cancelled{O::Cancelled, "cancelled"};
  const RunOutcome need{O::NeedsInjection, "x"};
  const RunOutcome failed{O::Failed, "capture failed"};
  const RunOutcome flat{O::Succeeded, "", false, false};
  const RunOutcome grew{O::Succeeded, "", true, false};
  const std::optional<std::string> none;
  const Case cases[] = {
      {"superseded", grew, false, false, false, true, false, false, none, none, false, false},
      {"superseded, closed", cancelled, false, false, false, false, false, false, none, none, false,
       false},
      {"cancelled", cancelled, true, false, true, true, true, false, none, none, false, false},
      {"cancelled, closed", cancelled, true, false, true, false, true, false, none, none, false,
       false},
      {"no injection", need, true, true, false, true, false, true, "shot-scroll-need-ax", none,
       false, false},
      {"no injection, closed", need, true, true, false, false, false, true, none, none, false,
       false},
      {"error", failed, true, false, false, true, false, false, "shot-scroll-failed", none, false,
       false},
      {"error, closed", failed, true, false, false, false, false, false, none, "shot-scroll-failed",
       false, false},
      {"did not grow", flat, true, false, false, true, false, false, "shot-scroll-try-manual", none,
       true, false},
      {"did not grow, closed", flat, true, false, false, false, false, false, none, none, false,
       false},
      // Stopped by the user before anything new came: a message, never a one-frame result.
      {"stopped", flat, true, false, true, true, false, false, "shot-scroll-nothing-new", none,
       true, false},
      // A manual run keeps its preview: it starts again, so that Done is on the bar.
      {"manual", flat, true, true, true, true, false, false, "shot-scroll-nothing-new", none, false,
       false},
      {"manual, closed", flat, true, true, true, false, false, false, none, none, false, false},
      {"manual grew", grew, true, true, true, true, false, false, none, none, false, true},
      {"grew", grew, true, false, false, false, false, false, none, none, false, true},
  };
  for (const Case& c : cases) {
    const FinishEffects fx = plan_finish(c.outcome, c.active, c.manual, c.stopped, c.bar_open,
                                         /*auto_save=*/true);
    EXPECT_EQ(fx.close_scroller, c.close_scroller) << c.name;
    EXPECT_EQ(fx.open_settings, c.open_settings) << c.name;
    EXPECT_EQ(fx.bar_message, c.bar_message) << c.name;
    EXPECT_EQ(fx.toast, c.toast) << c.name;
    EXPECT_EQ(fx.close_preview, c.close_preview) << c.name;
    EXPECT_EQ(fx.deliver, c.deliver) << c.name;
    EXPECT_EQ(fx.save, c.deliver) << c.name;
    EXPECT_EQ(fx.restart_manual, c.active && c.manual && c.bar_open &&
                                     c.outcome.kind == O::Succeeded && !c.outcome.grew)
        << c.name;
  }
  // A run that lost the page right after its first frame says so, not that nothing moved; one
  // that lost it later delivers what it holds and says where it ends.
  RunOutcome lost_flat = flat, lost_grew = grew;
  lost_flat.lost_at = 600;
  lost_grew.lost_at = 2400;
  for (const bool manual : {false, true}) {
    const FinishEffects fx = plan_finish(lost_flat, true, manual, false, true, true);
    EXPECT_EQ(fx.bar_message, "shot-scroll-lost-first");
    EXPECT_EQ(fx.restart_manual, manual);
    EXPECT_FALSE(fx.deliver);
  }
  EXPECT_TRUE(plan_finish(lost_grew, true, false, false, true, true).deliver);
  EXPECT_EQ(plan_delivery(std::nullopt, false, 2400u).lost_at, 2400u);
  EXPECT_EQ(plan_delivery(std::nullopt, false).lost_at, std::nullopt);
  // Told in lines of text when the image holds some; a count without a loss says nothing.
  EXPECT_EQ(plan_delivery(std::nullopt, false, 2400u, 108u).lost_lines, 108u);
  EXPECT_EQ(plan_delivery(std::nullopt, false, 2400u).lost_lines, std::nullopt);
  EXPECT_EQ(plan_delivery(std::nullopt, false, std::nullopt, 108u).lost_lines, std::nullopt);
  EXPECT_EQ(plan_finish(failed, true, false, false, true, false).log,
            "shot scroll: err=capture failed");
  EXPECT_FALSE(plan_finish(grew, true, false, false, true, false).save);
  EXPECT_EQ(plan_finish(flat, true, true, true, true, true).log, "shot scroll: nothing new");
  EXPECT_EQ(plan_finish(grew, true, false, false, true, true).log, std::nullopt);
}

TEST(ScrollRunFinish, DeliveryAfterTheSave) {
  DeliveryEffects fx = plan_delivery(std::string("disk full"), true);
  EXPECT_TRUE(fx.close_scroller);
  EXPECT_FALSE(fx.present);
  EXPECT_FALSE(fx.activate_target);
  EXPECT_EQ(fx.log, "shot scroll save: err=disk full");
  EXPECT_EQ(fx.toasts, std::vector<std::string>{"shot-scroll-failed"});

  fx = plan_delivery(std::nullopt, false);
  EXPECT_TRUE(fx.close_scroller);
  EXPECT_TRUE(fx.present);
  EXPECT_TRUE(fx.activate_target);
  EXPECT_TRUE(fx.toasts.empty());
  fx = plan_delivery(std::nullopt, true);
  EXPECT_EQ(fx.toasts, std::vector<std::string>{"shot-scroll-truncated"});
  // A run stopped because the wheel could not be kept on the page says so over the shot.
  fx = plan_delivery(std::nullopt, true, std::nullopt, std::nullopt, true);
  EXPECT_EQ(fx.toasts,
            (std::vector<std::string>{"shot-scroll-truncated", "shot-scroll-pointer-left"}));
  // A side list left out of the shot is said too.
  fx = plan_delivery(std::nullopt, false, std::nullopt, std::nullopt, false, true);
  EXPECT_EQ(fx.toasts, std::vector<std::string>{"shot-scroll-side-left-out"});
}

// The shot's card says what it lacks: where it ends early before a part left out beside it, the
// lost page before a stop before the cap; a whole shot lacks nothing.
TEST(ScrollRunFinish, TheShotSaysWhyItIsPartial) {
  using Shortfall = vexil_app::screenshot::ShotShortfall;
  struct Case {
    bool truncated;
    std::optional<uint32_t> lost_at;
    bool pointer_left, side_left_out;
    Shortfall want;
  } cases[] = {
      {false, std::nullopt, false, false, Shortfall::None},
      {true, std::nullopt, false, false, Shortfall::LengthCap},
      {false, 2400u, false, false, Shortfall::LostPage},
      {false, std::nullopt, true, false, Shortfall::Stopped},
      {false, std::nullopt, false, true, Shortfall::SideLeftOut},
      {true, 2400u, true, true, Shortfall::LostPage},
      {true, std::nullopt, true, true, Shortfall::Stopped},
      {true, std::nullopt, false, true, Shortfall::LengthCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.truncated << c.lost_at.has_value() << c.pointer_left << c.side_left_out);
    EXPECT_EQ(
        plan_delivery(std::nullopt, c.truncated, c.lost_at, 30u, c.pointer_left, c.side_left_out)
            .shortfall,
        c.want);
  }
  // A failed save presents nothing.
  EXPECT_EQ(plan_delivery(std::string("disk full"), true).shortfall, Shortfall::None);
}

// Nothing added before the wheel left the page: the bar says why and stays to try again.
TEST(ScrollRunFinish, AWheelThatCouldNotBeKeptOnThePageIsSaidOnTheBar) {
  RunOutcome outcome;
  outcome.kind = OutcomeKind::Succeeded;
  outcome.pointer_left = true;
  const FinishEffects fx = plan_finish(outcome, true, false, false, true, true);
  EXPECT_EQ(fx.bar_message, "shot-scroll-pointer-left");
  EXPECT_FALSE(fx.deliver);
  EXPECT_EQ(fx.log, "shot scroll: the wheel could not be kept on the page");
}

// A manual run's bar while it runs: lost, it asks to scroll back; found again, its hint returns.
// Only a manual run's bar changes, and only when the state changes.
TEST(ScrollBarState, AManualRunSaysAtOnceWhenItLostThePage) {
  BarState bar;
  start_manual(bar);
  EXPECT_FALSE(show_page_lost(bar, false));
  EXPECT_EQ(status_id(bar), "shot-scroll-manual-hint");
  EXPECT_TRUE(show_page_lost(bar, true));
  EXPECT_EQ(status_id(bar), "shot-scroll-lost-live");
  EXPECT_FALSE(show_page_lost(bar, true));
  EXPECT_TRUE(show_page_lost(bar, false));
  EXPECT_EQ(status_id(bar), "shot-scroll-manual-hint");
  BarState automatic;
  automatic.phase = ScrollPhase::Auto;
  EXPECT_FALSE(show_page_lost(automatic, true));
  EXPECT_EQ(status_id(automatic), "shot-scroll-running");
}

TEST(ScrollRunFinish, SessionErrorsSortIntoTheFinishKinds) {
  using R = vexil_core::Result<vexil_app::scrolling::ScrollResult, ScreenshotError>;
  EXPECT_EQ(outcome_of(R(vexil_core::Err(ScreenshotError::cancelled()))).kind,
            OutcomeKind::Cancelled);
  EXPECT_EQ(outcome_of(R(vexil_core::Err(ScreenshotError::accessibility_required()))).kind,
            OutcomeKind::NeedsInjection);
  const RunOutcome other = outcome_of(R(vexil_core::Err(ScreenshotError::encode("empty"))));
  EXPECT_EQ(other.kind, OutcomeKind::Failed);
  EXPECT_FALSE(other.error.empty());
  vexil_app::scrolling::ScrollResult ok;
  ok.grew = true;
  ok.full = true;
  const RunOutcome done = outcome_of(R(std::move(ok)));
  EXPECT_EQ(done.kind, OutcomeKind::Succeeded);
  EXPECT_TRUE(done.grew);
  EXPECT_TRUE(done.truncated);
}

TEST(ScrollPngBytes, OneConversionOfWholePixels) {
  const std::vector<uint8_t> pixel{10, 20, 30, 255};
  const auto png = png_bytes(pixel, 1, 1);
  ASSERT_TRUE(png);
  const QImage image = QImage::fromData(png->data(), int(png->size()), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(0, 0), qRgba(30, 20, 10, 255));

  std::vector<uint8_t> longer = pixel;
  longer.insert(longer.end(), {1, 2});
  EXPECT_EQ(png_bytes(longer, 1, 1), png);

  const std::vector<uint8_t> two{10, 20, 30, 255, 1, 2, 3, 4};
  EXPECT_FALSE(png_bytes(std::span(two).first(7), 2, 1));
  EXPECT_FALSE(png_bytes(two, 0, 1));
  EXPECT_FALSE(png_bytes(two, 0, 0));
  EXPECT_FALSE(png_bytes({}, 1, 1));
  // width × 4 × height past 64 bits.
  EXPECT_FALSE(png_bytes(two, UINT32_MAX, UINT32_MAX));
}

}  // namespace
