// The editor's layer panel: the header and the list of captures and overlays.
#include "vexil_ui/windows/screenshots/editor/layer_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"

namespace vexil_ui::windows::screenshots::editor {

LayerPanel::LayerPanel(AnnotateState& state, const theme::ThemePalette& palette,
                       std::function<void()> add_overlay, props::LayerList::Commands list_commands,
                       QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName("shot-layer-panel");
  setFixedWidth(188);
  setAttribute(Qt::WA_StyledBackground);
  auto* panel = new QVBoxLayout(this);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName("shot-layer-header");
  header->setFixedHeight(36);
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(10, 0, 10, 0);
  header_row->setSpacing(6);
  title_ = new QLabel(i18n::manager::t("shot-layers"), header);
  title_->setObjectName("shot-layers-title");
  QFont bold = title_->font();
  bold.setPixelSize(12);
  bold.setWeight(QFont::DemiBold);
  title_->setFont(bold);
  header_row->addWidget(title_, 1);
  overlay_add_ = new kit::BarButton("shot-overlay-add", icons::Icon::Plus, "shot-overlay-add-tip",
                                    palette, std::move(add_overlay), header, 24, 14);
  header_row->addWidget(overlay_add_);
  panel->addWidget(header);
  layer_list_ = new props::LayerList(state_, palette, std::move(list_commands), this);
  panel->addWidget(layer_list_, 1);
}

void LayerPanel::set_palette(const theme::ThemePalette& palette) {
  layer_list_->set_palette(palette);
  overlay_add_->set_palette(palette);
}

void LayerPanel::retranslate() { title_->setText(i18n::manager::t("shot-layers")); }

void LayerPanel::sync() {
  setVisible(layer_panel_shown(state_));
  if (isVisible()) layer_list_->sync();
  const bool may_add = overlay_add_enabled(state_);
  overlay_add_->set_on(may_add);
  overlay_add_->set_tip_key(may_add ? "shot-overlay-add-tip" : "shot-overlay-limit");
}

}  // namespace vexil_ui::windows::screenshots::editor
