#include "vexil_ui/windows/screenshots/history/row.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::history {

namespace {

using theme::Role;

QColor colour(const SharedPalette& p, Role role) {
  const theme::ThemePalette& palette = p->current ? *p->current : theme::dark_palette();
  return theme::to_qcolor(palette[role]);
}

}  // namespace

// The 96 × 60 thumbnail box; the picture fitted inside with its aspect kept.
class ThumbBox : public QAbstractButton {
 public:
  ThumbBox(SharedPalette palette, QWidget* parent)
      : QAbstractButton(parent), palette_(std::move(palette)) {
    setFixedSize(static_cast<int>(kThumbWidth), static_cast<int>(kThumbHeight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::NoFocus);
  }
  void set_image(std::shared_ptr<const RenderImage> image) {
    if (image == image_) return;
    image_ = std::move(image);
    cached_ = {};
    update();
  }
  bool has_image() const { return image_ && !image_->image.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The rounded picture is made once per picture and colour; a scroll step only blits it.
    const QColor fill = colour(palette_, Role::FillSubtle);
    const qreal ratio = devicePixelRatioF();
    if (cached_.isNull() || cached_fill_ != fill || cached_.devicePixelRatio() != ratio) {
      cached_ = QPixmap(size() * ratio);
      cached_.setDevicePixelRatio(ratio);
      cached_.fill(Qt::transparent);
      cached_fill_ = fill;
      QPainter c(&cached_);
      c.setRenderHint(QPainter::Antialiasing);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(rect()), 4, 4);
      c.setClipPath(clip);
      c.fillRect(rect(), fill);
      if (has_image()) {
        const QSize fitted = image_->image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                           fitted);
        c.setRenderHint(QPainter::SmoothPixmapTransform);
        c.drawImage(target, image_->image);
      }
    }
    QPainter p(this);
    if (underMouse()) p.setOpacity(0.88);
    p.drawPixmap(0, 0, cached_);
  }

 private:
  SharedPalette palette_;
  std::shared_ptr<const RenderImage> image_;
  QPixmap cached_;
  QColor cached_fill_;
};

// The name (12, text) over the size, time and age (11, text_muted). The column is never narrower
// than the size and time, which set rows apart; the age gives way first, the name in its middle.
class RowText : public QWidget {
 public:
  RowText(SharedPalette palette, QWidget* parent) : QWidget(parent), palette_(std::move(palette)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
    setFixedHeight(34);
    name_font_ = font();
    name_font_.setPixelSize(12);
    meta_font_ = font();
    meta_font_.setPixelSize(11);
  }
  void set(const QString& name, const QString& meta) {
    if (name == name_ && meta == meta_) return;
    name_ = name;
    meta_ = meta;
    // "size · clock time · how long ago": short of room the clock time goes, never the age.
    static const QString separator = QStringLiteral(" \u00B7 ");
    const qsizetype first = meta_.indexOf(separator);
    const qsizetype last = meta_.lastIndexOf(separator);
    short_meta_ = first >= 0 && last > first ? meta_.left(first) + meta_.mid(last) : meta_;
    setMinimumWidth(QFontMetrics(meta_font_).horizontalAdvance(short_meta_));
    update();
  }
  // Names of one day share their start and differ at the end: the middle gives way.
  QString shown_name() const {
    return QFontMetrics(name_font_).elidedText(name_, Qt::ElideMiddle, width());
  }
  QString shown_meta() const {
    const QFontMetrics metrics(meta_font_);
    if (metrics.horizontalAdvance(meta_) <= width()) return meta_;
    return metrics.elidedText(short_meta_, Qt::ElideRight, width());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());
    const int name_h = QFontMetrics(name_font_).height();
    p.setFont(name_font_);
    p.setPen(colour(palette_, Role::Text));
    p.drawText(QRect(0, 0, width(), name_h), Qt::AlignLeft | Qt::AlignVCenter, shown_name());
    p.setFont(meta_font_);
    p.setPen(colour(palette_, Role::TextSecondary));
    p.drawText(QRect(0, name_h + 2, width(), height() - name_h - 2), Qt::AlignLeft | Qt::AlignTop,
               shown_meta());
  }

 private:
  SharedPalette palette_;
  QFont name_font_;
  QFont meta_font_;
  QString name_;
  QString meta_;
  QString short_meta_;  // the meta without its clock time
};

HistoryRow::HistoryRow(SharedPalette palette, RowHandler handler, QWidget* parent)
    : QFrame(parent), palette_(std::move(palette)), handler_(std::move(handler)) {
  setFixedHeight(kRowHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  check_ = new CheckBox(palette_, "check-", this);
  thumb_ = new ThumbBox(palette_, this);
  text_ = new RowText(palette_, this);
  annotate_ = new FlatButton(palette_, "annotate-", this);
  annotate_->set_look({std::nullopt, Role::AccentFaint, Role::Accent, Role::Accent, false});
  overlay_ = new FlatButton(palette_, "overlay-", this);
  overlay_->set_icon(vexil_icons::Icon::AppWindow, 14);
  pin_ = new FlatButton(palette_, "pin-", this);
  pin_->set_icon(vexil_icons::Icon::PushPin, 14);
  for (FlatButton* b : {overlay_, pin_})
    b->set_look({std::nullopt, Role::FillSubtle, Role::TextSecondary, Role::Text, false});
  copy_ = new FlatButton(palette_, "copy-", this);
  copy_->set_icon(vexil_icons::Icon::Copy, 14);
  finder_ = new FlatButton(palette_, "finder-", this);
  finder_->set_icon(vexil_icons::Icon::Folder, 14);
  del_ = new FlatButton(palette_, "del-", this);
  del_->set_icon(vexil_icons::Icon::Trash, 14);
  for (FlatButton* b : {copy_, finder_, del_})
    b->set_look({std::nullopt, Role::FillSubtle, Role::TextMuted, Role::TextMuted, false});
  okdel_ = new FlatButton(palette_, "okdel-", this);
  okdel_->set_look({Role::Danger, Role::Danger, Role::OnAccent, Role::OnAccent, false});
  okdel_->hide();
  row->addWidget(check_);
  row->addWidget(thumb_);
  row->addWidget(text_, 1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{annotate_, overlay_, pin_, copy_, finder_, okdel_, del_})
    row->addWidget(w);
  const std::pair<QAbstractButton*, RowAction> wiring[] = {
      {check_, RowAction::Toggle},    {thumb_, RowAction::Open},    {annotate_, RowAction::Open},
      {overlay_, RowAction::Overlay}, {pin_, RowAction::Pin},       {copy_, RowAction::Copy},
      {finder_, RowAction::Reveal},   {del_, RowAction::ArmDelete}, {okdel_, RowAction::Delete}};
  for (const auto& [button, action] : wiring)
    connect(button, &QAbstractButton::clicked, this, [this, action = action] {
      // The handler may drop this row: it works on a copy of the entry.
      const HistoryEntry entry = entry_;
      if (handler_) handler_(action, entry);
    });
  retranslate();
}

QString HistoryRow::shown_name() const { return text_->shown_name(); }
QString HistoryRow::shown_meta() const { return text_->shown_meta(); }

void HistoryRow::retranslate() {
  annotate_->set_label(i18n::manager::t("shot-annotate"));
  // Overlay and pin are icons with their words as tips: the row keeps its room for the text.
  overlay_->setToolTip(i18n::manager::t("shot-history-open-overlay"));
  pin_->setToolTip(i18n::manager::t("shot-pin"));
  okdel_->set_label(i18n::manager::t("home-confirm-delete"));
}

void HistoryRow::rename(const std::string& key) {
  const QString k = QString::fromStdString(key);
  setObjectName(QStringLiteral("shot-row-") + k);
  check_->setObjectName(QStringLiteral("check-") + k);
  thumb_->setObjectName(QStringLiteral("thumb-") + k);
  annotate_->setObjectName(QStringLiteral("annotate-") + k);
  overlay_->setObjectName(QStringLiteral("overlay-") + k);
  pin_->setObjectName(QStringLiteral("pin-") + k);
  copy_->setObjectName(QStringLiteral("copy-") + k);
  finder_->setObjectName(QStringLiteral("finder-") + k);
  okdel_->setObjectName(QStringLiteral("okdel-") + k);
  del_->setObjectName(QStringLiteral("del-") + k);
}

void HistoryRow::park() {
  hide();
  rename("");
  key_.clear();
  first_ = true;
}

void HistoryRow::set(const HistoryEntry& entry, const std::string& key, bool selected,
                     bool confirming) {
  if (first_ || key != key_) {
    key_ = key;
    rename(key);
  }
  if (first_ || entry.name != entry_.name || entry.meta != entry_.meta)
    text_->set(QString::fromStdString(entry.name), QString::fromStdString(entry.meta));
  thumb_->set_image(entry.thumbnail);
  entry_ = entry;
  check_->set_on(selected);
  if (first_ || confirming != confirming_) {
    okdel_->setVisible(confirming);
    del_->setVisible(!confirming);
  }
  if (first_ || selected != selected_ || confirming != confirming_) {
    selected_ = selected;
    confirming_ = confirming;
    update();
  }
  first_ = false;
}

void HistoryRow::paintEvent(QPaintEvent*) {
  // The frame in its look is made once per size and colours; a scroll step only blits it.
  const Role border = confirming_ ? Role::Recording : (selected_ ? Role::AccentSoft : Role::Border);
  const QColor edge = colour(palette_, border);
  const QColor fill = colour(palette_, selected_ ? Role::AccentFaint : Role::Surface);
  const qreal ratio = devicePixelRatioF();
  if (frame_.isNull() || frame_.size() != size() * ratio || frame_edge_ != edge ||
      frame_fill_ != fill) {
    frame_ = QPixmap(size() * ratio);
    frame_.setDevicePixelRatio(ratio);
    frame_.fill(Qt::transparent);
    frame_edge_ = edge;
    frame_fill_ = fill;
    QPainter c(&frame_);
    c.setRenderHint(QPainter::Antialiasing);
    c.setPen(QPen(edge, 1));
    c.setBrush(fill);
    c.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
  QPainter p(this);
  p.drawPixmap(0, 0, frame_);
}

}  // namespace vexil_ui::windows::screenshots::history
