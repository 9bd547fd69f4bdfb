#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/look/transform.h"

namespace vexil_ui::windows::screenshots::editor::look {

namespace {

using i18n::manager::t;

class TransformTab : public kit::TabPanel {
 public:
  TransformTab(kit::TabHost host, QWidget* parent) : kit::TabPanel(parent), host_(std::move(host)) {
    setObjectName("shot-transform-tab");
    const auto& pal = *host_.palette;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    auto* hint = kit::section_label(t("shot-transform-hint"), pal, this, 11);
    hint->setWordWrap(true);
    hint->setStyleSheet(
        QString("color: %1;").arg(theme::to_qcolor(pal[theme::Role::TextSecondary]).name()));
    col->addWidget(hint);
    col->addWidget(kit::section_label(t("shot-transform-rotate"), pal, this));
    auto* rot_row = new QHBoxLayout;
    rot_row->setSpacing(4);
    for (uint16_t r : kRotations) {
      auto* chip = new kit::TabChip(
          QString("shot-xform-rot-%1").arg(r), QString("%1°").arg(r), pal,
          [this, r] { host_.apply(click_rotation(*host_.state, r)); }, this, 28);
      chip->setToolTip(t("shot-transform-" + std::to_string(r)));
      chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      rot_row->addWidget(chip, 1);
      rotations_.push_back(chip);
    }
    col->addLayout(rot_row);
    col->addWidget(kit::section_label(t("shot-transform-flip"), pal, this));
    auto* flip_row = new QHBoxLayout;
    flip_row->setSpacing(6);
    flip_h_ = new kit::TabChip(
        "shot-xform-flip-h", t("shot-transform-flip-h"), pal,
        [this] { host_.apply(click_flip(*host_.state, 0)); }, this, 28);
    flip_v_ = new kit::TabChip(
        "shot-xform-flip-v", t("shot-transform-flip-v"), pal,
        [this] { host_.apply(click_flip(*host_.state, 1)); }, this, 28);
    for (auto* chip : {flip_h_, flip_v_}) {
      chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      flip_row->addWidget(chip, 1);
    }
    col->addLayout(flip_row);
    col->addStretch(1);
    sync();
  }

  void sync() override {
    const AnnotateState& s = *host_.state;
    const uint16_t shown = shown_rotation(s);
    for (std::size_t i = 0; i < rotations_.size(); ++i)
      rotations_[i]->set_on(kRotations[i] == shown);
    flip_h_->set_on(s.transform.flip_h);
    flip_v_->set_on(s.transform.flip_v);
  }

 private:
  kit::TabHost host_;
  std::vector<kit::TabChip*> rotations_;
  kit::TabChip* flip_h_ = nullptr;
  kit::TabChip* flip_v_ = nullptr;
};

}  // namespace

kit::TabPanel* make_transform_tab(kit::TabHost host, QWidget* parent) {
  return new TransformTab(std::move(host), parent);
}

}  // namespace vexil_ui::windows::screenshots::editor::look
