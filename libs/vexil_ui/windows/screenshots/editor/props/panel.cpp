#include "vexil_ui/windows/screenshots/editor/props/panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"
#include "vexil_ui/windows/screenshots/editor/props/annotate_content.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using icons::Icon;

using theme::Role;

QColor role(const theme::ThemePalette& p, Role r) { return theme::to_qcolor(p[r]); }

struct TabSpec {
  uint8_t number;
  const char* key;
  Icon icon;
};
// Top to bottom.
constexpr TabSpec kTabs[] = {
    {kTabAnnotate, "shot-props-tab-annotate", Icon::PencilSimple},
    {kTabBackground, "shot-props-tab-background", Icon::Gradient},
    {kTab3d, "shot-props-tab-3d", Icon::Cube},
    {kTabWatermark, "shot-props-tab-watermark", Icon::Stamp},
    {kTabTransform, "shot-props-tab-transform", Icon::ArrowClockwise},
};

// A 28 x 28 tab button: lit with the accent tint while its tab is active.
class TabButton : public QWidget {
 public:
  TabButton(const TabSpec& spec, const theme::ThemePalette& palette, std::function<void()> click,
            QWidget* parent)
      : QWidget(parent),
        icon_(spec.icon),
        key_(spec.key),
        palette_(palette),
        click_(std::move(click)) {
    setObjectName(QString("props-tab-%1").arg(spec.number));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    retranslate();
  }
  void retranslate() { setToolTip(i18n::manager::t(key_)); }
  void set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
  }
  bool active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (active_ || hover_) {
      p.setBrush(role(palette_, active_ ? Role::AccentSoft : Role::FillSubtle));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    icons::paint_icon(p, icon_, role(palette_, active_ ? Role::Accent : Role::TextSecondary),
                      QRectF(7, 7, 14, 14));
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  Icon icon_;
  const char* key_;
  const theme::ThemePalette& palette_;
  std::function<void()> click_;
  bool active_ = false;
  bool hover_ = false;
};

}  // namespace

PropsPanel::PropsPanel(AnnotateState& state, const theme::ThemePalette& palette,
                       PanelCommands commands, QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), commands_(std::move(commands)) {
  setObjectName("shot-props-panel");
  commands_.custom_color = [this](uint8_t slot) { open_color_editor(slot); };
  setFixedWidth(kPanelWidth);
  setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(1, 0, 0, 0);  // the left border
  row->setSpacing(0);

  column_ = new QWidget(this);
  column_->setObjectName("shot-props-tabs");
  column_->setFixedWidth(36);
  column_->setAttribute(Qt::WA_StyledBackground);
  auto* tabs = new QVBoxLayout(column_);
  tabs->setContentsMargins(4, 10, 4, 0);
  tabs->setSpacing(6);
  for (const TabSpec& spec : kTabs) {
    auto* button = new TabButton(
        spec, palette_, [this, n = spec.number] { click_tab(n); }, column_);
    tab_buttons_[spec.number] = button;
    tabs->addWidget(button, 0, Qt::AlignHCenter);
  }
  tabs->addStretch(1);
  row->addWidget(column_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("shot-props-scroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  holder->setObjectName("shot-props-content");
  content_layout_ = new QVBoxLayout(holder);
  content_layout_->setContentsMargins(0, 0, 0, 0);
  content_layout_->setSpacing(0);
  for (uint8_t tab = 0; tab < 5; ++tab) {
    QWidget* content = nullptr;
    if (tab == kTabAnnotate) {
      annotate_ = new AnnotateContent(state_, palette_, commands_, holder);
      content = annotate_;
    } else {
      // Filled by the module of that tab through mount_tab.
      content = new QWidget(holder);
      content->setObjectName(QString("shot-props-tab-content-%1").arg(tab));
    }
    contents_[tab] = content;
    content_layout_->addWidget(content);
  }
  content_layout_->addStretch(1);
  scroll->setWidget(holder);
  row->addWidget(scroll, 1);
  scroll_ = scroll;
  set_palette(palette);
}

void PropsPanel::show_tabs_only(bool only) {
  if (scroll_->isHidden() == only) return;
  scroll_->setVisible(!only);
  fit_width();
}

void PropsPanel::set_full_width(bool full) {
  if (full_width_ == full) return;
  full_width_ = full;
  fit_width();
}

void PropsPanel::fit_width() {
  if (scroll_->isHidden()) {
    setFixedWidth(kTabColumnWidth);
  } else if (full_width_) {
    setMinimumWidth(kTabColumnWidth);
    setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    setFixedWidth(kPanelWidth);
  }
}

void PropsPanel::mount_tab(uint8_t tab, Factory factory) {
  if (tab >= contents_.size() || tab == kTabAnnotate || !factory) return;
  factories_[tab] = std::move(factory);
  built_[tab] = false;
  if (tab == std::min<uint8_t>(state_.props_tab, kTab3d)) build_tab(tab);
}

void PropsPanel::build_tab(uint8_t tab) {
  if (tab >= contents_.size() || !factories_[tab] || built_[tab]) return;
  // The factory is kept: a change of language builds the tab again in the new words.
  built_[tab] = true;
  QWidget* holder = contents_[tab]->parentWidget();
  QWidget* content = factories_[tab](holder);
  if (content == nullptr) return;
  const int at = content_layout_->indexOf(contents_[tab]);
  content_layout_->insertWidget(at, content);
  contents_[tab]->hide();
  contents_[tab]->deleteLater();
  contents_[tab] = content;
  sync();
}

QWidget* PropsPanel::tab_content(uint8_t tab) {
  if (tab >= contents_.size()) return nullptr;
  build_tab(tab);
  return contents_[tab];
}

QWidget* PropsPanel::built_content(uint8_t tab) const {
  return tab < contents_.size() && (!factories_[tab] || built_[tab]) ? contents_[tab] : nullptr;
}

void PropsPanel::retranslate() {
  for (QWidget* button : tab_buttons_) static_cast<TabButton*>(button)->retranslate();
  for (uint8_t tab = 0; tab < contents_.size(); ++tab) {
    if (!built_[tab]) continue;
    built_[tab] = false;
    build_tab(tab);
  }
  if (annotate_ != nullptr) annotate_->invalidate();
  sync();
}

void PropsPanel::build_hidden_tabs_later() {
  // The next tab is asked for only once this one is built, each by a timer of its own, not as
  // deferred work: deferred work runs back to back with what else was posted (and before any
  // timer), which would hold the window for all the builds at once; a timer waits until the
  // event loop has run what was waiting.
  auto* turn = new QTimer(this);
  turn->setSingleShot(true);
  turn->setInterval(0);
  connect(turn, &QTimer::timeout, this, [this, turn] {
    turn->deleteLater();
    for (uint8_t tab = 0; tab < contents_.size(); ++tab) {
      if (!factories_[tab] || built_[tab]) continue;
      build_tab(tab);
      return build_hidden_tabs_later();
    }
  });
  turn->start();
}

void PropsPanel::open_color_editor(uint8_t slot) {
  const auto start = props::open_color_editor(state_, slot);
  if (!start) return;
  // Owned by the editor window: it goes when the editor goes.
  auto* editor = new ColorEditor(*start, palette_, window());
  editor->on_pick([this](const std::string& hex) {
    const Effect effect = color_editor_pick(state_, hex);
    if (effect != Effect{} && commands_.changed) commands_.changed(effect);
  });
  editor->on_done([this] {
    const Effect effect = close_color_editor(state_);
    if (commands_.changed) commands_.changed(effect);
  });
  color_editor_ = editor;
  editor->show_beside(this);
  if (commands_.changed) commands_.changed(Effect{true, false, false});
}

QWidget* PropsPanel::color_editor() const { return color_editor_.data(); }

void PropsPanel::click_tab(uint8_t tab) {
  if (scroll_->isHidden()) state_.selected_overlay.reset();
  const Effect effect = switch_tab(state_, tab);
  if (commands_.changed) commands_.changed(effect);
}

void PropsPanel::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  setStyleSheet(QString("#shot-props-panel { background: %1; border-left: 1px solid %2; }"
                        " #shot-props-tabs { background: %3; border-right: 1px solid %2; }"
                        " #shot-props-scroll, #shot-props-content { background: %1; }")
                    .arg(theme::css_color(role(palette_, Role::WindowBackground)),
                         theme::css_color(role(palette_, Role::Border)),
                         theme::css_color(role(palette_, Role::Surface))));
  if (annotate_ != nullptr) annotate_->invalidate();
  update();
}

void PropsPanel::sync() {
  // Any number past the last tab shows the 3D tab with no button lit.
  const uint8_t shown = std::min<uint8_t>(state_.props_tab, kTab3d);
  build_tab(shown);
  for (uint8_t tab = 0; tab < 5; ++tab) {
    static_cast<TabButton*>(tab_buttons_[tab])->set_active(tab == state_.props_tab);
    contents_[tab]->setVisible(tab == shown);
  }
  if (shown == kTabAnnotate)
    annotate_->sync();
  else if (auto* tab = dynamic_cast<kit::TabPanel*>(contents_[shown]))
    tab->sync();
}

}  // namespace vexil_ui::windows::screenshots::editor::props
