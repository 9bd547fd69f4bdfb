#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <vector>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"

namespace vexil_ui::windows::screenshots::editor::look {

namespace {

using i18n::manager::t;

QString css(const theme::Rgba& c) { return theme::to_qcolor(c).name(QColor::HexArgb); }

class Shot3dTab : public kit::TabPanel {
 public:
  Shot3dTab(kit::TabHost host, QWidget* parent) : kit::TabPanel(parent), host_(std::move(host)) {
    setObjectName("shot-d3-tab");
    const auto& pal = *host_.palette;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    auto* hint = new QLabel(t("shot-3d-hint"), this);
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPixelSize(11);
    hint->setFont(small);
    hint->setStyleSheet(QString("color: %1;").arg(css(pal[theme::Role::TextSecondary])));
    col->addWidget(hint);

    col->addWidget(kit::section_label(t("shot-3d-presets"), pal, this));
    auto* presets = new widgets::FlowLayout(6);
    for (uint32_t i = 0; i < kD3Presets.size(); ++i) {
      auto* chip = new kit::TabChip(
          kD3Presets[i].id, t(kD3Presets[i].key), pal,
          [this, i] { host_.apply(click_d3_preset(*host_.state, i)); }, this);
      presets->addWidget(chip);
      presets_.push_back(chip);
    }
    col->addLayout(presets);

    col->addWidget(kit::section_label(t("shot-3d-pose"), pal, this));
    for (uint8_t i = 0; i < 4; ++i) add_slider_row(col, i);

    col->addWidget(kit::section_label(t("shot-3d-lens"), pal, this));
    auto* lenses = new widgets::FlowLayout(6);
    for (std::size_t i = 0; i < kD3Lenses.size(); ++i) {
      auto* chip = new kit::TabChip(
          kD3Lenses[i].id, t(kD3Lenses[i].key), pal,
          [this, i] { host_.apply(click_d3_lens(*host_.state, i)); }, this);
      lenses->addWidget(chip);
      lenses_.push_back(chip);
    }
    col->addLayout(lenses);
    for (uint8_t i = 4; i < 6; ++i) add_slider_row(col, i);

    col->addWidget(kit::section_label(t("shot-3d-focus"), pal, this));
    focus_ = new kit::TabChip(
        "d3-focus-pick", t("shot-3d-focus-pick"), pal,
        [this] { host_.apply(toggle_focus_pick(*host_.state)); }, this, 28);
    focus_->setToolTip(t("shot-3d-focus-hint"));
    col->addWidget(focus_);

    col->addWidget(kit::section_label(t("shot-3d-bokeh"), pal, this));
    auto* bokeh = new widgets::FlowLayout(6);
    for (uint8_t v = 0; v < kD3Bokeh.size(); ++v) {
      auto* chip = new kit::TabChip(
          kD3Bokeh[v].id, t(kD3Bokeh[v].key), pal,
          [this, v] { host_.apply(click_d3_bokeh(*host_.state, v)); }, this);
      bokeh->addWidget(chip);
      bokeh_.push_back(chip);
    }
    col->addLayout(bokeh);
    for (uint8_t i = 6; i < 8; ++i) add_slider_row(col, i);
    col->addStretch(1);
    sync();
  }

  void sync() override {
    const AnnotateState& s = *host_.state;
    const uint32_t preset = active_preset(s);
    for (std::size_t i = 0; i < presets_.size(); ++i) presets_[i]->set_on(i == preset);
    const auto lens = active_lens(s);
    for (std::size_t i = 0; i < lenses_.size(); ++i) lenses_[i]->set_on(lens == i);
    const auto bokeh = active_bokeh(s);
    for (std::size_t i = 0; i < bokeh_.size(); ++i) bokeh_[i]->set_on(bokeh == uint8_t(i));
    focus_->set_on(s.focus_picking);
    focus_->setText(t(s.focus_picking ? "shot-3d-focus-picking" : "shot-3d-focus-pick"));
    const Shot3d shown = shown_shot3d(s);
    for (uint8_t i = 0; i < 8; ++i) {
      const float v = d3_field(shown, i);
      values_[i]->setText(QString::fromStdString(d3_value_text(i, v)));
      sliders_[i]->set_fraction(d3_fraction(i, v));
    }
  }

 private:
  void add_slider_row(QVBoxLayout* col, uint8_t i) {
    const kit::SliderRow row = kit::add_slider_row(
        col, this, t(kD3Sliders[i].caption_key), QString("shot-d3-value-%1").arg(i),
        QString("shot-d3-slider-%1").arg(i), *host_.palette);
    row.slider->on_drag([this, i](float x, float left, float width) {
      host_.apply(drag_d3_slider(*host_.state, i, x, left, width));
    });
    row.slider->on_release([this] { host_.apply(release_d3_slider(*host_.state)); });
    row.slider->on_cancel = [this] { host_.apply(cancel_d3_slider(*host_.state)); };
    values_[i] = row.value;
    sliders_[i] = row.slider;
  }

  kit::TabHost host_;
  std::vector<kit::TabChip*> presets_, lenses_, bokeh_;
  kit::TabChip* focus_ = nullptr;
  std::array<QLabel*, 8> values_{};
  std::array<kit::TabSlider*, 8> sliders_{};
};

}  // namespace

kit::TabPanel* make_shot3d_tab(kit::TabHost host, QWidget* parent) {
  return new Shot3dTab(std::move(host), parent);
}

}  // namespace vexil_ui::windows::screenshots::editor::look
