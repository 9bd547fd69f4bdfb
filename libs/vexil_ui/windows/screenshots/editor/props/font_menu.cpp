#include "vexil_ui/windows/screenshots/editor/props/font_menu.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

// Each row in the face it names, 28 px high: the family in use on the selection tint, the
// highlighted row too, with an accent border unless it is the family in use.
class FaceDelegate : public QStyledItemDelegate {
 public:
  FaceDelegate(const theme::ThemePalette& palette, QObject* parent)
      : QStyledItemDelegate(parent), palette_(palette) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(100, kFontRowHeight);
  }
  void set_state(const QString& current, int highlighted) {
    current_ = current;
    highlighted_ = highlighted;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
    const QString family = index.data().toString();
    const bool current = family == current_;
    const bool highlighted = index.row() == highlighted_;
    if (current || highlighted || (option.state & QStyle::State_MouseOver)) {
      p->setPen(highlighted && !current ? QPen(theme::to_qcolor(palette_[theme::Role::Accent]), 1)
                                        : Qt::NoPen);
      p->setBrush(theme::to_qcolor(palette_[theme::Role::AccentFaint]));
      p->drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    QFont face = family.isEmpty() ? QFont() : QFont(family);
    face.setPixelSize(13);
    p->setFont(face);
    p->setPen(theme::to_qcolor(palette_[theme::Role::Text]));
    p->drawText(row.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                family.isEmpty() ? i18n::manager::t("shot-font-system") : family);
    p->restore();
  }

 private:
  const theme::ThemePalette& palette_;
  QString current_;
  int highlighted_ = -1;
};

}  // namespace

FontMenu::FontMenu(const theme::ThemePalette& palette, QWidget* parent) : QWidget(parent) {
  setObjectName("shot-font-dd-menu");
  setAttribute(Qt::WA_StyledBackground);
  const QColor surface = theme::to_qcolor(palette[theme::Role::Surface]),
               border = theme::to_qcolor(palette[theme::Role::Border]);
  const QColor muted = theme::to_qcolor(palette[theme::Role::TextMuted]);
  setStyleSheet(QString("#shot-font-dd-menu { background: rgba(%1,%2,%3,%4);"
                        " border: 1px solid rgba(%5,%6,%7,%8); border-radius: 8px; }"
                        " QListView { border: none; }"
                        " QScrollBar:vertical { background: transparent; width: 6px;"
                        " margin: 6px 2px 6px 0; }"
                        " QScrollBar::handle:vertical { background: rgba(%9,%10,%11,%12);"
                        " border-radius: 3px; min-height: 24px; }"
                        " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                        " QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                    .arg(surface.red())
                    .arg(surface.green())
                    .arg(surface.blue())
                    .arg(surface.alpha())
                    .arg(border.red())
                    .arg(border.green())
                    .arg(border.blue())
                    .arg(border.alpha())
                    .arg(muted.red())
                    .arg(muted.green())
                    .arg(muted.blue())
                    .arg(muted.alpha()));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 6);
  shadow->setColor(QColor(0, 0, 0, 71));
  setGraphicsEffect(shadow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  list_ = new QListView(this);
  list_->setObjectName("shot-font-list");
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setItemDelegate(new FaceDelegate(palette, list_));
  // The list's own base colour: the window's style sheet would otherwise leave it white.
  QPalette colours = list_->palette();
  colours.setColor(QPalette::Base, surface);
  colours.setColor(QPalette::Window, surface);
  list_->setPalette(colours);
  list_->viewport()->setPalette(colours);
  list_->viewport()->setAutoFillBackground(true);
  model_ = new QStringListModel(this);
  list_->setModel(model_);
  column->addWidget(list_);
  QObject::connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (pick_) pick_(index.row(), index.data().toString().toStdString());
  });
  hide();
}

FontMenu::~FontMenu() { qApp->removeEventFilter(this); }

void FontMenu::showEvent(QShowEvent*) { qApp->installEventFilter(this); }

void FontMenu::hideEvent(QHideEvent*) { qApp->removeEventFilter(this); }

bool FontMenu::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !key_ || !isVisible())
    return false;
  auto* target = qobject_cast<QWidget*>(watched);
  if (target == nullptr || target->window() != window()) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // Command and Control combinations stay the editor's.
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const std::string name = keys::key_name(key);
  if (!font_menu_takes(name)) return false;
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return key_(name);
}

void FontMenu::set_names(const std::vector<std::string>& names) {
  if (names.size() == count_) return;
  QStringList list;
  list.reserve(qsizetype(names.size()) + 1);
  list << QString();
  for (const std::string& name : names) list << QString::fromStdString(name);
  model_->setStringList(list);
  count_ = names.size();
}

void FontMenu::set_current(const std::string& family, int highlighted) {
  auto* delegate = static_cast<FaceDelegate*>(list_->itemDelegate());
  delegate->set_state(QString::fromStdString(family), highlighted);
  list_->viewport()->update();
  // Scroll to the highlighted row, else to the family in use, when either changes.
  int row = highlighted;
  if (row < 0) {
    const QModelIndexList found =
        model_->match(model_->index(0), Qt::DisplayRole, QString::fromStdString(family), 1,
                      Qt::MatchFixedString | Qt::MatchCaseSensitive);
    row = found.isEmpty() ? 0 : found.first().row();
  }
  if (row == highlighted_) return;
  highlighted_ = row;
  list_->scrollTo(model_->index(row), QAbstractItemView::EnsureVisible);
}

void FontMenu::show_under(QWidget* anchor) {
  QWidget* host = parentWidget();
  const QPoint at = anchor->mapTo(host, QPoint(0, anchor->height() + 4));
  setGeometry(at.x(), at.y(), anchor->width(), font_menu_height(count_ + 1) + 2);
  show();
  raise();
}

}  // namespace vexil_ui::windows::screenshots::editor::props
