// The text window itself: built over the capture, brought in line with its state after each
// change, the selection made by the line widgets, the commands of the toolbar, menu and keys
// (copy, copy all, annotate, toggle, close), and its opening at the front.
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/ocr/keys.h"
#include "vexil_ui/windows/screenshots/ocr/parts.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::ocr {

namespace {

using vexil_icons::Icon;

constexpr auto kCloseDelay = std::chrono::milliseconds(32);
constexpr int kStatusMinHeight = 34;
// The band above and below a line in which a drag still moves the head onto it.
constexpr double kDragBand = 6;

// Closes `view` and forgets it when the state still names it (a newer window stays).
void close_own(const QPointer<state::AppState>& app, ShotOcrView* view) {
  if (!app.isNull() && app->shot_ocr_window == view) app->shot_ocr_window.clear();
  view->close();
}

// A line of the translation's status on the window's light ground, wrapped to its width.
QLabel* status_label(QWidget* parent, const char* id) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(id));
  label->setWordWrap(true);
  label->setStyleSheet(
      QStringLiteral("color:%1; font-size:12px;").arg(theme::css_color(rgba(0x1C1C1E, 230))));
  return label;
}

}  // namespace

ShotOcrView::ShotOcrView(state::AppState& app, FinishedShot shot, vexil_capture::OcrLayout layout)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      app_(&app),
      shot_(std::move(shot)),
      lines_(std::move(layout)) {
  setObjectName(QStringLiteral("shot-ocr"));
  set_window_kind(this, vexil_capture::own_windows::Kind::ShotOcr);
  setWindowTitle(i18n::manager::t("shot-ocr-window-title"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  static const std::vector<uint8_t> none;
  image_ = image_of(shot_.pixels ? *shot_.pixels : none, shot_.width, shot_.height);
  const Rect frame = window_rect(capture_rect(shot_));
  setGeometry(int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
              int(std::lround(frame.height)));
  setFixedSize(size());
  build();
}

ShotOcrView* ShotOcrView::new_translate(state::AppState& app, FinishedShot shot,
                                        vexil_app::settings::TranslateLang lang,
                                        std::string access_token, std::string installation_id) {
  auto* view = new ShotOcrView(app, std::move(shot), {});
  view->show_original_ = true;
  ShotTranslation t;
  t.access_token = std::move(access_token);
  t.installation_id = std::move(installation_id);
  t.working = true;
  t.target_lang = lang;
  view->translation_ = std::move(t);
  view->request_translation();
  return view;
}

ShotOcrView::~ShotOcrView() = default;

void ShotOcrView::make_line_widgets() {
  for (OcrLineText* line : line_widgets_) delete line;
  line_widgets_.clear();
  for (size_t i = 0; i < lines_.lines.size(); ++i) {
    const auto box = fit_line(lines_.lines[i], shot_.width, shot_.rect.width);
    if (!box) continue;
    line_widgets_.push_back(new OcrLineText(this, i, lines_.lines[i].text, *box, content_));
  }
}

void ShotOcrView::build() {
  const bool translate = translation_.has_value();
  setCursor(translate ? Qt::ArrowCursor : Qt::IBeamCursor);
  const auto [cw, ch] = content_size(capture_rect(shot_));
  auto* strip = new DragStrip(this);
  strip->setGeometry(0, 0, width(), int(kStripHeight));

  auto* content = new ContentArea(this, this);
  content->setGeometry(0, int(kStripHeight), width(), int(std::lround(ch)));
  content_ = content;
  if (!translate) make_line_widgets();

  // While the translation works the shot is dimmed; what it does, and a failure with its retry,
  // are said in a band under the shot, never over the text being translated.
  overlay_ = new WorkingOverlay(this);
  overlay_->setGeometry(content_->geometry());
  status_ = new QWidget(this);
  status_->setObjectName(QStringLiteral("ocr-translate-status"));
  auto* status_row = new QHBoxLayout(status_);
  status_row->setContentsMargins(10, 4, 10, 4);
  status_row->setSpacing(8);
  overlay_text_ = status_label(status_, "ocr-translate-text");
  status_row->addWidget(overlay_text_, 1);
  failed_ = new QWidget(status_);
  failed_->setObjectName(QStringLiteral("ocr-translate-failed"));
  auto* failed_row = new QHBoxLayout(failed_);
  failed_row->setContentsMargins(0, 0, 0, 0);
  failed_row->setSpacing(8);
  failed_text_ = status_label(failed_, "ocr-translate-failed-text");
  failed_row->addWidget(failed_text_, 1);
  auto* retry = tool_button(failed_, "ocr-translate-retry");
  retry->setText(i18n::manager::t("shot-translate-retry"));
  failed_row->addWidget(retry, 0, Qt::AlignVCenter);
  connect(retry, &QPushButton::clicked, this, [this] { request_translation(); });
  status_row->addWidget(failed_, 1);

  auto* toolbar = new QWidget(this);
  toolbar_ = toolbar;
  toolbar->setObjectName(QStringLiteral("ocr-toolbar"));
  toolbar->setGeometry(0, height() - int(kToolbarHeight), width(), int(kToolbarHeight));
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->setAlignment(Qt::AlignCenter);
  toggle_ = tool_button(toolbar, "ocr-toggle-bg");
  auto* pencil = tool_button(toolbar, "ocr-annotate");
  auto* close = tool_button(toolbar, "ocr-close");
  const QColor white = rgba(0xFFFFFF, 242);
  pencil->setIcon(icons::icon_pixmap(Icon::PencilSimple, white, 13, devicePixelRatioF()));
  close->setIcon(icons::icon_pixmap(Icon::X, white, 13, devicePixelRatioF()));
  for (QPushButton* square : {pencil, close}) {
    square->setFixedWidth(26);
    square->setIconSize(QSize(13, 13));
    square->setStyleSheet(square->styleSheet() + QStringLiteral("QPushButton{padding:0;}"));
  }
  toggle_->setIconSize(QSize(12, 12));
  row->addWidget(toggle_);
  row->addWidget(pencil);
  row->addWidget(close);
  connect(toggle_, &QPushButton::clicked, this, [this] { toggle_backdrop(); });
  connect(pencil, &QPushButton::clicked, this, [this] { annotate(); });
  connect(close, &QPushButton::clicked, this, [this] { close_view(); });

  menu_ = new MenuPanel(this);
  auto* items = new QVBoxLayout(menu_);
  items->setContentsMargins(6, 6, 6, 6);
  items->setSpacing(0);
  copy_ = menu_item(menu_, "ocr-copy");
  auto* copy_all_item = menu_item(menu_, "ocr-copy-all");
  copy_->setText(i18n::manager::t("common-copy"));
  copy_all_item->setText(i18n::manager::t("shot-ocr-copy-all"));
  style_menu_item(copy_all_item, true);
  items->addWidget(copy_);
  items->addWidget(copy_all_item);
  connect(copy_, &QPushButton::clicked, this, [this] {
    close_menu();
    copy_selection();
  });
  connect(copy_all_item, &QPushButton::clicked, this, [this] {
    close_menu();
    copy_all();
  });
  refresh();
}

Backdrop ShotOcrView::current_backdrop() const {
  const bool busy = translation_ && translation_->working;
  return backdrop(translation_.has_value(), busy, show_original_,
                  translation_ && translation_->translated_image.has_value());
}

std::vector<OcrLineText*> ShotOcrView::line_widgets() const { return line_widgets_; }

// Brings every child in line with the state: backdrop, labels, toggle, overlay and menu.
void ShotOcrView::refresh() {
  const Backdrop b = current_backdrop();
  auto* content = static_cast<ContentArea*>(content_);
  switch (b.picture) {
    case Backdrop::Picture::None:
      content->picture = QImage();
      break;
    case Backdrop::Picture::Shot:
      content->picture = image_;
      break;
    case Backdrop::Picture::Translated:
      content->picture = *translation_->translated_image;
      break;
  }
  content->update();
  // After a failure the recognised text lies over the shot on labels, as a text window shows it.
  const bool text = text_instead();
  for (OcrLineText* line : line_widgets_) {
    line->setVisible(b.lines || text);
    line->set_labels(b.labels || text);
  }
  toggle_->setText(i18n::manager::t(b.toggle_key));
  const Icon icon = b.toggle_icon == "square"  ? Icon::Square
                    : b.toggle_icon == "globe" ? Icon::Globe
                                               : Icon::Image;
  toggle_->setIcon(icons::icon_pixmap(icon, rgba(0xFFFFFF, 242), 12, devicePixelRatioF()));
  const bool busy = translation_ && translation_->working;
  const char* failed = translation_ && !busy ? translation_->failed : nullptr;
  // Without a translated picture the toggle would switch between two copies of the shot.
  toggle_->setVisible(!translation_ || busy || translation_->translated_image.has_value());
  failed_->setVisible(failed != nullptr);
  if (failed != nullptr) failed_text_->setText(i18n::manager::t(failed));
  overlay_->setVisible(busy);
  overlay_text_->setVisible(busy);
  if (busy) {
    const QString lang = i18n::manager::t(lang_key(translation_->target_lang));
    overlay_text_->setText(i18n::manager::t_arg("shot-translate-working", "lang", lang));
  }
  place_status(busy || failed != nullptr);
  menu_->setVisible(menu_at_.has_value());
  if (menu_at_) {
    style_menu_item(copy_, has_selection(selection_, translation_.has_value()));
    const auto [left, top] = menu_position(menu_at_->x(), menu_at_->y(), width(), height());
    menu_->move(int(std::lround(left)), int(std::lround(top)));
    menu_->raise();
  }
  update();
}

// The status band between the shot and the toolbar: the window grows by it while it shows.
void ShotOcrView::place_status(bool shown) {
  const int below_content = content_->geometry().bottom() + 1;
  int band = 0;
  if (shown) {
    status_->layout()->activate();
    band = std::max(kStatusMinHeight, status_->layout()->totalHeightForWidth(width()));
  }
  status_->setVisible(shown);
  status_->setGeometry(0, below_content, width(), band);
  const int height = below_content + band + int(kToolbarHeight);
  if (height != this->height()) setFixedSize(width(), height);
  toolbar_->move(0, height - int(kToolbarHeight));
}

void ShotOcrView::redraw_lines() {
  for (OcrLineText* line : line_widgets_) line->update();
}

FinishedShot ShotOcrView::result_shot() const {
  FinishedShot out = shot_;
  if (translation_ && translation_->translated_pixels) {
    out.pixels = translation_->translated_pixels;
    out.width = translation_->translated_width;
    out.height = translation_->translated_height;
    out.path.reset();
    out.unbaked = std::make_shared<const FinishedShot>(shot_);
  }
  return out;
}

void ShotOcrView::close_view() {
  if (closing_) return;
  closing_ = true;
  x11::hide_click_through(this);
  QTimer::singleShot(kCloseDelay, this, [this] { close_own(app_, this); });
}

void ShotOcrView::copy_selection() {
  if (text_instead() && selection_.kind == OcrSelection::Kind::None) {
    copy_all();
    return;
  }
  if (translation_ && !text_instead()) {
    if (!app_.isNull()) windows::copy_shot_to_clipboard(*app_, result_shot(), true);
    return;
  }
  if (auto text = selection_text(selection_, lines_.lines)) {
    if (!worth_copying(*text)) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text), QClipboard::Clipboard);
    open_shot_toast(i18n::manager::t("shot-text-copied"));
  }
}

void ShotOcrView::copy_all() {
  if (translation_ && !text_instead()) {
    if (!app_.isNull()) windows::copy_shot_to_clipboard(*app_, result_shot(), true);
    return;
  }
  const std::string text = lines_.text();
  if (!worth_copying(text)) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
  open_shot_toast(i18n::manager::t("shot-text-copied"));
}

void ShotOcrView::annotate() {
  FinishedShot shot = result_shot();
  if (shot.height > flow::kMaxAnnotateHeight) {
    open_shot_toast(i18n::manager::t("shot-annotate-too-tall"));
    return;
  }
  if (closing_) return;
  closing_ = true;
  x11::hide_click_through(this);
  // The window goes first; the editor opens on what it showed.
  QTimer::singleShot(kCloseDelay, this, [this, app = app_, shot = std::move(shot)] {
    close_own(app, this);
    if (app.isNull()) return;
    flow::ShotImage image;
    image.path = shot.path;
    if (shot.pixels) image.bgra = *shot.pixels;
    image.width = shot.width;
    image.height = shot.height;
    image.rect = vexil_capture::CaptureTarget::Area{
        int32_t(std::lround(shot.rect.x)), int32_t(std::lround(shot.rect.y)),
        uint32_t(std::lround(shot.rect.width)), uint32_t(std::lround(shot.rect.height))};
    flow::open_shot_annotate_for_image(*app, std::move(image));
  });
}

void ShotOcrView::toggle_backdrop() {
  show_original_ = !show_original_;
  menu_at_.reset();
  refresh();
}

void ShotOcrView::open_menu(QPointF at) {
  menu_at_ = at;
  refresh();
}

void ShotOcrView::close_menu() {
  if (!menu_at_) return;
  menu_at_.reset();
  refresh();
}

void ShotOcrView::select_all() {
  selection_.kind = OcrSelection::Kind::All;
  selection_.dragging = false;
  menu_at_.reset();
  refresh();
  redraw_lines();
}

void ShotOcrView::press_line(size_t index, size_t byte, bool whole_line) {
  if (whole_line) {
    const size_t len = index < lines_.lines.size() ? lines_.lines[index].text.size() : 0;
    selection_ = {OcrSelection::Kind::Range, false, {index, 0}, {index, len}};
  } else {
    selection_ = {OcrSelection::Kind::Range, true, {index, byte}, {index, byte}};
  }
  menu_at_.reset();
  refresh();
  redraw_lines();
}

void ShotOcrView::drag_to(QPointF view_pos) {
  if (selection_.kind != OcrSelection::Kind::Range || !selection_.dragging) return;
  for (OcrLineText* line : line_widgets_) {
    const QRect g(line->mapTo(this, QPoint(0, 0)), line->size());
    if (view_pos.y() < g.top() - kDragBand || view_pos.y() > g.top() + g.height() + kDragBand)
      continue;
    const Caret head{line->index(), line->byte_at(view_pos.x() - g.left())};
    if (head == selection_.head) return;
    // Only the lines between the old and the new head change their highlight.
    const size_t from = std::min(head.line, selection_.head.line);
    const size_t to = std::max(head.line, selection_.head.line);
    selection_.head = head;
    for (OcrLineText* other : line_widgets_)
      if (other->index() >= from && other->index() <= to) other->update();
    return;
  }
}

void ShotOcrView::release_drag() {
  if (selection_.kind == OcrSelection::Kind::Range && selection_.dragging) {
    selection_.dragging = false;
    redraw_lines();
  }
}

void ShotOcrView::paintEvent(QPaintEvent*) {
  if (closing_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool labels = current_backdrop().labels;
  p.setPen(QPen(labels ? rgba(0xFFFFFF, 51) : rgba(0x000000, 20), 1));
  p.setBrush(rgba(0xF5F5F7, 255));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void ShotOcrView::keyPressEvent(QKeyEvent* event) {
  const bool copies_selection = has_selection(selection_, false) || translation_;
  switch (key_command({event->key(), bool(event->modifiers() & Qt::ControlModifier)},
                      menu_at_.has_value(), copies_selection)) {
    case KeyCommand::CloseMenu:
      close_menu();
      return;
    case KeyCommand::Close:
      close_view();
      return;
    case KeyCommand::CopySelection:
      copy_selection();
      return;
    case KeyCommand::CopyAll:
      copy_all();
      return;
    case KeyCommand::SelectAll:
      select_all();
      return;
    case KeyCommand::None:
      break;
  }
  QWidget::keyPressEvent(event);
}

void ShotOcrView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) close_menu();
  if (event->button() == Qt::RightButton) open_menu(event->position());
}

void ShotOcrView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) return;  // the press already opened it
  open_menu(event->pos());
}

void ShotOcrView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  x11::set_window_level(this, 26);
  apply_window_sharing();
  x11::force_window_front(this);
  setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace vexil_ui::windows::screenshots::ocr
