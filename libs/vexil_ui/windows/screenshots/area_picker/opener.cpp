#include "vexil_ui/windows/screenshots/area_picker/opener.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/settings.h"
#include "vexil_capture/content.h"
#include "vexil_capture/still.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/still_redraw.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

using vexil_capture::CaptureTarget;

// The program's own windows stay off the stills while they are taken.
std::optional<StillExclusion>& held_exclusion() {
  static std::optional<StillExclusion> held;
  return held;
}

constexpr std::chrono::milliseconds kDialogsLeave{150};

// Raised by every opening and closing: stills of an older opening are dropped.
uint64_t& opening_seq() {
  static uint64_t seq = 0;
  return seq;
}

QRect panel_geometry(const PickerServices::DisplayStill& display) {
  return QRect(int(std::lround(display.x)), int(std::lround(display.y)),
               int(std::lround(display.width)), int(std::lround(display.height)));
}

// One buffer per display for the next still of that display to be written into: the grab made
// while preparing, then each opening's still once nothing holds it. Its pages are in memory
// already, where a fresh 4K still's 33 MB would be faulted in page by page (the pool thread that
// grabs may have no freed memory of that size).
// Never destroyed: a still may be let go while the program ends.
struct SpareBuffers {
  std::mutex guard;
  std::map<uint32_t, std::vector<uint8_t>> by_display;
};
SpareBuffers& spares() {
  static auto* spares = new SpareBuffers;
  return *spares;
}

void keep_spare(uint32_t display_id, std::vector<uint8_t> pixels) {
  std::lock_guard lock(spares().guard);
  spares().by_display[display_id] = std::move(pixels);
}

std::vector<uint8_t> take_spare(uint32_t display_id) {
  std::lock_guard lock(spares().guard);
  auto& spare_buffers = spares().by_display;
  auto it = spare_buffers.find(display_id);
  if (it == spare_buffers.end()) return {};
  std::vector<uint8_t> pixels = std::move(it->second);
  spare_buffers.erase(it);
  return pixels;
}

// Panels of closed pickers, hidden, for the next opening on the same display.
std::vector<QPointer<ShotAreaPickerView>>& parked_panels() {
  static std::vector<QPointer<ShotAreaPickerView>> parked;
  return parked;
}

void park(ShotAreaPickerView* view) {
  // A panel made the framed window around a playback is no panel of a display any more: it goes.
  const bool framed = view->picker().region_window.saved_origin.has_value();
  view->park();
  if (framed) {
    view->deleteLater();
    return;
  }
  auto& parked = parked_panels();
  std::erase_if(parked, [](const QPointer<ShotAreaPickerView>& p) { return p.isNull(); });
  if (std::find(parked.begin(), parked.end(), view) != parked.end()) return;
  static bool discard_at_quit = false;
  if (!discard_at_quit && QCoreApplication::instance() != nullptr) {
    // Kept panels are ours to delete; the application may end with some parked.
    discard_at_quit = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(), [] { discard_parked_panels(); });
  }
  parked.emplace_back(view);
}

// Whether a panel made earlier serves this display as it is now. Under a compositing manager a
// panel's window has an alpha channel (its paint is opaque all the same): a manager drawing
// client-side shadows leaves such windows without one, so no panel's shadow falls on the still of
// the display beside it. The window's visual is chosen when it is made: a panel made with or
// without a manager running does not serve once that changed.
bool serves(const ShotAreaPickerView* view, uint32_t display_id, const QRect& geometry,
            bool composited) {
  return view != nullptr && view->picker_display() == display_id && view->geometry() == geometry &&
         view->testAttribute(Qt::WA_TranslucentBackground) == composited;
}

// A parked panel made for this display and geometry, taken out of the pool; none: a new one.
ShotAreaPickerView* take_parked(uint32_t display_id, const QRect& geometry, bool composited) {
  auto& parked = parked_panels();
  for (auto it = parked.begin(); it != parked.end(); ++it) {
    ShotAreaPickerView* view = it->data();
    if (!serves(view, display_id, geometry, composited)) continue;
    parked.erase(it);
    return view;
  }
  return nullptr;
}

ShotAreaPickerView* make_panel(state::AppState& app, PickerState picker, const QRect& geometry,
                               bool composited) {
  picker.annotate.defaults = annotate::tool_defaults(
      app.settings.general.annotate_palette(), app.settings.screenshot.remember_annotate_style,
      app.settings.screenshot.annotate_style_memory);
  const uint32_t display_id = picker.display_id;
  auto* view = new ShotAreaPickerView(&app, std::move(picker));
  if (composited) view->setAttribute(Qt::WA_TranslucentBackground);
  view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                       Qt::WindowStaysOnTopHint);
  // The role the program finds its overlays by; playback gives the panel a title the user reads.
  windows::set_picker_panel_window(view, display_id);
  view->setGeometry(geometry);
  view->remember_display(display_id);
  return view;
}

// Each panel learns where all the panels lie in its own view points: a selection and its edges
// may cross from one display to the next. And where its monitor's docks leave room for its bars.
void reach_over_all_panels(state::AppState& app) {
  QRectF all;  // root pixels
  for (const auto& handle : app.shot_area_pickers)
    if (handle) all |= QRectF(handle->pos(), QSizeF(handle->size()) * handle->devicePixelRatioF());
  for (const auto& handle : app.shot_area_pickers)
    if (auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data())) {
      const PointF from = view->from_root_pixels(all.topLeft());
      const PointF to = view->from_root_pixels(all.bottomRight());
      view->picker_state().reach = RectF{from.x, from.y, to.x - from.x, to.y - from.y};
      const QRect room = windows::work_area(QGuiApplication::screenAt(view->geometry().center()))
                             .translated(-view->pos());
      if (!room.isEmpty())
        view->picker_state().room =
            RectF{float(room.x()), float(room.y()), float(room.width()), float(room.height())};
    }
}

void map_panels(state::AppState& app, state::ShotPickerMode mode,
                const std::optional<state::PendingRect>& pending_rect,
                std::vector<PickerServices::DisplayStill> stills) {
  // Panels kept for a display that is gone or has moved are of no further use.
  const bool composited = x11::compositing_manager_running();
  std::erase_if(parked_panels(), [&stills, composited](const QPointer<ShotAreaPickerView>& view) {
    const bool current = std::any_of(stills.begin(), stills.end(), [&](const auto& display) {
      return serves(view.data(), display.display_id, panel_geometry(display), composited);
    });
    if (!current && !view.isNull()) view->deleteLater();
    return !current;
  });
  const QPoint pointer = QCursor::pos();
  int opened = 0;
  ShotAreaPickerView* under_pointer = nullptr;
  for (auto& display : stills) {
    PickerState picker;
    picker.mode = mode;
    picker.display_id = display.display_id;
    picker.origin_x = display.x;
    picker.origin_y = display.y;
    picker.still = std::move(display.still);
    picker.pending_rect = pending_rect;
    const QRect geometry = panel_geometry(display);
    const uint32_t display_id = display.display_id;
    ShotAreaPickerView* view = take_parked(display_id, geometry, composited);
    if (view != nullptr) {
      view->restart(&app, std::move(picker));
    } else {
      view = make_panel(app, std::move(picker), geometry, composited);
    }
    QPointer<state::AppState> owner(&app);
    view->on_handover = [owner](Handover handover) {
      if (!owner.isNull()) hand_over(*owner, std::move(handover));
    };
    view->on_dismiss = [owner] {
      if (!owner.isNull()) close_area_pickers(*owner);
    };
    if (!picker_services().show_panel(view)) {
      shell::dlog::warn("shot area picker: panel of display " + std::to_string(display_id) +
                        " could not be shown");
      delete view;
      continue;
    }
    // A kept panel maps where it was in the stacking order: windows opened since are above it.
    view->raise();
    app.shot_area_pickers.emplace_back(view);
    ++opened;
    if (under_pointer == nullptr && geometry.contains(pointer)) under_pointer = view;
  }
  reach_over_all_panels(app);
  if (under_pointer == nullptr && !app.shot_area_pickers.empty())
    under_pointer = dynamic_cast<ShotAreaPickerView*>(app.shot_area_pickers.front().data());
  if (under_pointer != nullptr) {
    under_pointer->activateWindow();
    under_pointer->setFocus();
    under_pointer->grab_keys();
  }
  shell::dlog::log_line("shot area picker: opened " + std::to_string(opened) + " overlay(s)");
  if (opened == 0) return;
  picker_watch::prepare_shot_pickers(app);
}

// The X server reads a panel's shared buffer for the first time at the panel's first flush on
// screen, a page fault for every page it touches: over 100 ms for a 4K panel on a loaded machine,
// all of it in the first opening. The panel goes on screen once while it is prepared, showing
// the screen as it is (its buffer holds the grab just taken), letting the pointer through, and
// off again in the same breath: the server has then read the whole buffer.
void warm_on_screen(ShotAreaPickerView* view, QBackingStore& store, const QRect& whole) {
  QWindow* handle = view->windowHandle();
  if (handle == nullptr) return;
  // No paint of the picker itself: what goes on screen is the buffer written above.
  view->setUpdatesEnabled(false);
  handle->setFlag(Qt::WindowTransparentForInput, true);
  view->show();
  store.flush(QRegion(whole), handle);
  view->hide();
  handle->setFlag(Qt::WindowTransparentForInput, false);
  view->setUpdatesEnabled(true);
}

}  // namespace

PickerServices PickerServices::system() {
  PickerServices services;
  services.stills = [](bool include_own_windows) {
    std::vector<DisplayStill> result;
    // Fresh: a monitor plugged in a minute ago must get its panel too.
    auto backend = vexil_capture::default_backend();
    auto content = backend.cache.fresh_shareable_content();
    if (!content) {
      shell::dlog::warn("shot area picker: err=" + content.error().message());
      return result;
    }
    vexil_capture::CaptureFilterOptions options;
    options.exclude_own_windows = !include_own_windows;
    const auto& displays = (*content)->displays;
    for (size_t i = 0; i < displays.size(); ++i) {
      const auto& bounds = displays[i].bounds;
      const uint32_t id = vexil_capture::display_id_at(**content, i);
      DisplayStill display;
      display.display_id = id;
      display.x = bounds.x;
      display.y = bounds.y;
      display.width = bounds.width;
      display.height = bounds.height;
      auto still =
          vexil_capture::capture_still(CaptureTarget::Display{id}, options, take_spare(id));
      if (still) {
        Still frozen;
        frozen.width = still->width;
        frozen.height = still->height;
        frozen.scale = std::max(double(still->width) / std::max(bounds.width, 1.0), 1.0);
        // When the last holder lets the still go, its buffer is kept for the next opening's
        // still of this display (the buffer was made here, not const: it may be moved from).
        auto* owned = new std::vector<uint8_t>(std::move(still->pixels));
        frozen.pixels = std::shared_ptr<const std::vector<uint8_t>>(
            owned, [id](const std::vector<uint8_t>* buffer) {
              auto* own = const_cast<std::vector<uint8_t>*>(buffer);
              keep_spare(id, std::move(*own));
              delete own;
            });
        display.still = std::move(frozen);
      } else {
        shell::dlog::warn("shot area picker: still of display " + std::to_string(i) +
                          ": err=" + still.error().message());
      }
      result.push_back(std::move(display));
    }
    return result;
  };
  services.stage_desktop = [](const vexil_app::settings::StageOptions& options) {
    return vexil_app::recording_stage::apply_for_screenshot(options);
  };
  services.restore_desktop = [] { vexil_app::recording_stage::restore_if_shot_owned(); };
  services.pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  services.show_panel = [](QWidget* panel) {
    panel->show();
    return panel->isVisible();
  };
  return services;
}

PickerServices& picker_services() {
  static PickerServices services = PickerServices::system();
  return services;
}

std::chrono::milliseconds still_delay(state::ShotPickerMode mode, bool clean_desktop) {
  const auto m = uint8_t(mode);
  return clean_desktop && (m < 1 || m > 4) ? std::chrono::milliseconds(300)
                                           : std::chrono::milliseconds(0);
}

std::vector<PickerServices::DisplayStill> take_stills(PickerServices& services,
                                                      const vexil_app::settings::Settings& settings,
                                                      state::ShotPickerMode mode) {
  const auto delay = still_delay(mode, settings.screenshot.clean_desktop);
  const bool staged = delay.count() > 0 &&
                      services.stage_desktop(vexil_app::screenshot::shot_stage_options(settings));
  if (delay.count() > 0) services.pause(delay);
  auto stills = services.stills(settings.screenshot.include_vexil);
  if (staged) services.restore_desktop();
  return stills;
}

bool keep_area_clip(state::AppState& app) {
  for (const auto& handle : app.shot_area_pickers) {
    auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data());
    recordings::area_recording::RegionRecorder* r =
        view != nullptr ? region_recorder(*view) : nullptr;
    if (r == nullptr || r->state() == nullptr ||
        r->state()->phase == recordings::area_recording::RegionPhase::Idle)
      continue;
    if (r->state()->mini_open) {
      playback::close_region_minis();
      playback::restore_from_region_mini(app);
    }
    return true;
  }
  return false;
}

namespace {

void close_window_pickers(state::AppState& app) {
  // A window picker left under the panels would take the Escape meant for them and end whatever
  // they hold (a clip waiting in the mini window) without its question.
  const state::WindowList pickers = std::move(app.shot_window_pickers);
  app.shot_window_pickers.clear();
  for (const auto& handle : pickers)
    if (QWidget* picker = handle.data()) picker->close();
  if (pickers.empty()) return;
  // What the window picker took off the screen comes back as on its cancel, before the stills and
  // the panels over it: the area picker hides none of it, and its take and playback, which may
  // last, would keep it hidden until the last of them closed.
  show_home_after_shot();
  if (shot_services().restore_desktop) shot_services().restore_desktop();
}

}  // namespace

void open_shot_area_picker(state::AppState& app, state::ShotPickerMode mode,
                           std::optional<state::PendingRect> pending_rect) {
  // A new picker would throw the clip away with the old one: the request shows the clip instead.
  if (keep_area_clip(app)) return;
  close_area_pickers(app);
  close_window_pickers(app);
  app.shot_picker_mode = mode;
  const uint64_t seq = ++opening_seq();
  // A dialog that just left the screen is still drawn until the window manager unmaps its
  // frame (without a compositing manager the frame's old pixels stay): the stills wait for that.
  const bool dialogs_left = picker_hold::hold_dialogs() > 0;
  // Our windows that stay (tiles) draw what the others uncovered before the grab on its thread.
  held_exclusion().emplace(hide_excluded_redrawing_the_rest());
  shell::in_background([app = QPointer<state::AppState>(&app), mode, seq, settings = app.settings,
                        pending_rect, dialogs_left]() -> std::function<void()> {
    if (dialogs_left) picker_services().pause(kDialogsLeave);
    auto stills = take_stills(picker_services(), settings, mode);
    return [app, mode, seq, pending_rect, stills = std::move(stills)]() mutable {
      if (seq != opening_seq()) return;
      held_exclusion().reset();
      if (app.isNull()) return;
      map_panels(*app, mode, pending_rect, std::move(stills));
    };
  });
}

void prepare_panels(state::AppState& app) {
  // The first window shown starts the accessibility bridge, which connects to the session bus
  // and, with none running, waits while D-Bus forks a launcher (40 ms and more): started here,
  // not inside the first opening's show(). And before the stills' buffers below are written:
  // after a fork every page written again is copied once, 41 MB of them at the first opening.
  QAccessible::isActive();
  shell::in_background([app = QPointer<state::AppState>(&app)]() -> std::function<void()> {
    auto content = vexil_capture::cached_shareable_content();
    if (!content) return {};
    std::vector<PickerServices::DisplayStill> displays;
    std::vector<std::optional<vexil_capture::StillImage>> grabs;
    for (size_t i = 0; i < (*content)->displays.size(); ++i) {
      const auto& bounds = (*content)->displays[i].bounds;
      const uint32_t id = vexil_capture::display_id_at(**content, i);
      displays.push_back({id, bounds.x, bounds.y, bounds.width, bounds.height, {}});
      // One grab opens the capture connection and sizes its shared memory; its buffer is kept
      // for the first opening's still of this display, after the panel's warm-up has shown it.
      auto still = vexil_capture::capture_still(CaptureTarget::Display{id});
      grabs.push_back(still ? std::optional(std::move(*still)) : std::nullopt);
    }
    return [app, displays = std::move(displays), grabs = std::move(grabs)]() mutable {
      const auto keep_grabs = [&grabs, &displays] {
        for (size_t i = 0; i < grabs.size(); ++i)
          if (grabs[i]) keep_spare(displays[i].display_id, std::move(grabs[i]->pixels));
      };
      // An opening under way makes its own panels. Nor is a panel warmed on the screen over a
      // recording source picker: it would show over the picker for a moment.
      if (app.isNull() || !app->shot_area_pickers.empty() || picker_hold::any_picker_up())
        return keep_grabs();
      const bool composited = x11::compositing_manager_running();
      for (size_t i = 0; i < displays.size(); ++i) {
        const auto& display = displays[i];
        const QRect geometry = panel_geometry(display);
        if (const auto& parked = parked_panels();
            std::any_of(parked.begin(), parked.end(), [&](const auto& view) {
              return serves(view.data(), display.display_id, geometry, composited);
            }))
          continue;
        PickerState picker;
        picker.display_id = display.display_id;
        ShotAreaPickerView* view = make_panel(*app, std::move(picker), geometry, composited);
        view->winId();
        // One paint off screen loads what every paint needs (fonts, glyphs, the paint engine).
        QImage scratch(geometry.size().boundedTo(QSize(640, 360)), QImage::Format_RGB32);
        view->render(&scratch);
        // The window's buffer made and written once now, at the panel's size: at the first
        // opening its shared memory is in place and its pages are in memory.
        if (QBackingStore* store = view->backingStore()) {
          const QRect whole(QPoint(0, 0), geometry.size());
          const auto& grab = grabs[i];
          QImage screen;
          if (grab && grab->pixels.size() >= size_t(grab->width) * grab->height * 4)
            screen = QImage(grab->pixels.data(), int(grab->width), int(grab->height),
                            int(grab->width) * 4, QImage::Format_RGB32);
          store->resize(geometry.size());
          store->beginPaint(whole);
          if (QPaintDevice* device = store->paintDevice()) {
            QPainter painter(device);
            if (screen.isNull())
              painter.fillRect(whole, Qt::black);
            else
              painter.drawImage(whole, screen);
          }
          store->endPaint();
          if (!screen.isNull()) warm_on_screen(view, *store, whole);
        }
        park(view);
      }
      keep_grabs();
      shell::dlog::log_line("shot area picker: panels prepared");
    };
  });
}

void close_area_pickers(state::AppState& app) {
  ++opening_seq();
  held_exclusion().reset();
  for (auto& handle : app.shot_area_pickers) {
    if (auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data())) {
      park(view);
    } else if (QWidget* panel = handle.data()) {
      panel->hide();
      panel->deleteLater();
    }
  }
  app.shot_area_pickers.clear();
  picker_watch::look_soon();
}

void discard_parked_panels() {
  auto parked = std::move(parked_panels());
  parked_panels().clear();
  for (auto& view : parked) delete view.data();
}

void hand_over(state::AppState& app, Handover handover) {
  const Area& a = handover.area;
  if (handover.mode == state::ShotPickerMode::Scrolling) {
    // The pickers stay, locked, under the scrolling capture's bar.
    app.settings.screenshot.last_area =
        vexil_app::settings::CaptureArea{a.x, a.y, a.width, a.height};
    app.write_settings();
    app.notify();
    flow::open_shot_scroller_ex(app, CaptureTarget::Area{a.x, a.y, a.width, a.height}, false,
                                false);
    return;
  }
  // The panel that handed over a selection across displays holds its own display's part only.
  if (handover.crop && handover.pixels) handover.crop = crop_over_panels(app, *handover.pixels);
  close_area_pickers(app);
  app.settings.screenshot.last_area = vexil_app::settings::CaptureArea{a.x, a.y, a.width, a.height};
  app.write_settings();
  app.notify();
  const CaptureTarget::Area target{a.x, a.y, a.width, a.height};
  flow::PickerStill still;
  if (handover.crop) {
    auto image = std::make_shared<flow::ShotImage>();
    image->bgra = std::move(handover.crop->bgra);
    image->width = handover.crop->width;
    image->height = handover.crop->height;
    image->rect = target;
    still = std::move(image);
  }
  switch (handover.mode) {
    case state::ShotPickerMode::Area:
      flow::run_shot_capture_from(app, target, std::move(still));
      return;
    case state::ShotPickerMode::Ocr:
      flow::run_shot_ocr(app, target, std::move(still));
      return;
    case state::ShotPickerMode::CopyText:
      flow::run_shot_ocr_to_clipboard(app, target, std::move(still));
      return;
    case state::ShotPickerMode::Translate:
      flow::run_shot_translate(app, target, std::move(still));
      return;
    case state::ShotPickerMode::Qr:
      flow::run_shot_qr(app, target, std::move(still));
      return;
    case state::ShotPickerMode::Append:
      flow::run_append_capture_from(app, target, std::move(still));
      return;
    default:
      shell::dlog::log_line("shot area picker: this mode has no capture run yet");
      return;
  }
}

std::optional<Crop> crop_over_panels(const state::AppState& app, const Area& area) {
  std::vector<PlacedStill> stills;
  for (const auto& handle : app.shot_area_pickers)
    if (auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data()); view && view->picker().still)
      stills.push_back({view->pos().x(), view->pos().y(), *view->picker().still});
  return crop_across(area, stills);
}

void install() {
  windows::shot_services().open_area_picker = [](state::AppState& app, state::ShotPickerMode mode,
                                                 const flow::AreaPickerOptions& options) {
    open_shot_area_picker(app, mode, options.pending_rect);
  };
}

}  // namespace vexil_ui::windows::screenshots::area_picker
