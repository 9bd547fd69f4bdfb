// The panel's side of the actions: keys turned into the state's key presses, and the effects of
// actions, keys and presses carried out (intent, last area, clipboard, copy and save tasks,
// timed shot, hand-over, close).
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/presets.h"
#include "vexil_ui/windows/screenshots/area_picker/keys.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/tasks.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

Area to_area(const vexil_app::settings::CaptureArea& a) { return {a.x, a.y, a.width, a.height}; }

}  // namespace

bool ShotAreaPickerView::take_key(const QKeyEvent& event) {
  if (region_take_key(*this, event)) return true;
  KeyPress key;
  key.key = keys::key_name(event);
  if (key.key.empty()) return false;
  const Qt::KeyboardModifiers mods = event.modifiers();
  key.shift = mods & Qt::ShiftModifier;
  key.command = mods & Qt::ControlModifier;
  key.control = mods & Qt::MetaModifier;
  key.alt = mods & Qt::AltModifier;
  if (key.key != "escape" && take_dwell_key(event)) return true;
  const bool monitors = picker_monitors::key_chain().armed.load(std::memory_order_acquire);
  Effects effects = key_down(state_, key, float(width()), float(height()), monitors, clock());
  const bool taken = effects.taken;
  perform(std::move(effects));
  return taken;
}

void ShotAreaPickerView::apply_fixed_preset(const vexil_app::settings::FixedSizePreset& preset) {
  std::optional<Area> last;
  if (!app_.isNull() && app_->settings.screenshot.last_area)
    last = to_area(*app_->settings.screenshot.last_area);
  perform(fixed_size::apply_fixed_preset(state_, preset, last, float(width()), float(height())));
}

void ShotAreaPickerView::dispatch_action(const PickerAction& action) {
  if (region_take_action(*this, action)) return;
  perform(run_picker_action(state_, action, float(width()), float(height())));
  region_after_action(*this, action);
}

bool ShotAreaPickerView::offer_letter(char32_t letter) {
  // Letters the watch relays while a clip is recorded or played back are the recorder's.
  if (recordings::area_recording::RegionRecorder* r = region_recorder(*this)) {
    r->key(letter);
    return true;
  }
  Effects effects =
      screenshots::area_picker::offer_letter(state_, letter, float(width()), float(height()));
  const bool taken = effects.taken;
  perform(std::move(effects));
  return taken;
}

bool ShotAreaPickerView::copy_color_under_cursor() {
  if (region_recorder(*this) != nullptr) return true;
  Effects effects = Effects::redraw();
  effects.copy_text = screenshots::area_picker::copy_color_under_cursor(state_, float(width()),
                                                                        float(height()), clock());
  const bool copied = effects.copy_text.has_value();
  if (copied) perform(std::move(effects));
  return copied;
}

void ShotAreaPickerView::navigate(NavKey key, bool shift) {
  if (region_recorder(*this) != nullptr) return;
  perform(handle_nav_key(state_, key, shift, float(width()), float(height()), clock()));
}

void ShotAreaPickerView::perform(Effects effects) {
  state::AppState* app = app_.data();
  if (effects.intent && app != nullptr &&
      !(effects.intent_unless_pending && app->shot_intent != state::ShotIntent::Default))
    app->shot_intent = *effects.intent;
  if (effects.translate_lang && app != nullptr)
    app->pending_translate_lang = effects.translate_lang->lang;
  if (effects.save_settings && app != nullptr) {
    app->write_settings();
    app->notify();
  }
  if (effects.remember_style && app != nullptr &&
      app->settings.screenshot.remember_annotate_style) {
    auto& memory = app->settings.screenshot.annotate_style_memory;
    if (auto wanted = annotate::style_to_remember(state_.annotate, memory);
        wanted && memory.set(wanted->first, std::move(wanted->second))) {
      state_.annotate.defaults.memory = memory;
      app->write_settings();
    }
  }
  if (effects.remember_area && app != nullptr) {
    const Area& a = *effects.remember_area;
    app->settings.screenshot.last_area =
        vexil_app::settings::CaptureArea{a.x, a.y, a.width, a.height};
    app->write_settings();
    app->notify();
  }
  if (effects.copy_text)
    QGuiApplication::clipboard()->setText(QString::fromStdString(*effects.copy_text));
  // A selection over several displays is cut from all their stills.
  const std::optional<Area> pixels = state_.span_shared ? selection_in_pixels() : std::nullopt;
  for (auto* shot : {&effects.copy_shot, &effects.save_shot})
    if (*shot && app != nullptr && pixels)
      if (auto whole = crop_over_panels(*app, *pixels)) (*shot)->crop = std::move(*whole);
  if (effects.copy_shot && app != nullptr) copy_annotated_shot(*app, std::move(*effects.copy_shot));
  if (effects.save_shot && app != nullptr)
    save_annotated_shot_task(*app, std::move(*effects.save_shot));
  if (effects.cancel_request) picker_monitors::picker_right_click();
  if (effects.open_preset_manager && app != nullptr) open_preset_manager_over_pickers(*app);
  if (effects.record_area) {
    PickerAction record;
    record.kind = PickerActionKind::kRecordArea;
    region_take_action(*this, record);
  }
  if (effects.timed_area) {
    relayout();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (app != nullptr) timed_area_shot_task(*app, *effects.timed_area);
    return;
  }
  if (effects.finish) {
    // The layers drawn here belong to this hand-over's shot only.
    windows::ShotRuntime& runtime = windows::shot_runtime();
    const uint64_t session = ++runtime.picker_session;
    const auto& doc = state_.annotate.doc;
    const std::optional<annotate::Tool> tool = state_.annotate.tool;
    if (doc.layers().empty() && !tool) {
      runtime.pending_picker_annotations.reset();
    } else {
      vexil_app::shot_delivery::PickerAnnotations taken{session, doc.layers()};
      taken.tool = tool;
      taken.next_step = doc.step_start;
      taken.step_format = doc.step_format;
      runtime.pending_picker_annotations = std::move(taken);
    }
    return finish();
  }
  if (effects.close) {
    annotate::reset_annotate_state(state_.annotate);
    return close_all();
  }
  if (effects.repaint) relayout();
}

QRegion ShotAreaPickerView::relayout_check_button() {
  // The check button is no layout item: it follows the box, and where it was is painted again.
  std::optional<QRect> next;
  if (const auto rect = selection_rect(state_);
      rect && state_.preset_selection && !state_.closing) {
    const RectF button = check_button_rect(*rect, float(width()), float(height()));
    // With its shadow, 4 points below it, and the pen's antialiasing.
    next =
        QRectF(button.x - 8, button.y - 8, button.width + 16, button.height + 16).toAlignedRect();
  }
  if (next == check_button_box_) return {};
  QRegion dirty;
  if (check_button_box_) dirty += *check_button_box_;
  if (next) dirty += *next;
  check_button_box_ = next;
  return dirty;
}

void ShotAreaPickerView::paint_check_button(QPainter& painter) {
  const auto rect = selection_rect(state_);
  if (!rect || !state_.preset_selection || state_.closing) return;
  const RectF r = check_button_rect(*rect, float(width()), float(height()));
  if (!check_button_box_)
    check_button_box_ = QRectF(r.x - 8, r.y - 8, r.width + 16, r.height + 16).toAlignedRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 89));
  painter.drawEllipse(QRectF(r.x, r.y + 4, r.width, r.height));
  painter.setBrush(QColor(panel::kAccent.r, panel::kAccent.g, panel::kAccent.b));
  painter.drawEllipse(QRectF(r.x, r.y, r.width, r.height));
  QPainterPath tick;
  tick.moveTo(r.x + 10, r.y + 16.5);
  tick.lineTo(r.x + 14.5, r.y + 21);
  tick.lineTo(r.x + 22.5, r.y + 12);
  painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
  painter.restore();
}

}  // namespace vexil_ui::windows::screenshots::area_picker
