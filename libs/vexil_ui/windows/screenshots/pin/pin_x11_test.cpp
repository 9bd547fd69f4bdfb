// Pins on a real X server: a pin opened through the worker reaches the screen at its place with
// the shot's picture, and the start-up preparation maps nothing a user could see.
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/screenshots/pin/layout.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;
using windows::screenshots::pin::ShotPinView;

template <class F>
bool turn_until(F done, int ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

xcb_connection_t* connection() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The colour the X server shows at (x, y) of the root window, as 0xRRGGBB.
uint32_t server_pixel(int x, int y) {
  xcb_connection_t* c = connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                        static_cast<int16_t>(y), 1, 1, ~0u),
                          nullptr),
      &std::free);
  if (!reply || xcb_get_image_data_length(reply.get()) < 4) return 0xFFFFFFFF;
  const uint8_t* p = xcb_get_image_data(reply.get());
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Whether Qt has the window where the server has it: a window manager's placement reaches Qt
// a moment after the window is on the screen.
bool placed(const QWidget* w) {
  const std::optional<QPointF> on_root = x11::window_origin_on_root(w);
  return on_root && on_root->toPoint() == w->frameGeometry().topLeft();
}

// Left half blue (B 255), right half red (R 255), green 40 everywhere; BGRA.
vexil_app::shot_delivery::ShotImage halves(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      const bool left = x < w / 2;
      p[0] = left ? 255 : 0;
      p[1] = 40;
      p[2] = left ? 0 : 255;
      p[3] = 255;
    }
  vexil_app::shot_delivery::ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  return shot;
}

class PinOnX11 : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::x11_qt_app(); }
  void TearDown() override {
    for (auto& pin : app_->shot_pins)
      if (!pin.isNull()) pin->close();
    turn_until([] { return false; }, 50);
  }
  // Opens a 400 x 300 pin and waits until it is painted and on the screen; null when it is not.
  ShotPinView* open_pin_on_screen() {
    windows::screenshots::pin::open_shot_pin(*app_, halves(400, 300));
    ShotPinView* pin = nullptr;
    const bool shown = turn_until([&] {
      if (pin == nullptr && !app_->shot_pins.empty())
        pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
      return pin != nullptr && pin->painted() && x11::window_is_visible(pin);
    });
    return shown ? pin : nullptr;
  }
  vexil_ui::testing::ScopedAppState app_;
};

// Notes where every pin window is when it paints, watched on the application so a window that
// paints and goes within one turn of the event loop is seen too.
class PinPaints : public QObject {
 public:
  PinPaints() { qApp->installEventFilter(this); }
  ~PinPaints() override { qApp->removeEventFilter(this); }
  std::vector<QRect> frames;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* view = qobject_cast<ShotPinView*>(object);
    // A hidden window's paints are drawings into images, not onto the screen.
    if (event->type() == QEvent::Paint && view != nullptr && view->isWindow() && view->isVisible())
      frames.push_back(view->geometry());
    return false;
  }
};

// The blank pin the preparation maps is drawn only outside every screen, is gone within a few
// seconds, and never enters the pin list.
TEST_F(PinOnX11, PreparationMapsNothingOnAnyScreen) {
  const auto before = QApplication::topLevelWidgets().size();
  PinPaints paints;
  windows::screenshots::pin::prepare_pin_window(*app_);
  EXPECT_TRUE(turn_until(
      [&] { return !paints.frames.empty() && QApplication::topLevelWidgets().size() == before; }));
  ASSERT_FALSE(paints.frames.empty());
  for (const QRect& frame : paints.frames)
    for (QScreen* screen : QGuiApplication::screens())
      EXPECT_FALSE(screen->geometry().intersects(frame)) << frame.x() << "," << frame.y();
  EXPECT_TRUE(app_->shot_pins.empty());
}

// Through the worker, the window is made first and mapped a turn later: it still reaches the
// server at (120, 120) with the shot's halves on its own halves.
TEST_F(PinOnX11, OpensOnTheServerWithTheShotsPicture) {
  windows::screenshots::pin::open_shot_pin(*app_, halves(1920, 1080));
  QWidget* pin = nullptr;
  ASSERT_TRUE(turn_until([&] {
    if (pin == nullptr && !app_->shot_pins.empty()) pin = app_->shot_pins.back().data();
    auto* view = qobject_cast<ShotPinView*>(pin);
    return view != nullptr && view->painted() && x11::window_is_visible(view);
  }));
  EXPECT_EQ(pin->geometry().topLeft(), QPoint(120, 120));
  std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
  const QRect at = pin->geometry();
  const int y = at.center().y();
  EXPECT_EQ(server_pixel(at.left() + at.width() / 4, y), 0x0028FFu);
  EXPECT_EQ(server_pixel(at.left() + at.width() * 3 / 4, y), 0xFF2800u);
}

// A 60 x 40 pin's menu opens as a pop-up of its own on the server, past the pin's edges: a click
// at the label "Save Image As…" reaches it.
TEST_F(PinOnX11, ASmallPinsMenuReachesSaveImageAs) {
  windows::screenshots::pin::open_shot_pin(*app_, halves(60, 40));
  ShotPinView* pin = nullptr;
  ASSERT_TRUE(turn_until([&] {
    if (pin == nullptr && !app_->shot_pins.empty())
      pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
    return pin != nullptr && pin->painted() && x11::window_is_visible(pin);
  }));
  std::optional<std::filesystem::path> offered;
  auto chooser = ShotPinView::save_chooser();
  ShotPinView::save_chooser() = [&](QWidget*, const std::filesystem::path& folder,
                                    const QString& name) {
    offered = folder / name.toStdString();
    return std::optional<std::filesystem::path>();
  };
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(pin->width() / 2, pin->height() / 2));
  QMenu* menu = pin->context_menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(turn_until([&] { return x11::window_is_visible(menu); }));
  if (const char* shot = std::getenv("VEXIL_PIN_MENU_SHOT")) {
    turn_until([] { return false; }, 300);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", QString::fromUtf8(shot)});
  }
  QAction* save = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QStringLiteral("Save Image As\u2026")) save = action;
  ASSERT_NE(save, nullptr);
  const QRect label = menu->actionGeometry(save).translated(menu->pos());
  EXPECT_FALSE(pin->geometry().intersects(label)) << "the entry lies past the pin";
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
  EXPECT_TRUE(turn_until([&] { return offered.has_value(); }));
  ShotPinView::save_chooser() = chooser;
}

// A 60 x 40 shot's pin (80 x 60, the smallest) draws its hover controls in the compact form: each
// is drawn where a click finds it, and a click on one never reaches another (zoom out under the
// edit square closed the pin and opened the editor).
TEST_F(PinOnX11, ASmallPinsControlsActWhereTheyAreDrawn) {
  using windows::screenshots::pin::part_frame;
  using windows::screenshots::pin::PinPart;
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  windows::screenshots::pin::open_shot_pin(*app_, halves(60, 40));
  QPointer<ShotPinView> pin;
  ASSERT_TRUE(turn_until([&] {
    if (pin.isNull() && !app_->shot_pins.empty())
      pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
    return !pin.isNull() && pin->painted() && x11::window_is_visible(pin);
  }));
  ASSERT_EQ(pin->size(), QSize(80, 60));
  auto origin = [&] { return x11::window_origin_on_root(pin).value_or(QPointF()).toPoint(); };
  auto middle = [&](PinPart part) {
    const auto f = part_frame(part, pin->width(), pin->height());
    return origin() + QPoint(int(f.x + f.width / 2), int(f.y + f.height / 2));
  };
  auto click = [&](QPoint at) {
    input.move_pointer(at.x(), at.y());
    input.sync();
    turn_until([] { return false; }, 80);
    input.button_down(1);
    input.sync();
    turn_until([] { return false; }, 40);
    input.button_up(1);
    input.sync();
  };
  input.move_pointer(origin().x() + 40, origin().y() + 30);
  input.sync();
  ASSERT_TRUE(turn_until([&] { return pin->bar_shown(); }));
  turn_until([] { return false; }, 300);
  // Drawn: beside each control's symbol the control's own fill, not the shot's blue or red.
  for (const PinPart part :
       {PinPart::Close, PinPart::Edit, PinPart::Drag, PinPart::ZoomOut, PinPart::ZoomIn}) {
    const auto f = part_frame(part, pin->width(), pin->height());
    const QPoint at = origin() + QPoint(int(f.x + 3), int(f.y + f.height / 2));
    const uint32_t pixel = server_pixel(at.x(), at.y());
    EXPECT_NE(pixel, 0x0028FFu) << int(part);
    EXPECT_NE(pixel, 0xFF2800u) << int(part);
  }
  if (const char* shot = std::getenv("VEXIL_PIN_HOVER_SHOT"))
    QProcess::execute(QStringLiteral("import"), {"-window", "root", QString::fromUtf8(shot)});
  click(middle(PinPart::ZoomIn));
  EXPECT_TRUE(turn_until([&] { return pin->width() > 80; })) << pin->width();
  const int zoomed = pin->width();
  click(middle(PinPart::ZoomOut));
  EXPECT_TRUE(turn_until([&] { return pin->width() < zoomed; })) << pin->width();
  EXPECT_FALSE(pin.isNull());
  EXPECT_TRUE(pin->isVisible()) << "zoom out reached the edit square";
  click(middle(PinPart::Close));
  EXPECT_TRUE(turn_until([&] { return pin.isNull() || !pin->isVisible(); }));
}

// A pin dragged by its picture follows the pointer, also with no window manager to take the move
// (the program moves it itself when the manager's move is not there).
TEST_F(PinOnX11, APinDraggedByTheMouseMoves) {
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  QWidget* pin = open_pin_on_screen();
  ASSERT_NE(pin, nullptr);
  const QPoint before = pin->geometry().topLeft();
  const QPoint grab = before + QPoint(pin->width() / 4, pin->height() / 2);
  input.move_pointer(grab.x(), grab.y());
  input.sync();
  turn_until([] { return false; }, 100);
  input.button_down(1);
  input.sync();
  turn_until([] { return false; }, 100);
  for (int step = 1; step <= 10; ++step) {
    input.move_pointer(grab.x() + step * 15, grab.y() + step * 10);
    input.sync();
    turn_until([] { return false; }, 20);
  }
  input.button_up(1);
  input.sync();
  EXPECT_TRUE(turn_until([&] {
    const QPoint at = x11::window_origin_on_root(pin).value_or(QPointF()).toPoint();
    return (at - (before + QPoint(150, 100))).manhattanLength() <= 4;
  })) << pin->geometry().x()
      << "," << pin->geometry().y();
}

// A click on the pin's body leaves nothing that follows the pointer: one that never moves (the
// press and the release at one spot, at once or a moment apart) leaves the pin where it is, and
// a flick the program reads only after the release (the server has the button up by then) drags
// nothing on after it. The pointer wanders off after each with no button down.
TEST_F(PinOnX11, AClickOnThePinsBodyLeavesNothingFollowingThePointer) {
  struct Case {
    int held_ms;
    int flick;  // pixels the pointer goes before the release, unread by the program till then
  };
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  QWidget* pin = open_pin_on_screen();
  ASSERT_NE(pin, nullptr);
  const auto origin = [&] { return x11::window_origin_on_root(pin).value_or(QPointF()).toPoint(); };
  const QPoint before = origin();
  for (const Case& kase : {Case{0, 0}, Case{150, 0}, Case{0, 40}}) {
    SCOPED_TRACE(::testing::Message() << kase.held_ms << " ms, " << kase.flick << " px");
    const QPoint grab = pin->geometry().topLeft() + QPoint(pin->width() / 4, pin->height() / 2);
    input.move_pointer(grab.x(), grab.y());
    input.sync();
    turn_until([] { return false; }, 100);
    input.button_down(1);
    input.sync();
    if (kase.held_ms > 0) turn_until([] { return false; }, kase.held_ms);
    if (kase.flick > 0) input.move_pointer(grab.x() + kase.flick, grab.y() + kase.flick);
    input.button_up(1);
    input.sync();
    turn_until([] { return false; }, 300);
    const QPoint released = origin();
    if (kase.flick == 0) {
      EXPECT_LE((released - before).manhattanLength(), 1) << released.x() << "," << released.y();
    }
    for (int step = 1; step <= 8; ++step) {
      input.move_pointer(grab.x() + step * 20, grab.y() + step * 12);
      input.sync();
      turn_until([] { return false; }, 20);
    }
    // Whatever the pin asked for has reached the server (and its manager has had a moment).
    std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    turn_until([] { return false; }, 200);
    const QPoint at = origin();
    EXPECT_LE((at - released).manhattanLength(), 1) << at.x() << "," << at.y();
  }
}

// A pin across the boundary of two monitors (xrandr --setmonitor on the one screen) keeps its
// top-left corner when it is zoomed in, as on one monitor, instead of jumping onto one of them.
TEST_F(PinOnX11, APinAcrossTwoMonitorsZoomsAboutItsCorner) {
  const auto xrandr = [](const QStringList& args) {
    return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
  };
  ASSERT_TRUE(xrandr({"--setmonitor", "VexilPinLeft", "960/254x1080/286+0+0", "screen"}) &&
              xrandr({"--setmonitor", "VexilPinRight", "960/254x1080/286+960+0", "none"}));
  struct Monitors {
    std::function<bool(const QStringList&)> run;
    ~Monitors() {
      run({"--delmonitor", "VexilPinRight"});
      run({"--delmonitor", "VexilPinLeft"});
    }
  } monitors{xrandr};
  ASSERT_TRUE(turn_until([] { return QGuiApplication::screens().size() == 2; }, 5000));
  windows::screenshots::pin::open_shot_pin(*app_, halves(400, 300));
  ShotPinView* pin = nullptr;
  ASSERT_TRUE(turn_until([&] {
    if (pin == nullptr && !app_->shot_pins.empty())
      pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
    return pin != nullptr && pin->painted() && x11::window_is_visible(pin);
  }));
  x11::set_window_frame(pin, 800, 200, pin->width(), pin->height());
  ASSERT_TRUE(turn_until([&] { return pin->geometry().topLeft() == QPoint(800, 200); }));
  const QSize before = pin->size();
  pin->zoom_by(1.25f);
  EXPECT_TRUE(turn_until([&] { return pin->size().width() > before.width(); }));
  EXPECT_EQ(pin->geometry().topLeft(), QPoint(800, 200));
}

// Another program's window mapped or raised over a pin leaves the pin on top, also with no window
// manager to keep it there.
TEST_F(PinOnX11, APinStaysAboveAWindowMappedOrRaisedOverIt) {
  windows::screenshots::pin::open_shot_pin(*app_, halves(400, 300));
  ShotPinView* pin = nullptr;
  ASSERT_TRUE(turn_until([&] {
    if (pin == nullptr && !app_->shot_pins.empty())
      pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
    return pin != nullptr && pin->painted() && x11::window_is_visible(pin);
  }));
  const QRect at = pin->geometry();
  const QPoint blue(at.left() + at.width() / 4, at.center().y());
  ASSERT_TRUE(turn_until([&] { return server_pixel(blue.x(), blue.y()) == 0x0028FFu; }));
  // A white window over the whole screen.
  vexil_capture::testing::FixtureWindow cover(0, 0, 1920, 1080, "cover", 4243);
  EXPECT_TRUE(turn_until([&] { return server_pixel(blue.x(), blue.y()) == 0x0028FFu; }, 5000))
      << "mapped over";
  const uint32_t raise[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(cover.connection(), cover.id(), XCB_CONFIG_WINDOW_STACK_MODE, raise);
  xcb_flush(cover.connection());
  turn_until([] { return false; }, 100);
  EXPECT_TRUE(turn_until([&] { return server_pixel(blue.x(), blue.y()) == 0x0028FFu; }, 5000))
      << "raised over";
}

// Twelve pins, over the bare desktop or over another program's window: a still taken under the
// guard holds no pixel of any pin, and once the guard lets go every pin is back where it stood,
// showing its picture.
TEST_F(PinOnX11, PinsStayOutOfAStillAndComeBackWhereTheyStood) {
  constexpr uint32_t kLeft = 0x0028FF, kRight = 0xFF2800, kGrey = 0x808080;
  constexpr size_t kPins = 12;
  for (size_t i = 0; i < kPins; ++i) {
    windows::screenshots::pin::open_shot_pin(*app_, halves(320, 180));
    ASSERT_TRUE(turn_until([&] { return app_->shot_pins.size() == i + 1; }));
  }
  std::vector<QWidget*> pins;
  for (auto& pin : app_->shot_pins) pins.push_back(pin.data());
  const auto all_up = [&] {
    return std::all_of(pins.begin(), pins.end(), [](QWidget* w) {
      auto* view = qobject_cast<ShotPinView*>(w);
      return view != nullptr && view->painted() && x11::window_is_visible(w);
    });
  };
  ASSERT_TRUE(turn_until(all_up, 10000));
  ASSERT_TRUE(turn_until([&] { return std::all_of(pins.begin(), pins.end(), placed); }, 10000));
  QRect spread;
  std::vector<QRect> stood;
  for (QWidget* w : pins) {
    spread |= w->frameGeometry();
    stood.push_back(w->frameGeometry());
  }
  for (const bool over_a_window : {false, true}) {
    SCOPED_TRACE(over_a_window ? "over another program's window" : "over the desktop");
    xcb_connection_t* c = connection();
    const xcb_window_t under = xcb_generate_id(c);
    if (over_a_window) {
      // Another program's window below the pins, painted by the server on each exposure.
      const uint32_t values[] = {kGrey, 1};
      const QRect r = spread.adjusted(-20, -20, 20, 20);
      xcb_create_window(c, XCB_COPY_FROM_PARENT, under,
                        xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, int16_t(r.x()),
                        int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
      const uint32_t below = XCB_STACK_MODE_BELOW;
      xcb_map_window(c, under);
      xcb_configure_window(c, under, XCB_CONFIG_WINDOW_STACK_MODE, &below);
      xcb_flush(c);
      ASSERT_TRUE(
          turn_until([&] { return server_pixel(spread.x() - 10, spread.y()) == kGrey; }, 10000));
    }
    std::vector<uint32_t> still;
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      EXPECT_EQ(guard.hidden_count(), int(kPins));
      still = vexil_ui::testing::grab_still(spread);
    }
    ASSERT_EQ(still.size(), size_t(spread.width()) * size_t(spread.height()));
    EXPECT_EQ(std::count(still.begin(), still.end(), kLeft), 0);
    EXPECT_EQ(std::count(still.begin(), still.end(), kRight), 0);
    if (over_a_window) {
      EXPECT_EQ(std::count(still.begin(), still.end(), kGrey), std::ptrdiff_t(still.size()));
    }
    EXPECT_TRUE(turn_until(all_up, 10000)) << "the pins are back";
    for (size_t i = 0; i < kPins; ++i) {
      EXPECT_EQ(pins[i]->frameGeometry(), stood[i]) << "pin " << i;
    }
    // The topmost pin shows its picture where it stands.
    const QRect top = stood.back();
    EXPECT_TRUE(turn_until(
        [&] {
          return server_pixel(top.x() + 40, top.center().y()) == kLeft &&
                 server_pixel(top.right() - 40, top.center().y()) == kRight;
        },
        10000));
    if (over_a_window) {
      xcb_destroy_window(c, under);
      xcb_flush(c);
    }
  }
}

namespace taskbar_test {

xcb_atom_t atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(connection(),
                            xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name),
                            nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether the window's _NET_WM_STATE holds both skip states.
bool skips_taskbar(const QWidget* w) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
      xcb_get_property_reply(connection(),
                             xcb_get_property(connection(), 0, xcb_window_t(w->winId()),
                                              atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                             nullptr),
      &std::free);
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / 4;
  return std::find(atoms, atoms + n, atom("_NET_WM_STATE_SKIP_TASKBAR")) != atoms + n &&
         std::find(atoms, atoms + n, atom("_NET_WM_STATE_SKIP_PAGER")) != atoms + n;
}

// Twenty pins and the capture bar stay out of the task bar and the pager from their first map and
// through captures that take them off the screen one right after another (a window manager that
// handles a withdrawal late clears the states written back for the next map); the pins cascade
// from one another instead of covering each other.
TEST_F(PinOnX11, PinsAndTheCaptureBarStayOutOfTheTaskBarThroughCaptures) {
  constexpr size_t kPins = 20;
  QWidget* bar = windows::recordings::capture_bar::open(*app_);
  ASSERT_NE(bar, nullptr);
  for (size_t i = 0; i < kPins; ++i) {
    windows::screenshots::pin::open_shot_pin(*app_, halves(320, 180));
    ASSERT_TRUE(turn_until([&] { return app_->shot_pins.size() == i + 1; }));
  }
  std::vector<QWidget*> ours{bar};
  for (auto& pin : app_->shot_pins) ours.push_back(pin.data());
  ASSERT_TRUE(turn_until(
      [&] {
        return std::all_of(ours.begin(), ours.end(),
                           [](QWidget* w) { return x11::window_is_visible(w); });
      },
      10000));
  for (QWidget* w : ours) EXPECT_TRUE(skips_taskbar(w)) << w->windowTitle().toStdString();
  for (size_t i = 1; i < ours.size(); ++i)
    EXPECT_NE(x11::window_origin_on_root(ours[i]), x11::window_origin_on_root(ours[i - 1])) << i;
  // Once drawn, each pin is where Qt has it, whatever the manager told Qt on the way.
  EXPECT_TRUE(turn_until([&] {
    return std::all_of(app_->shot_pins.begin(), app_->shot_pins.end(), [](const auto& pin) {
      auto* view = qobject_cast<ShotPinView*>(pin.data());
      return view != nullptr && view->painted() && placed(view);
    });
  }));

  for (int round = 0; round < 30; ++round) {
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      EXPECT_GT(guard.hidden_count(), 0) << "round " << round;
    }
    // The next capture comes at once, a moment later or once every window is back.
    turn_until([] { return false; }, (round % 3) * 60);
  }
  EXPECT_TRUE(turn_until(
      [&] {
        return std::all_of(ours.begin(), ours.end(), [](QWidget* w) {
          return x11::window_is_visible(w) && skips_taskbar(w);
        });
      },
      10000));
  turn_until([] { return false; }, 500);  // a late withdrawal would clear them now
  for (QWidget* w : ours) EXPECT_TRUE(skips_taskbar(w)) << w->windowTitle().toStdString();
  windows::recordings::capture_bar::close(*app_);
}

}  // namespace taskbar_test

namespace still_test {

constexpr uint32_t kLeft = 0x0028FF, kRight = 0xFF2800, kUnder = 0x707070, kMenu = 0xC000C0;

// Another program's connection to the server: its windows, and the unmaps it sees.
class OtherProgram {
 public:
  OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~OtherProgram() { xcb_disconnect(c_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // A window of one colour over `r`: a menu (override-redirect, over every window) or a
  // managed window the manager places, under the pins (which stay above).
  void open_window(const QRect& r, uint32_t colour, bool menu) {
    const xcb_window_t w = xcb_generate_id(c_);
    const uint32_t values[] = {colour, menu ? 1u : 0u};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, int16_t(r.x()), int16_t(r.y()),
                      uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (!menu) {
      // Placed where it asks to be (USPosition, USSize), not where the manager finds room.
      const uint32_t hints[18] = {1 | 2, uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()),
                                  uint32_t(r.height())};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                          XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }
    xcb_map_window(c_, w);
    xcb_flush(c_);
    windows_.push_back(w);
  }
  void close_windows() {
    for (xcb_window_t w : windows_) xcb_destroy_window(c_, w);
    windows_.clear();
    xcb_flush(c_);
  }
  // From now on the unmaps of the root's children (the manager's frames) and of `clients` are
  // seen too; what was seen before is dropped.
  void watch_unmaps(const std::vector<xcb_window_t>& clients) {
    const uint32_t children = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &children);
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : clients)
      xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &structure);
    unmapped();
  }
  // The windows unmapped since the last look, once the server has handled what came before.
  std::set<xcb_window_t> unmapped() {
    sync();
    std::set<xcb_window_t> out;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      if ((ev->response_type & 0x7f) == XCB_UNMAP_NOTIFY)
        out.insert(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
      std::free(ev);
    }
    return out;
  }
  // The top-level window (a manager's frame, or the window itself) that holds `w`.
  xcb_window_t top_level(xcb_window_t w) {
    while (true) {
      std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr), &std::free);
      if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return w;
      w = tree->parent;
    }
  }

 private:
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<xcb_window_t> windows_;
};

// Whether every pin is painted and on the screen.
bool pins_up(state::AppState& app) {
  return std::all_of(app.shot_pins.begin(), app.shot_pins.end(), [](const auto& pin) {
    auto* view = qobject_cast<ShotPinView*>(pin.data());
    return view != nullptr && view->painted() && x11::window_is_visible(view) && placed(view);
  });
}

}  // namespace still_test

// A still over open pins holds what lies under them, never the pins, and the pins stay on the
// screen while it is taken: not one of them or of their frames is unmapped, and they show there
// while the still is held. Its picture is what the screen shows once the pins are hidden: over
// the desktop, over another program's window, and with another program's menu over them (whose
// picture may not be drawn yet: the grab draws the pins off the screen for itself there, still
// without unmapping them).
TEST_F(PinOnX11, AStillLeavesOpenPinsOnTheScreenAndHoldsWhatLiesUnderThem) {
  using namespace still_test;
  constexpr size_t kPins = 6;
  for (size_t i = 0; i < kPins; ++i) {
    windows::screenshots::pin::open_shot_pin(*app_, halves(320, 180));
    ASSERT_TRUE(turn_until([&] { return app_->shot_pins.size() == i + 1; }));
  }
  ASSERT_TRUE(turn_until([&] { return pins_up(*app_); }));
  QRect spread;
  std::vector<QRect> stood;
  std::vector<xcb_window_t> clients;
  for (auto& pin : app_->shot_pins) {
    spread |= pin->frameGeometry();
    stood.push_back(pin->frameGeometry());
    clients.push_back(xcb_window_t(pin->winId()));
  }
  // Around the pins, on the screen: under load a pin can open near its corner.
  const QRect area =
      spread.adjusted(-30, -30, 30, 30) & QGuiApplication::primaryScreen()->virtualGeometry();
  // Every pin painted and on the screen where it stood, as the server has it. After this test's
  // own hide and show a window manager that places a window where it asks may send no word of
  // it, and Qt's idea of its place can stay at 0,0.
  const auto back_where_they_stood = [&] {
    for (size_t i = 0; i < app_->shot_pins.size(); ++i) {
      auto* view = qobject_cast<ShotPinView*>(app_->shot_pins[i].data());
      const std::optional<QPointF> on_root =
          view != nullptr ? x11::window_origin_on_root(view) : std::nullopt;
      if (!on_root || on_root->toPoint() != stood[i].topLeft() || !view->painted() ||
          !x11::window_is_visible(view))
        return false;
    }
    return true;
  };
  OtherProgram other;

  struct Case {
    const char* name;
    bool window_under, menu_over;
  };
  for (const Case& c :
       {Case{"over the desktop", false, false}, Case{"over another program's window", true, false},
        Case{"under another program's menu", true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.window_under) other.open_window(area.adjusted(-40, -40, 40, 40), kUnder, false);
    const QRect menu(spread.center().x() - 60, spread.y() + 20, 120, 200);
    if (c.menu_over) other.open_window(menu, kMenu, true);
    ASSERT_TRUE(turn_until([&] {
      const std::vector<uint32_t> now = vexil_ui::testing::root_pixels(area);
      const bool under = !c.window_under || std::count(now.begin(), now.end(), kUnder) > 0;
      const bool over = !c.menu_over || std::count(now.begin(), now.end(), kMenu) > 0;
      return under && over && back_where_they_stood();
    }));

    std::vector<xcb_window_t> watched = clients;
    for (xcb_window_t w : clients) watched.push_back(other.top_level(w));
    other.watch_unmaps(clients);
    std::vector<uint32_t> still;
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      EXPECT_EQ(guard.hidden_count(), int(kPins));
      still = vexil_ui::testing::grab_still(area);
      // Still held, the topmost pin shows on the screen: nothing took it off for the still.
      const QRect top = stood.back();
      const std::vector<uint32_t> shown =
          vexil_ui::testing::root_pixels(top.adjusted(20, 40, -20, -20));
      EXPECT_GT(std::count(shown.begin(), shown.end(), kLeft), 0);
    }
    const std::set<xcb_window_t> unmapped = other.unmapped();
    for (xcb_window_t w : watched) EXPECT_EQ(unmapped.count(w), 0u) << "window " << w;
    ASSERT_EQ(still.size(), size_t(area.width()) * size_t(area.height()));
    EXPECT_EQ(std::count(still.begin(), still.end(), kLeft), 0);
    EXPECT_EQ(std::count(still.begin(), still.end(), kRight), 0);
    if (c.menu_over) {
      EXPECT_GT(std::count(still.begin(), still.end(), kMenu), 0);
    }

    // What the screen shows without the pins.
    for (auto& pin : app_->shot_pins) pin->hide();
    std::vector<uint32_t> bare;
    EXPECT_TRUE(turn_until([&] {
      bare = vexil_ui::testing::root_pixels(area);
      return std::count(bare.begin(), bare.end(), kLeft) == 0 &&
             std::count(bare.begin(), bare.end(), kRight) == 0;
    }));
    turn_until([] { return false; }, 100);  // what lay under them is drawn again
    bare = vexil_ui::testing::root_pixels(area);
    EXPECT_TRUE(still == bare) << std::count_if(still.begin(), still.end(), [&](const uint32_t& p) {
      return p != bare[size_t(&p - still.data())];
    }) << " pixels differ";
    for (auto& pin : app_->shot_pins) pin->show();
    other.close_windows();
    ASSERT_TRUE(turn_until(back_where_they_stood));
  }
}

}  // namespace
