#include "vexil_ui/windows/screenshots/history/shot_history_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/history/layout.h"
#include "vexil_ui/windows/screenshots/history/tasks.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::screenshots::history {

namespace {

using theme::Role;

// A label that answers a click (the selection label toggles every row).
class ClickLabel : public QLabel {
 public:
  ClickLabel(std::function<void()> clicked, QWidget* parent)
      : QLabel(parent), clicked_(std::move(clicked)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked_)
      clicked_();
  }

 private:
  std::function<void()> clicked_;
};

QLabel* text_label(QWidget* parent, int pixel_size, int weight = QFont::Normal) {
  auto* label = new QLabel(parent);
  QFont f = label->font();
  f.setPixelSize(pixel_size);
  f.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(f);
  return label;
}

void set_ink(QWidget* w, const theme::Rgba& ink) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, theme::to_qcolor(ink));
  w->setPalette(p);
}

void set_text(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

OpenRequest request_of(const HistoryEntry& e) { return {e.path, e.mode, e.capture_rect, e.baked}; }

}  // namespace

ShotHistoryView::ShotHistoryView(state::AppState& app) : app_(&app) {
  palette_->current = &theme::palette_for(app.settings.general.theme);
  const QString title = i18n::manager::t("shot-menu-history");
  setWindowTitle(title);
  setObjectName(QStringLiteral("shot-history"));
  // Opens at its own size or the larger one it was closed at; wider rows show more of long names.
  setMinimumSize(kWidth, kHeight);
  const auto& remembered = app.settings.screenshot;
  resize(std::max(kWidth, int(std::min(remembered.history_width, 16384u))),
         std::max(kHeight, int(std::min(remembered.history_height, 16384u))));
  track_dialog_window(app, this);
  close_with_keys(this);
  refresh_soon_.setSingleShot(true);
  refresh_soon_.setInterval(kBurstMs);
  connect(&refresh_soon_, &QTimer::timeout, this, [this] { apply(model_.refresh()); });
  // The first save of a burst starts the wait; later ones ride along with it.
  connect(&app, &state::AppState::shots_changed, this, [this] {
    if (!refresh_soon_.isActive()) refresh_soon_.start();
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  root_ = theme::window_root(title, *palette_->current, this);
  outer->addWidget(root_);
  auto* body = new QVBoxLayout(root_);
  body->setContentsMargins(20, 20, 20, 20);
  body->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(shell::brand::logo(22, root_));
  title_ = text_label(root_, 16, QFont::DemiBold);
  title_->setObjectName(QStringLiteral("shot-history-title"));
  header->addWidget(title_, 1);
  clear_ = new FlatButton(palette_, "shot-history-clear", root_);
  clear_->set_font_style(12, QFont::Medium);
  connect(clear_, &QAbstractButton::clicked, this, [this] { clear_all(); });
  header->addWidget(clear_);
  body->addLayout(header);

  retention_ = text_label(root_, 12);
  retention_->setObjectName(QStringLiteral("shot-history-retention"));
  body->addWidget(retention_);

  empty_ = new QWidget(root_);
  empty_->setObjectName(QStringLiteral("shot-history-empty"));
  auto* empty_column = new QVBoxLayout(empty_);
  empty_column->setSpacing(10);
  empty_column->setAlignment(Qt::AlignCenter);
  empty_spinner_ = new Spinner(palette_, &model_.spinner_phase, 22, Role::TextSecondary, empty_);
  empty_column->addWidget(empty_spinner_, 0, Qt::AlignHCenter);
  empty_text_ = text_label(empty_, 13);
  empty_text_->setObjectName(QStringLiteral("shot-history-empty-text"));
  empty_text_->setAlignment(Qt::AlignCenter);
  empty_text_->setWordWrap(true);
  empty_column->addWidget(empty_text_);
  body->addWidget(empty_, 1);

  build_selection_bar(body);
  build_list(body);

  opening_ = new OpeningCover(palette_, &model_.spinner_phase, root_);
  opening_->hide();

  spinner_.setInterval(kSpinnerTickMs);
  connect(&spinner_, &QTimer::timeout, this, [this] { spinner_step(); });
  connect(&app, &state::AppState::changed, this, [this] { sync(); });

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
  retranslate();
  apply(model_.start());
  sync();
}

// The bar of the selection mode: select all, its label, delete the chosen shots.
void ShotHistoryView::build_selection_bar(QVBoxLayout* body) {
  selection_bar_ = new QWidget(root_);
  selection_bar_->setObjectName(QStringLiteral("shot-history-selection"));
  auto* bar = new QHBoxLayout(selection_bar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(8);
  select_all_ = new CheckBox(palette_, "shot-history-select-all", selection_bar_);
  connect(select_all_, &QAbstractButton::clicked, this, [this] { toggle_select_all(); });
  bar->addWidget(select_all_);
  select_label_ = new ClickLabel([this] { toggle_select_all(); }, selection_bar_);
  select_label_->setObjectName(QStringLiteral("shot-history-select-all-label"));
  QFont sf = select_label_->font();
  sf.setPixelSize(12);
  select_label_->setFont(sf);
  bar->addWidget(select_label_, 1);
  delete_ = new FlatButton(palette_, "shot-history-delete-selected", selection_bar_);
  delete_->set_font_style(12, QFont::Medium);
  connect(delete_, &QAbstractButton::clicked, this, [this] { delete_selected(); });
  bar->addWidget(delete_);
  body->addWidget(selection_bar_);
}

// The list of shots, of which only the rows in sight are widgets.
void ShotHistoryView::build_list(QVBoxLayout* body) {
  list_ = new QScrollArea(root_);
  list_->setObjectName(QStringLiteral("shot-history-list"));
  list_->setFrameShape(QFrame::NoFrame);
  // Only the rows in sight exist as widgets (`place_rows`), reused as the list scrolls: a
  // widget per shot would make every page, scroll step and paint grow with the list.
  list_->setWidgetResizable(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  // Opaque, so a scroll step moves what is on screen and paints only the strip that came in.
  column_->setAutoFillBackground(true);
  more_ = new QWidget(column_);
  more_->setObjectName(QStringLiteral("shot-history-more"));
  more_->setFixedHeight(36);
  auto* more_row = new QHBoxLayout(more_);
  more_row->setContentsMargins(0, 0, 0, 0);
  more_row->setSpacing(8);
  more_row->setAlignment(Qt::AlignCenter);
  more_spinner_ = new Spinner(palette_, &model_.spinner_phase, 14, Role::TextSecondary, more_);
  more_row->addWidget(more_spinner_);
  more_text_ = text_label(more_, 12);
  more_row->addWidget(more_text_);
  more_->hide();
  list_->setWidget(column_);
  list_->viewport()->installEventFilter(this);
  body->addWidget(list_, 1);
  // Any scroll, by wheel, bar or keys, brings the rows in sight and runs the check.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    place_rows();
    check_load_more();
  });
}

ScrollState ShotHistoryView::scroll_state() const {
  const QScrollBar* bar = list_->verticalScrollBar();
  return {static_cast<double>(bar->value()), static_cast<double>(bar->maximum())};
}

HistoryRow* ShotHistoryView::row_of(const Path& path) const {
  const std::string key = path_key(path);
  for (HistoryRow* row : pool_)
    if (!row->isHidden() && row->entry().key == key) return row;
  return nullptr;
}

void ShotHistoryView::reload() { apply(model_.reload()); }

void ShotHistoryView::check_load_more() { apply(model_.load_more_if_near_end(scroll_state())); }

void ShotHistoryView::clear_all() { apply(model_.clear_all()); }
void ShotHistoryView::toggle_select_all() { apply(model_.toggle_select_all()); }
void ShotHistoryView::delete_selected() { apply(model_.delete_selected()); }

void ShotHistoryView::row_action(RowAction action, const HistoryEntry& entry) {
  auto open = [this, &entry](OpenTarget target) {
    apply(model_.begin_opening());
    QPointer<ShotHistoryView> self(this);
    open_entry(*app_, request_of(entry), target, [self] {
      if (self) self->apply(self->model_.end_opening());
    });
  };
  switch (action) {
    case RowAction::Toggle:
      return apply(model_.toggle_selected(entry.path));
    case RowAction::Open:
      return open(OpenTarget::Editor);
    case RowAction::Overlay:
      return open(OpenTarget::Overlay);
    case RowAction::Pin:
      return open(OpenTarget::Pin);
    case RowAction::Copy:
      return copy_entry(*app_, entry.path);
    case RowAction::Reveal:
      return reveal_entry(entry.path);
    case RowAction::ArmDelete:
      return apply(model_.arm_delete_one(entry.path));
    case RowAction::Delete:
      return apply(model_.delete_one(entry.path));
  }
}

void ShotHistoryView::apply(Effects fx) {
  QPointer<ShotHistoryView> self(this);
  const auto& shots = app_->settings.screenshot;
  const Path folder = shots.screenshot_dir();
  const uint32_t days = shots.history_retention_days;
  if (fx.start_spinner) spinner_.start();
  if (fx.load_first_page) {
    const uint64_t gen = *fx.load_first_page;
    shell::in_background([self, gen, folder, days]() -> std::function<void()> {
      auto page = std::make_shared<FirstPage>(read_first_page(folder, days));
      return [self, gen, page] {
        if (self)
          self->apply(
              self->model_.first_page_landed(gen, std::move(page->built), std::move(page->rest)));
      };
    });
  }
  if (fx.read_changes) {
    const uint64_t gen = *fx.read_changes;
    Listed listed;
    for (const HistoryEntry& e : model_.entries) {
      listed.known.insert(e.key);
      listed.rows.emplace_back(e.path, e.modified);
    }
    for (const ShotEntry& e : model_.pending) listed.known.insert(path_key(e.path));
    shell::in_background(
        [self, gen, folder, days, listed = std::move(listed)]() -> std::function<void()> {
          auto changes = std::make_shared<Changes>(read_changes(folder, days, listed));
          return [self, gen, changes] {
            if (!self) return;
            self->keeping_rows_in_view([&] {
              self->apply(self->model_.changes_landed(gen, std::move(changes->all),
                                                      std::move(changes->added),
                                                      std::move(changes->rewritten)));
            });
          };
        });
  }
  if (!fx.next_page.empty()) {
    const uint64_t gen = fx.page_generation;
    shell::in_background([self, gen, entries = std::move(fx.next_page)]() -> std::function<void()> {
      auto built = std::make_shared<std::vector<HistoryEntry>>();
      const int64_t now = now_seconds();
      const i18n::Locale locale = i18n::manager::current_locale();
      for (const ShotEntry& e : entries) built->push_back(build_entry(e, now, locale));
      return [self, gen, built] {
        if (self) self->apply(self->model_.next_page_landed(gen, std::move(*built)));
      };
    });
  }
  // Thumbnails decode whole pictures: two at a time on the decode lane, so a page of them does
  // not crowd the main thread off a busy machine.
  for (const Path& path : fx.thumbnails) {
    const uint64_t gen = fx.page_generation;
    shell::in_lane(shell::Lane::Decode, [self, gen, path]() -> std::function<void()> {
      auto thumb = make_thumbnail(path);
      return [self, gen, path, thumb] {
        if (self) self->apply(self->model_.thumbnail_landed(gen, path, thumb));
      };
    });
  }
  if (!fx.delete_paths.empty() || fx.clear_library) {
    shell::in_background([self, folder, days, paths = fx.delete_paths,
                          clear = fx.clear_library]() -> std::function<void()> {
      delete_from_library(folder, days, paths, clear);
      return [self, paths] {
        if (self) self->model_.deletion_done(paths);
      };
    });
  }
  if (fx.schedule_check) {
    const uint64_t gen = *fx.schedule_check;
    ++checks_due_;
    QTimer::singleShot(kCheckDelayMs, this, [this, gen] {
      --checks_due_;
      apply(model_.scheduled_check(gen, scroll_state()));
    });
  }
  if (fx.notify) sync();
}

void ShotHistoryView::keeping_rows_in_view(const std::function<void()>& change) {
  constexpr int kPitch = kRowHeight + kRowGap;
  QScrollBar* bar = list_->verticalScrollBar();
  const int top = bar->value();
  const size_t first = static_cast<size_t>(top / kPitch);
  // At the top a new shot shows itself; further down the user reads on where they were.
  if (top <= 0 || first >= model_.entries.size()) return change();
  const std::string anchor = model_.entries[first].key;
  const int offset = top - static_cast<int>(first) * kPitch;
  change();
  for (size_t i = 0; i < model_.entries.size(); ++i) {
    if (model_.entries[i].key != anchor) continue;
    bar->setValue(static_cast<int>(i) * kPitch + offset);
    return;
  }
}

void ShotHistoryView::spinner_step() {
  if (!model_.spinner_tick()) spinner_.stop();
  for (QWidget* w : std::initializer_list<QWidget*>{empty_spinner_, more_spinner_, opening_})
    if (w->isVisible()) w->update();
}

void ShotHistoryView::retranslate() {
  const QString title = i18n::manager::t("shot-menu-history");
  setWindowTitle(title);
  title_->setText(title);
  more_text_->setText(i18n::manager::t("shot-history-loading-more"));
  opening_->set_text(i18n::manager::t("shot-history-opening"));
  const int64_t now = now_seconds();
  const i18n::Locale locale = i18n::manager::current_locale();
  for (HistoryEntry& e : model_.entries)
    e.meta = entry_meta(e.size_text, e.created_unix, now, locale);
  for (HistoryRow* row : pool_) row->retranslate();
}

void ShotHistoryView::sync() {
  const theme::ThemePalette& palette = theme::palette_for(app_->settings.general.theme);
  if (palette_->current != &palette || styled_ != &palette) {
    palette_->current = &palette;
    styled_ = &palette;
    QPalette p = root_->palette();
    p.setColor(QPalette::Window, theme::to_qcolor(palette.window_background()));
    p.setColor(QPalette::WindowText, theme::to_qcolor(palette.text()));
    root_->setPalette(p);
    column_->setPalette(p);
    theme::tint_named_window(windowTitle(), palette.window_background());
    // A thin bar in the theme's colours rather than the desktop's, on the window's own
    // background: a transparent one shows the desktop style's light groove through it.
    const QString window_colour =
        theme::to_qcolor(palette.window_background()).name(QColor::HexArgb);
    list_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:%2;width:8px;margin:0;border:none;}"
                       "QScrollBar::handle:vertical{background:%1;border-radius:4px;"
                       "min-height:32px;}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{"
                       "background:%2;}")
            .arg(theme::to_qcolor(palette[Role::BorderStrong]).name(QColor::HexArgb),
                 window_colour));
    list_->setPalette(p);
    root_->update();
  }
  set_ink(title_, palette[Role::Text]);
  set_ink(retention_, palette[Role::TextSecondary]);
  set_ink(select_label_, palette[Role::TextSecondary]);
  set_ink(empty_text_, palette[Role::TextMuted]);
  set_ink(more_text_, palette[Role::TextMuted]);

  const WindowLook look = window_look(model_);
  clear_->setVisible(look.clear_button);
  clear_->set_label(i18n::manager::t(look.clear_key));
  clear_->set_look(
      look.clear_danger
          ? ButtonLook{Role::Danger, Role::Danger, Role::OnAccent, Role::OnAccent, true}
          : ButtonLook{Role::FillSubtle, Role::FillActive, Role::TextSecondary, Role::Text, false});
  set_text(retention_,
           i18n::manager::t_arg("shot-history-retention", "days",
                                retention_used(app_->settings.screenshot.history_retention_days)));
  empty_->setVisible(look.body != WindowLook::Body::List);
  empty_spinner_->setVisible(look.body == WindowLook::Body::Loading);
  if (look.body == WindowLook::Body::Loading) {
    set_text(empty_text_, i18n::manager::t("shot-history-loading"));
  } else {
    const std::string shortcut =
        keys::global_shortcut_label(app_->settings.shortcuts.screenshot.area);
    set_text(empty_text_, QString::fromStdString(i18n::manager::lookup_message(
                              "shot-history-empty", {i18n::Arg("shortcut", shortcut)})));
  }
  selection_bar_->setVisible(look.selection_bar);
  select_all_->set_on(look.all_selected);
  set_text(select_label_, look.selection_count > 0
                              ? i18n::manager::t_count(look.select_key, look.selection_count)
                              : i18n::manager::t(look.select_key));
  delete_->setVisible(look.delete_button);
  delete_->set_label(i18n::manager::t_count(look.delete_key, look.selection_count));
  delete_->set_look(
      look.delete_danger
          ? ButtonLook{Role::Danger, Role::Danger, Role::OnAccent, Role::OnAccent, true}
          : ButtonLook{Role::FillSubtle, Role::FillActive, Role::TextSecondary, Role::Text, false});
  list_->setVisible(look.body == WindowLook::Body::List);
  more_->setVisible(look.more_row);

  keys_ = row_keys(model_.entries);
  place_rows();

  opening_->setVisible(look.opening);
  if (look.opening) {
    opening_->setGeometry(root_->rect());
    opening_->raise();
  }
}

void ShotHistoryView::place_rows() {
  // A resize may come in while sync() is still on its way to the new keys.
  if (keys_.size() != model_.entries.size()) keys_ = row_keys(model_.entries);
  const int count = static_cast<int>(model_.entries.size());
  constexpr int kPitch = kRowHeight + kRowGap;
  // The rows in sight and one more above and below.
  const int top = list_->verticalScrollBar()->value();
  const int first = std::clamp(top / kPitch - 1, 0, count);
  const int last = std::clamp((top + list_->viewport()->height()) / kPitch + 2, first, count);
  const size_t needed = static_cast<size_t>(last - first);
  QPointer<ShotHistoryView> self(this);
  while (pool_.size() < needed) {
    pool_.push_back(new HistoryRow(
        palette_,
        [self](RowAction action, const HistoryEntry& entry) {
          if (self) self->row_action(action, entry);
        },
        column_));
  }
  // Rows never narrower than their parts side by side: in a narrow tile the list scrolls
  // sideways rather than drawing names and buttons over the thumbnails.
  int width = list_->viewport()->width();
  for (size_t k = 0; k < needed; ++k) {
    const size_t i = static_cast<size_t>(first) + k;
    const RowLook look = row_look(model_.entries[i], model_);
    pool_[k]->set(model_.entries[i], keys_[i], look.selected, look.confirming);
    width = std::max(width, pool_[k]->minimumSizeHint().width());
  }
  int bottom = count * kPitch;
  if (!more_->isHidden()) {
    more_->setGeometry(0, bottom, width, 36);
    bottom += 36 + kRowGap;
  }
  if (bottom > 0) bottom -= kRowGap;
  const QSize size(width, bottom + 24);
  if (column_->size() != size) column_->resize(size);
  for (size_t k = 0; k < pool_.size(); ++k) {
    HistoryRow* row = pool_[k];
    if (k >= needed) {
      if (!row->isHidden()) row->park();
      continue;
    }
    const QRect at(0, (first + static_cast<int>(k)) * kPitch, width, kRowHeight);
    if (row->geometry() != at) row->setGeometry(at);
    if (row->isHidden()) row->show();
  }
}

bool ShotHistoryView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) place_rows();
  return QWidget::eventFilter(watched, event);
}

void ShotHistoryView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    sync();
  }
}

void ShotHistoryView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // A change of the desktop's colour scheme repaints every window: pick the other palette.
  if (&theme::palette_for(app_->settings.general.theme) != palette_->current)
    QTimer::singleShot(0, this, [this] { sync(); });
}

void ShotHistoryView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (app_ == nullptr) return;
  auto& remembered = app_->settings.screenshot;
  if (remembered.history_width == uint32_t(width()) &&
      remembered.history_height == uint32_t(height()))
    return;
  remembered.history_width = uint32_t(width());
  remembered.history_height = uint32_t(height());
  app_->write_settings();
}

void ShotHistoryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (opening_) opening_->setGeometry(root_->rect());
}

}  // namespace vexil_ui::windows::screenshots::history
