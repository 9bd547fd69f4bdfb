#include "vexil_ui/windows/screenshots/editor/crop/bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"

namespace vexil_ui::windows::screenshots::editor::crop {

namespace {

using i18n::manager::t;
using theme::Role;

QString css(const theme::ThemePalette& palette, Role role) {
  return theme::to_qcolor(palette[role]).name(QColor::HexArgb);
}

// What a crop side takes: digits and the decimal point.
std::string size_chars(std::string_view typed) {
  std::string kept;
  for (char c : typed)
    if ((c >= '0' && c <= '9') || c == '.') kept.push_back(c);
  return kept;
}

Effects redraw() {
  Effects e;
  e.redraw = true;
  return e;
}

}  // namespace

bool crop_bar_shown(const AnnotateState& state) {
  return state.tool == Tool::crop || (state.slice_band.has_value() && state.tool == Tool::select);
}

CropBar::CropBar(AnnotateState& state, const theme::ThemePalette& palette,
                 std::function<void(const Effects&)> apply, QWidget* popover_parent,
                 QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), apply_(std::move(apply)) {
  setObjectName("shot-crop-actions");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#shot-crop-actions { background: %1; border: 1px solid %2;"
                        " border-radius: 10px; }")
                    .arg(css(palette_, Role::WindowBackground), css(palette_, Role::Border)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(8);

  auto* chip = new kit::TabChip(
      "shot-crop-size", QString(), palette_,
      [this] {
        const bool open = state_.popover == Popover::Crop;
        state_.popover = open ? std::nullopt : std::optional(Popover::Crop);
        if (open) state_.crop_size_input.reset();
        done(redraw());
      },
      this, 28);
  auto* chip_row = new QHBoxLayout(chip);
  chip_row->setContentsMargins(10, 0, 10, 0);
  chip_row->setSpacing(6);
  auto* label = new QLabel(t("shot-crop-size"), chip);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  size_text_ = new QLabel(chip);
  size_text_->setObjectName("shot-crop-size-text");
  size_text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont mono = size_text_->font();
  mono.setFamily("monospace");
  mono.setPixelSize(11);
  size_text_->setFont(mono);
  chip_row->addWidget(label);
  chip_row->addWidget(size_text_);
  size_chip_ = chip;
  row->addWidget(chip);

  revert_ = new kit::TabChip(
      "shot-crop-revert", t("shot-crop-revert"), palette_,
      [this] {
        Effects e = revert_crop(state_);
        state_.popover.reset();
        done(e);
      },
      this, 26);
  cancel_ = new kit::TabChip(
      "shot-crop-cancel", t("shot-crop-cancel"), palette_,
      [this] {
        cancel_crop(state_);
        state_.popover.reset();
        done(redraw());
      },
      this, 28);
  confirm_ = new kit::TabChip(
      "shot-crop-confirm", t("shot-crop-confirm"), palette_,
      [this] {
        Effects e = commit_crop(state_);
        state_.popover.reset();
        e.redraw = true;
        done(e);
      },
      this, 28);
  confirm_->set_on(true);
  cut_cancel_ = new kit::TabChip(
      "shot-slice-cancel", t("shot-crop-cancel"), palette_,
      [this] {
        cancel_slice(state_);
        done(redraw());
      },
      this, 28);
  cut_ = new kit::TabChip(
      "shot-slice-cut", t("shot-slice-cut"), palette_,
      [this] {
        Effects e = commit_slice(state_);
        e.redraw = true;
        done(e);
      },
      this, 28);
  cut_->set_on(true);
  cut_->setToolTip(t("shot-slice-cut-tip"));
  for (kit::TabChip* b : {revert_, cancel_, confirm_, cut_cancel_, cut_}) {
    b->set_padding(12);
    row->addWidget(b);
  }
  build_popover(popover_parent);
  hide();
}

// The aspect lock: a chip holding the lock, in the accent while the aspect is kept.
void CropBar::build_lock() {
  lock_ = new kit::TabChip(
      "shot-crop-lock", QString(), palette_,
      [this] {
        state_.crop_lock_aspect = !state_.crop_lock_aspect;
        done(redraw());
      },
      popover_, 28);
  lock_->setFixedWidth(28);
  auto* glyph = new QHBoxLayout(lock_);
  glyph->setContentsMargins(0, 0, 0, 0);
  for (int on = 0; on < 2; ++on) {
    const Role shade = on != 0 ? Role::Accent : Role::TextMuted;
    QWidget* mark = icons::icon(icons::Icon::Lock, theme::to_qcolor(palette_[shade]), 12, lock_);
    mark->setObjectName(on != 0 ? "locked" : "unlocked");
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->addWidget(mark, 0, Qt::AlignCenter);
    lock_marks_[on] = mark;
  }
  lock_->set_padding(0);
  lock_->setToolTip(t("shot-crop-lock-aspect"));
}

void CropBar::build_popover(QWidget* parent) {
  popover_ = new QWidget(parent);
  popover_->setObjectName("shot-crop-pop");
  popover_->setAttribute(Qt::WA_StyledBackground);
  popover_->setFixedWidth(280);
  popover_->setStyleSheet(
      QString("#shot-crop-pop { background: %1; border: 1px solid %2; border-radius: 12px; }")
          .arg(css(palette_, Role::WindowBackground), css(palette_, Role::Border)));
  const QColor field_fill = theme::to_qcolor(palette_[Role::Border]);
  auto* col = new QVBoxLayout(popover_);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(10);
  auto* sizes = new QHBoxLayout;
  sizes->setSpacing(8);
  for (int axis = 0; axis < 2; ++axis) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(kit::section_label(t(axis == 0 ? "shot-crop-width" : "shot-crop-height"),
                                      palette_, popover_));
    auto* edit = new kit::FieldBox(axis == 0 ? "w" : "h", kCropInputMax, size_chars,
                                   kit::field_look(palette_, field_fill, field_fill), popover_);
    edit->setFixedSize(88, 28);
    edit->set_double_click_all(true);
    edit->on_press = [this, axis](int) { start_typing(axis == 1); };
    edit->on_edited = [this, axis](const std::string& text) { edited(axis == 1, text); };
    edit->on_return = [this, edit] {
      edit->leave();
      commit_crop_size(state_);
      state_.popover.reset();
      done(redraw());
    };
    edit->on_escape = [this, edit] {
      edit->leave();
      state_.crop_size_input.reset();
      state_.popover.reset();
      done(redraw());
    };
    boxes_[axis] = edit;
    box->addWidget(edit);
    sizes->addLayout(box);
  }
  build_lock();
  sizes->addWidget(lock_, 0, Qt::AlignBottom);
  sizes->addStretch(1);
  col->addLayout(sizes);

  auto* units = new QHBoxLayout;
  units->setSpacing(6);
  for (int u = 0; u < 2; ++u) {
    units_[u] = new kit::TabChip(
        u == 0 ? "px" : "pct", t(u == 0 ? "shot-crop-unit-px" : "shot-crop-unit-percent"), palette_,
        [this, u] {
          commit_crop_size(state_);
          state_.crop_percent = u == 1;
          state_.popover = Popover::Crop;
          done(redraw());
        },
        popover_, 26);
    units->addWidget(units_[u]);
  }
  units->addStretch(1);
  col->addLayout(units);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  auto* cancel = new kit::TabChip(
      "shot-crop-pop-cancel", t("common-cancel"), palette_,
      [this] {
        state_.popover.reset();
        state_.crop_size_input.reset();
        done(redraw());
      },
      popover_, 28);
  auto* apply = new kit::TabChip(
      "shot-crop-pop-apply", t("shot-crop-apply"), palette_,
      [this] {
        commit_crop_size(state_);
        state_.popover.reset();
        done(redraw());
      },
      popover_, 28);
  apply->set_on(true);
  actions->addWidget(cancel);
  actions->addWidget(apply);
  col->addLayout(actions);
  popover_->adjustSize();
  popover_->hide();
}

// A click on a side box: unless that side is typed already, the other fields' typing ends (text
// layer, output size, step label), the preset menu closes and the side starts from the value shown.
void CropBar::start_typing(bool axis) {
  if (state_.crop_size_input && state_.crop_size_axis == axis) return;
  Effects e;
  if (layers::commit_text(state_)) e.refresh = true;
  e |= output::commit_output_size(state_);
  if (layers::commit_step_label(state_)) e.refresh = true;
  state_.open_menu = false;
  state_.preset_name_open = false;
  state_.default_chooser_open = false;
  begin_crop_size_input(state_, axis);
  boxes_[axis ? 1 : 0]->show_text(*state_.crop_size_input);
  e.redraw = true;
  done(e);
}

void CropBar::edited(bool axis, const std::string& text) {
  begin_crop_size_input(state_, axis);
  // The box reports its whole text: it replaces what was typed.
  state_.crop_size_input = std::string();
  type_crop_size(state_, text);
  boxes_[axis ? 1 : 0]->show_text(*state_.crop_size_input);
}

void CropBar::done(const Effects& effects) {
  if (apply_) apply_(effects);
}

void CropBar::sync() {
  const bool shown = crop_bar_shown(state_);
  setVisible(shown);
  const bool crop = state_.tool == Tool::crop;
  for (QWidget* w : {size_chip_, static_cast<QWidget*>(revert_), static_cast<QWidget*>(cancel_),
                     static_cast<QWidget*>(confirm_)})
    w->setVisible(crop);
  cut_->setVisible(!crop);
  cut_cancel_->setVisible(!crop);
  size_text_->setText(QString::fromStdString(crop_size_text(state_)) + " " +
                      t(state_.crop_percent ? "shot-crop-unit-percent" : "shot-crop-unit-px"));
  const bool open = shown && crop && (state_.popover == Popover::Crop || state_.crop_size_input);
  static_cast<kit::TabChip*>(size_chip_)->set_on(open);
  {
    // A push button sizes to its own text, not to the labels laid inside it.
    int w = 20 + 6 + 8;
    for (QLabel* l : size_chip_->findChildren<QLabel*>())
      w += l->fontMetrics().horizontalAdvance(l->text());
    size_chip_->setFixedWidth(w);
  }
  lock_->set_on(state_.crop_lock_aspect);
  lock_marks_[1]->setVisible(state_.crop_lock_aspect);
  lock_marks_[0]->setVisible(!state_.crop_lock_aspect);
  units_[0]->set_on(!state_.crop_percent);
  units_[1]->set_on(state_.crop_percent);
  for (int axis = 0; axis < 2; ++axis) {
    const bool typing = state_.crop_size_input && state_.crop_size_axis == (axis == 1);
    if (!typing) boxes_[axis]->show_text(crop_box_text(state_, axis == 1));
  }
  adjustSize();
  if (shown && parentWidget() != nullptr) move((parentWidget()->width() - width()) / 2, 12);
  popover_->setVisible(open);
  if (open) {
    const QPoint at = mapTo(popover_->parentWidget(), QPoint(48, height() + 6));
    popover_->move(at);
    popover_->raise();
  }
  if (shown) raise();
}

}  // namespace vexil_ui::windows::screenshots::editor::crop
