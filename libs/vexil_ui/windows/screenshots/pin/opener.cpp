#include "vexil_ui/windows/screenshots/pin/opener.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/pin/drag_file.h"
#include "vexil_ui/windows/screenshots/pin/layout.h"
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"
#include "vexil_ui/windows/screenshots/pin/state.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::pin {

namespace {

// From the first paint to the start of the display copy.
constexpr int kDisplayCopyDelayMs = 250;

std::optional<SizeF> primary_display() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return SizeF{static_cast<double>(screen->geometry().width()),
               static_cast<double>(screen->geometry().height())};
}

void clean_drag_folder_once() {
  static bool done = false;
  if (std::exchange(done, true)) return;
  shell::in_background([] {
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

std::optional<vexil_app::bgra::Image> make_sized_copy(const PinShot& shot, PixelSize size) {
  const uint32_t w = shot.width, h = shot.height, nw = size.width, nh = size.height;
  if (nw == 0 || nh == 0 || nw > w || nh > h || (nw == w && nh == h)) return std::nullopt;
  if (!shot.pixels || shot.pixels->size() / 4 / w < h) return std::nullopt;
  // Block i of n over a length covers [i·len/n, (i+1)·len/n): every source pixel counts once.
  auto bounds = [](uint32_t n, uint32_t len) {
    std::vector<uint32_t> at(n + 1);
    for (uint32_t i = 0; i <= n; ++i) at[i] = static_cast<uint32_t>(uint64_t{i} * len / n);
    return at;
  };
  const std::vector<uint32_t> rows = bounds(nh, h), cols = bounds(nw, w);
  const uint8_t* src = shot.pixels->data();
  const std::size_t stride = std::size_t{w} * 4;
  vexil_app::bgra::Image out{std::vector<uint8_t>(std::size_t{nw} * nh * 4), nw, nh};
  // One output row: its source rows summed into a row of totals (a straight loop the compiler
  // vectorises), then each block of columns summed and divided.
  std::vector<uint32_t> sums(stride);
  for (uint32_t y = 0; y < nh; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (uint32_t r = rows[y]; r < rows[y + 1]; ++r) {
      const uint8_t* line = src + stride * r;
      for (std::size_t i = 0; i < stride; ++i) sums[i] += line[i];
    }
    const uint32_t height_of_block = rows[y + 1] - rows[y];
    uint8_t* o = out.pixels.data() + std::size_t{y} * nw * 4;
    for (uint32_t x = 0; x < nw; ++x, o += 4) {
      uint32_t acc[4] = {0, 0, 0, 0};
      for (uint32_t c = cols[x]; c < cols[x + 1]; ++c)
        for (int ch = 0; ch < 4; ++ch) acc[ch] += sums[std::size_t{c} * 4 + ch];
      const uint32_t count = height_of_block * (cols[x + 1] - cols[x]);
      for (int ch = 0; ch < 4; ++ch) o[ch] = static_cast<uint8_t>((acc[ch] + count / 2) / count);
    }
  }
  return out;
}

namespace {

// Where a pin was put as it opened.
constexpr char kPutAt[] = "vexil-pin-put-at";

// Places the window and makes its X window, marked for every desktop before it maps; enters its
// handle. A pin closed before it maps is deleted.
void make_pin_window(state::AppState& app, ShotPinView* view, SizeF size) {
  QRect display(0, 0, 0, 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) display = screen->geometry();
  // The newest pin still open on that display: the new one cascades from it. From where it was
  // put until it is drawn: while the manager frames it, its place is the frame's first one
  // (0,0 on openbox), on the server and in Qt alike.
  std::optional<PointF> last;
  for (auto it = app.shot_pins.rbegin(); it != app.shot_pins.rend() && !last; ++it) {
    const auto* pin = qobject_cast<const ShotPinView*>(it->data());
    if (pin == nullptr || pin == view) continue;
    const QPoint stands =
        pin->painted()
            ? x11::window_origin_on_root(pin).value_or(QPointF(pin->geometry().topLeft())).toPoint()
            : pin->property(kPutAt).toPoint();
    if (display.contains(stands)) last = PointF{double(stands.x()), double(stands.y())};
  }
  const PointF at = pin_origin(
      {double(display.x()), double(display.y()), double(display.width()), double(display.height())},
      size, last);
  view->setAttribute(Qt::WA_DeleteOnClose, true);
  view->setProperty(kPutAt, QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
  view->setGeometry(static_cast<int>(at.x), static_cast<int>(at.y),
                    static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
  view->winId();
  x11::make_window_sticky(view, false);
  // While it is open, stills leave it on the screen and paint it out of their pictures.
  x11::compose_stills_while_alive(view);
  app.shot_pins.push_back(view);
}

// Maps a pin made by make_pin_window; raises it after its first paint.
void map_pin_window(ShotPinView* view) {
  show_new_window(view);
  // The window manager takes the sticky request once it manages the window: after the first
  // paint. The raise waits too: a window maps above its siblings, and the raise asks the server
  // whether a window manager runs, a round trip kept out of the mapping's turn.
  QObject::connect(
      view, &ShotPinView::first_painted, view,
      [view] {
        x11::make_window_sticky(view, true);
        x11::order_front_regardless(view);
        // Framed by the manager, Qt may have noted the place the window had in the new frame
        // before the frame moved, and no word of the move came: what reads the pin's place from
        // Qt (its zoom, the next pin's cascade) reads the server's from now on.
        if (const std::optional<QPointF> stands = x11::window_origin_on_root(view)) {
          const QPoint off = stands->toPoint() - view->geometry().topLeft();
          if (!off.isNull()) view->move(view->pos() + off);
        }
      },
      Qt::QueuedConnection);
  clean_drag_folder_once();
}

ShotPinView* show_pin(state::AppState& app, ShotPinView* view, SizeF size) {
  make_pin_window(app, view, size);
  map_pin_window(view);
  return view;
}

// The window's size in device pixels on the primary display.
PixelSize device_size(SizeF size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  return {static_cast<uint32_t>(std::lround(size.width * ratio)),
          static_cast<uint32_t>(std::lround(size.height * ratio))};
}

}  // namespace

namespace {

// A white pin window of the smallest size; not entered in the pin list.
ShotPinView* blank_pin_window(state::AppState& app) {
  constexpr uint32_t w = static_cast<uint32_t>(kMinWidth), h = static_cast<uint32_t>(kMinHeight);
  PinShot shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::size_t{w} * h * 4, uint8_t{255});
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  auto image = render_shared_bgra(shot.pixels, w, h);
  auto* view = new ShotPinView(app, std::move(shot), std::move(image), w, h);
  view->resize(static_cast<int>(w), static_cast<int>(h));
  return view;
}

// Maps a blank pin far outside every screen, unmanaged so no window manager moves it into view,
// and drops it once it has been drawn and sent to the X server: the first real pin then finds
// the window's backing store, its transfer to the server and the mapping already used once.
void show_blank_pin_off_screen(state::AppState& app) {
  ShotPinView* view = blank_pin_window(app);
  view->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  // No pin to the user or to window lists: untitled (its role keeps it out of stills).
  view->setWindowTitle(QString());
  view->move(-10000, -10000);
  QObject::connect(view, &ShotPinView::first_painted, view, &QObject::deleteLater,
                   Qt::QueuedConnection);
  QTimer::singleShot(2000, view, &QObject::deleteLater);
  view->show();
}

}  // namespace

void prepare_pin_window(state::AppState& app) {
  ShotPinView* view = blank_pin_window(app);
  view->winId();
  QImage scratch(view->size(), QImage::Format_ARGB32_Premultiplied);
  view->render(&scratch);
  delete view;
  // The first window shown asks whether accessibility is on, which makes Qt's accessibility
  // bridge; the bridge opens the session bus and waits for it (tens of milliseconds, more when
  // no bus runs and D-Bus tries to launch one). The bus is opened on the worker and the bridge
  // made after, so neither falls into a pin's opening.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QPointer<state::AppState> app_ptr(&app);
  shell::in_background([app_ptr]() -> std::function<void()> {
    QDBusConnection::sessionBus();
    return [app_ptr] {
      QAccessible::isActive();
      if (!app_ptr.isNull()) show_blank_pin_off_screen(*app_ptr);
    };
  });
}

ShotPinView* open_prepared_pin(state::AppState& app, PinShot shot, vexil_app::bgra::Image display) {
  const uint32_t dw = display.width, dh = display.height;
  auto image = render_bgra(std::move(display));
  if (!image || image->image.isNull()) {
    std::fprintf(stderr, "open pin window failed: %s\n", "the display copy could not be made");
    return nullptr;
  }
  const SizeF size = window_size(shot.width, shot.height, primary_display());
  return show_pin(app, new ShotPinView(app, std::move(shot), std::move(image), dw, dh), size);
}

void open_shot_pin(state::AppState& app, vexil_app::shot_delivery::ShotImage shot) {
  prune_shot_pins(app);
  std::optional<PinShot> pin = pin_shot(shot);
  if (!pin) return;
  const SizeF size = window_size(pin->width, pin->height, primary_display());
  const PixelSize pixels = device_size(size);
  QPointer<state::AppState> app_ptr(&app);
  // The worker makes only what the first paint draws; a display copy smaller than the shot
  // follows once the window is up, and until then zoom and resize draw from the shot itself.
  shell::in_background(
      [app_ptr, size, pixels, pin = std::move(*pin)]() mutable -> std::function<void()> {
        std::optional<vexil_app::bgra::Image> sized = make_sized_copy(pin, pixels);
        return [app_ptr, size, pin = std::move(pin), sized = std::move(sized)]() mutable {
          if (app_ptr.isNull()) return;
          const PixelSize copy = display_copy_size(pin.width, pin.height);
          const bool own_copy = copy != PixelSize{pin.width, pin.height};
          auto whole = render_shared_bgra(pin.pixels, pin.width, pin.height);
          if (!whole || whole->image.isNull()) {
            std::fprintf(stderr, "open pin window failed: %s\n", "the shot could not be shown");
            return;
          }
          auto first = sized ? render_bgra(std::move(*sized)) : nullptr;
          auto* view = new ShotPinView(*app_ptr, pin, std::move(whole), copy.width, copy.height,
                                       std::move(first));
          // Making the X window and mapping it are two turns of the event loop, so neither holds
          // the main thread for long.
          make_pin_window(*app_ptr, view, size);
          shell::defer(view, [view] { map_pin_window(view); });
          if (!own_copy) return;
          // Once the opening has settled, so its threads do not compete with the window's mapping.
          QObject::connect(
              view, &ShotPinView::first_painted, view,
              [pin = std::move(pin), view] {
                QTimer::singleShot(kDisplayCopyDelayMs, view, [pin, handle = QPointer(view)] {
                  shell::in_background([pin, handle]() -> std::function<void()> {
                    auto display = std::make_shared<vexil_app::bgra::Image>(make_display_copy(pin));
                    return [handle, display] {
                      if (!handle.isNull()) handle->set_display(render_bgra(std::move(*display)));
                    };
                  });
                });
              },
              Qt::SingleShotConnection);
        };
      });
}

}  // namespace vexil_ui::windows::screenshots::pin
