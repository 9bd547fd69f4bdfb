// The sections of the annotate properties that take more than a row: each adds its rows to the
// column of the body AnnotateContent::rebuild builds.
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/painters/chip_previews.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/props/annotate_content.h"
#include "vexil_ui/windows/screenshots/editor/props/choices.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/screenshots/editor/props/dropdown.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/step_section.h"
#include "vexil_ui/windows/screenshots/editor/props/steps.h"

namespace vexil_ui::windows::screenshots::editor::props {

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayPathKind;

// The line's path and style over its ends: both ends and the head.
void AnnotateContent::add_arrow_line_section(QVBoxLayout* column) {
  using i18n::manager::t;
  auto* box = labelled("shot-props-line");
  auto* first = new QHBoxLayout();
  first->setSpacing(6);
  auto* path = add_dropdown(
      box, "shot-path-dd", Popover::Path, kPaths, std::size(kPaths), QSize(88, 18), QSize(64, 18),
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
  second->addWidget(add_dropdown(
                        box, "shot-head-dd", Popover::Head, kHeads, std::size(kHeads),
                        QSize(96, 22), QSize(72, 22),
                        [this](QPainter& p, const QRectF& r, int v) {
                          painters::paint_preview(p, painters::arrow_head_preview(uint8_t(v), r),
                                                  text_colour());
                        },
                        [this](int v) { return pick_arrow_head(state_, OverlayArrowHead(v)); },
                        [this] { return int(shown_line(state_).head); }),
                    1);
  static_cast<QVBoxLayout*>(box->layout())->addLayout(second);
  column->addWidget(box);
}

// The highlighter's brush and its stroke widths.
void AnnotateContent::add_highlighter_section(QVBoxLayout* column) {
  using i18n::manager::t;
  auto* box = labelled("shot-props-highlight-style");
  box->layout()->addWidget(add_dropdown(
      box, "shot-hl-dd", Popover::Highlight, kBrushes, std::size(kBrushes), QSize(88, 22),
      QSize(64, 22),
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
}

// Paint or erase (for the mosaic tool), the mosaic's style and its cell or blur size.
void AnnotateContent::add_mosaic_section(QVBoxLayout* column) {
  using i18n::manager::t;
  if (subject_of(state_).tool == Tool::mosaic) {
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
      box, "shot-mosaic-dd", Popover::Mosaic, kMosaics, std::size(kMosaics), QSize(72, 22),
      QSize(52, 22),
      [this](QPainter& p, const QRectF& r, int v) {
        painters::paint_preview(p, painters::mosaic_preview(uint8_t(v), r), text_colour());
      },
      [this](int v) {
        return pick_mosaic_style(state_, vexil_app::overlay::OverlayMosaicStyle(v));
      },
      [this] { return int(shown_line(state_).mosaic); }));
  column->addWidget(box);
  column->addWidget(add_slider(
      mosaic_blurs(shown_line(state_).mosaic) ? SliderKind::blur : SliderKind::mosaic_cell, body_));
}

// The fill toggle and the polygon's number of sides.
void AnnotateContent::add_fill_sides_section(QVBoxLayout* column) {
  using i18n::manager::t;
  auto* box = new QWidget(body_);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  fill_ = new Chip(
      "shot-fill-toggle", t("shot-props-fill"), palette_, [this] { run(toggle_fill(state_)); }, box,
      26);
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
}

// The font family, a dropdown that draws each family in its own face.
void AnnotateContent::add_font_section(QVBoxLayout* column) {
  using i18n::manager::t;
  auto* box = new QWidget(body_);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(section_label(t("shot-props-font"), palette_, box));
  font_ = new OptionDropdown(
      "shot-font-dd", palette_,
      [this] {
        const bool opening = state_.popover != Popover::Font;
        state_.popover = opening ? std::optional(Popover::Font) : std::nullopt;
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
}

// The step marker's shape, style and numbering.
void AnnotateContent::add_step_marker_section(QVBoxLayout* column) {
  steps_ = new StepSection(
      state_, palette_, [this](Effect e) { run(e); },
      [this](QWidget* parent) {
        return add_dropdown(
            parent, "shot-step-dd", Popover::Step, kSteps, std::size(kSteps), QSize(36, 22),
            QSize(28, 22),
            [this](QPainter& p, const QRectF& r, int v) {
              const uint8_t style = uint8_t(current_step_style(state_));
              painters::paint_preview(
                  p, painters::step_shape_preview(uint8_t(v), style % 2 == 0, r), text_colour());
            },
            [this](int v) { return pick_step_shape(state_, uint8_t(v)); },
            [this] { return uint8_t(current_step_style(state_)) >= 2 ? 1 : 0; });
      },
      body_);
  column->addWidget(steps_);
}

// A rule, then Edit Text (for a text layer) and Delete.
void AnnotateContent::add_footer_section(QVBoxLayout* column) {
  using i18n::manager::t;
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
}

// What to do when nothing is selected.
void AnnotateContent::add_hint_section(QVBoxLayout* column) {
  using i18n::manager::t;
  auto* hint = section_label(t("shot-props-empty"), palette_, body_);
  hint->setObjectName("shot-props-empty");
  hint->setWordWrap(true);
  QFont f = hint->font();
  f.setWeight(QFont::Normal);
  hint->setFont(f);
  set_label_colour(hint, theme::to_qcolor(palette_[theme::Role::TextMuted]));
  column->addWidget(hint);
}

}  // namespace vexil_ui::windows::screenshots::editor::props
