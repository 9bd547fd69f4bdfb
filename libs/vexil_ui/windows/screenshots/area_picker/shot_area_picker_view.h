// The panel of one display: paints the layout's items over the frozen still and routes the
// pointer and keys to the picker state, then carries out the effects they answer. The parts with
// state of their own are held here: the drawing on the selection (annotate/shown_drawing.h), the
// text box being typed (typed_text_box.h), the dwell menu (dwell_menu/shown_menu.h) and the
// fixed-size card (fixed_size/shown_card.h). Release hands
// the selection to the capture run; Escape backs out step by step, then asks the picker watch to
// cancel; a right click closes every picker.
#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/shown_drawing.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/shown_menu.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/shown_card.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"
#include "vexil_ui/windows/screenshots/area_picker/typed_text_box.h"

class QInputMethodEvent;
class QKeyEvent;
class QRegion;
class QPainter;
class QTimer;

namespace vexil_app::settings {
struct FixedSizePreset;
struct ScreenshotSettings;
}  // namespace vexil_app::settings

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::area_picker {

class ShotAreaPickerView : public QWidget {
 public:
  // `app` may be null (tests): the hand-over then only closes the panel.
  ShotAreaPickerView(state::AppState* app, PickerState state, QWidget* parent = nullptr);

  // A panel kept hidden between openings keeps its window and drawing buffer: mapping it again
  // is much faster than a new one. `park` stops it and drops the still; `restart` serves the
  // next opening on the same display with a fresh state.
  void park();
  void restart(state::AppState* app, PickerState state);
  // The state the panel was opened on; null in tests that open it alone.
  state::AppState* app() const;
  // A point of the panel in root pixels and back. The panel covers its monitor, whose top-left
  // corner is the same in points and in pixels (Qt keeps each screen's origin), and each of its
  // points is `devicePixelRatioF` pixels.
  QPointF to_root_pixels(PointF at) const;
  PointF from_root_pixels(QPointF at) const;
  // The selection in root pixels (none without one).
  std::optional<Area> selection_in_pixels() const;
  // The display the panel was made for (it keeps it while parked).
  void remember_display(uint32_t display_id) { display_id_ = display_id; }
  uint32_t picker_display() const { return display_id_; }

  const PickerState& picker() const { return state_; }
  // The annotate bar in view points, shown or not; empty without a selection.
  QRectF annotate_bar_rect() const;
  // The state for the picker's own operations (and tests that set it up).
  PickerState& picker_state() { return state_; }
  // The picker's own tick again, once an area recording on the panel has ended (it stops itself
  // while one runs).
  void resume_tick();
  // Puts the fixed-size box of `preset` on the picker: over the selection, else the last area.
  void apply_fixed_preset(const vexil_app::settings::FixedSizePreset& preset);
  // Runs a bar action (actions.h) and carries out what it answers.
  void dispatch_action(const PickerAction& action);
  // Keys the pickers' watch hands on when no panel of ours had the keyboard: a letter (answers
  // whether it was taken), "c" that nobody took (answers whether a colour was copied), and a
  // navigation key (actions.h codes).
  bool offer_letter(char32_t letter);
  bool copy_color_under_cursor();
  void navigate(NavKey key, bool shift);
  // Runs a dwell action on this picker (shot_area_picker_view_dwell.cpp).
  void apply_dwell(const dwell_menu::DwellAction& action);
  // A dwell letter or shortcut the pickers' watch saw: taken by an open menu on its main page,
  // only for the letters C, D, F, Q, S, T and the two shortcuts.
  bool take_dwell_from_watch(dwell_kinds::DwellKind kind);
  // A cancel the pickers' watch saw (Escape, a right click anywhere): an area recording that runs
  // stops into playback and keeps its clip, and a clip in playback stays; answers whether it was
  // taken (shot_area_picker_view_region.cpp).
  bool take_cancel_from_watch();
  // The open menu's items as last laid out (tests read them).
  const std::vector<dwell_menu::MenuItem>& dwell_menu_items() const { return menu_.items(); }
  // The presets manager opened from this picker closed: the picker takes the mouse again.
  void preset_manager_closed();
  // A preset just named: loaded into this picker's open fixed-size editor
  // (shot_area_picker_view_fixed.cpp).
  void load_preset_into_card(const vexil_app::settings::FixedSizePreset& preset);
  // The fixed-size card's items as last laid out (shot_area_picker_view_fixed.cpp; tests read
  // them).
  const std::vector<fixed_size::CardItem>& fixed_card_items() const { return card_.items(); }
  // Takes the keyboard, retried every 16 ms for up to 1 s; answers at once whether the first
  // try held.
  bool grab_keys();
  bool keys_grabbed() const { return keys_grabbed_; }
  // The hole shield: clicks inside `hole` (global points) reach the windows below; none closes
  // the hole. While input is injected (ignore_mouse_depth above 0) the whole panel lets clicks
  // through, until a sync after it ended.
  void set_hole(const std::optional<Area>& hole);

  // The hand-over of a finished selection, 32 ms after the panel hid (tests replace it).
  std::function<void(Handover)> on_handover;
  // The clock of the 16 ms tick (tests step it).
  std::function<std::chrono::steady_clock::time_point()> clock = [] {
    return std::chrono::steady_clock::now();
  };
  // Escape, a right click: every picker closes.
  std::function<void()> on_dismiss;
  // Set while another picker is a movable window: this panel stays hidden until it returns.
  bool hidden_by_window_mode = false;
  // Put on hold because the program lost the active state during a playback (playback/mini.h).
  bool inactive_hold = false;
  // While its recording plays back the panel is a movable window around it
  // (shot_area_picker_view_region.cpp): what a paint asks for is queued from here; the reshaping
  // runs after the paint.
  void sync_region_window();
  void sync_title();
  void switch_region_window(bool to_region);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The pointer left for another monitor's panel: one loupe at a time.
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // A close from the window manager keeps a clip in playback (it steps aside into the mini
  // window); any other close of the window around a playback ends the pickers
  // (shot_area_picker_view_region.cpp).
  void closeEvent(QCloseEvent* event) override;
  // Typing into the text box through the input method (typed_text_box.h).
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  void load_still();
  void apply(Outcome outcome);
  void relayout();
  void finish();
  void close_all();
  void cancel();
  // Carries out what an action, key or press answered (shot_area_picker_view_actions.cpp).
  void perform(Effects effects);
  bool take_key(const QKeyEvent& event);
  void paint_check_button(QPainter& painter);
  // Shows the hover tip of the annotate bar's button under the pointer (name and key), or hides
  // the one shown.
  void move_over_annotate_bar(PointF at);
  // The area of the check button that moved or came or went since the last call.
  QRegion relayout_check_button();
  // Drawing on the selection (shot_area_picker_view_annotate.cpp): the area it shows (the selection
  // while it has layers, the bar), repainted with the last one; the layers over the crop; the bar.
  QRect annotate_region() const;
  // Where the annotate bar may go: the monitor's work area, else the whole view.
  RectF bar_room() const;
  // The gesture's preview layer in view points, padded for heads and caps; empty without one.
  QRect preview_region() const;
  void refresh_annotation();
  void refresh_annotation_image();
  void paint_annotation_image(QPainter& painter);
  void paint_annotate_bar(QPainter& painter);
  void paint_annotate_row(QPainter& painter, const annotate::AnnotateRow& row);
  // While recording the row stands above the recording toolbar (shot_area_picker_view_region.cpp).
  friend void paint_region(ShotAreaPickerView& view, QPainter& painter);
  void paint_color_dialog(QPainter& painter);
  // The dwell menu (shot_area_picker_view_dwell.cpp): its items laid out again with what they
  // cover, presses on it, pointer moves over it, its keys before the others, and its painting;
  // whether the panel paints in the dark set.
  QRegion relayout_dwell_menu();
  bool press_dwell_menu(PointF at);
  void move_over_dwell_menu(PointF at);
  bool take_dwell_key(const QKeyEvent& event);
  void paint_dwell_menu(QPainter& painter);
  bool dark_look() const;
  vexil_app::settings::ScreenshotSettings& screenshot_settings();
  // The fixed-size card (shot_area_picker_view_fixed.cpp): laid out again, pressed, painted.
  QRegion relayout_fixed_card();
  bool press_fixed_card_at(PointF at, bool double_click = false);
  // A drag that began in the field being typed selects from where it began.
  bool drag_in_fixed_field(PointF at);
  void paint_fixed_card(QPainter& painter);
  // A selection reaching over other displays (shot_area_picker_view_span.cpp): their panels show
  // their parts of it, and while they do, their pointer and keys come to this panel.
  void share_selection();
  // Asked by the panel that owns a selection (`pixels` on the root, none once it is gone): shows
  // this panel's part of it unless the panel has a selection of its own; true when it does.
  bool offer_span(ShotAreaPickerView& owner, const std::optional<Area>& pixels);
  void end_span();
  // Whether another display's panel has a drag of its own in progress.
  bool another_panel_drags() const;
  // Tells the other panels when this one's drag begins or ends: their hints go and come back.
  void tell_drag();
  // The dwell menu just opened where the pointer rests on another panel showing this one's
  // selection: that panel takes the selection over and shows the menu on its own monitor.
  void hand_menu_to_pointer_panel();
  bool forward_mouse_to_span_owner(QMouseEvent* event);
  bool forward_key_to_span_owner(QKeyEvent* event);

  QPointer<state::AppState> app_;
  QPointer<ShotAreaPickerView> span_owner_;  // the panel whose selection this one shows
  bool told_dragging_ = false;               // the drag the other panels last heard of
  PickerState state_;
  QImage still_;  // borrows the bytes of state_.still
  annotate::ShownDrawing drawing_;
  TypedTextBox text_box_;
  std::vector<panel::Item> items_;
  dwell_menu::ShownMenu menu_;
  fixed_size::ShownCard card_;
  std::optional<QRect> check_button_box_;  // where the check button is, with its shadow
  QString bar_tip_;                        // the annotate bar's tip on screen, empty: none
  // The settings the dwell menu writes when no application state is there (tests).
  std::shared_ptr<vexil_app::settings::ScreenshotSettings> own_settings_;
  // Ends this panel's keyboard grab, or its retries, and leaves a grab of another window alone.
  void let_keys_go();

  QTimer* grab_retry_ = nullptr;
  QTimer* tick_ = nullptr;
  int grab_tries_ = 0;
  bool keys_grabbed_ = false;
  uint32_t display_id_ = 0;
};

// Opens the fixed-size presets manager above the pickers (shot_area_picker_view_fixed.cpp): the
// pickers step aside while it is open and take the mouse again when it closes.
void open_preset_manager_over_pickers(state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::area_picker
