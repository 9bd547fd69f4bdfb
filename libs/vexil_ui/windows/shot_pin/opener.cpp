#include "vexil_ui/windows/shot_pin/opener.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/core/defer.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/core/x11_win.h"
#include "vexil_ui/windows/shot_pin/drag_file.h"
#include "vexil_ui/windows/shot_pin/layout.h"
#include "vexil_ui/windows/shot_pin/state.h"
#include "vexil_ui/windows/shot_pin/view.h"

namespace vexil_ui::windows::shot_pin {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// On every desktop: the hints before the window maps, and the requests a window manager
// honours once it is mapped.
void make_sticky(QWidget* window, bool mapped) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = x11->connection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = atom(c, "_NET_WM_STATE"), sticky = atom(c, "_NET_WM_STATE_STICKY");
  const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
  const uint32_t all = 0xFFFFFFFF;
  if (!mapped) {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
  } else {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr) return;
    auto send = [&](xcb_atom_t type, std::array<uint32_t, 5> data) {
      xcb_client_message_event_t ev{};
      ev.response_type = XCB_CLIENT_MESSAGE;
      ev.format = 32;
      ev.window = id;
      ev.type = type;
      for (size_t i = 0; i < 5; ++i) ev.data.data32[i] = data[i];
      xcb_send_event(c, 0, screen->root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&ev));
    };
    send(state, {1, sticky, 0, 1, 0});  // _NET_WM_STATE_ADD
    send(desktop, {all, 1, 0, 0, 0});
  }
  xcb_flush(c);
}

std::optional<SizeF> primary_display() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return SizeF{static_cast<double>(screen->geometry().width()),
               static_cast<double>(screen->geometry().height())};
}

void clean_drag_folder_once() {
  static bool done = false;
  if (std::exchange(done, true)) return;
  in_background([] {
    remove_old_drag_files(drag_folder(), std::filesystem::file_time_type::clock::now());
    return std::function<void()>();
  });
}

}  // namespace

vexil_app::bgra::Image make_display_copy(const PinShot& shot) {
  const PixelSize size = display_copy_size(shot.width, shot.height);
  if (size == PixelSize{shot.width, shot.height}) return {*shot.pixels, shot.width, shot.height};
  const float factor = static_cast<float>(kDisplayCopyMax) / std::max(shot.width, shot.height);
  auto scaled = vexil_app::screenshot::scale_bgra(*shot.pixels, shot.width, shot.height, factor);
  return {std::move(scaled.pixels), scaled.width, scaled.height};
}

ShotPinView* open_prepared_pin(state::AppState& app, PinShot shot, vexil_app::bgra::Image display) {
  const uint32_t dw = display.width, dh = display.height;
  auto image = render_bgra(std::move(display));
  if (!image || image->image.isNull()) {
    std::fprintf(stderr, "打开 Pin 窗失败：%s\n", "the display copy could not be made");
    return nullptr;
  }
  const SizeF size = window_size(shot.width, shot.height, primary_display());
  auto* view = new ShotPinView(app, std::move(shot), std::move(image), dw, dh);
  QPoint origin(0, 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) origin = screen->geometry().topLeft();
  view->setGeometry(
      origin.x() + static_cast<int>(kPinOrigin), origin.y() + static_cast<int>(kPinOrigin),
      static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
  view->winId();
  make_sticky(view, false);
  show_new_window(view);
  // The window manager takes the request once it manages the window: after the first paint.
  QObject::connect(
      view, &ShotPinView::first_painted, view, [view] { make_sticky(view, true); },
      Qt::QueuedConnection);
  x11_win::order_front_regardless(view);
  app.shot_pins.push_back(view);
  clean_drag_folder_once();
  return view;
}

void open_shot_pin(state::AppState& app, vexil_app::shot_delivery::ShotImage shot) {
  prune_shot_pins(app);
  std::optional<PinShot> pin = pin_shot(shot);
  if (!pin) return;
  QPointer<state::AppState> app_ptr(&app);
  in_background([app_ptr, pin = std::move(*pin)]() mutable -> std::function<void()> {
    vexil_app::bgra::Image display = make_display_copy(pin);
    return [app_ptr, pin = std::move(pin), display = std::move(display)]() mutable {
      if (app_ptr.isNull()) return;
      open_prepared_pin(*app_ptr, std::move(pin), std::move(display));
    };
  });
}

}  // namespace vexil_ui::windows::shot_pin
