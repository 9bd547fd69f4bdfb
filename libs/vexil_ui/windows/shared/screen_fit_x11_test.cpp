// Our windows when the X server's screen shrinks through RandR: the History window and a pin left
// past the new edges come back onto the screen; a window of ours that still fits stays put.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/resized_screen.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/shared/screen_fit.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {
namespace {

using testing::wait_for;

vexil_app::shot_delivery::ShotImage grey_shot(uint32_t w, uint32_t h) {
  vexil_app::shot_delivery::ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::size_t{w} * h * 4, 0x80);
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  return shot;
}

// The window within `screen`: its drawing area where the X server has it, and its frame (the
// window manager's decorations included) as the toolkit has it.
bool on(const QWidget* window, const QRect& screen) {
  const std::optional<QPointF> at = x11::window_origin_on_root(window);
  return at && screen.contains(QRect(at->toPoint(), window->size())) &&
         screen.contains(window->frameGeometry());
}

class ScreenFitX11 : public ::testing::Test {
 protected:
  void SetUp() override { testing::x11_qt_app(); }
  void TearDown() override {
    for (auto& pin : app_->shot_pins)
      if (!pin.isNull()) pin->close();
    if (QWidget* history = app_->shot_history_window.data()) history->close();
    if (fits_) fits_->close();
    testing::run_for(50);
  }

  testing::ScopedAppState app_;
  std::unique_ptr<QWidget> fits_;
};

TEST_F(ScreenFitX11, WindowsPastTheShrunkScreenComeBackOntoIt) {
  QWidget* history = screenshots::history::open_shot_history(*app_);
  ASSERT_NE(history, nullptr);
  screenshots::pin::open_shot_pin(*app_, grey_shot(400, 300));
  ASSERT_TRUE(
      wait_for([&] { return !app_->shot_pins.empty() && app_->shot_pins[0]->isVisible(); }));
  QWidget* pin = app_->shot_pins[0].data();
  // A window of ours that fits the smaller screen too, followed like the others.
  fits_ = std::make_unique<QWidget>();
  fits_->setGeometry(100, 100, 300, 200);
  screen_fit::follow(fits_.get());
  fits_->show();
  ASSERT_TRUE(wait_for([&] { return history->isVisible() && fits_->isVisible(); }));

  // Near the bottom-right corner of the full screen, past that of the smaller one.
  history->move(1920 - history->frameGeometry().width() - 20,
                1080 - history->frameGeometry().height() - 20);
  pin->move(1920 - pin->width() - 60, 1080 - pin->height() - 60);
  const QRect full(0, 0, 1920, 1080), small(0, 0, 1280, 720);
  ASSERT_TRUE(wait_for([&] { return on(history, full) && on(pin, full) && !on(pin, small); }));
  // Where it settled (a window manager places it once more).
  std::optional<QPointF> fits_at;
  ASSERT_TRUE(wait_for([&] {
    fits_at = x11::window_origin_on_root(fits_.get());
    return fits_at && fits_at->toPoint() == fits_->mapToGlobal(QPoint(0, 0));
  }));
  testing::run_for(200);
  fits_at = x11::window_origin_on_root(fits_.get());

  {
    testing::ResizedScreen smaller(1280, 720);
    ASSERT_TRUE(smaller.ok()) << "the server cannot change the screen's size";
    ASSERT_TRUE(wait_for(
        [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1280, 720); }));
    EXPECT_TRUE(wait_for([&] { return on(history, small); }))
        << "History at " << history->frameGeometry().x() << "," << history->frameGeometry().y();
    EXPECT_TRUE(wait_for([&] { return on(pin, small); }))
        << "pin at " << pin->frameGeometry().x() << "," << pin->frameGeometry().y();
    EXPECT_EQ(x11::window_origin_on_root(fits_.get()), fits_at);
  }
  ASSERT_TRUE(wait_for(
      [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1920, 1080); }));
}

}  // namespace
}  // namespace vexil_ui::windows
