#include "vexil_ui/windows/recordings/speaker_notes/speaker_notes_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/record_bar/state.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/work_area.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace {

using vexil_icons::Icon;
namespace ti = text::textinput;

using theme::Role;

constexpr double kRadius = 14;
// Two lines: the title, and under it what the recording does with the notes.
constexpr int kHeaderHeight = 46;
constexpr int kPad = 12;
constexpr int kFontPixels = 13;

std::optional<QPoint>& moved_to() {
  static std::optional<QPoint> at;
  return at;
}

// The record bar's width: the open bar's, else what the bar will take.
double record_bar_width(const state::AppState& app) {
  if (const QWidget* bar = app.record_bar_window.data()) return bar->width();
  return record_bar::estimate_record_bar_size(
             "00:00", false,
             app.settings.recording.bar_style == vexil_app::settings::RecordBarStyle::Labeled,
             i18n::manager::lookup_message("record-preparing"))
      .width;
}

const theme::ThemePalette& notes_palette(const state::AppState& app) {
  return theme::palette_for(app.settings.general.theme);
}

QColor colour(const state::AppState& app, Role role) {
  return theme::to_qcolor(notes_palette(app)[role]);
}

Source source_of(const state::AppState& app) {
  using vexil_app::settings::RecordSource;
  switch (app.settings.last_source) {
    case RecordSource::Display:
      return Source::Display;
    case RecordSource::Window:
      return Source::Window;
    case RecordSource::Area:
      return Source::Area;
    default:
      return Source::Other;
  }
}

// A label that takes the free width and ends in an ellipsis where its text does not fit.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

}  // namespace

// The notes drawn with a text layout wrapped at the body's width: selection under the text, the
// caret over it; the pointer, the keys and the input method edit through the window's editor.
class NotesArea : public QWidget {
 public:
  NotesArea(SpeakerNotesView& view, state::AppState& app, QWidget* parent)
      : QWidget(parent), view_(view), app_(app) {
    setObjectName(QStringLiteral("notes-text"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
  }

  QString shown() const {
    const std::string& t = view_.editor().text();
    if (t.empty()) return view_.placeholder_text();
    // A text layout breaks lines at U+2028 only; one UTF-16 unit each, so offsets stay put.
    QString shown = QString::fromStdString(t);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return shown;
  }

  // Lays the shown string out at the current width, lines 20 apart.
  void relayout() {
    layout_.setText(shown());
    layout_.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    int n = 0;
    while (true) {
      QTextLine line = layout_.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(std::max(1, width()));
      line.setPosition(QPointF(0, n * kLineHeight + (kLineHeight - line.height()) / 2));
      ++n;
    }
    layout_.endLayout();
    const int h = std::max(1, n) * static_cast<int>(kLineHeight);
    if (minimumHeight() != h) setMinimumHeight(h);
    update();
  }

  // The char index nearest to `pos`, clamped to the notes.
  size_t char_at(QPointF pos) const {
    if (view_.editor().text().empty() || layout_.lineCount() == 0) return 0;
    const int row = std::clamp(static_cast<int>(pos.y() / kLineHeight), 0, layout_.lineCount() - 1);
    const int u = layout_.lineAt(row).xToCursor(pos.x());
    const std::string& t = view_.editor().text();
    return std::min(ti::char_of_byte(t, text::ime::byte_of_utf16(t, u)),
                    view_.editor().char_count());
  }

  // Where the caret stands, for the input method's window.
  QRectF caret_rect() const {
    const std::string& t = view_.editor().text();
    const int u = text::ime::utf16_of_byte(t, view_.editor().selection().start);
    for (int i = 0; i < layout_.lineCount(); ++i) {
      const QTextLine line = layout_.lineAt(i);
      if (u <= line.textStart() + line.textLength() || i + 1 == layout_.lineCount())
        return QRectF(line.cursorToX(u), i * kLineHeight, 1.5, kLineHeight);
    }
    return QRectF(0, 0, 1.5, kLineHeight);
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    const NotesEditor& e = view_.editor();
    switch (query) {
      case Qt::ImEnabled:
        return true;
      case Qt::ImCursorPosition:
        return static_cast<int>(e.selected_utf16().end);
      case Qt::ImAnchorPosition:
        return static_cast<int>(e.selected_utf16().start);
      case Qt::ImSurroundingText:
        return QString::fromStdString(e.text());
      case Qt::ImCurrentSelection:
        return QString::fromStdString(e.selected_text().value_or(std::string()));
      case Qt::ImCursorRectangle:
        return caret_rect().toRect();
      case Qt::ImFont:
        return font();
      default:
        return QWidget::inputMethodQuery(query);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    relayout();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const NotesEditor& e = view_.editor();
    const bool focused = hasFocus();
    const bool empty = e.text().empty();
    if (focused && !empty && e.selection().start < e.selection().end) {
      const int from = text::ime::utf16_of_byte(e.text(), e.selection().start);
      const int to = text::ime::utf16_of_byte(e.text(), e.selection().end);
      for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        const int a = std::max(from, line.textStart());
        const int b = std::min(to, line.textStart() + line.textLength());
        if (a >= b) continue;
        const double x1 = line.cursorToX(a);
        const double x2 = line.cursorToX(b);
        p.fillRect(QRectF(std::min(x1, x2), i * kLineHeight, std::abs(x2 - x1), kLineHeight),
                   colour(app_, Role::AccentSoft));
      }
    }
    p.setPen(colour(app_, !empty || focused ? Role::Text : Role::TextMuted));
    // The input method's composing text is underlined where it stands.
    QList<QTextLayout::FormatRange> formats;
    if (auto m = e.marked_utf16(); m && !empty) {
      QTextLayout::FormatRange r;
      r.start = static_cast<int>(m->start);
      r.length = static_cast<int>(m->end - m->start);
      r.format.setFontUnderline(true);
      formats.push_back(r);
    }
    layout_.draw(&p, QPointF(0, 0), formats);
    if (focused && e.selection().start == e.selection().end) {
      // With empty notes the caret stands before the placeholder's first character.
      QRectF caret = empty ? QRectF(0, 0, 1.5, kLineHeight) : caret_rect();
      p.fillRect(caret, colour(app_, Role::Accent));
    }
  }

  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }

  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    const int clicks = click_count(event);
    view_.editor().press(char_at(event->position()), clicks);
    event->accept();
    changed_view();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (view_.editor().drag_to(char_at(event->position()))) changed_view();
  }

  void mouseReleaseEvent(QMouseEvent*) override { view_.editor().release(); }

  void keyPressEvent(QKeyEvent* event) override {
    const std::string key = keys::key_name(*event);
    const bool command = event->modifiers() & Qt::ControlModifier;
    NotesEditor& e = view_.editor();
    switch (notes_key(key, command)) {
      case NotesKey::Close:
        view_.close_notes();
        return;
      case NotesKey::SelectAll:
        e.select_all();
        return changed_view();
      case NotesKey::Copy:
        if (auto label = text::selectable::selected_label()) {
          QGuiApplication::clipboard()->setText(QString::fromStdString(*label));
        } else if (auto picked = e.selected_text()) {
          QGuiApplication::clipboard()->setText(QString::fromStdString(*picked));
        }
        return changed_view();
      case NotesKey::Cut:
        if (auto taken = e.cut()) {
          QGuiApplication::clipboard()->setText(QString::fromStdString(*taken));
          return view_.store();
        }
        return changed_view();
      case NotesKey::Paste: {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (mime != nullptr && mime->hasText()) {
          e.replace(std::nullopt, mime->text().toStdString());
          return view_.store();
        }
        return changed_view();
      }
      case NotesKey::Enter:
        e.replace(std::nullopt, "\n");
        return view_.store();
      case NotesKey::Backspace:
        e.backspace();
        return view_.store();
      case NotesKey::None:
        break;
    }
    // No input method composed this key: its text goes in as typed.
    const QString typed = event->text();
    if (!command && !typed.isEmpty() && typed.at(0).isPrint()) {
      e.replace(std::nullopt, typed.toStdString());
      return view_.store();
    }
    event->ignore();
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    NotesEditor& e = view_.editor();
    std::optional<text::ime::Range> range;
    if (event->replacementLength() > 0) {
      const int caret = static_cast<int>(e.selected_utf16().end);
      const int start = std::max(caret + event->replacementStart(), 0);
      range = text::ime::Range{static_cast<size_t>(start),
                               static_cast<size_t>(start + event->replacementLength())};
    }
    const QString preedit = event->preeditString();
    if (!event->commitString().isEmpty() || range || (preedit.isEmpty() && e.marked()))
      e.replace_utf16(range, event->commitString().toStdString());
    if (!preedit.isEmpty()) {
      std::optional<text::ime::Range> sub;
      for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor)
          sub = text::ime::Range{static_cast<size_t>(std::max(a.start, 0)),
                                 static_cast<size_t>(std::max(a.start, 0))};
      e.replace_and_mark_utf16(std::nullopt, preedit.toStdString(), sub);
    }
    event->accept();
    view_.store();
  }

 private:
  // Qt reports a second press as a double click; a third within the interval counts as three.
  int click_count(const QMouseEvent* event) {
    const auto now = event->timestamp();
    const bool near = (event->position() - last_press_pos_).manhattanLength() <
                      QApplication::startDragDistance() * 2;
    if (event->type() == QEvent::MouseButtonDblClick) {
      clicks_ = 2;
    } else if (near && clicks_ >= 2 &&
               now - last_press_ < static_cast<ulong>(QApplication::doubleClickInterval())) {
      clicks_ = 3;
    } else {
      clicks_ = 1;
    }
    last_press_ = now;
    last_press_pos_ = event->position();
    return clicks_;
  }

  void changed_view() {
    relayout();
    update();
  }

  SpeakerNotesView& view_;
  state::AppState& app_;
  QTextLayout layout_;
  int clicks_ = 0;
  ulong last_press_ = 0;
  QPointF last_press_pos_;
};

SpeakerNotesView::SpeakerNotesView(state::AppState& app)
    : app_(app), editor_(app.settings.recording.speaker_notes) {
  setObjectName(QStringLiteral("speaker-notes"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // A panel beside the recording: out of the task bar.
  x11::keep_out_of_taskbar(this);
  setAttribute(Qt::WA_DeleteOnClose);
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(static_cast<int>(kWidth), static_cast<int>(kHeight));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  header_ = new QWidget(this);
  header_->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(kPad, 0, kPad, 0);
  row->setSpacing(8);
  auto* lock = new QLabel(header_);
  lock->setObjectName(QStringLiteral("notes-lock"));
  row->addWidget(lock);
  // The note has the width beside the lock to itself, so it reads whole in either language.
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  title_ = new QLabel(header_);
  title_->setObjectName(QStringLiteral("notes-title"));
  texts->addWidget(title_);
  note_ = new ElidedLabel(header_);
  note_->setObjectName(QStringLiteral("notes-note"));
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(note_);
  row->addLayout(texts, 1);
  auto* close = new QToolButton(header_);
  close->setObjectName(QStringLiteral("notes-close"));
  close->setFixedSize(22, 22);
  close->setCursor(Qt::PointingHandCursor);
  close->setFocusPolicy(Qt::NoFocus);
  connect(close, &QToolButton::clicked, this, [this] { close_notes(); });
  row->addWidget(close);
  column->addWidget(header_);

  body_ = new QScrollArea(this);
  body_->setObjectName(QStringLiteral("notes-body"));
  body_->setWidgetResizable(true);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_->setFocusPolicy(Qt::NoFocus);
  auto* pad = new QWidget;
  pad->setObjectName(QStringLiteral("notes-pad"));
  auto* pad_layout = new QVBoxLayout(pad);
  pad_layout->setContentsMargins(kPad, kPad, kPad, kPad);
  area_ = new NotesArea(*this, app_, pad);
  pad_layout->addWidget(area_);
  pad_layout->addStretch(1);
  body_->setWidget(pad);
  column->addWidget(body_, 1);

  // Where the user last put the notes, kept while the program runs; else beside the bar.
  if (moved_to())
    move(*moved_to());
  else
    place_beside_bar();

  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  connect(&app_, &QObject::destroyed, this, [this] {
    orphaned_ = true;
    hide();
    deleteLater();
  });
  // The refresh keeps the note in step with the source and remembers a place the user chose.
  placed_at_ = pos();
  auto* refresh = new QTimer(this);
  refresh->setInterval(400);
  connect(refresh, &QTimer::timeout, this, [this] {
    if (pos() != placed_at_) moved_to() = pos();
    render();
  });
  refresh->start();
  render();
}

QWidget* SpeakerNotesView::area() const { return area_; }

bool SpeakerNotesView::visible_in_recording_now() const {
  std::optional<Rect> area;
  if (const auto& a = app_.settings.last_area)
    area = Rect{double(a->x), double(a->y), double(a->width), double(a->height)};
  const QRect g = frameGeometry();
  const Source source = source_of(app_);
  // With "Hide Capture Bar" (and a tray to come back from) the notes leave a recorded display
  // once the take records; only notes shown again during the take are in it.
  const bool recording =
      app_.phase == state::RecordPhase::Recording || app_.phase == state::RecordPhase::Paused;
  if (!recording && state::display_take_hides_bars(app_)) return false;
  if (x11::recordings_leave_own_windows_out()) return false;  // painted out of the frames
  return visible_in_recording(
      source, area, Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())});
}

QString SpeakerNotesView::note_text() const {
  return i18n::manager::t(visible_in_recording_now() ? "record-notes-visible"
                                                     : "record-notes-not-exported");
}

QString SpeakerNotesView::placeholder_text() const {
  return i18n::manager::t(visible_in_recording_now() ? "record-notes-hint-visible"
                                                     : "record-notes-hint");
}

void SpeakerNotesView::place_beside_bar() {
  const QRect g = work_area_of(app_.record_bar_window.data());
  if (g.isEmpty()) return;
  placed_for_ = record_bar_width(app_);
  if (auto at = notes_origin(
          Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())}, placed_for_))
    move(static_cast<int>(std::lround(at->x)), static_cast<int>(std::lround(at->y)));
  placed_at_ = pos();
}

void SpeakerNotesView::render() {
  if (orphaned_) return;
  // The bar takes another width with its phase: notes the user left in place keep clear of it.
  if (!moved_to() && record_bar_width(app_) != placed_for_) place_beside_bar();
  const auto& p = notes_palette(app_);
  const bool visible = visible_in_recording_now();
  auto* lock = header_->findChild<QLabel*>(QStringLiteral("notes-lock"));
  lock->setPixmap(icons::icon_pixmap(visible ? Icon::Warning : Icon::Lock,
                                     theme::to_qcolor(p[visible ? Role::Warning : Role::Accent]),
                                     14, devicePixelRatioF()));
  title_->setText(i18n::manager::t("common-speaker-notes"));
  title_->setStyleSheet(
      QStringLiteral("color:%1;font-size:12px;font-weight:500;background:transparent;")
          .arg(theme::css_color(p[Role::Text])));
  note_->setText(note_text());
  note_->setToolTip(note_text());
  note_->setStyleSheet(QStringLiteral("color:%1;font-size:11px;background:transparent;")
                           .arg(theme::css_color(p[visible ? Role::Warning : Role::TextMuted])));
  header_->setStyleSheet(QStringLiteral("QWidget{background:transparent;}"));
  auto* close = header_->findChild<QToolButton*>(QStringLiteral("notes-close"));
  close->setIcon(QIcon(icons::icon_pixmap(Icon::X, theme::to_qcolor(p[Role::TextSecondary]), 12,
                                          devicePixelRatioF())));
  close->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;background:"
                                      "transparent;}QToolButton:hover{background:%1;}")
                           .arg(theme::css_color(p[Role::FillSubtle])));
  body_->setStyleSheet(QStringLiteral("QScrollArea,#notes-pad{background:transparent;}"));
  body_->viewport()->setAutoFillBackground(false);
  area_->relayout();
  update();
}

void SpeakerNotesView::store() {
  app_.settings.recording.speaker_notes = editor_.text();
  app_.write_settings();
  app_.notify();
  area_->relayout();
  // The caret stays in sight as the notes grow.
  const QRectF caret = area_->caret_rect();
  body_->ensureVisible(0, static_cast<int>(caret.bottom()) + kPad, 0, kPad);
}

void SpeakerNotesView::close_notes() {
  app_.settings.recording.show_speaker_notes = false;
  app_.write_settings();
  app_.notify();
  close();
  // The handle is forgotten after this event; the window is already gone then.
  shell::defer([app = QPointer<state::AppState>(&app_)] {
    if (!app.isNull()) flow::close_speaker_notes(*app);
  });
}

void SpeakerNotesView::set_input_sel(size_t anchor, size_t caret) {
  editor_.set_input_sel(anchor, caret);
  area_->update();
}

void SpeakerNotesView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = notes_palette(app_);
  QColor fill = theme::to_qcolor(p[Role::PanelBackground]);
  // Without a compositor there is nothing to blur behind: the panel is drawn opaque.
  if (!translucent_) fill.setAlpha(255);
  painter.setBrush(fill);
  painter.setPen(QPen(theme::to_qcolor(p[Role::Hairline]), 1));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.setPen(QPen(theme::to_qcolor(p[Role::Border]), 1));
  const double y = header_->geometry().bottom() + 0.5;
  painter.drawLine(QPointF(1, y), QPointF(width() - 1, y));
}

void SpeakerNotesView::mousePressEvent(QMouseEvent* event) {
  // A press anywhere puts the keyboard into the notes; empty notes get the caret at 0.
  area_->setFocus(Qt::MouseFocusReason);
  if (editor_.text().empty()) editor_.set_input_sel(0, 0);
  area_->update();
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The window moves only once the pointer travels with the button held: a move begun on the
  // press outlives a quick click (the window manager waits for a release that came already) and
  // keeps the keyboard from the notes.
  press_at_ = event->globalPosition();
  event->accept();
}

void SpeakerNotesView::mouseMoveEvent(QMouseEvent* event) {
  if (!press_at_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  event->accept();
  if ((event->globalPosition() - *press_at_).manhattanLength() < QApplication::startDragDistance())
    return;
  press_at_.reset();
  if (move_starter_)
    move_starter_(this);
  else
    drag_window_with_event(this);
}

void SpeakerNotesView::mouseReleaseEvent(QMouseEvent* event) {
  press_at_.reset();
  QWidget::mouseReleaseEvent(event);
}

void SpeakerNotesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!translucent_) mask_rounded(this, kRadius);
}

}  // namespace vexil_ui::windows::recordings::speaker_notes
