#include "vexil_ui/windows/screenshots/scrolling/scroller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_capture/accessibility.h"
#include "vexil_capture/targeting.h"
#include "vexil_core/thread.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/scrolling/bar_view.h"
#include "vexil_ui/windows/screenshots/scrolling/preview_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::scrolling {

namespace {

namespace scrolling = vexil_app::scrolling;
namespace screenshot = vexil_app::screenshot;
using AppPtr = QPointer<state::AppState>;

// The window the last session scrolled (0: none). The process id alone could by now belong to
// another program; the window and its _NET_WM_PID together cannot.
std::atomic<uint64_t> scroll_target_window{0};

ShotScrollBarView* open_bar(state::AppState& app) {
  return find_window<ShotScrollBarView>(app.shot_scroll_bar);
}

int clamp_int(int64_t v) {
  return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min() / 2,
                                 std::numeric_limits<int>::max() / 2));
}

// Our windows over the area of the run under way (pins, the text window...) stay off the screen
// until it ends: every frame of it is a still. Main thread only.
std::optional<StillExclusion>& run_exclusion() {
  static std::optional<StillExclusion> guard;
  return guard;
}

void hide_ours_over(state::AppState& app, const Area& area) {
  run_exclusion().reset();
  QPointer<QWidget> bar = app.shot_scroll_bar.data();
  QPointer<QWidget> preview = app.shot_scroll_preview.data();
  // The pickers keep the area open through a hole in their shape, and the bar and its preview
  // lie outside it.
  run_exclusion().emplace(hide_excluded_over(
      QRect(clamp_int(area.x), clamp_int(area.y), clamp_int(area.width), clamp_int(area.height)),
      [bar, preview](const QWidget* w) {
        return qobject_cast<const PickerWindow*>(w) != nullptr || w == bar.data() ||
               w == preview.data();
      },
      OffScreenFor::Run));
}

void show_ours_again() { run_exclusion().reset(); }

// The pickers cut the run's area out of their shape so its frames show the page, not a still.
void set_pickers_capturing(state::AppState& app, bool on, const Area& area) {
  for (const auto& handle : app.shot_area_pickers)
    if (auto* view = dynamic_cast<screenshots::area_picker::ShotAreaPickerView*>(handle.data()))
      view->set_hole(on ? std::optional<screenshots::area_picker::Area>(
                              {area.x, area.y, area.width, area.height})
                        : std::nullopt);
}

void raise_ours(state::AppState& app) {
  if (QWidget* bar = app.shot_scroll_bar.data()) x11::order_front_regardless(bar);
  if (QWidget* preview = app.shot_scroll_preview.data()) x11::order_front_regardless(preview);
}

// Shows the bar where it is not on the screen yet (a run started at once shows it only when its
// first frame is taken). The bar lies outside the run's area: the run's stills never see it, so
// it is not held back while they hide our windows over the area.
void show_bar(ShotScrollBarView& bar) {
  if (bar.isVisible()) return;
  bar.show();
  x11::order_front_regardless(&bar);
}

// What a run's finish needs, kept by its thread.
struct RunState {
  AppPtr app;
  RunFlag active;
  std::shared_ptr<ScrollControl> control;
  bool manual = false;
  Area area;
  bool auto_save = true;
  vexil_app::settings::Settings settings;
};

void deliver(state::AppState& app, const RunState& run,
             std::shared_ptr<scrolling::ScrollResult> shot,
             std::optional<std::filesystem::path> path, std::optional<std::string> save_error) {
  const DeliveryEffects fx =
      plan_delivery(save_error, shot->full, shot->lost_at, shot->lost_after_lines,
                    shot->pointer_left, shot->side_left_out);
  if (fx.log) shell::dlog::log_line(*fx.log);
  if (fx.close_scroller) close_shot_scroller(app);
  if (fx.present) {
    flow::ShotImage image;
    image.path = std::move(path);
    image.saved_by_capture = image.path.has_value();
    image.bgra = std::move(shot->pixels);
    image.width = shot->width;
    image.height = shot->height;
    image.rect = run.area;
    image.mode = screenshot::ShotCaptureMode::Scrolling;
    image.shortfall = fx.shortfall;
    flow::present_shot(app, std::move(image));
  }
  if (fx.activate_target && scroller_services().activate_target)
    scroller_services().activate_target();
  // Each says what the shot lacks and how to get it: on the screen long enough to act on.
  for (const std::string& toast : fx.toasts) open_shot_lasting_notice(i18n::manager::t(toast));
  if (fx.lost_lines)
    open_shot_lasting_notice(i18n::manager::t_count("shot-scroll-lost-lines", *fx.lost_lines));
  else if (fx.lost_at)
    open_shot_lasting_notice(i18n::manager::t_arg("shot-scroll-lost", "px", *fx.lost_at));
}

void begin_scroll_run(state::AppState& app, ShotScrollBarView& bar, bool manual);

// A manual run tells its user at once when the page ran past what the capture holds, and again
// when it joins: the session marks it in the preview slot, the bar shows it while the run lasts.
void watch_page_lost(ShotScrollBarView& bar, std::shared_ptr<scrolling::ScrollPreview> preview,
                     RunFlag active) {
  auto* timer = new QTimer(&bar);
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, &bar, [timer, &bar, preview, active] {
    if (!active->load(std::memory_order_relaxed)) {
      timer->deleteLater();
      return;
    }
    bool lost = false;
    {
      std::lock_guard lock(preview->mu);
      lost = preview->lost;
    }
    if (!show_page_lost(bar.state(), lost)) return;
    shell::dlog::log_line(lost ? "shot scroll: lost the page, asking to scroll back"
                               : "shot scroll: found the page again");
    bar.refresh();
  });
  timer->start();
}

void finish_scroll_run(const RunState& run, RunResult result) {
  if (run.app.isNull()) return;
  state::AppState& app = *run.app;
  // A superseded run's finish leaves the windows to the run that replaced it.
  if (run.active->load(std::memory_order_relaxed)) show_ours_again();
  ShotScrollBarView* bar = open_bar(app);
  const FinishEffects fx =
      plan_finish(outcome_of(result), run.active->load(std::memory_order_relaxed), run.manual,
                  run.control->stop.load(std::memory_order_relaxed), bar != nullptr, run.auto_save);
  if (fx.log) shell::dlog::log_line(*fx.log);
  if (fx.close_scroller) close_shot_scroller(app);
  if (fx.open_settings && scroller_services().open_injection_settings)
    scroller_services().open_injection_settings();
  if (fx.bar_message && bar != nullptr && fx.restart_manual) {
    bar->state().phase = ScrollPhase::Manual;
    bar->state().message = *fx.bar_message;
    begin_scroll_run(app, *bar, true);
    bar->refresh();
    show_bar(*bar);
  } else if (fx.bar_message && bar != nullptr) {
    reset_bar(bar->state(), *fx.bar_message);
    set_pickers_capturing(app, false, run.area);
    bar->refresh();
    show_bar(*bar);
  }
  if (fx.close_preview) close_shot_scroll_preview(app);
  if (fx.toast) open_shot_toast(i18n::manager::t(*fx.toast));
  if (!fx.deliver) return;
  auto shot = std::make_shared<scrolling::ScrollResult>(std::move(*result));
  if (!fx.save) {
    deliver(app, run, std::move(shot), std::nullopt, std::nullopt);
    return;
  }
  // A long shot is a large PNG: written on the pool, presented when it is on disk.
  shell::in_lane(
      shell::Lane::Capture,
      [run, shot]() -> std::function<void()> {
        const screenshot::CaptureRect rect{double(run.area.x), double(run.area.y),
                                           double(run.area.width), double(run.area.height)};
        auto saved = screenshot::ScreenshotPipeline::save(shot->pixels, shot->width, shot->height,
                                                          screenshot::ShotCaptureMode::Scrolling,
                                                          rect, run.settings);
        std::optional<std::filesystem::path> path;
        std::optional<std::string> error;
        if (saved)
          path = *saved;
        else
          error = saved.error().message();
        return [run, shot, path = std::move(path), error = std::move(error)]() mutable {
          if (!run.app.isNull()) deliver(*run.app, run, shot, std::move(path), std::move(error));
        };
      },
      [run](const std::string& text) {
        if (!run.app.isNull())
          deliver(*run.app, run, std::make_shared<scrolling::ScrollResult>(), std::nullopt, text);
      });
}

void begin_scroll_run(state::AppState& app, ShotScrollBarView& bar, bool manual) {
  const RunHandles handles = begin_run(bar.state());
  auto preview = std::make_shared<scrolling::ScrollPreview>();
  RunState run;
  run.app = &app;
  run.active = handles.active;
  run.control = handles.control;
  run.manual = manual;
  run.area = bar.area();
  run.settings = app.settings;
  run.auto_save = app.settings.screenshot.auto_save_to_file;
  const bool horizontal = app.settings.screenshot.scroll_horizontal;
  hide_home_for_shot(app);
  set_pickers_capturing(app, true, run.area);
  open_shot_scroll_preview(app, run.area, preview, horizontal);
  hide_home_for_shot(app);
  shell::defer([app = AppPtr(&app)] {
    if (!app.isNull()) hide_home_for_shot(*app);
  });
  scrolling::ScrollCaptureParams params;
  params.area = run.area;
  params.control = handles.control;
  params.preview = preview;
  params.max_px = scrolling::kMaxScrollLength;
  params.horizontal = horizontal;
  params.mode = manual ? scrolling::ScrollMode::Manual : scrolling::ScrollMode::Auto;
  // The bar asks the user to scroll: not before the page's top is in the first frame.
  params.on_first_frame = [app = AppPtr(&app), active = handles.active] {
    if (QCoreApplication* main = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          main,
          [app, active] {
            if (app.isNull() || !active->load(std::memory_order_relaxed)) return;
            if (ShotScrollBarView* bar = open_bar(*app)) show_bar(*bar);
          },
          Qt::QueuedConnection);
  };
  hide_ours_over(app, run.area);
  if (manual) watch_page_lost(bar, preview, handles.active);
  auto session = scroller_services().session;
  // The session blocks for the whole run: a thread of its own, not a pool worker.
  auto spawned = vexil_core::spawn_named(
      "vexil-scroll-run", [run, params = std::move(params), session = std::move(session)] {
        auto result = std::make_shared<RunResult>(session(params));
        // A program quitting meanwhile has no main loop left to finish on.
        if (QCoreApplication* main = QCoreApplication::instance())
          QMetaObject::invokeMethod(
              main, [run, result] { finish_scroll_run(run, std::move(*result)); },
              Qt::QueuedConnection);
      });
  if (!spawned) {
    finish_scroll_run(run, vexil_core::Err(screenshot::ScreenshotError::encode(
                               "no thread for the run: " + spawned.error())));
  }
}

void start_auto(state::AppState& app, ShotScrollBarView& bar) {
  const bool injection =
      scroller_services().injection_available && scroller_services().injection_available();
  const StartPlan plan = start_auto_scroll(bar.state(), injection);
  if (plan.ask_permission && scroller_services().open_injection_settings)
    scroller_services().open_injection_settings();
  if (plan.begin) begin_scroll_run(app, bar, false);
  bar.refresh();
}

void close_scroll_bar(state::AppState& app, ShotScrollBarView& bar) {
  end_run(bar.state());
  bar.hide();
  shell::defer([app = AppPtr(&app)] {
    if (!app.isNull()) close_shot_scroller(*app);
  });
}

RunResult run_session(scrolling::ScrollCaptureParams params) {
  scrolling::ScrollServices services = scrolling::default_scroll_services();
  auto focus = std::move(services.focus_target);
  services.focus_target = [focus](double x, double y) {
    auto target = focus(x, y);
    scroll_target_window.store(target ? target->window : 0);
    return target;
  };
  auto session = scrolling::ScrollCaptureSession::begin(std::move(params), std::move(services));
  if (!session) return vexil_core::Err(session.error());
  return std::move(*session).run();
}

}  // namespace

bool window_belongs_to(uint64_t window, int32_t pid) {
  if (window == 0 || pid <= 0) return false;
  return x11::window_pid(window) == uint32_t(pid);
}

ScrollerServices ScrollerServices::system() {
  ScrollerServices s;
  s.injection_available = [] { return vexil_capture::sources::input_injection_available(); };
  s.open_injection_settings = [] { vexil_capture::open_accessibility_settings(); };
  s.session = run_session;
  s.main_display_height = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? double(screen->geometry().height()) : 900.0;
  };
  s.screen_at = [](double x, double y) {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(int(x), int(y)));
    if (screen == nullptr) {
      const QScreen* first = QGuiApplication::primaryScreen();
      if (first == nullptr) return ScreenFrame{0, 0, 1440, 900};
      return ScreenFrame{0, 0, double(first->geometry().width()),
                         double(first->geometry().height())};
    }
    const QRect g = screen->geometry();
    return ScreenFrame{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
  };
  s.activate_target = [] {
    const int32_t pid = vexil_capture::sources::scroll_target_pid().load();
    if (pid > 0 && window_belongs_to(scroll_target_window.load(), pid))
      vexil_capture::sources::activate_pid(pid);
  };
  return s;
}

ScrollerServices& scroller_services() {
  static ScrollerServices services = ScrollerServices::system();
  return services;
}

bool scroll_bar_open(const state::AppState& app) {
  return qobject_cast<ShotScrollBarView*>(app.shot_scroll_bar.data()) != nullptr;
}

void open_shot_scroller_ex(state::AppState& app, const Area& area, bool start, bool autoscroll) {
  hide_home_for_shot(app);
  close_shot_scroll_bar(app);
  const BarPlace place = bar_place(area, scroller_services().main_display_height());
  if (place.trimmed) shell::dlog::log_line("shot scroll: area trimmed below the bar");
  auto* bar = new ShotScrollBarView(place.run_area, theme::is_dark(app.settings.general.theme));
  // Centred under the selection whatever the width its first message gave it.
  bar->move(clamp_int(place.x + kBarWidth / 2 - bar->width() / 2), clamp_int(place.y));
  QPointer<ShotScrollBarView> weak(bar);
  AppPtr owner(&app);
  bar->on_effect = [owner, weak](BarEffect effect) {
    if (owner.isNull() || weak.isNull()) return;
    if (effect == BarEffect::StartAuto) start_auto(*owner, *weak);
    if (effect == BarEffect::Close) close_scroll_bar(*owner, *weak);
  };
  // A run that starts at once shows the bar when its first frame is taken: a wheel turned
  // before that would scroll the page's top out of the shot.
  if (start) {
    bar->setAttribute(Qt::WA_DeleteOnClose, true);
  } else {
    show_new_window(bar);
    x11::order_front_regardless(bar);
  }
  app.shot_scroll_bar = bar;
  // The bar never takes the keyboard: Escape comes through the picker monitors and their watch.
  // The other picker keys stay with the target window, which the user may scroll with them.
  picker_monitors::install_picker_monitors(picker_monitors::KeyGrab::EscapeOnly);
  picker_watch::start_picker_watch_once(app);
  if (!start) return;
  QTimer::singleShot(scroller_services().start_delay, bar, [owner, weak, autoscroll] {
    if (owner.isNull() || weak.isNull()) return;
    if (autoscroll) {
      start_auto(*owner, *weak);
      return;
    }
    start_manual(weak->state());
    begin_scroll_run(*owner, *weak, true);
    weak->refresh();
  });
}

void close_shot_scroll_bar(state::AppState& app) {
  show_ours_again();
  if (ShotScrollBarView* bar = open_bar(app)) {
    end_run(bar->state());
    bar->close();
  }
  app.shot_scroll_bar.clear();
  close_shot_scroll_preview(app);
}

void close_shot_scroller(state::AppState& app) {
  close_shot_scroll_bar(app);
  screenshots::area_picker::close_area_pickers(app);
  close_shot_pickers(app);
  show_home_after_shot();
  if (auto restore = screenshots::area_picker::picker_services().restore_desktop) restore();
  auto activate = scroller_services().activate_target;
  if (!activate) return;
  activate();
  shell::defer([activate] { activate(); });
}

void open_shot_scroll_preview(state::AppState& app, const Area& area,
                              std::shared_ptr<scrolling::ScrollPreview> frame, bool horizontal) {
  close_shot_scroll_preview(app);
  const ScreenFrame screen = scroller_services().screen_at(double(area.x) + area.width / 2.0,
                                                           double(area.y) + area.height / 2.0);
  const auto place = preview_place(area, screen, horizontal);
  if (!place) {
    shell::dlog::log_line("shot scroll: no room for the preview outside the area");
    return;
  }
  auto* view = new ShotScrollPreviewView(*place, std::move(frame), horizontal,
                                         theme::is_dark(app.settings.general.theme));
  // The session raises the scrolled window: ours go back above it with the first thumbnail.
  view->on_first_image = [owner = AppPtr(&app)] {
    if (!owner.isNull()) raise_ours(*owner);
  };
  show_new_window(view);
  x11::order_front_regardless(view);
  app.shot_scroll_preview = view;
  hide_home_for_shot(app);
}

void close_shot_scroll_preview(state::AppState& app) {
  if (auto* view = find_window<ShotScrollPreviewView>(app.shot_scroll_preview)) view->close();
  app.shot_scroll_preview.clear();
}

}  // namespace vexil_ui::windows::screenshots::scrolling
