// The editor's top bar: its widgets built once in a row and synced from the record.
#include "vexil_ui/windows/screenshots/editor/top_bar.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout_chip.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/layers/arrange_bar.h"
#include "vexil_ui/windows/screenshots/editor/tools/bar.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

using icons::Icon;
using theme::Role;

QColor bar_colour(const theme::ThemePalette& p, Role role) { return theme::to_qcolor(p[role]); }

QWidget* divider(const theme::ThemePalette& p, int margin, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1 + 2 * margin, 20);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QString("background: %1; border-left: %2px solid transparent;"
                              " border-right: %2px solid transparent; background-clip: padding;")
                          .arg(theme::css_color(bar_colour(p, Role::Border)))
                          .arg(margin));
  return line;
}

// A divider as tall as the buttons beside it, for rows that lay their items out from the top.
QWidget* divider_cell(const theme::ThemePalette& p, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setFixedSize(1, 28);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 4, 0, 4);
  column->addWidget(divider(p, 0, cell));
  return cell;
}

// A sheet set again restyles the widget and repaints it: only a changed one is set.
void restyle(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// A chip of the bar that runs `click` (the presets button, the zoom chip).
class ChipButton : public QWidget {
 public:
  ChipButton(std::function<void()> click, QWidget* parent)
      : QWidget(parent), click_(std::move(click)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  std::function<void()> click_;
};

}  // namespace

TopBar::TopBar(AnnotateState& state, const theme::ThemePalette& palette, TopBarCommands commands,
               QWidget* popup_root, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), commands_(std::move(commands)) {
  setObjectName("shot-annotate-top-bar");
  setFixedHeight(kTopBarHeight);
  // One row: the tools at the left, the actions at the right. Too narrow for that (a tiling
  // manager's tile), the actions go below the tools and both wrap onto further rows.
  row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  row_->setSpacing(4);
  auto* leading = new QWidget(this);
  auto* tools_row = new QHBoxLayout(leading);
  tools_row->setContentsMargins(0, 0, 0, 0);
  tools_row->setSpacing(4);
  pin_ = new kit::BarButton(
      "shot-annotate-pin", Icon::PushPin, "shot-pin", palette_, [this] { commands_.pin(); }, this);
  tools_row->addWidget(pin_);
  menu_ = new kit::BarButton(
      "shot-annotate-file-menu", Icon::List, "shot-annotate-menu", palette_,
      [this] { commands_.file_menu(); }, this);
  tools_row->addWidget(menu_);
  tools_row->addWidget(divider(palette_, 6, this));
  tool_bar_ = new tools::ToolBar(
      state_, palette_, [this](Tool tool) { commands_.choose_tool(tool); },
      [this](tools::VariantChoice choice) { commands_.choose_variant(choice); }, popup_root, this);
  tools_row->addWidget(tool_bar_, 1);
  row_->addWidget(leading);
  arrange_bar_ = new layers::ArrangeBar(
      state_, palette_, [this] { commands_.arranged(); }, this);
  row_->addWidget(arrange_bar_);
  row_->addStretch(1);
  build_actions();
  // The colour readout comes and goes with the pointer over the canvas. It stands outside the
  // actions, which keep their places as it does: a button moving off under the pointer between
  // press and release would take no click.
  color_readout_ = new canvas::ColorReadoutChip(palette_, this);
  row_->addWidget(color_readout_);
  row_->addWidget(actions_);
  lay_out(QWIDGETSIZE_MAX);
}

void TopBar::build_actions() {
  actions_ = new QWidget(this);
  auto* flow = new widgets::FlowLayout(4, actions_);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(divider_cell(palette_, this));
  ocr_ = new kit::BarButton(
      "shot-annotate-ocr", Icon::Scan, "shot-menu-ocr", palette_,
      [this] { commands_.recognize_text(); }, this);
  flow->addWidget(ocr_);
  add_overlay_ = new kit::BarButton(
      "shot-annotate-add-overlay", Icon::Image, "shot-overlay-add-tip", palette_,
      [this] { commands_.add_overlay(); }, this);
  flow->addWidget(add_overlay_);
  add_capture_ = new kit::BarButton(
      "shot-annotate-add-capture", Icon::SelectionPlus, "shot-add-capture", palette_,
      [this] { commands_.add_capture(); }, this);
  flow->addWidget(add_capture_);
  flow->addWidget(build_presets_chip());
  undo_ = new kit::BarButton(
      "shot-undo", Icon::ArrowUUpLeft, "common-undo", palette_, [this] { commands_.undo(false); },
      this);
  flow->addWidget(undo_);
  redo_ = new kit::BarButton(
      "shot-redo", Icon::ArrowUUpRight, "common-redo", palette_, [this] { commands_.undo(true); },
      this);
  flow->addWidget(redo_);
  flow->addWidget(build_zoom_chip());
}

// The chip of the background presets: its name and a caret; a press opens the preset menu.
QWidget* TopBar::build_presets_chip() {
  presets_ = new ChipButton([this] { commands_.open_presets(presets_); }, this);
  presets_->setObjectName("shot-bg-preset");
  presets_->setFixedSize(128, 28);
  auto* presets_row = new QHBoxLayout(presets_);
  presets_row->setContentsMargins(8, 0, 8, 0);
  presets_row->setSpacing(6);
  presets_label_ = new QLabel(presets_);
  presets_label_->setObjectName("shot-bg-preset-label");
  QFont small = presets_label_->font();
  small.setPixelSize(11);
  presets_label_->setFont(small);
  presets_label_->setMinimumWidth(0);
  presets_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  presets_row->addWidget(presets_label_, 1);
  presets_row->addWidget(
      icons::icon(Icon::CaretDown, bar_colour(palette_, Role::TextMuted), 12, presets_));
  widgets::install_chip_tip(
      presets_, [] { return i18n::manager::t("shot-bg-preset-empty"); }, std::nullopt, palette_);
  return presets_;
}

QWidget* TopBar::build_zoom_chip() {
  zoom_chip_ = new ChipButton([this] { commands_.reset_zoom(); }, this);
  zoom_chip_->setObjectName("shot-zoom-chip");
  zoom_chip_->setFixedHeight(28);
  auto* chip_row = new QHBoxLayout(zoom_chip_);
  chip_row->setContentsMargins(10, 0, 10, 0);
  zoom_label_ = new QLabel(zoom_chip_);
  zoom_label_->setObjectName("shot-zoom-label");
  QFont small = zoom_label_->font();
  small.setPixelSize(11);
  zoom_label_->setFont(small);
  chip_row->addWidget(zoom_label_);
  widgets::install_chip_tip(
      zoom_chip_, [] { return i18n::manager::t("shot-annotate-zoom-reset"); }, std::nullopt,
      palette_);
  return zoom_chip_;
}

QWidget* TopBar::menu_button() const { return menu_; }

void TopBar::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  color_readout_->set_palette(palette_);
  setAttribute(Qt::WA_StyledBackground);
  for (kit::BarButton* b : {pin_, menu_, ocr_, undo_, redo_, add_overlay_, add_capture_})
    b->set_palette(palette_);
  tool_bar_->set_palette(palette_);
  arrange_bar_->set_palette(palette_);
}

void TopBar::fit_to(int width) {
  fitted_width_ = width;
  fitted_for_ = one_row_width();
  lay_out(width, width >= fitted_for_);
}

int TopBar::one_row_width() const {
  // Room for the tools at their narrowest and the rest whole.
  // The readout is counted shown or not, so its coming does not turn the bar over.
  int width = 24 + 4 * 3 + leading_minimum() + color_readout_->sizeHint().width() +
              actions_->sizeHint().width();
  if (arrange_bar_->isVisibleTo(this)) width += 4 + arrange_bar_->sizeHint().width();
  return width;
}

int TopBar::leading_minimum() const { return row_->itemAt(0)->widget()->minimumSizeHint().width(); }

void TopBar::lay_out(int width, bool one_row) {
  row_->setDirection(one_row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  row_->setContentsMargins(12, one_row ? 0 : 8, 12, one_row ? 0 : 8);
  // On one row the actions keep their row and the arrange buttons theirs; below the tools they
  // wrap in the bar's width.
  for (QWidget* part : {static_cast<QWidget*>(arrange_bar_), actions_})
    part->setMinimumWidth(one_row ? part->sizeHint().width() : 0);
  // Below the tools the readout keeps its row while it is hidden, so the canvas under the bar does
  // not move as the pointer crosses it.
  QSizePolicy readout = color_readout_->sizePolicy();
  readout.setRetainSizeWhenHidden(!one_row);
  color_readout_->setSizePolicy(readout);
  // On one row each part stands in the middle of the bar's height, as its buttons did.
  for (int i = 0; i < row_->count(); ++i)
    if (QWidget* part = row_->itemAt(i)->widget())
      row_->setAlignment(part, one_row ? Qt::AlignVCenter : Qt::Alignment());
  // As narrow as the parts below one another: the window may be that narrow whichever way the
  // bar stands now.
  setMinimumWidth(24 + std::max({leading_minimum(), arrange_bar_->minimumSizeHint().width(),
                                 actions_->minimumSizeHint().width()}));
  const int rows = row_->totalHeightForWidth(width);
  setFixedHeight(one_row ? std::max(kTopBarHeight, rows + 12) : rows);
}

void TopBar::sync() {
  color_readout_->show_readout(state_);
  tool_bar_->sync();
  arrange_bar_->sync();
  const BarButtons buttons = bar_buttons(state_);
  pin_->set_on(buttons.pin);
  ocr_->set_on(buttons.ocr);
  undo_->set_on(buttons.undo);
  redo_->set_on(buttons.redo);
  menu_->set_active(state_.popover == Popover::Menu);
  add_overlay_->set_on(overlay_add_enabled(state_));
  add_capture_->set_on(state_.captures.size() < kMaxCaptures);

  // A look opened with only its preset's id: the name is read from the preset's file, once.
  if (state_.chosen_bg_preset && state_.chosen_bg_preset_name.empty() &&
      preset_name_read_for_ != *state_.chosen_bg_preset) {
    preset_name_read_for_ = *state_.chosen_bg_preset;
    namespace store = vexil_app::shot_bg_preset;
    if (auto preset = store::load_preset_in(store::presets_dir(), preset_name_read_for_))
      state_.chosen_bg_preset_name = preset->name;
  }
  const PresetsLabel label = presets_label(state_);
  presets_label_->setText(label.is_key ? i18n::manager::t(label.text)
                                       : QString::fromStdString(label.text));
  restyle(presets_, QString("#shot-bg-preset { border-color: %1; }")
                        .arg(theme::css_color(
                            bar_colour(palette_, state_.open_menu ? Role::Accent : Role::Border))));

  const ZoomChip chip = zoom_chip(state_.zoom, state_.pan);
  zoom_label_->setText(chip.fit ? i18n::manager::t("shot-annotate-zoom-fit")
                                : QString::fromStdString(chip.percent));
  restyle(
      zoom_chip_,
      QString("#shot-zoom-chip { background: %1; border: 1px solid %2;"
              " border-radius: 6px; }")
          .arg(theme::css_color(bar_colour(palette_, Role::FillSubtle)),
               theme::css_color(bar_colour(palette_, chip.accent ? Role::Accent : Role::Border))));
  // The arrange buttons shown or hidden and the readout's and the zoom chip's words change what
  // one row needs.
  if (fitted_width_ > 0 && one_row_width() != fitted_for_) fit_to(fitted_width_);
}

}  // namespace vexil_ui::windows::screenshots::editor
