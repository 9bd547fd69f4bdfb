#include "vexil_ui/windows/screenshots/area_picker/fixed_size/manager_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>
#include <string>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

using theme::css_color;
using theme::Role;

constexpr int kWidth = 420;
constexpr int kHeight = 360;

QLabel* label(const QString& text, int pixels, int weight, const theme::Rgba& colour,
              QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;background:transparent;")
                       .arg(pixels)
                       .arg(weight)
                       .arg(css_color(colour)));
  return l;
}

// A one-line label that ends in "…" where its text does not fit.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

QWidget* default_badge(const theme::ThemePalette& pal, QWidget* parent) {
  QLabel* badge =
      label(i18n::manager::t("shot-fixed-default"), 10, 600, pal[Role::TextSecondary], parent);
  badge->setObjectName(QStringLiteral("fs-mgr-badge"));
  badge->setFixedHeight(18);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(badge->styleSheet() +
                       QStringLiteral("background:%1;border-radius:4px;padding:0 6px;")
                           .arg(css_color(pal[Role::AccentFaint])));
  return badge;
}

QPushButton* set_default_button(const QString& id, const theme::ThemePalette& pal,
                                QWidget* parent) {
  auto* b = new QPushButton(i18n::manager::t("shot-fixed-set-default"), parent);
  b->setObjectName(id);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedHeight(26);
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                                  "border-radius:6px;padding:0 8px;font-size:11px;}"
                                  "QPushButton:hover{background:%3;}")
                       .arg(css_color(pal[Role::Surface]), css_color(pal[Role::TextSecondary]),
                            css_color(pal[Role::FillActive])));
  return b;
}

QWidget* row_frame(const QString& id, int height, const theme::ThemePalette& pal, QHBoxLayout*& row,
                   QWidget* parent) {
  auto* frame = new QWidget(parent);
  frame->setObjectName(id);
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setFixedHeight(height);
  frame->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:8px;}")
                           .arg(id, css_color(pal[Role::FillSubtle])));
  row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(8);
  return frame;
}

}  // namespace

QString manager_row_label(const std::string& name, uint32_t width, uint32_t height) {
  return QString::fromStdString(name) + QStringLiteral(" \u00B7 %1\u00D7%2").arg(width).arg(height);
}

FixedSizePresetManagerView::FixedSizePresetManagerView(state::AppState& app)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("fs-mgr"));
  setWindowTitle(i18n::manager::t("shot-fixed-manage-title"));
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  track_dialog_window(app_, this);
  // Presets saved elsewhere (the naming window) show at once.
  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  render();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

template <class Change>
void FixedSizePresetManagerView::change_settings(Change&& change) {
  change(app_.settings.screenshot);
  app_.write_settings();
  app_.notify();
}

void FixedSizePresetManagerView::render() {
  const QString title = i18n::manager::t("shot-fixed-manage-title");
  const theme::ThemePalette& pal = theme::palette_for(app_.settings.general.theme);

  if (root_ != nullptr) {
    // A click on one of its buttons is still being delivered: the old rows go after it.
    root_->hide();
    root_->setParent(nullptr);
    root_->deleteLater();
  }
  root_ = theme::window_root(title, pal, this);
  layout()->addWidget(root_);
  auto* body = new QVBoxLayout(root_);
  // The window manager draws the title bar, so the body starts right under it.
  body->setContentsMargins(16, 16, 16, 16);
  body->setSpacing(8);

  QLabel* hint =
      label(i18n::manager::t("shot-fixed-manage-hint"), 12, 400, pal[Role::TextSecondary], root_);
  hint->setWordWrap(true);
  body->addWidget(hint);
  body->addWidget(preset_list(pal), 1);
  add_footer(body, pal);
  root_->show();
  setFocus();
}

QScrollArea* FixedSizePresetManagerView::preset_list(const theme::ThemePalette& pal) {
  const auto presets = app_.settings.screenshot.fixed_size_presets;
  const std::optional<std::string> default_id =
      app_.settings.screenshot.default_fixed_size_preset_id;
  // Many presets scroll rather than fall off the window's bottom edge.
  auto* scroll = new QScrollArea(root_);
  scroll->setObjectName(QStringLiteral("fs-mgr-list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea{background:transparent;}"
                     "QScrollBar:vertical{background:transparent;width:6px;margin:0;}"
                     "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:24px;}"
                     "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
                     "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
          .arg(css_color(pal[Role::FillActive])));
  auto* list = new QWidget;
  list->setStyleSheet(QStringLiteral("background:transparent;"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  rows->addWidget(none_row(pal, default_id.has_value(), list));
  for (const auto& preset : presets)
    rows->addWidget(preset_row(pal, preset, default_id && *default_id == preset.id, list));
  rows->addStretch(1);
  scroll->setWidget(list);
  return scroll;
}

QWidget* FixedSizePresetManagerView::none_row(const theme::ThemePalette& pal, bool has_default,
                                              QWidget* list) {
  QHBoxLayout* row = nullptr;
  QWidget* none = row_frame(QStringLiteral("fs-mgr-none"), 44, pal, row, list);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addStretch(1);
  texts->addWidget(label(i18n::manager::t("shot-fixed-none"), 12, 500, pal[Role::Text], none));
  texts->addWidget(
      label(i18n::manager::t("shot-fixed-none-hint"), 10, 400, pal[Role::TextMuted], none));
  texts->addStretch(1);
  row->addLayout(texts, 1);
  if (has_default) {
    QPushButton* b = set_default_button(QStringLiteral("fs-mgr-none-def"), pal, none);
    connect(b, &QPushButton::clicked, this, [this] {
      change_settings([](auto& s) { s.set_default_fixed_size_preset(std::nullopt); });
    });
    row->addWidget(b);
  } else {
    row->addWidget(default_badge(pal, none));
  }
  return none;
}

QWidget* FixedSizePresetManagerView::preset_row(const theme::ThemePalette& pal,
                                                const vexil_app::settings::FixedSizePreset& preset,
                                                bool is_default, QWidget* list) {
  const QString id = QString::fromStdString(preset.id);
  QHBoxLayout* row = nullptr;
  QWidget* frame = row_frame(QStringLiteral("fs-mgr-") + id, 40, pal, row, list);
  auto* name = new ElidedLabel(manager_row_label(preset.name, preset.width, preset.height), frame);
  name->setStyleSheet(
      QStringLiteral("font-size:12px;font-weight:500;color:%1;background:transparent;")
          .arg(css_color(pal[Role::Text])));
  name->setToolTip(name->text());
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name, 1);
  if (is_default) {
    row->addWidget(default_badge(pal, frame));
  } else {
    QPushButton* b = set_default_button(QStringLiteral("fs-def-") + id, pal, frame);
    connect(b, &QPushButton::clicked, this, [this, id = preset.id] {
      change_settings([&id](auto& s) { s.set_default_fixed_size_preset(id); });
    });
    row->addWidget(b);
  }
  auto* del = new QPushButton(frame);
  del->setObjectName(QStringLiteral("fs-del-") + id);
  del->setCursor(Qt::PointingHandCursor);
  del->setFixedSize(26, 26);
  del->setIcon(icons::icon_pixmap(icons::Icon::Trash, theme::to_qcolor(pal[Role::TextSecondary]),
                                  14, devicePixelRatioF()));
  del->setIconSize(QSize(14, 14));
  del->setToolTip(i18n::manager::t("common-delete"));
  del->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;"
                                    "border-radius:6px;}QPushButton:hover{background:%1;}")
                         .arg(css_color(pal[Role::FillActive])));
  connect(del, &QPushButton::clicked, this, [this, id = preset.id] {
    change_settings([&id](auto& s) { s.remove_fixed_size_preset(id); });
  });
  row->addWidget(del);
  return frame;
}

void FixedSizePresetManagerView::add_footer(QVBoxLayout* body, const theme::ThemePalette& pal) {
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* close_button = new QPushButton(i18n::manager::t("common-close"), root_);
  close_button->setObjectName(QStringLiteral("fs-mgr-close"));
  close_button->setCursor(Qt::PointingHandCursor);
  close_button->setFixedHeight(36);
  close_button->setStyleSheet(
      QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:8px;"
                     "padding:0 16px;font-size:13px;}"
                     "QPushButton:hover{background:%2;color:%3;}")
          .arg(css_color(pal[Role::TextSecondary]), css_color(pal[Role::FillSubtle]),
               css_color(pal[Role::Text])));
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  footer->addWidget(close_button);
  body->addLayout(footer);
}

void FixedSizePresetManagerView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

FixedSizePresetManagerView* open_fixed_size_manager(state::AppState& app) {
  auto* view = open_dialog<FixedSizePresetManagerView>(
      app.fixed_size_manager_window, [&app] { return new FixedSizePresetManagerView(app); });
  if (view == nullptr) {
    std::fputs("open fixed-size preset manager failed: window not created\n", stderr);
    return nullptr;
  }
  return view;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
