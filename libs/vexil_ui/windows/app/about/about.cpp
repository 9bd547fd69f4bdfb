#include "vexil_ui/windows/app/about/about.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/about/licences.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_updater/version.h"

namespace vexil_ui::windows::app::about {

namespace {

constexpr int kSide = 320;
constexpr int kLicencesWidth = 640;
constexpr int kLicencesHeight = 480;

// A label that acts as a link: accent colour, pointing hand, no underline.
QLabel* about_link(const QString& text, const QColor& accent) {
  auto* label = new QLabel;
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  label->setCursor(Qt::PointingHandCursor);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none\">%2</a>")
                     .arg(accent.name(), text.toHtmlEscaped()));
  return label;
}

// Everything shown for one library: its name, its licence, then each of its texts.
QString licence_page(const about::Library& lib) {
  QString out = QString::fromUtf8(lib.name.data(), static_cast<int>(lib.name.size())) +
                QStringLiteral("\n") +
                QString::fromUtf8(lib.licence.data(), static_cast<int>(lib.licence.size())) +
                QStringLiteral("\n");
  const auto texts = about::licence_texts();
  for (int i : lib.texts) {
    const auto& t = texts[static_cast<size_t>(i)];
    out += QStringLiteral("\n==== ") +
           QString::fromUtf8(t.title.data(), static_cast<int>(t.title.size())) +
           QStringLiteral(" ====\n\n") +
           QString::fromUtf8(t.text.data(), static_cast<int>(t.text.size()));
  }
  return out;
}

}  // namespace

AboutView::AboutView(state::AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("about-window");
  // A fixed-size window: close button only, no maximise or minimise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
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
  if (licences_) {
    render_licences(root_, primary, secondary, accent);
    root_->show();
    return;
  }
  auto* column = new QVBoxLayout(root_);
  column->setContentsMargins(28, 52, 28, 24);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  column->addWidget(shell::brand::logo(64), 0, Qt::AlignHCenter);
  // The name and version can be selected and copied (to quote them in a report).
  auto* name = selectable_label("Glimmet", 18, 600, primary);
  name->setObjectName("about-name");
  column->addWidget(name, 0, Qt::AlignHCenter);
  auto* version =
      selectable_label(i18n::manager::t_version_build("about-version", current.version.to_string(),
                                                      std::to_string(current.build)),
                       12, 400, secondary);
  version->setObjectName("about-version");
  column->addWidget(version, 0, Qt::AlignHCenter);

  auto* info = new QWidget;
  auto* row = new QHBoxLayout(info);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(16);
  row->addWidget(styled_label(i18n::manager::t("about-website"), 12, 400, secondary));
  row->addStretch(1);
  auto* link = styled_label(kWebsite, 12, 400, accent);
  link->setObjectName("about-website");
  link->setCursor(Qt::PointingHandCursor);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%1</a>")
                    .arg(kWebsite, accent.name()));
  connect(link, &QLabel::linkActivated, this,
          [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  row->addWidget(link);
  column->addWidget(info);

  auto* credits = new QWidget;
  auto* credits_row = new QHBoxLayout(credits);
  credits_row->setContentsMargins(0, 0, 0, 0);
  credits_row->setSpacing(16);
  credits_row->addWidget(styled_label(i18n::manager::t("about-licences"), 12, 400, secondary));
  credits_row->addStretch(1);
  auto* open_licences = about_link(i18n::manager::t("about-licences"), accent);
  open_licences->setObjectName("about-licences");
  connect(open_licences, &QLabel::linkActivated, this, [this] { show_licences(true); });
  credits_row->addWidget(open_licences);
  column->addWidget(credits);
  column->addStretch(1);
  root_->show();
}

void AboutView::show_licences(bool on) {
  if (on == licences_) return;
  licences_ = on;
  // The window grows and shrinks about its centre.
  const QPoint centre = geometry().center();
  const QPoint frame_offset = geometry().topLeft() - pos();
  if (on)
    setFixedSize(kLicencesWidth, kLicencesHeight);
  else
    setFixedSize(kSide, kSide);
  if (isVisible()) {
    QRect client(QPoint(0, 0), size());
    client.moveCenter(centre);
    move(client.topLeft() - frame_offset);
  }
  render();
}

void AboutView::render_licences(QWidget* root, const QColor& primary, const QColor& secondary,
                                const QColor& accent) {
  const auto& palette = theme::palette_for(app_.settings.general.theme);
  const QString panes =
      QStringLiteral(
          "QListWidget, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
          " border-radius: 8px; padding: 4px; }"
          "QListWidget::item { padding: 4px 6px; border-radius: 6px; }"
          "QListWidget::item:selected { background: %4; color: %2; }")
          .arg(theme::to_qcolor(palette[theme::Role::Surface]).name(QColor::HexArgb),
               primary.name(), theme::to_qcolor(palette[theme::Role::Border]).name(QColor::HexArgb),
               theme::to_qcolor(palette[theme::Role::AccentSoft]).name(QColor::HexArgb));
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(20, 44, 20, 20);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* back = about_link(QStringLiteral("\u2039 ") + i18n::manager::t("about-back"), accent);
  back->setObjectName("about-back");
  connect(back, &QLabel::linkActivated, this, [this] { show_licences(false); });
  header->addWidget(back);
  header->addStretch(1);
  auto* heading = styled_label(i18n::manager::t("about-licences"), 15, 600, primary);
  heading->setObjectName("about-licences-heading");
  header->addWidget(heading);
  header->addStretch(1);
  column->addLayout(header);
  // The explanation wraps and can be selected and copied, as the version can.
  auto* intro = selectable_label(i18n::manager::t("about-licences-intro"), 12, 400, secondary);
  intro->setObjectName("about-licences-intro");
  column->addWidget(intro);

  auto* body = new QHBoxLayout;
  body->setSpacing(10);
  auto* list = new QListWidget;
  list->setObjectName("about-licences-list");
  list->setFixedWidth(230);
  list->setWordWrap(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setStyleSheet(panes);
  for (const auto& lib : about::libraries()) {
    auto* item = new QListWidgetItem(
        QString::fromUtf8(lib.name.data(), static_cast<int>(lib.name.size())) +
        QStringLiteral("\n") +
        QString::fromUtf8(lib.licence.data(), static_cast<int>(lib.licence.size())));
    item->setToolTip(item->text());
    list->addItem(item);
  }
  auto* page = new QPlainTextEdit;
  page->setObjectName("about-licence-text");
  page->setReadOnly(true);
  page->setStyleSheet(panes);
  page->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono = page->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  page->setFont(mono);
  const auto show = [this, page](int row) {
    const auto libs = about::libraries();
    if (row < 0 || static_cast<size_t>(row) >= libs.size()) return;
    selected_ = row;
    page->setPlainText(licence_page(libs[static_cast<size_t>(row)]));
  };
  connect(list, &QListWidget::currentRowChanged, this, show);
  list->setCurrentRow(std::min<int>(selected_, static_cast<int>(about::libraries().size()) - 1));
  body->addWidget(list);
  body->addWidget(page, 1);
  column->addLayout(body, 1);
  // The arrow keys walk the list at once; Escape still reaches the window.
  list->setFocus();
}

void AboutView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && licences_) {
    show_licences(false);
    return;
  }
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
  return open_dialog<AboutView>(app.about_window, [&app] {
    auto* view = new AboutView(app);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = view->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      view->move(frame.topLeft());
    }
    return view;
  });
}

}  // namespace vexil_ui::windows::app::about
