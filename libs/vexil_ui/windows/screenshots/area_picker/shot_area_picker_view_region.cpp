// The panel's side of area recording (declared in region.h): the recorder made with the hooks
// it needs of the picker, and the calls the panel makes into it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/window.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/visibility.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/global_monitor.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

// "Discard this clip?" over the picker, Cancel the default; true for Discard.
bool ask_discard_clip(QWidget* over) {
  QMessageBox box(over);
  box.setObjectName(QStringLiteral("region-discard-ask"));
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(i18n::manager::t("shot-region-mini-discard-ask"));
  box.setText(i18n::manager::t("shot-region-mini-discard-ask"));
  QPushButton* discard =
      box.addButton(i18n::manager::t("common-discard"), QMessageBox::DestructiveRole);
  discard->setObjectName(QStringLiteral("region-discard-ask-discard"));
  QPushButton* cancel = box.addButton(i18n::manager::t("common-cancel"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("region-discard-ask-cancel"));
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  // Pins stay on top of every window: the question, which blocks the program until it is
  // answered, stands above them too.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const widgets::WaitingQuestion waiting(&box);
  box.exec();
  return box.clickedButton() == discard;
}

namespace srr = recordings::area_recording;

// The speaker notes leave the screen while an area clip is held (recorded, paused or played
// back): the grabs read the screen as it is, and the notes may hold what must not be recorded;
// in playback they would cover its controls and dialogs. They come back when the clip is left.
void hold_speaker_notes(ShotAreaPickerView* panel, bool hold) {
  namespace notes = recordings::speaker_notes;
  state::AppState* a = panel->app();
  if (!hold || a == nullptr) return notes::release_hold();
  notes::hold(*a, panel);
}

// Our other windows over the area (the capture bar, a notice) leave the screen while its frames
// are taken, from the countdown to the end of the take; the pickers stay, their hole shows the
// area.
std::optional<StillExclusion>& clip_exclusion() {
  static std::optional<StillExclusion> guard;
  return guard;
}

// Held from the first frame to the last of a take (a pause keeps it: the bar coming back for
// a moment would be in the next frame), and never past the panel.
void keep_ours_out_of_frames(QObject* panel, const std::optional<srr::CaptureRect>& area) {
  if (!area) return clip_exclusion().reset();
  if (clip_exclusion()) return;
  const QRect over(area->x, area->y, int(std::min<uint32_t>(area->width, INT_MAX)),
                   int(std::min<uint32_t>(area->height, INT_MAX)));
  clip_exclusion().emplace(hide_excluded_over(
      over,
      [](const QWidget* w) {
        return dynamic_cast<const ShotAreaPickerView*>(w) != nullptr ||
               qobject_cast<const PickerWindow*>(w) != nullptr;
      },
      OffScreenFor::Run));
  QObject::connect(panel, &QObject::destroyed, [] { clip_exclusion().reset(); });
}

// While frames are taken the area is the user's content: a right click there is theirs (a ring in
// the clip), not the pickers' cancel, which a right click elsewhere still is.
void hand_area_to_content(const std::optional<srr::CaptureRect>& area) {
  if (!area) return picker_monitors::set_recorded_area(std::nullopt);
  picker_monitors::set_recorded_area(picker_monitors::RecordedArea{
      double(area->x), double(area->y), double(area->width), double(area->height)});
}

bool takes_frames(srr::RegionPhase phase) {
  return phase == srr::RegionPhase::Countdown || phase == srr::RegionPhase::Recording ||
         phase == srr::RegionPhase::Paused;
}

// What the program keeps of a take in `phase` (`area` its recorded area, when one is held): our
// windows off the area while frames are taken, the right click on it the user's while it runs.
void follow_take_phase(QObject* panel, srr::RegionPhase phase,
                       const std::optional<srr::CaptureRect>& area) {
  keep_ours_out_of_frames(panel, takes_frames(phase) ? area : std::nullopt);
  hand_area_to_content(phase == srr::RegionPhase::Recording ? area : std::nullopt);
}

std::optional<annotate::AnnotateRow> recording_row(ShotAreaPickerView& view,
                                                   srr::RegionRecorder& r);

// What the recorder asks of the program (the state the panel `v` was opened on) rather than of
// the panel: toasts, the settings, the palette, the screenshot folder and the other picker
// windows around a save panel.
void add_program_hooks(srr::RegionRecorder::Hooks& hooks, ShotAreaPickerView* v) {
  hooks.toast = [](const std::string& id) { open_shot_toast(i18n::manager::t(id)); };
  hooks.persist = [v](const vexil_app::settings::RegionRecordPrefs& prefs) {
    state::AppState* a = v->app();
    if (a == nullptr) return;
    a->settings.screenshot.region_record = prefs;
    a->write_settings();
    a->notify();
  };
  hooks.palette = [v]() -> const theme::ThemePalette& {
    state::AppState* a = v->app();
    return theme::palette_for(a != nullptr ? a->settings.general.theme
                                           : vexil_app::settings::ThemeMode::Dark);
  };
  hooks.dark = [v] {
    const state::AppState* a = v->app();
    return a == nullptr || theme::is_dark(a->settings.general.theme);
  };
  hooks.screenshot_dir = [v] {
    state::AppState* a = v->app();
    const std::filesystem::path dir = a != nullptr ? a->settings.screenshot.screenshot_dir()
                                                   : vexil_app::settings::default_screenshot_dir();
    // A fresh account has no screenshot folder yet: quick saves make it, as shots do.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
  };
  hooks.hide_panels = [v] {
    state::AppState* a = v->app();
    if (a == nullptr) return;
    playback::suspend_activation_for_save_panel(*a);
    hide_picker_windows(*a);
  };
  hooks.show_panels = [v] {
    state::AppState* a = v->app();
    if (a == nullptr) return;
    show_picker_windows(*a);
    playback::resume_activation_after_save_panel(*a);
  };
}

// "Discard this clip?" for the recorder, after the panels' hooks are set.
void add_discard_question(srr::RegionRecorder::Hooks& hooks, ShotAreaPickerView* v) {
  // Over the full-screen panel, which holds the keyboard and stands above every managed window,
  // the question would open unseen: the panels step aside as around a save panel and come back
  // with the answer. The window around a playback is an ordinary window the question stands on.
  // Either way the question takes the keys while it waits: the pickers' grabs of Escape and their
  // letters rest until it is answered.
  hooks.confirm_discard = [v, hide = hooks.hide_panels, show = hooks.show_panels] {
    const bool aside = !v->picker().region_window.saved_origin && hide && show;
    if (aside) hide();
    const bool keys_rest = !aside && rest_picker_monitors();
    QPointer<ShotAreaPickerView> view(v);
    const bool discard = ask_discard_clip(v);
    if (keys_rest) wake_picker_monitors();
    if (view.isNull()) return discard;
    if (aside) {
      show();
    } else if (view->isVisible()) {
      // The window's keys (Escape to the mini window) are its own again, with or without a
      // window manager to hand the focus back.
      view->activateWindow();
    }
    return discard;
  };
}

srr::RegionRecorder* make_recorder(ShotAreaPickerView& view) {
  ShotAreaPickerView* v = &view;
  srr::RegionRecorder::Hooks hooks;
  hooks.selection = [v]() -> std::optional<srr::BarRect> {
    const auto r = selection_rect(v->picker());
    if (!r) return std::nullopt;
    return srr::BarRect{r->x, r->y, r->width, r->height};
  };
  hooks.tools = [v] {
    const annotate::PickerAnnotateState& a = v->picker().annotate;
    srr::ToolSummary t;
    t.tool = a.tool;
    t.flyout = a.menu;
    t.rgb = annotate::parse_hex_rgb(a.style.color);
    t.can_undo = !a.doc.undo_history().empty();
    t.can_redo = !a.doc.redo_history().empty();
    return t;
  };
  hooks.annotate = [v](const srr::AnnotateAction& annotate) {
    PickerAction action;
    action.kind = annotate.kind;
    if (annotate.tool) action.arg = *annotate.tool;
    v->dispatch_action(action);
  };
  hooks.layers = [v] { return v->picker().annotate.doc.layers(); };
  hooks.reset_annotation = [v] {
    annotate::reset_annotate_state(v->picker_state().annotate);
    v->update();
  };
  hooks.exited = [v] {
    hold_speaker_notes(v, false);
    follow_take_phase(v, srr::RegionPhase::Idle, std::nullopt);
    v->picker_state().region_recording = false;
    v->picker_state().region_phase = srr::RegionPhase::Idle;
    v->resume_tick();
    v->update();
  };
  add_program_hooks(hooks, v);
  hooks.set_hole = [v](std::optional<srr::CaptureRect> hole,
                       const std::vector<srr::BarRect>& kept) {
    if (!hole) return v->set_hole(std::nullopt);
    v->set_hole(Area{hole->x, hole->y, hole->width, hole->height});
    // What the bars paint over the hole stays on the panel.
    QRegion bars;
    for (const srr::BarRect& b : kept) bars += QRectF(b.x, b.y, b.width, b.height).toAlignedRect();
    if (!bars.isEmpty() && !v->mask().isEmpty()) v->setMask(v->mask().united(bars));
  };
  hooks.panel_row = [v]() -> std::optional<srr::BarRect> {
    srr::RegionRecorder* r = region_recorder(*v);
    if (r == nullptr) return std::nullopt;
    const auto row = recording_row(*v, *r);
    if (!row) return std::nullopt;
    return srr::BarRect{row->frame.x, row->frame.y, row->frame.width, row->frame.height};
  };
  hooks.open_mini = [v] { playback::open_region_mini(*v); };
  add_discard_question(hooks, v);
  // The picker's own box move: the selection follows the pointer while the button is held.
  hooks.move_box = [v](float x, float y) {
    PickerState& s = v->picker_state();
    s.dragging = true;
    s.moving = true;
    s.edge_dragging = false;
    s.move_origin = PointF{x, y};
  };
  hooks.end_move = [v] {
    PickerState& s = v->picker_state();
    s.dragging = false;
    s.moving = false;
    s.move_origin.reset();
    s.settled = true;
    v->update();
  };
  hooks.area = [v]() -> std::optional<srr::CaptureRect> {
    const auto a = selection_on_screen(v->picker(), float(v->width()), float(v->height()));
    if (!a) return std::nullopt;
    return srr::CaptureRect{a->x, a->y, a->width, a->height};
  };
  // Told after a paint too: the program's state follows once the paint is over.
  hooks.phase_changed = [v](srr::RegionPhase phase) {
    hold_speaker_notes(v, phase != srr::RegionPhase::Idle);
    srr::RegionRecorder* r = region_recorder(*v);
    follow_take_phase(
        v, phase,
        r != nullptr && r->state() ? std::optional(r->state()->capture_rect) : std::nullopt);
    v->picker_state().region_phase = phase;
    v->update();
  };
  // The program and the window follow through the panel's plan, which only queues its steps
  // (so it may be asked from within a paint).
  hooks.playback_changed = [v](bool) { v->sync_region_window(); };
  return new srr::RegionRecorder(v, std::move(hooks));
}

srr::RegionRecorder* find_recorder(ShotAreaPickerView& view) {
  for (QObject* child : view.children())
    if (auto* r = dynamic_cast<srr::RegionRecorder*>(child)) return r;
  return nullptr;
}

// The annotation row of the open panel above the recording toolbar, at the toolbar's offset.
std::optional<annotate::AnnotateRow> recording_row(ShotAreaPickerView& view,
                                                   srr::RegionRecorder& r) {
  const srr::ToolbarLayout& bar = r.toolbar();
  if (!bar.panel_x || bar.items.empty()) return std::nullopt;
  const auto rect = selection_rect(view.picker());
  if (!rect) return std::nullopt;
  auto row = annotate::annotate_row(view.picker().annotate, *rect, PointF{bar.bar.x, bar.bar.y});
  if (!row) return std::nullopt;
  const float dx = *bar.panel_x - row->frame.x, dy = bar.row_y - row->frame.y;
  row->frame.x += dx;
  row->frame.y += dy;
  for (annotate::RowItem& item : row->items) {
    item.rect.x += dx;
    item.rect.y += dy;
  }
  return row;
}

}  // namespace

srr::RegionRecorder* region_recorder(ShotAreaPickerView& view) {
  srr::RegionRecorder* r = find_recorder(view);
  return r != nullptr && r->active() ? r : nullptr;
}

bool region_take_action(ShotAreaPickerView& view, const PickerAction& action) {
  if (action.kind != PickerActionKind::kRecordArea) return false;
  PickerState& s = view.picker_state();
  if (!annotate::annotate_bar_visible(s)) return true;
  const auto area = selection_on_screen(s, float(view.width()), float(view.height()));
  if (!area) return true;
  srr::RegionRecorder* r = find_recorder(view);
  if (r == nullptr) r = make_recorder(view);
  state::AppState* a = view.app();
  const vexil_app::settings::RegionRecordPrefs prefs =
      a != nullptr ? a->settings.screenshot.region_record
                   : vexil_app::settings::RegionRecordPrefs{};
  s.annotate.menu.reset();
  s.region_recording = true;
  // Off the screen before the first grab.
  hold_speaker_notes(&view, true);
  r->begin(area->x, area->y, area->width, area->height, prefs);
  view.update();
  return true;
}

void region_after_action(ShotAreaPickerView& view, const PickerAction&) {
  if (srr::RegionRecorder* r = region_recorder(view)) r->after_annotation();
}

bool region_take_press(ShotAreaPickerView& view, PointF at) {
  srr::RegionRecorder* r = region_recorder(view);
  if (r == nullptr) return false;
  if (const auto row = recording_row(view, *r)) {
    if (const auto item = annotate::annotate_row_hit(*row, at)) {
      view.dispatch_action(PickerAction{item->kind, item->arg, item->value, item->text});
      return true;
    }
    const RectF& f = row->frame;
    if (at.x >= f.x && at.x <= f.x + f.width && at.y >= f.y && at.y <= f.y + f.height) return true;
  }
  return r->press(at.x, at.y);
}

bool region_take_move(ShotAreaPickerView& view, PointF at, bool left_held) {
  srr::RegionRecorder* r = region_recorder(view);
  return r != nullptr && left_held && r->drag(at.x, at.y);
}

bool region_take_release(ShotAreaPickerView& view) {
  srr::RegionRecorder* r = region_recorder(view);
  return r != nullptr && r->release();
}

namespace {

// The key watch's name of a key the panel takes (a letter, Space, Escape, Return), or "".
std::string watched_key_name(const QKeyEvent& event) {
  std::string name = keys::key_name(event);
  if (name == "enter") return "return";
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))));
  return name == "space" || name == "escape" || name == "return" ? name : std::string();
}

}  // namespace

bool region_take_key(ShotAreaPickerView& view, const QKeyEvent& event) {
  srr::RegionRecorder* r = region_recorder(view);
  if (r == nullptr) return false;
  // What the panel takes is said to the recorder, not to the recorded content: no key cap of it.
  if (!event.isAutoRepeat())
    if (const std::string name = watched_key_name(event); !name.empty()) r->took_key(name);
  if (event.key() == Qt::Key_Escape) {
    // In steps: the running export, the dialog, a menu; then the take is kept, playback steps
    // aside into the mini window (the clip waits there), and before a start area recording
    // itself is left.
    if (r->escape() || region_take_cancel(view)) return true;
    if (view.picker_state().region_phase == srr::RegionPhase::Playback)
      playback::open_region_mini(view);
    else
      r->dispatch(srr::kExitRegionRecording, 0);
    return true;
  }
  // Return presses the save dialog's default button, Save.
  if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && r->state() != nullptr &&
      r->state()->exp.export_open && !r->state()->exp.exporting) {
    r->play(srr::kConfirmExport);
    return true;
  }
  // Every other key belongs to the recorder too: the picker's own keys would copy, save or draw
  // a still and end the clip with it.
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
  if (event.key() == Qt::Key_Space) r->key(U' ');
  if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
    r->key(char32_t(U'a' + (event.key() - Qt::Key_A)));
  return true;
}

void ShotAreaPickerView::closeEvent(QCloseEvent* event) {
  // Its title bar's close, Alt+F4 or another client asking: the clip steps aside into the mini
  // window (whose own close asks before it is thrown away) rather than going with the window.
  srr::RegionRecorder* r = region_recorder(*this);
  if (event->spontaneous() && r != nullptr && !state_.closing &&
      state_.region_phase == srr::RegionPhase::Playback) {
    event->ignore();
    playback::open_region_mini(*this);
    return;
  }
  // Any other close of the window around a playback: the pickers end as by the pill's close, so
  // nothing they armed or hold outlives the window.
  if (!state_.closing && state_.region_window.saved_origin && !app_.isNull()) {
    event->ignore();
    QTimer::singleShot(0, QCoreApplication::instance(), [app = app_] {
      if (!app.isNull()) playback::end_region_pickers(*app);
    });
    return;
  }
  // Outside a take the pickers end as by Escape: every monitor's panel goes, and what they hid
  // (an editor waiting for an append) comes back. Later, as this panel is still closing.
  if (event->spontaneous() && r == nullptr && !state_.closing) {
    event->ignore();
    QTimer::singleShot(0, this, [this] { cancel(); });
    return;
  }
  QWidget::closeEvent(event);
}

bool region_take_cancel(ShotAreaPickerView& view) {
  srr::RegionRecorder* r = region_recorder(view);
  if (r == nullptr) return false;
  const srr::RegionPhase phase = view.picker_state().region_phase;
  if (phase != srr::RegionPhase::Recording && phase != srr::RegionPhase::Paused) return false;
  // Stop: a clip with frames goes to playback, an empty one back to the bar with its notice.
  r->dispatch(srr::kStartStop, 0);
  return true;
}

bool ShotAreaPickerView::take_cancel_from_watch() {
  if (region_take_cancel(*this)) return true;
  // A clip in playback is closed from its own window (its Close button, Escape there), not by a
  // right click elsewhere, which would throw it away.
  return region_recorder(*this) != nullptr &&
         picker_state().region_phase == srr::RegionPhase::Playback;
}

void paint_region(ShotAreaPickerView& view, QPainter& painter) {
  srr::RegionRecorder* r = region_recorder(view);
  if (r == nullptr) return;
  r->paint(painter);
  if (const auto row = recording_row(view, *r)) view.paint_annotate_row(painter, *row);
}

void end_region_recording(ShotAreaPickerView& view) {
  if (srr::RegionRecorder* r = region_recorder(view)) r->end();
}

void ShotAreaPickerView::sync_title() {
  // The window around a playback is framed and listed by the window manager: a title in the
  // user's language. The role keeps the overlay's name throughout.
  const QString title = state_.region_window.saved_origin
                            ? i18n::manager::t("shot-region-window")
                            : QString::fromLatin1(vexil_capture::own_windows::kPlainTitle);
  if (windowTitle() == title) return;
  setWindowTitle(title);
  windows::set_picker_panel_window(this, display_id_);
}

void ShotAreaPickerView::sync_region_window() {
  if (state_.closing) return;
  sync_title();
  const bool holds = region_recorder(*this) != nullptr;
  const playback::RegionWindowSteps steps = playback::plan_region_window(
      state_, holds, holds && state_.region_phase == srr::RegionPhase::Playback);
  // Both run after the paint that asked for them.
  if (steps.send_playback)
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [app = app_, active = *steps.send_playback] {
                         if (app) playback::report_region_playback(*app, active);
                       });
  if (steps.reshape)
    QTimer::singleShot(0, this,
                       [this, to_region = *steps.reshape] { switch_region_window(to_region); });
}

void ShotAreaPickerView::switch_region_window(bool to_region) {
  RegionWindowState& w = state_.region_window;
  w.switch_pending = false;
  // Where the X server has the window: Qt's idea of a framed window's place can lag behind the
  // window manager's.
  std::optional<std::pair<double, double>> on_screen;
  auto at = x11::window_origin_on_root(this);
  if (!at) at = x11::view_rect_on_screen(this);
  if (at) on_screen = std::pair(at->x(), at->y());
  // A new native window follows a change of flags: the keyboard grab of the panel goes first.
  auto reflag = [this](Qt::WindowFlags flags) {
    let_keys_go();
    setProperty(kHoldsKeyboardGrab, false);
    setWindowFlags(flags);
  };
  if (!to_region) {
    const auto size = w.saved_size;
    if (!playback::leave_region_window(state_, on_screen)) return;
    reflag(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
           Qt::WindowStaysOnTopHint);
    sync_title();
    setMinimumSize(0, 0);
    setGeometry(int(std::lround(state_.origin_x)), int(std::lround(state_.origin_y)),
                int(std::lround(size.first)), int(std::lround(size.second)));
    if (!app_.isNull())
      show_area_pickers(*app_);
    else
      show();
  } else {
    if (w.saved_origin || !selection_rect(state_)) return;
    std::optional<playback::Bounds> display;
    // Within the room the panels and docks of its display leave.
    if (const QScreen* screen = this->screen()) {
      const QRect g = work_area(screen);
      display =
          playback::Bounds{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    }
    const QSize panel = size();
    const auto [ox, oy] = on_screen.value_or(std::pair(state_.origin_x, state_.origin_y));
    const auto frame = playback::enter_region_window(state_, ox, oy, display);
    if (!frame) return;
    w.saved_size = {double(panel.width()), double(panel.height())};
    set_hole(std::nullopt);
    // An ordinary window the window manager frames and moves, at the normal level.
    reflag(Qt::Window);
    sync_title();
    setMinimumSize(80, 60);
    x11::set_window_frame(this, frame->x, frame->y, frame->width, frame->height);
    show();
    raise();
    activateWindow();
    // The other displays' panels leave until this one covers its display again.
    if (!app_.isNull()) hide_other_area_pickers(*app_, this);
  }
  items_.clear();
  relayout();
  if (recordings::area_recording::RegionRecorder* r = region_recorder(*this)) r->redraw();
  update();
}

}  // namespace vexil_ui::windows::screenshots::area_picker
