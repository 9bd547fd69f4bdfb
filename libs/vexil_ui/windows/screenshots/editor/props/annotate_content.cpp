#include "vexil_ui/windows/screenshots/editor/props/annotate_content.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/painters/chip_previews.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/props/choices.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/screenshots/editor/props/dropdown.h"
#include "vexil_ui/windows/screenshots/editor/props/font_menu.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/step_section.h"
#include "vexil_ui/windows/screenshots/editor/props/steps.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayShape;
using vexil_app::overlay::OverlayStrokeStyle;

QString t(const char* key) { return i18n::manager::t(key); }

// A line sample: 4 px in from each side, at most 240 px long, 2.2 px wide.
void paint_line_sample(QPainter& p, const QRectF& r, OverlayStrokeStyle style, const QColor& c) {
  const qreal y = r.y() + r.height() / 2;
  painters::paint_styled_line(p, c, style, QPointF(r.x() + 4, y),
                              QPointF(r.x() + std::clamp<qreal>(r.width(), 8, 240) - 4, y), 2.2);
}

std::string text_bg_text(const AnnotateState& state) {
  const Subject s = subject_of(state);
  if (s.mode == OverlayMode::text) {
    const auto& content = state.doc.layers()[*s.index].layer.content();
    return content.text_bg_color ? content.text_bg_color->to_hex() : std::string("#00000000");
  }
  return state.style.text_bg_color;
}

bool text_bg_on(const AnnotateState& state) {
  const Subject s = subject_of(state);
  if (s.mode == OverlayMode::text) {
    const auto& bg = state.doc.layers()[*s.index].layer.content().text_bg_color;
    return bg && !bg->is_transparent();
  }
  return state.style.text_bg;
}

std::string step_colour_text(const AnnotateState& state) {
  const Subject s = subject_of(state);
  if (s.mode == OverlayMode::step) {
    if (const auto& c = state.doc.layers()[*s.index].layer.content().text_color) return c->to_hex();
  }
  if (state.style.step_fill_color) return OverlayColor{*state.style.step_fill_color}.to_hex();
  return "#FFFFFF";
}

}  // namespace

AnnotateContent::AnnotateContent(AnnotateState& state, const theme::ThemePalette& palette,
                                 const PanelCommands& commands, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), commands_(commands) {
  setObjectName("shot-layer-props");
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(14, 14, 14, 14);
  layout_->setSpacing(0);
}

void AnnotateContent::run(Effect effect) {
  if (effect == Effect{}) return;
  if (commands_.changed) commands_.changed(effect);
}

QWidget* AnnotateContent::add_colour_row(Section section, uint8_t slot, const Flags& flags) {
  auto* row = new QWidget(body_);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(section_label(t(section_label_key(section, flags)), palette_, row));
  SwatchRows::Handlers handlers;
  handlers.pick = [this, slot](const std::string& hex) {
    run(apply_slot_color(state_, slot, hex));
  };
  handlers.transparent = [this, slot] { run(apply_transparent(state_, slot)); };
  handlers.custom = [this, slot] {
    if (commands_.custom_color) commands_.custom_color(slot);
  };
  auto* swatches = new SwatchRows(slot, 0, palette_, std::move(handlers), row);
  column->addWidget(swatches);
  if (slot == 0) layer_colours_.push_back(swatches);
  if (slot == 1) text_bg_ = swatches;
  if (slot == 2) step_colour_ = swatches;
  return row;
}

// Forgets the rows of the last build (the widgets go with the old body).
void AnnotateContent::forget_rows() {
  sliders_.clear();
  layer_colours_.clear();
  text_bg_ = step_colour_ = nullptr;
  fill_ = bold_ = nullptr;
  font_ = nullptr;
  both_ends_ = nullptr;
  sides_ = nullptr;
  sides_value_ = nullptr;
  for (const DropdownSlot& slot : dropdowns_) slot.dropdown->show_state(false, -1);
  dropdowns_.clear();
  thickness_.clear();
  mosaic_paint_ = mosaic_erase_ = nullptr;
  steps_ = nullptr;
}

SliderRow* AnnotateContent::add_slider(SliderKind kind, QWidget* parent) {
  auto* row = new SliderRow(kind, palette_, parent);
  row->track()->on_drag([this, kind](float x, float left, float width) {
    run(drag_style_slider(state_, uint8_t(kind), x, left, width));
  });
  row->track()->on_release([this, kind] { run(release_style_slider(state_, uint8_t(kind))); });
  sliders_.push_back(row);
  return row;
}

// A group under its heading.
QWidget* AnnotateContent::labelled(const char* key) {
  auto* box = new QWidget(body_);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(section_label(t(key), palette_, box));
  return box;
}

void AnnotateContent::rebuild(const std::vector<Section>& list, const Flags& flags) {
  // Old rows go once the event that changed them is over (a click may come from one of them).
  if (body_ != nullptr) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  forget_rows();

  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (Section section : list) {
    if (const auto kind = section_slider(section); kind && section != Section::text_bg) {
      column->addWidget(add_slider(*kind, body_));
      continue;
    }
    switch (section) {
      case Section::color:
      case Section::step_color:
        column->addWidget(add_colour_row(section, section == Section::color ? 0 : 2, flags));
        break;
      case Section::text_bg: {
        column->addWidget(add_colour_row(section, 1, flags));
        column->addWidget(add_slider(SliderKind::text_bg_radius, body_));
        break;
      }
      case Section::line_style: {
        auto* box = labelled("shot-props-line-style");
        box->layout()->addWidget(line_style_dropdown(box));
        column->addWidget(box);
        break;
      }
      case Section::arrow_line:
        add_arrow_line_section(column);
        break;
      case Section::highlighter:
        add_highlighter_section(column);
        break;
      case Section::mosaic:
        add_mosaic_section(column);
        break;
      case Section::fill_sides:
        add_fill_sides_section(column);
        break;
      case Section::font:
        add_font_section(column);
        break;
      case Section::step_marker:
        add_step_marker_section(column);
        break;
      case Section::bold_color: {
        bold_ = new Chip(
            "shot-text-bold", t("shot-props-text-bold"), palette_,
            [this] { run(toggle_bold(state_)); }, body_, 26);
        column->addWidget(bold_);
        column->addWidget(add_colour_row(section, 0, flags));
        break;
      }
      case Section::footer:
        add_footer_section(column);
        break;
      case Section::hint:
        add_hint_section(column);
        break;
      default:
        break;
    }
  }
  layout_->addWidget(body_);
  body_->show();
  built_ = std::make_pair(list, flags);
}

QColor AnnotateContent::text_colour() const {
  return theme::to_qcolor(palette_[theme::Role::Text]);
}

OptionDropdown* AnnotateContent::add_dropdown(
    QWidget* parent, const char* id, Popover identity, const Choice* items, std::size_t count,
    QSize item_canvas, QSize button_canvas,
    std::function<void(QPainter&, const QRectF&, int)> paint, std::function<Effect(int)> pick,
    std::function<int()> current) {
  auto* dropdown = new OptionDropdown(
      id, palette_,
      [this, identity] {
        state_.popover = state_.popover == identity ? std::nullopt : std::optional(identity);
        run({true, false, false});
      },
      parent);
  std::vector<DropdownEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const int value = items[i].value;
    entries.push_back({items[i].id, t(items[i].key), item_canvas,
                       [paint, value](QPainter& p, const QRectF& r) { paint(p, r, value); },
                       [this, pick, value] { run(pick(value)); }});
  }
  dropdown->set_entries(std::move(entries));
  dropdown->set_button(button_canvas,
                       [paint, current](QPainter& p, const QRectF& r) { paint(p, r, current()); });
  dropdowns_.push_back(
      {dropdown, identity, [items, count, current] { return index_of(items, count, current()); }});
  return dropdown;
}

OptionDropdown* AnnotateContent::line_style_dropdown(QWidget* parent) {
  return add_dropdown(
      parent, "shot-stroke-dd", Popover::Stroke, kLineStyles, std::size(kLineStyles), QSize(88, 18),
      QSize(64, 18),
      [this](QPainter& p, const QRectF& r, int v) {
        paint_line_sample(p, r, OverlayStrokeStyle(v), text_colour());
      },
      [this](int v) { return pick_stroke_style(state_, OverlayStrokeStyle(v)); },
      [this] { return int(shown_line(state_).style); });
}

void AnnotateContent::sync() {
  const Subject subject = subject_of(state_);
  const Flags flags = flags_of(subject);
  const std::vector<Section> list = sections(state_);
  const auto same_flags = [](const Flags& a, const Flags& b) {
    return a.spotlight == b.spotlight && a.step == b.step && a.text == b.text;
  };
  // The mosaic section holds the Mosaic/Erase chips with the mosaic tool, and a blur row in
  // place of the block size for the blurring styles.
  const int mosaic_key =
      (subject.tool == Tool::mosaic ? 2 : 0) + (mosaic_blurs(shown_line(state_).mosaic) ? 1 : 0);
  if (!built_ || built_->first != list || !same_flags(built_->second, flags) ||
      mosaic_key != built_mosaic_ ||
      (subject.mode == OverlayMode::text) !=
          (body_ != nullptr && body_->findChild<QWidget*>("shot-edit-text") != nullptr)) {
    built_mosaic_ = mosaic_key;
    rebuild(list, flags);
  }

  for (SliderRow* row : sliders_) {
    const auto kind = SliderKind(row->track()->objectName().section('-', -1).toInt());
    const char* key = kind == SliderKind::text_bg_radius ? "shot-props-round" : "";
    if (*key == 0) {
      for (Section s : list)
        if (section_slider(s) == kind) key = section_label_key(s, flags);
    }
    // The mosaic section's own row.
    if (*key == 0 && kind == SliderKind::blur) key = "shot-props-blur";
    if (*key == 0 && kind == SliderKind::mosaic_cell) key = "shot-props-cell";
    row->show_value(t(key), shown_value(state_, kind),
                    kind == SliderKind::stroke ? stroke_slider_reach(state_) : 1.0f);
  }
  const std::string colour = shown_color(state_);
  const auto parsed = OverlayColor::parse(colour);
  for (SwatchRows* rows : layer_colours_)
    rows->show_current(colour, parsed && parsed->is_transparent(), state_.color_editor_slot == 0);
  if (text_bg_ != nullptr)
    text_bg_->show_current(text_bg_text(state_), !text_bg_on(state_),
                           state_.color_editor_slot == 1);
  if (step_colour_ != nullptr)
    step_colour_->show_current(step_colour_text(state_), false, state_.color_editor_slot == 2);
  const ShownLine line = shown_line(state_);
  if (fill_ != nullptr) fill_->set_active(line.filled);
  if (sides_ != nullptr) {
    sides_->setVisible(line.shape == OverlayShape::polygon);
    sides_value_->setText(QString::number(line.sides));
  }
  if (bold_ != nullptr) bold_->set_active(line.bold);
  if (both_ends_ != nullptr) both_ends_->set_active(line.both_ends);
  for (const DropdownSlot& slot : dropdowns_) {
    slot.dropdown->show_state(state_.popover == slot.identity, slot.current());
    slot.dropdown->update();
  }
  const float nearest = thickness_chip(line.stroke_px);
  for (auto [chip, width] : thickness_) chip->set_active(std::abs(width - nearest) <= 0.5f);
  if (mosaic_paint_ != nullptr) mosaic_paint_->set_active(!state_.mosaic_erase);
  if (mosaic_erase_ != nullptr) mosaic_erase_->set_active(state_.mosaic_erase);
  if (steps_ != nullptr) steps_->sync();
  sync_font();
}

void AnnotateContent::sync_font() {
  const bool open = font_ != nullptr && state_.popover == Popover::Font;
  if (font_ != nullptr) {
    font_->show_state(open, -1);
    font_->update();
  }
  if (!open) {
    if (font_menu_) font_menu_->hide();
    return;
  }
  if (!font_menu_) {
    font_menu_ = new FontMenu(palette_, window());
    font_menu_->on_pick([this](int row, const std::string& family) {
      font_keys_.index = row;
      run(set_font(state_, family));
    });
    font_menu_->on_key([this](const std::string& key) {
      const auto effect = font_menu_key(state_, font_keys_, key, std::chrono::steady_clock::now());
      if (!effect) return false;
      run(*effect);
      return true;
    });
  }
  font_->set_companion(font_menu_);
  font_menu_->set_names(state_.font_names);
  font_menu_->set_current(current_font(state_), font_keys_.index);
  font_menu_->show_under(font_);
}

}  // namespace vexil_ui::windows::screenshots::editor::props
