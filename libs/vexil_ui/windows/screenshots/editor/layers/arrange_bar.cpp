#include "vexil_ui/windows/screenshots/editor/layers/arrange_bar.h"

#include <QPainter>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/layers/arrange.h"
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"

namespace vexil_ui::windows::screenshots::editor::layers {

namespace {

using icons::Icon;

// The line between the grouping and the arranging buttons: 1 x 16 px with 2 px either side, in
// the middle of the buttons' height.
class Separator : public QWidget {
 public:
  Separator(const theme::ThemePalette& palette, QWidget* parent)
      : QWidget(parent), palette_(palette) {
    setFixedSize(5, 28);
  }
  void set_palette(const theme::ThemePalette& palette) {
    palette_ = palette;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(2, 6, 1, 16), theme::to_qcolor(palette_[theme::Role::Border]));
  }

 private:
  theme::ThemePalette palette_;
};

struct ArrangeButton {
  const char* id;
  Icon icon;
  const char* tip_key;
};

constexpr ArrangeButton kGroup{"shot-group", Icon::Stack, "shot-align-group"};
constexpr ArrangeButton kUngroup{"shot-ungroup", Icon::Sidebar, "shot-align-ungroup"};

struct AlignButton {
  ArrangeButton look;
  Arrange mode;
};

constexpr AlignButton kAlign[] = {
    {{"shot-align-left", Icon::AlignLeft, "shot-align-left"}, Arrange::Left},
    {{"shot-align-hcenter", Icon::AlignCenterHorizontal, "shot-align-hcenter"}, Arrange::HCenter},
    {{"shot-align-right", Icon::AlignRight, "shot-align-right"}, Arrange::Right},
    {{"shot-align-top", Icon::AlignTop, "shot-align-top"}, Arrange::Top},
    {{"shot-align-vcenter", Icon::AlignCenterVertical, "shot-align-vcenter"}, Arrange::VCenter},
    {{"shot-align-bottom", Icon::AlignBottom, "shot-align-bottom"}, Arrange::Bottom},
    {{"shot-dist-h", Icon::SquareSplitHorizontal, "shot-align-distribute-h"}, Arrange::DistributeH},
    {{"shot-dist-v", Icon::SquareSplitVertical, "shot-align-distribute-v"}, Arrange::DistributeV},
};

}  // namespace

ArrangeBar::ArrangeBar(AnnotateState& state, const theme::ThemePalette& palette,
                       std::function<void()> changed, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), changed_(std::move(changed)) {
  setObjectName("shot-arrange-bar");
  // One row, wrapping in a window too narrow for it.
  auto* row = new widgets::FlowLayout(2, this);
  row->setContentsMargins(0, 0, 0, 0);
  auto add = [&](const ArrangeButton& b, std::function<bool(AnnotateState&)> op) {
    auto* button = new kit::BarButton(
        b.id, b.icon, b.tip_key, palette_, [this, op = std::move(op)] { run(op); }, this, 28, 15);
    row->addWidget(button);
    buttons_.push_back(button);
  };
  add(kGroup, group_selection);
  add(kUngroup, ungroup_selection);
  separator_ = new Separator(palette_, this);
  row->addWidget(separator_);
  for (const AlignButton& b : kAlign)
    add(b.look, [mode = b.mode](AnnotateState& s) { return arrange_layers(s, mode); });
  hide();
}

void ArrangeBar::sync() { setVisible(selected_layers(state_).size() >= 2); }

void ArrangeBar::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  for (kit::BarButton* b : buttons_) b->set_palette(palette_);
  static_cast<Separator*>(separator_)->set_palette(palette_);
}

void ArrangeBar::run(const std::function<bool(AnnotateState&)>& op) {
  if (op(state_) && changed_) changed_();
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
