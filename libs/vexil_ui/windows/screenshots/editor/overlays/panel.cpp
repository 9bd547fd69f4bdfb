#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_icons/icons.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

namespace {

// The compare chips in their order.
constexpr OverlayCompare kModes[] = {OverlayCompare::Stacked, OverlayCompare::Flash};

using i18n::manager::t;

QString css(const theme::Rgba& c) { return theme::to_qcolor(c).name(QColor::HexArgb); }

class OverlayPanel : public kit::TabPanel {
 public:
  OverlayPanel(kit::TabHost host, std::function<void()> replace, QWidget* parent)
      : kit::TabPanel(parent), host_(std::move(host)) {
    setObjectName("shot-overlay-panel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    col->addWidget(kit::section_label(t("shot-overlay-title"), pal(), this));
    add_buttons(col, std::move(replace));
    col->addWidget(kit::section_label(t("shot-overlay-mode"), pal(), this));
    add_modes(col);
    col->addWidget(make_flash());
    col->addWidget(make_stacked());

    auto* hint = kit::section_label(t("shot-overlay-nudge-hint"), pal(), this, 11);
    hint->setWordWrap(true);
    col->addWidget(hint);
    col->addStretch(1);
    sync();
  }

  void sync() override {
    const AnnotateState& s = *host_.state;
    const bool flash = s.overlay_compare == OverlayCompare::Flash;
    for (std::size_t m = 0; m < modes_.size(); ++m)
      modes_[m]->set_on(kModes[m] == s.overlay_compare);
    flash_->setVisible(flash);
    stacked_->setVisible(!flash);
    play_->setIcon(QIcon(icons::icon_pixmap(
        s.overlays_playing ? vexil_icons::Icon::Pause : vexil_icons::Icon::Play,
        theme::to_qcolor((*host_.palette)[theme::Role::Text]), 14, devicePixelRatioF())));
    interval_->setText(QString("%1 ms").arg(s.overlay_play_ms));
    for (std::size_t i = 0; i < intervals_.size(); ++i)
      intervals_[i]->set_on(kFlashIntervals[i] == s.overlay_play_ms);
    const ImageOverlay* o = s.selected_overlay && *s.selected_overlay < s.overlays.size()
                                ? &s.overlays[*s.selected_overlay]
                                : nullptr;
    const float shown =
        s.overlay_opacity_live.value_or(o ? std::clamp(o->opacity, 0.0f, 1.0f) : 0.5f);
    opacity_->setText(QString("%1%").arg(std::lround(shown * 100)));
    slider_->set_fraction(shown);
    const uint8_t blend = o ? uint8_t(o->blend) : 0;
    for (std::size_t b = 0; b < blends_.size(); ++b) blends_[b]->set_on(b == blend);
  }

 private:
  // Replace, Swap, Center and Fit, two a row: the panel is narrow and "Swap with base" must show
  // whole.
  void add_buttons(QVBoxLayout* col, std::function<void()> replace) {
    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    int placed = 0;
    auto add_button = [&](const char* id, const char* key, std::function<void()> click) {
      auto* b = new kit::TabChip(id, t(key), pal(), std::move(click), this, 26);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      b->set_padding(2);
      buttons->addWidget(b, placed / 2, placed % 2);
      ++placed;
    };
    add_button("shot-ov-replace", "shot-overlay-replace", [this, replace] {
      if (host_.state->selected_overlay && replace) replace();
    });
    add_button("shot-ov-swap", "shot-overlay-swap",
               [this] { host_.apply(swap_overlay_with_base(*host_.state)); });
    add_button("shot-ov-center", "shot-overlay-center",
               [this] { host_.apply(center_overlay(*host_.state)); });
    add_button("shot-ov-fit", "shot-overlay-fit",
               [this] { host_.apply(fit_overlay(*host_.state)); });
    col->addLayout(buttons);
  }

  // The compare modes: stacked over the picture, or flashing in turn with it.
  void add_modes(QVBoxLayout* col) {
    auto* modes = new QHBoxLayout;
    modes->setSpacing(2);
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
      auto* chip = new kit::TabChip(
          QString("shot-ov-mode-%1").arg(m),
          t(m == 0 ? "shot-overlay-mode-stacked" : "shot-overlay-mode-flash"), pal(),
          [this, m] { host_.apply(set_overlay_compare(*host_.state, kModes[m])); }, this, 28);
      modes->addWidget(chip, 1);
      modes_.push_back(chip);
    }
    col->addLayout(modes);
  }

  // The flash mode's part: the play button, the interval shown and the interval chips.
  QWidget* make_flash() {
    flash_ = new QWidget(this);
    auto* fcol = new QVBoxLayout(flash_);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(8);
    auto* play_row = new QHBoxLayout;
    play_row->setSpacing(8);
    play_ = new kit::TabChip(
        "shot-ov-play", QString(), pal(),
        [this] { host_.apply(toggle_overlay_play(*host_.state)); }, flash_, 28);
    play_->setFixedWidth(28);
    play_row->addWidget(play_);
    play_row->addWidget(kit::section_label(t("shot-overlay-interval"), pal(), flash_, 11));
    play_row->addStretch(1);
    interval_ = new QLabel(flash_);
    interval_->setObjectName("shot-ov-interval");
    interval_->setFont(value_font());
    interval_->setStyleSheet(QString("color: %1;").arg(css(pal()[theme::Role::TextSecondary])));
    play_row->addWidget(interval_);
    fcol->addLayout(play_row);
    auto* chips = new widgets::FlowLayout(6);
    for (uint32_t ms : kFlashIntervals) {
      auto* chip = new kit::TabChip(
          QString("chip-shot-ov-ms-%1").arg(ms), QString::number(ms), pal(),
          [this, ms] { host_.apply(set_overlay_interval(*host_.state, ms)); }, flash_);
      chips->addWidget(chip);
      intervals_.push_back(chip);
    }
    fcol->addLayout(chips);
    return flash_;
  }

  // The stacked mode's part: the blend chips and the opacity with its slider.
  QWidget* make_stacked() {
    stacked_ = new QWidget(this);
    auto* scol = new QVBoxLayout(stacked_);
    scol->setContentsMargins(0, 0, 0, 0);
    scol->setSpacing(8);
    scol->addWidget(kit::section_label(t("shot-overlay-blend"), pal(), stacked_));
    auto* blends = new QHBoxLayout;
    blends->setSpacing(2);
    for (uint8_t b = 0; b < 2; ++b) {
      auto* chip = new kit::TabChip(
          QString("shot-ov-blend-%1").arg(b),
          t(b == 0 ? "shot-overlay-blend-normal" : "shot-overlay-blend-difference"), pal(),
          [this, b] { host_.apply(set_overlay_blend(*host_.state, b)); }, stacked_, 28);
      blends->addWidget(chip, 1);
      blends_.push_back(chip);
    }
    scol->addLayout(blends);
    auto* opacity_row = new QHBoxLayout;
    opacity_row->addWidget(kit::section_label(t("shot-overlay-opacity"), pal(), stacked_));
    opacity_row->addStretch(1);
    opacity_ = new QLabel(stacked_);
    opacity_->setObjectName("shot-ov-opacity-value");
    opacity_->setFont(value_font());
    opacity_->setStyleSheet(QString("color: %1;").arg(css(pal()[theme::Role::TextSecondary])));
    opacity_row->addWidget(opacity_);
    scol->addLayout(opacity_row);
    slider_ = new kit::TabSlider("shot-ov-opacity", pal(), stacked_);
    slider_->on_drag([this](float x, float left, float width) {
      host_.apply(drag_overlay_opacity(*host_.state, x, left, width));
    });
    slider_->on_release([this] { host_.apply(release_overlay_opacity(*host_.state)); });
    slider_->on_cancel = [this] {
      host_.state->overlay_opacity_live.reset();
      host_.state->preview_dirty = true;
      Effects e;
      e.redraw = e.refresh = true;
      host_.apply(e);
    };
    scol->addWidget(slider_);
    return stacked_;
  }

  const theme::ThemePalette& pal() const { return *host_.palette; }

  // The interval and opacity values, in a monospaced face so they do not shift as they change.
  static QFont value_font() {
    QFont mono("Monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    return mono;
  }

  kit::TabHost host_;
  std::vector<kit::TabChip*> modes_, intervals_, blends_;
  QWidget* flash_ = nullptr;
  QWidget* stacked_ = nullptr;
  kit::TabChip* play_ = nullptr;
  QLabel* interval_ = nullptr;
  QLabel* opacity_ = nullptr;
  kit::TabSlider* slider_ = nullptr;
};

}  // namespace

kit::TabPanel* make_overlay_panel(kit::TabHost host, std::function<void()> replace,
                                  QWidget* parent) {
  return new OverlayPanel(std::move(host), std::move(replace), parent);
}

}  // namespace vexil_ui::windows::screenshots::editor::overlays
