#include "vexil_ui/windows/screenshots/editor/props/layer_list.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using icons::Icon;

using theme::Role;

QColor role(const theme::ThemePalette& p, Role r) { return theme::to_qcolor(p[r]); }

inline constexpr QSize kThumb(40, 28);

// A small icon that acts on a click and keeps the press from reaching the row.
class IconButton : public QWidget {
 public:
  IconButton(const QString& id, int icon_size, std::function<void()> click, QWidget* parent)
      : QWidget(parent), icon_size_(icon_size), click_(std::move(click)) {
    setObjectName(id);
    setFixedSize(icon_size + 6, icon_size + 6);
    setCursor(Qt::PointingHandCursor);
  }
  void show_icon(Icon icon, const QColor& colour) {
    if (icon == icon_ && colour == colour_) return;
    icon_ = icon;
    colour_ = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    icons::paint_icon(p, icon_, colour_, QRectF(3, 3, icon_size_, icon_size_));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  int icon_size_;
  std::function<void()> click_;
  Icon icon_ = Icon::Eye;
  QColor colour_;
};

// The transparent cover of the editor while the layer menu is open: a left press closes the
// menu, a right press on a row moves the menu there.
class Scrim : public QWidget {
 public:
  Scrim(std::function<void()> left, std::function<void(QPoint)> right, QWidget* parent)
      : QWidget(parent), left_(std::move(left)), right_(std::move(right)) {
    setObjectName("shot-layer-menu-scrim");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton && left_)
      left_();
    else if (event->button() == Qt::RightButton && right_)
      right_(event->globalPosition().toPoint());
  }

 private:
  std::function<void()> left_;
  std::function<void(QPoint)> right_;
};

// The menu itself: presses inside stop here.
class MenuBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// The menu's Delete item: the hover background and the click only while it is active.
class MenuItem : public QWidget {
 public:
  MenuItem(bool active, const theme::ThemePalette& palette, std::function<void()> click,
           QWidget* parent)
      : QWidget(parent), active_(active), palette_(palette), click_(std::move(click)) {
    setObjectName("shot-layer-menu-del");
    setFixedHeight(28);
    if (active) setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (active_ && hover_) {
      p.setPen(Qt::NoPen);
      p.setBrush(role(palette_, Role::FillSubtle));
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor ink = role(palette_, active_ ? Role::Text : Role::TextMuted);
    icons::paint_icon(p, Icon::Trash, ink, QRectF(8, (height() - 14) / 2.0, 14, 14));
    p.setPen(ink);
    p.drawText(rect().adjusted(30, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               i18n::manager::t("common-delete"));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (active_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && click_)
      click_();
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }

 private:
  bool active_;
  const theme::ThemePalette& palette_;
  std::function<void()> click_;
  bool hover_ = false;
};

QString label_text(const RowLabel& label) {
  if (label.key.empty()) return QString::fromStdString(label.text);
  if (label.n > 0) return i18n::manager::t_arg(label.key, "n", int64_t(label.n));
  return i18n::manager::t(label.key);
}

}  // namespace

// One row: eye, thumbnail, label, opacity and lock.
class LayerList::Row : public QWidget {
 public:
  Row(LayerList& list, const LayerEntry& entry) : QWidget(&list), list_(list), entry_(entry) {
    setObjectName(QString::fromStdString(row_id(entry)));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kThumb.height() + 10);
    const bool capture = entry.kind == LayerEntry::Kind::Capture;
    const QString n = QString::number(entry.index);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 5, 6, 5);
    h->setSpacing(5);
    eye_ =
        new IconButton((capture ? "shot-layer-eye-c-" : "shot-layer-eye-o-") + n, 13,
                       [this] { list_.after({}, toggle_row_visible(list_.state_, entry_)); }, this);
    h->addWidget(eye_);
    thumb_ = new QLabel(this);
    thumb_->setFixedSize(kThumb);
    thumb_->setAlignment(Qt::AlignCenter);
    h->addWidget(thumb_);
    // The label over its opacity: the narrow panel leaves no room for both on one line.
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    label_ = new QLabel(this);
    QFont f = label_->font();
    f.setPixelSize(11);
    label_->setFont(f);
    label_->setMinimumWidth(0);
    texts->addWidget(label_);
    opacity_ = new QLabel(this);
    f.setPixelSize(10);
    opacity_->setFont(f);
    texts->addWidget(opacity_);
    h->addLayout(texts, 1);
    lock_ = new IconButton((capture ? "shot-layer-lock-c-" : "shot-layer-lock-o-") + n, 14,
                           [this] {
                             if (toggle_row_lock(list_.state_, entry_))
                               list_.after({true, false, false}, false);
                           },
                           this);
    widgets::install_chip_tip(
        lock_,
        [this] {
          return i18n::manager::t(row_locked(list_.state_, entry_) ? "shot-layer-unlock"
                                                                   : "shot-layer-lock");
        },
        std::nullopt, list_.palette_);
    h->addWidget(lock_);
  }

  const LayerEntry& entry() const { return entry_; }

  void sync() {
    const AnnotateState& s = list_.state_;
    const theme::ThemePalette& p = list_.palette_;
    selected_ = row_selected(s, entry_);
    const bool visible = row_visible(s, entry_);
    eye_->show_icon(visible ? Icon::Eye : Icon::EyeSlash,
                    role(p, visible ? Role::TextSecondary : Role::TextMuted));
    const bool locked = row_locked(s, entry_);
    lock_->show_icon(locked ? Icon::Lock : Icon::LockOpen,
                     role(p, locked ? Role::Accent : Role::TextSecondary));
    const QString text = label_text(row_label(s, entry_));
    label_->setText(label_->fontMetrics().elidedText(text, Qt::ElideRight, 78));
    label_->setToolTip(text);
    set_label_colour(label_, role(p, selected_ ? Role::Accent : Role::Text));
    opacity_->setText(QString::fromStdString(row_opacity(s, entry_)));
    set_label_colour(opacity_, role(p, Role::TextSecondary));
    const bool capture = entry_.kind == LayerEntry::Kind::Capture;
    if (capture && entry_.index < s.captures.size()) {
      const auto& c = s.captures[entry_.index];
      thumb_->setPixmap(list_.thumbnail(c.image, c.width, c.height));
    } else if (!capture && entry_.index < s.overlays.size()) {
      const auto& o = s.overlays[entry_.index];
      thumb_->setPixmap(list_.thumbnail(o.image, o.width, o.height));
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!selected_ && !hover_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(role(list_.palette_, selected_ ? Role::AccentFaint : Role::FillSubtle));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::RightButton) {
      const QPoint at = mapTo(window(), event->position().toPoint());
      list_.after(right_press_row(list_.state_, list_.layer_menu_, entry_,
                                  Point{float(at.x()), float(at.y())}),
                  false);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      list_.after(click_row(list_.state_, list_.layer_menu_, entry_), false);
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }

 private:
  LayerList& list_;
  LayerEntry entry_;
  IconButton* eye_ = nullptr;
  QLabel* thumb_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* opacity_ = nullptr;
  IconButton* lock_ = nullptr;
  bool selected_ = false;
  bool hover_ = false;
};

LayerList::LayerList(AnnotateState& state, const theme::ThemePalette& palette, Commands commands,
                     QWidget* parent)
    : QWidget(parent), state_(state), palette_(palette), commands_(std::move(commands)) {
  setObjectName("shot-layer-list");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(6, 6, 6, 6);
  column_->setSpacing(2);
  column_->addStretch(1);
}

LayerList::~LayerList() { delete menu_; }

const QPixmap& LayerList::thumbnail(const std::shared_ptr<const std::vector<uint8_t>>& pixels,
                                    uint32_t width, uint32_t height) {
  static const QPixmap kNone;
  if (!pixels || width == 0 || height == 0 || pixels->size() < std::size_t(width) * height * 4)
    return kNone;
  auto found = thumbs_.find(pixels.get());
  if (found != thumbs_.end() && found->second.first.lock() == pixels) return found->second.second;
  // BGRA bytes are ARGB32 words on this byte order. A picture far larger than the thumbnail is
  // sampled down to four times its size first: the smooth pass then costs what the thumbnail
  // shows, not what the picture holds (an 8000 px capture would block the window for seconds).
  const double step = std::max(1.0, std::min(double(width) / (4.0 * kThumb.width()),
                                             double(height) / (4.0 * kThumb.height())));
  QImage image;
  if (step > 1.5) {
    const int sw = std::max(1, int(double(width) / step));
    const int sh = std::max(1, int(double(height) / step));
    image = QImage(sw, sh, QImage::Format_ARGB32);
    for (int y = 0; y < sh; ++y) {
      const uint8_t* row =
          pixels->data() + std::size_t(uint64_t(y) * height / uint64_t(sh)) * width * 4;
      uchar* out = image.scanLine(y);
      for (int x = 0; x < sw; ++x)
        std::memcpy(out + std::size_t(x) * 4,
                    row + std::size_t(uint64_t(x) * width / uint64_t(sw)) * 4, 4);
    }
  } else {
    image = QImage(pixels->data(), int(width), int(height), int(width) * 4, QImage::Format_ARGB32);
  }
  QPixmap thumb =
      QPixmap::fromImage(image.scaled(kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  auto& slot = thumbs_[pixels.get()];
  slot = {pixels, std::move(thumb)};
  return slot.second;
}

void LayerList::after(Effect effect, bool compose) {
  if (!compose && effect == Effect{}) return;
  if (commands_.changed) commands_.changed(compose);
}

void LayerList::rebuild(const std::vector<LayerEntry>& entries) {
  for (Row* row : rows_) {
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  rows_.clear();
  int position = 0;
  for (const LayerEntry& entry : entries) {
    auto* row = new Row(*this, entry);
    column_->insertWidget(position++, row);
    rows_.push_back(row);
  }
  built_ = entries;
  // Thumbnails of pictures no longer held go.
  std::erase_if(thumbs_, [](const auto& item) { return item.second.first.expired(); });
}

void LayerList::sync() {
  const std::vector<LayerEntry> entries = layer_entries(state_);
  if (entries != built_) rebuild(entries);
  for (Row* row : rows_) row->sync();
  if (layer_menu_ && std::find(entries.begin(), entries.end(), layer_menu_->entry) == entries.end())
    layer_menu_.reset();
  const bool same = layer_menu_.has_value() == shown_menu_.has_value() &&
                    (!layer_menu_ || (layer_menu_->entry == shown_menu_->entry &&
                                      layer_menu_->at == shown_menu_->at));
  if (!same) {
    close_menu();
    if (layer_menu_) show_menu();
  }
}

void LayerList::close_menu() {
  shown_menu_.reset();
  if (menu_ == nullptr) return;
  // The click that closes it may come from inside: it goes once that event is over.
  menu_->hide();
  menu_->setParent(nullptr);
  menu_->deleteLater();
  menu_ = nullptr;
}

void LayerList::show_menu() {
  QWidget* host = window();
  auto* root = new QWidget(host);
  root->setObjectName("shot-layer-menu-root");
  root->setGeometry(host->rect());
  auto* scrim = new Scrim(
      [this] {
        layer_menu_.reset();
        after({true, false, false}, false);
      },
      [this](QPoint global) {
        for (Row* row : rows_) {
          if (!row->isVisible() || !row->rect().contains(row->mapFromGlobal(global))) continue;
          const QPoint at = window()->mapFromGlobal(global);
          after(right_press_row(state_, layer_menu_, row->entry(),
                                Point{float(at.x()), float(at.y())}),
                false);
          return;
        }
      },
      root);
  scrim->setGeometry(root->rect());
  auto* box = new MenuBox(root);
  box->setObjectName("shot-layer-menu");
  box->setAttribute(Qt::WA_StyledBackground);
  const QColor surface = role(palette_, Role::Surface), border = role(palette_, Role::Border);
  box->setStyleSheet(QString("#shot-layer-menu { background: rgba(%1,%2,%3,%4);"
                             " border: 1px solid rgba(%5,%6,%7,%8); border-radius: 8px; }")
                         .arg(surface.red())
                         .arg(surface.green())
                         .arg(surface.blue())
                         .arg(surface.alpha())
                         .arg(border.red())
                         .arg(border.green())
                         .arg(border.blue())
                         .arg(border.alpha()));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(4, 4, 4, 4);
  const LayerEntry entry = layer_menu_->entry;
  column->addWidget(new MenuItem(
      layer_menu_delete_enabled(state_, entry.kind), palette_,
      [this, entry] {
        layer_menu_.reset();
        if (commands_.remove)
          commands_.remove(entry);
        else
          after({true, false, false}, false);
      },
      box));
  const Point at =
      layer_menu_position(layer_menu_->at, Size{uint32_t(host->width()), uint32_t(host->height())});
  box->setGeometry(int(at.x), int(at.y), 148, 38);
  root->show();
  root->raise();
  menu_ = root;
  shown_menu_ = layer_menu_;
}

void LayerList::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  built_.clear();
  close_menu();
  sync();
}

}  // namespace vexil_ui::windows::screenshots::editor::props
