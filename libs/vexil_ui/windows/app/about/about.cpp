#include "vexil_ui/windows/app/about/about.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_updater/version.h"

namespace vexil_ui::windows::app::about {

namespace {

constexpr int kSide = 320;

QLabel* text(const QString& s, int pixels, int weight, const QColor& colour) {
  auto* label = new QLabel(s);
  QFont f = label->font();
  f.setPixelSize(pixels);
  f.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(f);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  return label;
}

}  // namespace

AboutView::AboutView(state::AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("about-window");
  setFixedSize(kSide, kSide);
  setFocusPolicy(Qt::StrongFocus);
  track_dialog_window(app_, this);
  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  render();
}

void AboutView::render() {
  const QString title = i18n::manager::t("menu-about");
  setWindowTitle(title);
  const auto& palette = theme::palette_for(app_.settings.general.theme);
  const bool dark = &palette == &theme::dark_palette();
  const QColor secondary = dark ? QColor(0x98, 0x98, 0xA4) : QColor(0x4A, 0x4A, 0x50);
  const QColor accent = dark ? QColor(0x9B, 0x8C, 0xFF) : QColor(0x6C, 0x5C, 0xE7);
  const QColor primary = theme::to_qcolor(palette.text());
  const auto current = vexil_updater::version::current();

  delete root_;
  if (layout() == nullptr) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
  }
  root_ = theme::window_root(title, palette, this);
  layout()->addWidget(root_);
  auto* column = new QVBoxLayout(root_);
  column->setContentsMargins(28, 52, 28, 24);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  column->addWidget(shell::brand::logo(64), 0, Qt::AlignHCenter);
  auto* name = text("Glimmet", 18, 600, primary);
  name->setObjectName("about-name");
  column->addWidget(name, 0, Qt::AlignHCenter);
  auto* version = text(i18n::manager::t_version_build("about-version", current.version.to_string(),
                                                      std::to_string(current.build)),
                       12, 400, secondary);
  version->setObjectName("about-version");
  column->addWidget(version, 0, Qt::AlignHCenter);

  auto* info = new QWidget;
  auto* row = new QHBoxLayout(info);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(16);
  row->addWidget(text(i18n::manager::t("about-website"), 12, 400, secondary));
  row->addStretch(1);
  auto* link = text(kWebsite, 12, 400, accent);
  link->setObjectName("about-website");
  link->setCursor(Qt::PointingHandCursor);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%1</a>")
                    .arg(kWebsite, accent.name()));
  connect(link, &QLabel::linkActivated, this,
          [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  row->addWidget(link);
  column->addWidget(info);
  column->addStretch(1);
  root_->show();
}

void AboutView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AboutView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) render();
  QWidget::changeEvent(event);
}

AboutView* open(state::AppState& app) {
  return open_dialog<AboutView>(app.about_window, [&app] { return new AboutView(app); });
}

}  // namespace vexil_ui::windows::app::about
