#include "vexil_ui/windows/screenshots/editor/props/annotate_content.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/painters/chip_previews.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/widgets/widgets.h"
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

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayPathKind;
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

void AnnotateContent::rebuild(const std::vector<Section>& list, const Flags& flags) {
  // Old rows go once the event that changed them is over (a click may come from one of them).
  if (body_ != nullptr) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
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

  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const auto add_slider = [&](SliderKind kind, QWidget* parent) {
    auto* row = new SliderRow(kind, palette_, parent);
    row->track()->on_drag([this, kind](float x, float left, float width) {
      run(drag_style_slider(state_, uint8_t(kind), x, left, width));
    });
    row->track()->on_release([this, kind] { run(release_style_slider(state_, uint8_t(kind))); });
    sliders_.push_back(row);
    return row;
  };
  // A group under its heading.
  const auto labelled = [&](const char* key) {
    auto* box = new QWidget(body_);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(section_label(t(key), palette_, box));
    return box;
  };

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
      case Section::arrow_line: {
        auto* box = labelled("shot-props-line");
        auto* first = new QHBoxLayout();
        first->setSpacing(6);
        auto* path = add_dropdown(
            box, "shot-path-dd", 6, kPaths, std::size(kPaths), QSize(88, 18), QSize(64, 18),
            [this](QPainter& p, const QRectF& r, int v) {
              painters::paint_preview(p, painters::path_preview(uint8_t(v), r), text_colour());
            },
            [this](int v) { return pick_path_kind(state_, OverlayPathKind(v)); },
            [this] { return int(shown_line(state_).path); });
        first->addWidget(path);
        first->addWidget(line_style_dropdown(box), 1);
        static_cast<QVBoxLayout*>(box->layout())->addLayout(first);
        auto* second = new QHBoxLayout();
        second->setSpacing(6);
        both_ends_ = new IconToggle(
            "shot-both-ends", uint16_t(icons::Icon::ArrowsOutLineHorizontal), palette_,
            [this] { run(toggle_both_ends(state_)); }, box);
        widgets::install_chip_tip(
            both_ends_, [] { return t("shot-line-both-ends"); }, std::nullopt, palette_);
        second->addWidget(both_ends_);
        second->addWidget(
            add_dropdown(
                box, "shot-head-dd", 1, kHeads, std::size(kHeads), QSize(96, 22), QSize(72, 22),
                [this](QPainter& p, const QRectF& r, int v) {
                  painters::paint_preview(p, painters::arrow_head_preview(uint8_t(v), r),
                                          text_colour());
                },
                [this](int v) { return pick_arrow_head(state_, OverlayArrowHead(v)); },
                [this] { return int(shown_line(state_).head); }),
            1);
        static_cast<QVBoxLayout*>(box->layout())->addLayout(second);
        column->addWidget(box);
        break;
      }
      case Section::highlighter: {
        auto* box = labelled("shot-props-highlight-style");
        box->layout()->addWidget(add_dropdown(
            box, "shot-hl-dd", 4, kBrushes, std::size(kBrushes), QSize(88, 22), QSize(64, 22),
            [this](QPainter& p, const QRectF& r, int v) {
              painters::paint_preview(p, painters::highlight_preview(uint8_t(v), r),
                                      theme::to_qcolor(palette_[theme::Role::Accent]));
            },
            [this](int v) {
              return pick_highlight_style(state_, vexil_app::overlay::OverlayHighlightStyle(v));
            },
            [this] { return int(shown_line(state_).brush); }));
        column->addWidget(box);
        auto* sizes = labelled("shot-props-stroke");
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        for (const Choice& size : kThickness) {
          const float width = float(size.value);
          auto* chip = new Chip(
              size.id, t(size.key), palette_, [this, width] { run(pick_thickness(state_, width)); },
              sizes);
          thickness_.emplace_back(chip, width);
          row->addWidget(chip);
        }
        row->addStretch(1);
        static_cast<QVBoxLayout*>(sizes->layout())->addLayout(row);
        column->addWidget(sizes);
        break;
      }
      case Section::mosaic: {
        if (subject_of(state_).tool == AnnotateTool::mosaic) {
          auto* mode = labelled("shot-props-mosaic-tool");
          auto* row = new QHBoxLayout();
          row->setSpacing(6);
          mosaic_paint_ = new Chip(
              "shot-mosaic-paint", t("shot-mosaic-paint"), palette_,
              [this] { run(set_mosaic_erase(state_, false)); }, mode, 26);
          mosaic_erase_ = new Chip(
              "shot-mosaic-erase", t("shot-mosaic-erase"), palette_,
              [this] { run(set_mosaic_erase(state_, true)); }, mode, 26);
          row->addWidget(mosaic_paint_, 1);
          row->addWidget(mosaic_erase_, 1);
          static_cast<QVBoxLayout*>(mode->layout())->addLayout(row);
          column->addWidget(mode);
        }
        auto* box = labelled("shot-props-mosaic-style");
        box->layout()->addWidget(add_dropdown(
            box, "shot-mosaic-dd", 2, kMosaics, std::size(kMosaics), QSize(72, 22), QSize(52, 22),
            [this](QPainter& p, const QRectF& r, int v) {
              painters::paint_preview(p, painters::mosaic_preview(uint8_t(v), r), text_colour());
            },
            [this](int v) {
              return pick_mosaic_style(state_, vexil_app::overlay::OverlayMosaicStyle(v));
            },
            [this] { return int(shown_line(state_).mosaic); }));
        column->addWidget(box);
        column->addWidget(add_slider(
            mosaic_blurs(shown_line(state_).mosaic) ? SliderKind::blur : SliderKind::mosaic_cell,
            body_));
        break;
      }
      case Section::fill_sides: {
        auto* box = new QWidget(body_);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        fill_ = new Chip(
            "shot-fill-toggle", t("shot-props-fill"), palette_,
            [this] { run(toggle_fill(state_)); }, box, 26);
        v->addWidget(fill_);
        sides_ = new QWidget(box);
        auto* sv = new QVBoxLayout(sides_);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->setSpacing(6);
        sv->addWidget(section_label(t("shot-props-sides"), palette_, sides_));
        auto* stepper = new QHBoxLayout();
        stepper->setSpacing(6);
        stepper->addWidget(new Chip(
            "chip-poly-sides-dec", QString::fromUtf8("\u2212"), palette_,
            [this] { run(step_sides(state_, -1)); }, sides_));
        sides_value_ = section_label(QString(), palette_, sides_);
        sides_value_->setObjectName("shot-poly-sides");
        sides_value_->setFixedWidth(28);
        sides_value_->setAlignment(Qt::AlignCenter);
        stepper->addWidget(sides_value_);
        stepper->addWidget(new Chip(
            "chip-poly-sides-inc", "+", palette_, [this] { run(step_sides(state_, 1)); }, sides_));
        stepper->addStretch(1);
        sv->addLayout(stepper);
        v->addWidget(sides_);
        column->addWidget(box);
        break;
      }
      case Section::font: {
        auto* box = new QWidget(body_);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        v->addWidget(section_label(t("shot-props-font"), palette_, box));
        font_ = new OptionDropdown(
            "shot-font-dd", palette_,
            [this] {
              const bool opening = state_.popover != 5;
              state_.popover = opening ? 5 : 9;
              if (opening) {
                font_keys_.typeahead.clear();
                font_keys_.at.reset();
              }
              if (opening)
                load_fonts(state_.font_names, [] {
                  std::vector<std::string> out;
                  for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
                  return out;
                });
              run({true, false, false});
            },
            box);
        // The family in its own face; the system font as "System" in the default face.
        font_->set_button(QSize(0, 22), [this](QPainter& p, const QRectF& r) {
          const std::string family = current_font(state_);
          QFont face = family.empty() ? QFont() : QFont(QString::fromStdString(family));
          face.setPixelSize(11);
          p.setFont(face);
          p.setPen(text_colour());
          const QRectF area(r.x(), r.y(), font_->width() - r.x() - 30, r.height());
          p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(face).elidedText(
                         family.empty() ? t("shot-font-system") : QString::fromStdString(family),
                         Qt::ElideRight, int(area.width())));
        });
        v->addWidget(font_);
        column->addWidget(box);
        break;
      }
      case Section::step_marker: {
        steps_ = new StepSection(
            state_, palette_, [this](Effect e) { run(e); },
            [this](QWidget* parent) {
              return add_dropdown(
                  parent, "shot-step-dd", 3, kSteps, std::size(kSteps), QSize(36, 22),
                  QSize(28, 22),
                  [this](QPainter& p, const QRectF& r, int v) {
                    const uint8_t style = uint8_t(current_step_style(state_));
                    painters::paint_preview(
                        p, painters::step_shape_preview(uint8_t(v), style % 2 == 0, r),
                        text_colour());
                  },
                  [this](int v) { return pick_step_shape(state_, uint8_t(v)); },
                  [this] { return uint8_t(current_step_style(state_)) >= 2 ? 1 : 0; });
            },
            body_);
        column->addWidget(steps_);
        break;
      }
      case Section::bold_color: {
        bold_ = new Chip(
            "shot-text-bold", t("shot-props-text-bold"), palette_,
            [this] { run(toggle_bold(state_)); }, body_, 26);
        column->addWidget(bold_);
        column->addWidget(add_colour_row(section, 0, flags));
        break;
      }
      case Section::footer: {
        auto* line = new QWidget(body_);
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        const QColor border = theme::to_qcolor(palette_[theme::Role::Border]);
        line->setStyleSheet(QString("background: rgba(%1,%2,%3,%4);")
                                .arg(border.red())
                                .arg(border.green())
                                .arg(border.blue())
                                .arg(border.alpha()));
        column->addWidget(line);
        if (subject_of(state_).mode == OverlayMode::text) {
          column->addWidget(new Chip(
              "shot-edit-text", t("shot-props-edit-text"), palette_,
              [this] {
                if (state_.selected_layer && commands_.edit_text) commands_.edit_text();
              },
              body_, 30));
        }
        auto* remove = new Chip(
            "shot-delete-layer", t("shot-props-delete"), palette_,
            [this] {
              if (commands_.delete_selection) commands_.delete_selection();
            },
            body_, 30);
        remove->set_danger(true);
        column->addWidget(remove);
        break;
      }
      case Section::hint: {
        auto* hint = section_label(t("shot-props-empty"), palette_, body_);
        hint->setObjectName("shot-props-empty");
        hint->setWordWrap(true);
        QFont f = hint->font();
        f.setWeight(QFont::Normal);
        hint->setFont(f);
        set_label_colour(hint, theme::to_qcolor(palette_[theme::Role::TextMuted]));
        column->addWidget(hint);
        break;
      }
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
    QWidget* parent, const char* id, uint8_t identity, const Choice* items, std::size_t count,
    QSize item_canvas, QSize button_canvas,
    std::function<void(QPainter&, const QRectF&, int)> paint, std::function<Effect(int)> pick,
    std::function<int()> current) {
  auto* dropdown = new OptionDropdown(
      id, palette_,
      [this, identity] {
        state_.popover = state_.popover == identity ? 9 : identity;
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
      parent, "shot-stroke-dd", 0, kLineStyles, std::size(kLineStyles), QSize(88, 18),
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
  const int mosaic_key = (subject.tool == AnnotateTool::mosaic ? 2 : 0) +
                         (mosaic_blurs(shown_line(state_).mosaic) ? 1 : 0);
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
  const bool open = font_ != nullptr && state_.popover == 5;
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
