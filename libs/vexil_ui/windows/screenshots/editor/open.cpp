#include "vexil_ui/windows/screenshots/editor/open.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_app/shot_delivery/load.h"
#include "vexil_render/still_export.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/opening.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/screen_fit.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

using vexil_app::shot_image_overlay::ShotOverlayCompareMode;

// The pause after the window opened before the registry and the Dock icon are settled.
constexpr int kSettleMs = 32;
// The gap kept between an editor's bottom edge and the capture bar under it.
constexpr int kClearOfBar = 8;

Capture capture_of_base(const Shot& shot) {
  Capture capture;
  capture.image = shot.pixels;
  capture.rect = shot.rect;
  capture.id = 1;
  capture.width = std::max<uint32_t>(shot.width, 1);
  capture.height = std::max<uint32_t>(shot.height, 1);
  return capture;
}

// The memory the window is first painted into is new: each of its pages costs the painting thread
// a page fault on first touch, tens of milliseconds for an editor-sized window. The backing store
// is made at the window's size now and its pages are put in place on the worker pool meanwhile;
// the kernel populates them without changing what they hold, so painting may start at any time.
void prefault_backing_store(QWidget* window) {
  QBackingStore* store = window->backingStore();
  if (store == nullptr) return;
  if (store->size() != window->size()) store->resize(window->size());
  const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
  if (image == nullptr || image->isNull()) return;
  const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const auto from = uintptr_t(image->constBits()) & ~(page - 1);
  const auto to = uintptr_t(image->constBits()) + uintptr_t(image->sizeInBytes());
  shell::in_lane(
      shell::Lane::General,
      [from, to]() -> std::function<void()> {
#ifdef MADV_POPULATE_WRITE
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
        return {};
      },
      {}, 100);
}

// What an editor opens with, held while the GL device starts.
struct OpenArgs {
  Shot shot;
  std::shared_ptr<const LoadedPackage> package;
  std::optional<PickerAnnotations> picker;
};

// A capture's editor opens on the monitor the capture was taken on: `place`, laid out on the
// primary screen, moved by as much as that monitor lies from it and kept within its room.
Rect on_capture_screen(Rect place, const vexil_app::screenshot::CaptureRect& captured) {
  if (captured.width <= 0 || captured.height <= 0) return place;
  const QPoint centre(int(captured.x + captured.width / 2), int(captured.y + captured.height / 2));
  const QScreen* on = QGuiApplication::screenAt(centre);
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (on == nullptr || primary == nullptr || on == primary) return place;
  const QRect from = primary->availableGeometry(), to = on->availableGeometry();
  place.width = std::min(place.width, float(to.width()));
  place.height = std::min(place.height, float(to.height()));
  place.x = std::clamp(place.x + float(to.x() - from.x()), float(to.x()),
                       float(to.x() + to.width()) - place.width);
  place.y = std::clamp(place.y + float(to.y() - from.y()), float(to.y()),
                       float(to.y() + to.height()) - place.height);
  return place;
}

}  // namespace

OpenServices OpenServices::system() {
  OpenServices services;
  services.look = [] { return vexil_app::shot_bg_preset::opening_background(); };
  services.screen_area = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1432, 800);
    // The capture bar along the bottom of the screen stays clear of editors.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QLatin1String("capture-control-bar-root") || !w->isVisible()) continue;
      const QRect bar = w->frameGeometry();
      if (bar.intersects(area) && bar.top() > area.center().y())
        area.setBottom(std::max(area.top(), bar.top() - kClearOfBar));
    }
    return Rect{float(area.x()), float(area.y()), float(area.width()), float(area.height())};
  };
  services.start_renderer = [] { return vexil_render::still_export::start_device(); };
  services.renderer_started = [] { return vexil_render::still_export::device_started(); };
  return services;
}

OpenServices& open_services() {
  static OpenServices services = OpenServices::system();
  return services;
}

namespace {

Shot shot_around(const LoadedPackage& package, std::shared_ptr<const std::vector<uint8_t>> pixels) {
  Shot shot;
  shot.pixels = std::move(pixels);
  shot.width = package.width;
  shot.height = package.height;
  if (package.project.meta.capture_rect) shot.rect = *package.project.meta.capture_rect;
  shot.mode = package.project.meta.mode;
  shot.path = package.path;
  return shot;
}

}  // namespace

Shot shot_from_package(const LoadedPackage& package) {
  return shot_around(package, std::make_shared<const std::vector<uint8_t>>(package.background));
}

Shot take_shot_from_package(LoadedPackage& package) {
  return shot_around(package,
                     std::make_shared<const std::vector<uint8_t>>(std::move(package.background)));
}

void restore_package(AnnotateState& state, const LoadedPackage& package) {
  const auto& project = package.project;
  state.doc = AnnotateDoc();
  state.doc.replace_layers(project.elements);
  state.doc.step_start = std::max<uint32_t>(project.step_start, 1);
  state.doc.step_format = project.step_format;
  state.background = project.background.style;
  state.output_size = project.background.out_size;
  state.output_size_tab = output::output_group_of(state.output_size);
  state.shot_corner_radius = project.background.style ? 0 : project.background.canvas_radius;
  state.watermark = project.watermark;
  state.shot3d = project.scene_3d;
  state.transform = project.transform;
  state.chosen_bg_preset.reset();
  if (!package.path.empty()) state.package_path = package.path;
  state.created_at = project.meta.created_at;
  if (project.meta.kept) state.opened_ms = int64_t(project.meta.kept->opened_ms);
  if (package.captures.size() >= 2 ||
      (project.captures.size() == 1 && package.captures.size() == 1))
    state.captures = package.captures;
  else
    state.captures = {capture_of_base(state.image)};
  state.opening_captures = state.captures;
  state.opening_image = state.image;
  state.opening_layers = state.doc.snapshot();
  state.overlays = package.overlays;
  state.overlay_play_ms = std::clamp<uint32_t>(project.overlay_compare.flash_ms, 200, 1000);
  state.overlay_compare = project.overlay_compare.mode;
  // Flash playback comes with the overlay panel; the record says whether it runs.
  state.overlays_playing =
      state.overlay_compare == ShotOverlayCompareMode::Flash && !state.overlays.empty();
  if (!state.overlays_playing) ++state.overlay_play_generation;
  state.changed = true;
}

void hand_over(AnnotateState& state, PickerAnnotations picker) {
  if (!picker.layers.empty()) {
    vexil_app::shot_annotate::refit_text_layers(picker.layers,
                                                float(std::max<uint32_t>(state.image.width, 1)),
                                                float(std::max<uint32_t>(state.image.height, 1)));
    state.doc = AnnotateDoc();
    state.doc.replace_layers(std::move(picker.layers));
    state.doc.step_start = std::max<uint32_t>(picker.next_step, 1);
    state.doc.step_format = picker.step_format;
    state.changed = true;
  }
  if (picker.tool) select_handed_tool(state, *picker.tool);
}

ShotAnnotateView* present_annotate_window(state::AppState& app, Shot shot,
                                          std::shared_ptr<const LoadedPackage> package,
                                          std::optional<PickerAnnotations> picker) {
  sync_annotate_windows(app);
  if (app.annotate_seq < std::numeric_limits<uint64_t>::max()) ++app.annotate_seq;
  const std::size_t open = app.annotate_windows.size();
  const bool from_package = package != nullptr;
  AnnotateState record =
      new_state(shot, app.settings.general.annotate_palette(),
                from_package ? OpeningLook{} : open_services().look(), from_package);
  record.annotate_seq = app.annotate_seq;
  if (package) restore_package(record, *package);
  if (picker) hand_over(record, std::move(*picker));

  auto* view = new ShotAnnotateView(&app, std::move(record));
  QPointer<state::AppState> weak(&app);
  // The registry forgets the editor once its window was closed. What a package's use holds (its
  // extracted wallpaper, its pictures' share of the budget) goes with the window.
  view->on_closed([weak, in_use = package ? package->in_use : nullptr](uint64_t seq) {
    if (!weak.isNull()) unregister_shot_annotate(*weak, seq);
  });
  view->on_open_file([weak](const std::filesystem::path& path) {
    if (!weak.isNull()) open_chosen_file(*weak, path);
  });
  // The window that stood for a picture on its way: the editor takes its place.
  QPointer<QWidget> opening = take_opening_window();
  if (!opening.isNull()) {
    view->setGeometry(opening->geometry());
  } else {
    const Rect place =
        on_capture_screen(editor_window_rect(open_services().screen_area(), open), shot.rect);
    view->setGeometry(int(place.x), int(place.y), int(place.width), int(place.height));
  }
  app.annotate_windows.emplace_back(view);
  // The picture is composed on the worker pool while the window is shown.
  view->refresh_picture();
  // Building the window and showing it (its first paint) each hold the main thread for a while:
  // the window is shown in a turn of the event loop of its own.
  // A timer object, not a queued call: the event loop runs what is waiting (the others' timers
  // too) before the window is shown.
  auto* turn = new QTimer(view);
  turn->setSingleShot(true);
  turn->setInterval(0);
  QObject::connect(turn, &QTimer::timeout, view, [view, turn, opening] {
    turn->deleteLater();
    show_built_window(view);
    if (!opening.isNull()) opening->close();
  });
  // Closed before its turn: the window it replaces goes with it.
  if (!opening.isNull())
    QObject::connect(view, &QObject::destroyed, opening.data(), &QWidget::close);
  turn->start();
  screen_fit::follow(view);
  return view;
}

void after_renderer(bool styled, std::function<void()> then) {
  const OpenServices& services = open_services();
  if (!styled || !services.start_renderer || !services.renderer_started ||
      services.renderer_started())
    return then();
  shell::in_background(
      [start = services.start_renderer, then]() -> std::function<void()> {
        // Without a device the picture is composed without its background, as before.
        (void)start();
        return then;
      },
      [then](const std::string&) { then(); });
}

void show_built_window(ShotAnnotateView* view) {
  // Closed, or shown or hidden by another road (Add capture) before its turn came.
  if (view->record().closed || view->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
  // A capture's editor while a screenshot picker is up (a full-screen or timed shot taken
  // meanwhile): under the pickers' panels it would be neither seen nor used. It shows, in front,
  // as the last picker goes.
  if (picker_hold::windows_wait_for_pickers()) {
    picker_hold::when_no_picker(view, [handle = QPointer<ShotAnnotateView>(view)] {
      if (!handle.isNull()) show_built_window(handle.data());
    });
    return;
  }
  view->show();
  // Each widget shown asks to be painted after the current event; asked before the window's
  // first paint, they are painted with it, not in a second paint right after it (which would wait
  // for the X server to take the first one).
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  prefault_backing_store(view);
  if (!view->isVisible()) {
    shell::dlog::warn("shot annotate: open: err=the window could not be shown");
    view->record().closed = true;
    view->deleteLater();
    return;
  }
  x11::force_window_front(view);
  if (state::AppState* app = view->app()) takeover::keep_prompt_over(*app, view);
}

void open_for_image(state::AppState& app, Shot shot, std::shared_ptr<const LoadedPackage> package,
                    std::optional<PickerAnnotations> picker) {
  sync_annotate_windows(app);
  if (shot.height > flow::kMaxAnnotateHeight) {
    drop_handed_openings();
    open_shot_toast(i18n::manager::t("shot-annotate-too-tall"));
    return;
  }
  x11::hide_overlay_windows();
  if (!app.settings_window.isNull()) x11::send_window_back(app.settings_window.data());
  // The capture road already parked its pickers; the window opens after the current event.
  QPointer<state::AppState> weak(&app);
  auto present = [weak](Shot shot, std::shared_ptr<const LoadedPackage> package,
                        std::optional<PickerAnnotations> picker) {
    if (weak.isNull()) return;
    const bool styled = package ? package->project.background.style.has_value()
                                : open_services().look().bg.has_value();
    auto args = std::make_shared<OpenArgs>(
        OpenArgs{std::move(shot), std::move(package), std::move(picker)});
    after_renderer(styled, [weak, args] {
      if (weak.isNull()) return;
      ShotAnnotateView* view = present_annotate_window(
          *weak, std::move(args->shot), std::move(args->package), std::move(args->picker));
      if (view == nullptr) return;
      QTimer::singleShot(kSettleMs, weak.data(), [weak] {
        if (weak.isNull()) return;
        sync_annotate_windows(*weak);
        refresh_dock_icon(*weak);
      });
    });
  };
  // A picture file the user opened is theirs at its full size: only captures lose their border.
  const bool user_file = shot.path && !shot.path_from_capture;
  if (user_file || keeps_border(package.get(), picker)) {
    shell::defer([present, shot = std::move(shot), package = std::move(package),
                  picker = std::move(picker)]() mutable {
      present(std::move(shot), std::move(package), std::move(picker));
    });
    return;
  }
  // The empty border is found off the main thread; a failure there opens the shot as it is.
  auto as_is = std::make_shared<Shot>(std::move(shot));
  shell::in_background(
      [present, as_is, package, picker]() -> std::function<void()> {
        Shot opened = without_empty_border(*as_is);
        return [present, opened = std::move(opened), package, picker]() mutable {
          present(std::move(opened), std::move(package), std::move(picker));
        };
      },
      [present, as_is, package, picker](const std::string&) mutable {
        present(*as_is, std::move(package), std::move(picker));
      });
}

bool keeps_border(const LoadedPackage* package, const std::optional<PickerAnnotations>& picker) {
  return package != nullptr || (picker && !picker->layers.empty());
}

Shot without_empty_border(Shot shot) {
  if (shot.unbaked)
    shot.unbaked = std::make_shared<const Shot>(captures::trimmed_capture(*shot.unbaked));
  else
    shot = captures::trimmed_capture(shot);
  return shot;
}

void open_package(state::AppState& app, std::shared_ptr<const LoadedPackage> package,
                  std::optional<PickerAnnotations> picker) {
  if (!package) return;
  Shot shot = shot_from_package(*package);
  open_for_image(app, std::move(shot), std::move(package), std::move(picker));
}

void open_chosen_file(state::AppState& app, const std::filesystem::path& path) {
  QPointer<state::AppState> weak(&app);
  shell::in_background([weak, path]() -> std::function<void()> {
    std::shared_ptr<const LoadedPackage> package;
    std::optional<Shot> image;
    std::string error;
    std::optional<PackageMessage> refused;
    if (vexil_app::shot_package::is_shot_package_path(path)) {
      auto loaded = vexil_app::shot_package::load_shot_package(path);
      if (loaded.ok()) {
        // Moved out here: a large picture copied on the main thread holds the window still.
        image = take_shot_from_package(loaded.value());
        package = std::make_shared<const LoadedPackage>(std::move(loaded.value()));
      } else {
        error = loaded.error().text;
        refused = package_open_failure(loaded.error(), path);
      }
    } else {
      image = vexil_app::shot_delivery::load_shot_image(
          path, vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt, false);
      if (!image) error = "not a readable image";
    }
    return [weak, path, package, image = std::move(image), error, refused]() mutable {
      if (weak.isNull()) return;
      if (image) return open_for_image(*weak, std::move(*image), package);
      shell::dlog::warn("shot annotate: open " + path.string() + ": err=" + error);
      open_shot_toast(refused ? refused->text() : i18n::manager::t("shot-failed"));
    };
  });
}

}  // namespace vexil_ui::windows::screenshots::editor
