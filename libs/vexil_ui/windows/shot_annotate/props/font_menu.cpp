#include "vexil_ui/windows/shot_annotate/props/font_menu.h"

#include <QGraphicsDropShadowEffect>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "vexil_ui/windows/shot_annotate/props/fonts.h"

namespace vexil_ui::windows::shot_annotate::props {

namespace {

// Each row in the face it names, 28 px high; the current row on the selection tint.
class FaceDelegate : public QStyledItemDelegate {
 public:
  FaceDelegate(const theme::ThemePalette& palette, QObject* parent)
      : QStyledItemDelegate(parent), palette_(palette) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(100, kFontRowHeight);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
      p->setPen(Qt::NoPen);
      p->setBrush(theme::to_qcolor(palette_[16]));
      p->drawRoundedRect(row, 8, 8);
    }
    const QString family = index.data().toString();
    QFont face(family);
    face.setPixelSize(13);
    p->setFont(face);
    p->setPen(theme::to_qcolor(palette_[8]));
    p->drawText(row.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, family);
    p->restore();
  }

 private:
  const theme::ThemePalette& palette_;
};

}  // namespace

FontMenu::FontMenu(const theme::ThemePalette& palette, QWidget* parent) : QWidget(parent) {
  setObjectName("shot-font-dd-menu");
  setAttribute(Qt::WA_StyledBackground);
  const QColor surface = theme::to_qcolor(palette[1]), border = theme::to_qcolor(palette[5]);
  setStyleSheet(QString("#shot-font-dd-menu { background: rgba(%1,%2,%3,%4);"
                        " border: 1px solid rgba(%5,%6,%7,%8); border-radius: 8px; }"
                        " QListView { border: none; }")
                    .arg(surface.red()).arg(surface.green()).arg(surface.blue())
                    .arg(surface.alpha()).arg(border.red()).arg(border.green())
                    .arg(border.blue()).arg(border.alpha()));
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
    if (pick_) pick_(index.data().toString().toStdString());
  });
  hide();
}

void FontMenu::set_names(const std::vector<std::string>& names) {
  if (names.size() == count_) return;
  QStringList list;
  list.reserve(qsizetype(names.size()));
  for (const std::string& name : names) list << QString::fromStdString(name);
  model_->setStringList(list);
  count_ = names.size();
}

void FontMenu::set_current(const std::string& family) {
  const QModelIndexList found =
      model_->match(model_->index(0), Qt::DisplayRole, QString::fromStdString(family), 1,
                    Qt::MatchFixedString);
  if (found.isEmpty()) {
    list_->clearSelection();
    return;
  }
  list_->setCurrentIndex(found.first());
  list_->scrollTo(found.first(), QAbstractItemView::PositionAtCenter);
}

void FontMenu::show_under(QWidget* anchor) {
  QWidget* host = parentWidget();
  const QPoint at = anchor->mapTo(host, QPoint(0, anchor->height() + 4));
  setGeometry(at.x(), at.y(), anchor->width(), font_menu_height(count_) + 2);
  show();
  raise();
}

}  // namespace vexil_ui::windows::shot_annotate::props
