// The cards without a window system: stacking and gaps, the auto-close pause, the controls.
#include "vexil_ui/windows/screenshots/card/shot_overlay_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include "vexil_app/testing/image_decode.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/card/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::card {
namespace {

using vexil_app::shot_delivery::ShotImage;

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

ShotImage solid(uint32_t w, uint32_t h, double rect_w) {
  ShotImage shot;
  std::vector<uint8_t> px(size_t{w} * h * 4, 120);
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, rect_w, h * rect_w / w};
  return shot;
}

class ShotOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    vexil_ui::testing::qt_app();
    app_->settings.screenshot.overlay_auto_close_secs = 0;
  }
  void TearDown() override {
    for (auto& card : app_->shot_overlays)
      if (!card.isNull()) card->close();
    app_->shot_overlays.clear();
    close_shot_toast(*app_);
    run_for(0);
  }
  bool toast_open() { return !app_->shot_toast_window.isNull(); }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(ShotOverlay, CardsStackAndCloseTheGap) {
  ShotOverlayView* first = open_shot_overlay(*app_, solid(2000, 1000, 2000));  // step 126
  ShotOverlayView* second = open_shot_overlay(*app_, solid(1, 1, 1));          // step 166
  ShotOverlayView* third = open_shot_overlay(*app_, solid(2000, 1000, 2000));
  EXPECT_EQ(third->offset(), 0);
  EXPECT_EQ(second->offset(), 126);
  EXPECT_EQ(first->offset(), 126 + 166);
  EXPECT_EQ(vexil_ui::windows::window_role(first), QStringLiteral("Vexil Shot Overlay"));
  EXPECT_EQ(first->size(), QSize(232, 116));
  dismiss_shot_overlay(*app_, second->id());
  EXPECT_EQ(app_->shot_overlays.size(), 2u);
  EXPECT_EQ(first->offset(), 126);
  // The pictures land and the fade runs to the end.
  ASSERT_TRUE(wait_for([&] { return third->fade() == 1.0f; }));
}

// A dark shot keeps a light frame inside its edge: the card stands out on a dark desktop.
TEST_F(ShotOverlay, ADarkShotHasALightFrame) {
  ShotImage dark = solid(400, 200, 400);
  dark.pixels = std::make_shared<const std::vector<uint8_t>>(size_t{400} * 200 * 4, 0);
  ShotOverlayView* card = open_shot_overlay(*app_, dark);
  ASSERT_TRUE(wait_for([&] { return card->fade() == 1.0f; }));
  const QImage shown = card->grab().toImage();
  const QRectF box = card->part_rect(CardPart::Thumb);
  const int mid_y = int(box.center().y());
  const QColor inside = shown.pixelColor(int(box.center().x()), mid_y);
  const QColor ring = shown.pixelColor(int(box.left()) + 1, mid_y);
  EXPECT_LT(inside.lightness(), 30);
  EXPECT_GT(ring.lightness(), inside.lightness() + 40);
}

TEST_F(ShotOverlay, AutoCloseWaitsWhileHovered) {
  app_->settings.screenshot.overlay_auto_close_secs = 1;
  constexpr int kTicksPerSecond = 1000 / ShotOverlayView::kAutoCloseTickMs;
  QPointer<ShotOverlayView> card(open_shot_overlay(*app_, solid(300, 200, 300)));
  // The count's steps are taken here, the event loop not running, so its timer adds none.
  card->auto_close_tick();  // a step before the pointer comes: the count keeps it
  QEnterEvent enter(QPointF(116, 78), QPointF(116, 78), QPointF(116, 78));
  QApplication::sendEvent(card.data(), &enter);
  ASSERT_TRUE(card->hovered());
  for (int i = 0; i < 3 * kTicksPerSecond / 2; ++i) card->auto_close_tick();  // 1.5 s hovered
  EXPECT_FALSE(card.isNull());
  EXPECT_FALSE(card->closing());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card.data(), &leave);
  // The pause kept the count: one step short of the second ...
  for (int i = 0; i < kTicksPerSecond - 2; ++i) card->auto_close_tick();
  EXPECT_FALSE(card->closing());
  // ... which the card's own timer takes.
  EXPECT_TRUE(wait_for([&] { return card.isNull() || card->closing(); }));
  EXPECT_TRUE(wait_for([&] { return app_->shot_overlays.empty(); }));
}

TEST_F(ShotOverlay, ControlsNeverArmTheDragAndActOnClick) {
  vexil_ui::testing::ScopedCaptureFlow flow;
  ShotOverlayView* card = open_shot_overlay(*app_, solid(100, 32769, 100));
  QEnterEvent enter(QPointF(116, 78), QPointF(116, 78), QPointF(116, 78));
  QApplication::sendEvent(card, &enter);
  const QPoint annotate = card->part_rect(CardPart::Annotate).center().toPoint();
  QTest::mousePress(card, Qt::LeftButton, {}, annotate);
  EXPECT_FALSE(card->pressed());
  QTest::mouseRelease(card, Qt::LeftButton, {}, annotate);
  EXPECT_TRUE(toast_open());  // too tall: the card stays
  EXPECT_FALSE(card->closing());
  const QPoint thumb = card->part_rect(CardPart::Thumb).center().toPoint() + QPoint(0, 40);
  QTest::mousePress(card, Qt::LeftButton, {}, thumb);
  EXPECT_TRUE(card->pressed());
  QTest::mouseRelease(card, Qt::LeftButton, {}, thumb);
  EXPECT_FALSE(card->pressed());

  QPointer<ShotOverlayView> ok(open_shot_overlay(*app_, solid(100, 32768, 100)));
  ok->annotate();
  EXPECT_TRUE(ok->closing());
  EXPECT_TRUE(wait_for([&] { return ok.isNull(); }));
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "open_shot_annotate_for_image 100x32768");
}

TEST_F(ShotOverlay, CopyAtOneXAndDeliveryOpensACard) {
  app_->settings.screenshot.retina_1x = true;
  QGuiApplication::clipboard()->clear();
  ShotOverlayView* card = open_shot_overlay(*app_, solid(400, 100, 200));
  card->copy();
  ASSERT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  const QByteArray png =
      QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
  auto image = vexil_app::testing::decode_png(
      std::span(reinterpret_cast<const uint8_t*>(png.data()), static_cast<size_t>(png.size())));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 200u);
  close_shot_toast(*app_);
  // Default intent with the overlay on: a card, and the copy without its toast.
  app_->settings.screenshot.overlay_enabled = true;
  app_->settings.screenshot.auto_copy_to_clipboard = true;
  app_->shot_intent = state::ShotIntent::Default;
  QGuiApplication::clipboard()->clear();
  roads::deliver_shot_result(*app_, solid(50, 40, 50));
  EXPECT_EQ(app_->shot_overlays.size(), 2u);
  ASSERT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  run_for(50);
  EXPECT_FALSE(toast_open());
}

TEST_F(ShotOverlay, DraggingAnUnsavedShotSavesItFirst) {
  vexil_app::settings::testing::TempDir dir;
  app_->settings.screenshot.save_dir = dir.path().string();
  ShotOverlayView* card = open_shot_overlay(*app_, solid(300, 200, 300));
  const QPoint thumb = card->part_rect(CardPart::Thumb).center().toPoint() + QPoint(0, 40);
  QTest::mousePress(card, Qt::LeftButton, {}, thumb);
  QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(5, 0)),
                   card->mapToGlobal(QPointF(thumb + QPoint(5, 0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(card, &move);
  EXPECT_FALSE(card->pressed());
  ASSERT_TRUE(wait_for([&] { return card->image().path.has_value(); }));
  EXPECT_EQ(card->image().path->parent_path(), dir.path());
  EXPECT_TRUE(std::filesystem::exists(*card->image().path));
  QTest::mouseRelease(card, Qt::LeftButton, {}, thumb);
}

// Save saves once; pressed again it says where the shot is, and a file deleted since is saved anew.
TEST_F(ShotOverlay, SaveOnASavedShotSaysWhere) {
  vexil_app::settings::testing::TempDir dir;
  app_->settings.screenshot.save_dir = dir.path().string();
  ShotOverlayView* card = open_shot_overlay(*app_, solid(300, 200, 300));
  card->save();
  ASSERT_TRUE(wait_for([&] { return card->image().path.has_value(); }));
  const auto first = *card->image().path;
  close_shot_toast(*app_);
  card->save();
  ASSERT_TRUE(toast_open());
  auto* toast = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message().toStdString(), "Already saved as " + first.filename().string());
  EXPECT_EQ(*card->image().path, first);
  close_shot_toast(*app_);
  std::filesystem::remove(first);
  card->save();
  ASSERT_TRUE(
      wait_for([&] { return card->image().path && std::filesystem::exists(*card->image().path); }));
}

// The card's controls, clicked in the window as the pointer reaches them: each does its one
// thing, and a press taken off its control before the release does nothing.
TEST_F(ShotOverlay, EachControlActsOnItsClick) {
  vexil_app::settings::testing::TempDir dir;
  app_->settings.screenshot.save_dir = dir.path().string();
  QGuiApplication::clipboard()->clear();
  QPointer<ShotOverlayView> card(open_shot_overlay(*app_, solid(300, 200, 300)));
  QEnterEvent enter(QPointF(116, 78), QPointF(116, 78), QPointF(116, 78));
  QApplication::sendEvent(card.data(), &enter);
  const auto at = [&](CardPart part) { return card->part_rect(part).center().toPoint(); };
  const auto click = [&](CardPart part) {
    QTest::mouseClick(card.data(), Qt::LeftButton, {}, at(part));
  };

  QTest::mousePress(card.data(), Qt::LeftButton, {}, at(CardPart::Pin));
  QTest::mouseRelease(card.data(), Qt::LeftButton, {}, at(CardPart::Close));
  run_for(50);
  EXPECT_TRUE(app_->shot_pins.empty());
  EXPECT_FALSE(card->closing());

  click(CardPart::Pin);
  ASSERT_TRUE(wait_for([&] { return !app_->shot_pins.empty() && !app_->shot_pins[0].isNull(); }));
  app_->shot_pins[0]->close();
  app_->shot_pins.clear();
  click(CardPart::Copy);
  EXPECT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  click(CardPart::Save);
  ASSERT_TRUE(wait_for([&] { return card->image().path.has_value(); }));
  EXPECT_EQ(card->image().path->parent_path(), dir.path());
  EXPECT_FALSE(card->closing());  // pin, copy and save keep the card
  click(CardPart::Close);
  EXPECT_TRUE(card.isNull() || card->closing());
  EXPECT_TRUE(wait_for([&] { return app_->shot_overlays.empty(); }));
}

// A long shot that lacks part of its page says so on its card, under the thumbnail, whole in
// either language and in the one shown; a whole shot's card has no such band.
TEST_F(ShotOverlay, APartialShotSaysWhatItLacksOnItsCard) {
  using Shortfall = vexil_app::screenshot::ShotShortfall;
  app_->settings.screenshot.overlay_enabled = true;
  app_->shot_intent = state::ShotIntent::Default;
  ShotImage whole = solid(800, 8000, 800);
  whole.mode = vexil_app::screenshot::ShotCaptureMode::Scrolling;
  roads::deliver_shot_result(*app_, whole);
  ASSERT_EQ(app_->shot_overlays.size(), 1u);
  auto* plain = qobject_cast<ShotOverlayView*>(app_->shot_overlays[0].data());
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->note_text().isEmpty());
  EXPECT_EQ(plain->size(), QSize(232, 156));

  for (const Shortfall shortfall :
       {Shortfall::LengthCap, Shortfall::LostPage, Shortfall::Stopped, Shortfall::SideLeftOut}) {
    ShotImage partial = whole;
    partial.shortfall = shortfall;
    roads::deliver_shot_result(*app_, partial);
    auto* card = qobject_cast<ShotOverlayView*>(app_->shot_overlays.back().data());
    ASSERT_NE(card, nullptr);
    const std::string_view id = *shortfall_note_id(shortfall);
    SCOPED_TRACE(std::string(id));
    EXPECT_EQ(card->size(), QSize(232, 156 + int(kNoteGap + kNoteHeight)));
    const QRectF note = card->note_rect();
    EXPECT_GE(note.top(), card->part_rect(CardPart::Thumb).bottom());
    EXPECT_LE(note.bottom(), card->height());
    for (const char* language : {"en-US", "zh-CN"}) {
      i18n::manager::init(language);
      EXPECT_EQ(card->note_text(), i18n::manager::t(id)) << language << ": cut short";
    }
    i18n::manager::init("en-US");
    ASSERT_TRUE(wait_for([&] { return card->fade() == 1.0f; }));
    // The band is drawn: light text on its dark ground.
    const QImage shown = card->grab().toImage();
    int light = 0;
    for (int y = int(note.top()) + 2; y < int(note.bottom()) - 2; ++y)
      for (int x = int(note.left()) + 26; x < int(note.right()) - 8; ++x)
        light += shown.pixelColor(x, y).lightness() > 160;
    EXPECT_GT(light, 20);
  }
  EXPECT_EQ(app_->shot_overlays.size(), 5u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::card
