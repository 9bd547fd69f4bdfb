#include "vexil_ui/windows/app/updater/updater.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "vexil_app/settings/settings.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/updater/reasons.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_updater/download.h"
#include "vexil_updater/health.h"
#include "vexil_updater/rollout.h"
#include "vexil_updater/services.h"
#include "vexil_updater/update_state.h"
#include "vexil_updater/verify.h"

namespace vexil_ui::windows::app::updater {

namespace {

using vexil_updater::UpdateError;
using vexil_updater::UpdateOffer;
namespace stdfs = std::filesystem;

struct Colours {
  QColor text, secondary, accent, warning, track;
};

Colours colours(const theme::ThemePalette& palette) {
  const bool dark = &palette == &theme::dark_palette();
  return dark ? Colours{theme::to_qcolor(palette.text()), QColor(0x98, 0x98, 0xA4),
                        QColor(0x9B, 0x8C, 0xFF), QColor(0xFF, 0xD6, 0x0A),
                        QColor(255, 255, 255, 18)}
              : Colours{theme::to_qcolor(palette.text()), QColor(0x4A, 0x4A, 0x50),
                        QColor(0x6C, 0x5C, 0xE7), QColor(0x9A, 0x6A, 0x00), QColor(0, 0, 0, 15)};
}

QLabel* text(const QString& s, int pixels, int weight, const QColor& colour) {
  QLabel* label = styled_label(s, pixels, weight, colour);
  label->setWordWrap(true);
  return label;
}

QPushButton* button(const char* key, const char* id, const Colours& c, bool primary) {
  auto* b = new QPushButton(i18n::manager::t(key));
  b->setObjectName(id);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedHeight(36);
  b->setStyleSheet(QStringLiteral("QPushButton { padding: 0 16px; border-radius: 8px; font-size: "
                                  "13px; border: none; background: %1; color: %2; }"
                                  "QPushButton:disabled { color: %3; }")
                       .arg(primary ? c.accent.name() : c.track.name(QColor::HexArgb),
                            primary ? QStringLiteral("#FFFFFF") : c.text.name(),
                            c.secondary.name()));
  return b;
}

// "Current version: …" as text the user can select and copy.
QWidget* current_version_label(const Colours& c) {
  const auto current = vexil_updater::services()->current;
  auto* version = selectable_label(
      i18n::manager::t_version_build("updater-current-version", current.version.to_string(),
                                     std::to_string(current.build)),
      12, 400, c.secondary);
  version->setObjectName("updater-current-version");
  return version;
}

void centre_on_primary_screen(QWidget* view) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = view->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    view->move(frame.topLeft());
  }
}

}  // namespace

int percent(uint64_t received, uint64_t total) {
  if (total == 0) return 0;
  float fraction = static_cast<float>(received) / static_cast<float>(total);
  if (fraction > 1.0f) fraction = 1.0f;
  return static_cast<int>(fraction * 100.0f);
}

QString release_date(const std::string& published_at) {
  const QString raw = QString::fromStdString(published_at);
  QDateTime at = QDateTime::fromString(raw, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(raw, Qt::ISODate);
  if (!at.isValid()) return raw;
  const QLocale locale(QString::fromStdString(i18n::manager::current_locale().tag()));
  return locale.toString(at.toLocalTime().date(), QLocale::LongFormat);
}

Installed& installed_hook() {
  static Installed hook = [](const stdfs::path& exe,
                             const vexil_updater::installer::Installation& previous) {
    shell::relaunch_after_quit(exe, previous);
    actions::quit_app();
  };
  return hook;
}

vexil_updater::UpdateManager make_manager(state::AppState& app) {
  const auto svc = vexil_updater::services();
  shell::dlog::log_line("update: url = " + svc->feed_url);
  auto& general = app.settings.general;
  if (general.installation_id.empty()) {
    general.installation_id = vexil_updater::rollout::new_installation_id();
    app.write_settings();
  }
  vexil_updater::UpdateManager m;
  m.feed_url = svc->feed_url;
  m.installation_id = general.installation_id;
  m.current = svc->current;
  m = std::move(m).with_app_id("Glimmet");
  if (auto uri = app.settings.advanced.proxy.uri(); uri && !vexil_core::utf8::trim(*uri).empty())
    m.proxy = *uri;
  return m;
}

UpdaterView::UpdaterView(state::AppState& app, RolledBack notice, QWidget* parent)
    : UpdaterView(app, std::optional<UpdateOffer>(UpdateOffer{}), parent) {
  set_state(std::move(notice));
}

UpdaterView::UpdaterView(state::AppState& app, std::optional<UpdateOffer> offer, QWidget* parent)
    : QWidget(parent), app_(app), progress_(std::make_shared<std::atomic<uint64_t>>(0)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("updater-window");
  resize(460, 320);
  setMinimumSize(360, 320);
  track_dialog_window(app_, this);
  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  ticker_ = new QTimer(this);
  ticker_->setInterval(200);
  connect(ticker_, &QTimer::timeout, this, [this] {
    if (std::holds_alternative<Downloading>(state_))
      render();
    else
      ticker_->stop();
  });
  if (offer) {
    set_state(Available{std::move(*offer)});
  } else {
    start_check();
  }
}

UpdaterView::~UpdaterView() {
  // Closing the window ends its download; the partial file stays for the next one.
  if (cancel_) cancel_->store(true);
}

vexil_updater::UpdateManager UpdaterView::build_manager() { return make_manager(app_); }

void UpdaterView::set_state(UpdaterState s) {
  state_ = std::move(s);
  render();
}

void UpdaterView::fail(const UpdateError& error) {
  shell::dlog::warn("update: failed: " + error.display());
  set_state(Failed{error});
}

void UpdaterView::start_check() {
  if (!vexil_updater::configured()) {
    set_state(NotSetUp{});
    return;
  }
  auto manager = build_manager();
  set_state(Checking{});
  QPointer<UpdaterView> self(this);
  shell::in_background([manager, self]() -> std::function<void()> {
    auto result = std::make_shared<decltype(manager.check())>(manager.check());
    return [self, result] {
      // A view that moved on meanwhile (a rolled-back notice) keeps what it shows.
      if (!self || !std::holds_alternative<Checking>(self->state_)) return;
      if (!result->ok() && result->error().kind == UpdateError::Kind::NotConfigured)
        self->set_state(NotSetUp{});
      else if (!result->ok())
        self->fail(result->error());
      else if (result->value())
        self->set_state(Available{*result->value()});
      else
        self->set_state(UpToDate{});
    };
  });
}

void UpdaterView::refresh(std::optional<UpdateOffer> offer) {
  if (std::holds_alternative<Downloading>(state_) || std::holds_alternative<Verifying>(state_) ||
      std::holds_alternative<Ready>(state_) || std::holds_alternative<Installing>(state_) ||
      std::holds_alternative<Checking>(state_))
    return;
  if (offer)
    set_state(Available{std::move(*offer)});
  else
    start_check();
}

void UpdaterView::show_rolled_back(RolledBack r) {
  if (std::holds_alternative<Downloading>(state_) || std::holds_alternative<Verifying>(state_) ||
      std::holds_alternative<Installing>(state_))
    return;
  set_state(std::move(r));
}

void UpdaterView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void UpdaterView::start_download(UpdateOffer offer) {
  auto manager = build_manager();
  progress_->store(0, std::memory_order_relaxed);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  set_state(Downloading{offer.manifest.artifact.size});
  ticker_->start();
  QPointer<UpdaterView> self(this);
  auto progress = progress_;
  auto cancel = cancel_;
  shell::in_background([=]() -> std::function<void()> {
    auto path = std::make_shared<vexil_core::Result<stdfs::path, UpdateError>>(
        vexil_updater::download::download(
            offer.manifest,
            [progress](uint64_t done, uint64_t) {
              progress->store(done, std::memory_order_relaxed);
            },
            *cancel, manager.proxy, manager.app_id));
    return [=] {
      if (!self) return;
      if (!path->ok()) {
        self->cancel_.reset();
        if (path->error().kind == UpdateError::Kind::Cancelled)
          self->set_state(Available{offer});
        else
          self->fail(path->error());
        return;
      }
      self->set_state(Verifying{});
      const stdfs::path archive = path->value();
      shell::in_background([=]() -> std::function<void()> {
        auto ok = vexil_updater::verify::verify_download(archive, offer.manifest.artifact);
        std::optional<UpdateError> error;
        if (!ok.ok()) error = ok.error();
        return [=] {
          if (!self) return;
          self->cancel_.reset();
          if (!error)
            self->set_state(Ready{offer, archive});
          else
            self->fail(*error);
        };
      });
    };
  });
}

void UpdaterView::cancel_download() {
  if (cancel_) cancel_->store(true);
  render();
}

void UpdaterView::install() {
  auto* ready = std::get_if<Ready>(&state_);
  if (ready == nullptr || app_.phase != state::RecordPhase::Idle) return;
  const UpdateOffer offer = ready->offer;
  const stdfs::path archive = ready->archive;
  set_state(Installing{});
  QPointer<UpdaterView> self(this);
  shell::in_background([=]() -> std::function<void()> {
    auto here = vexil_updater::installer::current_installation();
    auto exe = here.ok()
                   ? vexil_updater::installer::install(offer.manifest, archive)
                   : vexil_core::Result<stdfs::path, UpdateError>(vexil_core::Err{here.error()});
    auto result = std::make_shared<decltype(exe)>(std::move(exe));
    auto previous = here.ok() ? here.value() : vexil_updater::installer::Installation{};
    return [=] {
      if (!result->ok()) {
        if (self) self->fail(result->error());
        return;
      }
      shell::dlog::log_line("update: installed " + offer.manifest.version);
      installed_hook()(result->value(), previous);
    };
  });
}

void UpdaterView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) render();
  QWidget::changeEvent(event);
}

void UpdaterView::render() {
  const QString title = i18n::manager::t("updater-title");
  setWindowTitle(title);
  const auto& palette = theme::palette_for(app_.settings.general.theme);
  const Colours c = colours(palette);

  delete root_;
  if (layout() == nullptr) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
  }
  root_ = theme::window_root(title, palette, this);
  layout()->addWidget(root_);
  auto* column = new QVBoxLayout(root_);
  column->setContentsMargins(24, 52, 24, 24);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(shell::brand::logo(32));
  header->addWidget(text(title, 18, 600, c.text), 1);
  column->addLayout(header);

  auto* block = new QVBoxLayout;
  block->setSpacing(8);
  column->addLayout(block);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  column->addLayout(buttons);

  render_state(block, buttons);
  root_->show();
}

// The window's body and buttons for the state it is in.
void UpdaterView::render_state(QVBoxLayout* block, QHBoxLayout* buttons) {
  using i18n::manager::t;
  const Colours c = colours(theme::palette_for(app_.settings.general.theme));
  const auto status = [&](const char* key) {
    auto* l = text(t(key), 13, 400, c.secondary);
    l->setObjectName("updater-status");
    block->addWidget(l);
  };
  const auto close_button = [&] {
    auto* b = button("common-close", "updater-close", c, false);
    connect(b, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(b);
  };

  if (std::holds_alternative<Checking>(state_)) {
    status("updater-checking");
  } else if (std::holds_alternative<UpToDate>(state_)) {
    block->addWidget(text(t("updater-up-to-date"), 15, 500, c.text));
    block->addWidget(current_version_label(c));
    close_button();
  } else if (auto* a = std::get_if<Available>(&state_)) {
    render_available(*a, block, buttons);
  } else if (auto* d = std::get_if<Downloading>(&state_)) {
    render_downloading(*d, block, buttons);
  } else if (std::holds_alternative<Verifying>(state_)) {
    status("updater-verifying");
  } else if (auto* r = std::get_if<Ready>(&state_)) {
    block->addWidget(
        text(i18n::manager::t_arg("updater-ready", "version", r->offer.manifest.version), 15, 500,
             c.text));
    block->addWidget(text(t("updater-ready-hint"), 12, 400, c.secondary));
    auto* now = button("updater-update-now", "updater-install", c, true);
    // Never in the middle of a recording: it would be cut off by the quit.
    now->setEnabled(app_.phase == state::RecordPhase::Idle);
    connect(now, &QPushButton::clicked, this, &UpdaterView::install);
    buttons->addWidget(now);
  } else if (std::holds_alternative<Installing>(state_)) {
    status("updater-installing");
  } else if (std::holds_alternative<NotSetUp>(state_)) {
    auto* heading = text(t("updater-not-set-up"), 15, 500, c.text);
    heading->setObjectName("updater-not-set-up");
    block->addWidget(heading);
    block->addWidget(text(t("updater-not-set-up-hint"), 12, 400, c.secondary));
    close_button();
  } else if (auto* rb = std::get_if<RolledBack>(&state_)) {
    render_rolled_back(*rb, block);
    close_button();
  } else if (auto* f = std::get_if<Failed>(&state_)) {
    block->addWidget(text(t("updater-failed"), 15, 500, c.text));
    auto* error = selectable_label(failure_text(f->error), 12, 400, c.secondary);
    error->setObjectName("updater-error");
    block->addWidget(error);
    close_button();
    auto* retry = button("updater-retry", "updater-retry", c, true);
    connect(retry, &QPushButton::clicked, this, &UpdaterView::start_check);
    buttons->addWidget(retry);
  }
}

// An update is offered: its version, date, whether it is required, its notes, and Download.
void UpdaterView::render_available(const Available& a, QVBoxLayout* block, QHBoxLayout* buttons) {
  using i18n::manager::t;
  const Colours c = colours(theme::palette_for(app_.settings.general.theme));
  const auto& m = a.offer.manifest;
  block->addWidget(
      text(i18n::manager::t_version_build("updater-available", m.version, std::to_string(m.build)),
           15, 500, c.text));
  auto* published = text(
      QString::fromStdString(i18n::manager::lookup_message(
          "updater-published", {i18n::Arg("date", release_date(m.published_at).toStdString())})),
      12, 400, c.secondary);
  published->setObjectName("updater-published");
  block->addWidget(published);
  if (a.offer.required) {
    auto* warning = text(t("updater-mandatory"), 12, 400, c.warning);
    warning->setObjectName("updater-mandatory");
    block->addWidget(warning);
  }
  if (m.release_notes) {
    auto* notes = text(QString::fromStdString(m.release_notes->title), 12, 400, c.accent);
    notes->setObjectName("updater-notes");
    notes->setCursor(Qt::PointingHandCursor);
    notes->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:none\">%2</a>")
                       .arg(c.accent.name(), notes->text().toHtmlEscaped()));
    const QUrl url(QString::fromStdString(m.release_notes->url));
    connect(notes, &QLabel::linkActivated, this, [url] {
      // Only a web page is opened; the address comes from the feed.
      if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
    });
    block->addWidget(notes);
  }
  auto* download = button("updater-download", "updater-download", c, true);
  const UpdateOffer offer = a.offer;
  connect(download, &QPushButton::clicked, this, [this, offer] { start_download(offer); });
  if (!a.offer.required) {
    auto* later = button("updater-later", "updater-later", c, false);
    connect(later, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(later);
  }
  buttons->addWidget(download);
}

// The download under way: its percent, a bar, and Cancel.
void UpdaterView::render_downloading(const Downloading& d, QVBoxLayout* block,
                                     QHBoxLayout* buttons) {
  const Colours c = colours(theme::palette_for(app_.settings.general.theme));
  const uint64_t received = progress_->load(std::memory_order_relaxed);
  const int pct = percent(received, d.total);
  auto* line = text(i18n::manager::t_arg("updater-downloading", "pct", pct), 13, 400, c.text);
  line->setObjectName("updater-downloading");
  block->addWidget(line);
  auto* track = new QWidget;
  track->setObjectName("updater-track");
  track->setFixedHeight(6);
  track->setStyleSheet(QStringLiteral("#updater-track { background: %1; border-radius: 3px; }")
                           .arg(c.track.name(QColor::HexArgb)));
  auto* fill = new QWidget(track);
  fill->setObjectName("updater-fill");
  fill->setStyleSheet(
      QStringLiteral("#updater-fill { background: %1; border-radius: 3px; }").arg(c.accent.name()));
  const float fraction =
      d.total == 0 ? 0.0f
                   : std::min(1.0f, static_cast<float>(received) / static_cast<float>(d.total));
  fill->setProperty("fraction", fraction);
  const int track_width = std::max(0, width() - 48);
  fill->setGeometry(0, 0, static_cast<int>(static_cast<float>(track_width) * fraction), 6);
  block->addWidget(track);
  auto* cancel = button("updater-cancel", "updater-cancel", c, false);
  connect(cancel, &QPushButton::clicked, this, &UpdaterView::cancel_download);
  buttons->addWidget(cancel);
}

// The update was undone: to which version, the version now running, and why.
void UpdaterView::render_rolled_back(const RolledBack& rb, QVBoxLayout* block) {
  const Colours c = colours(theme::palette_for(app_.settings.general.theme));
  auto* heading = text(QString::fromStdString(i18n::manager::lookup_message(
                           "updater-rolled-back", {i18n::Arg("version", rb.version)})),
                       15, 500, c.text);
  heading->setObjectName("updater-rolled-back");
  block->addWidget(heading);
  block->addWidget(text(QString::fromStdString(i18n::manager::lookup_message(
                            "updater-rolled-back-hint", {i18n::Arg("version", rb.version)})),
                        12, 400, c.secondary));
  block->addWidget(current_version_label(c));
  auto* reason = selectable_label(rollback_reason_text(rb.reason), 12, 400, c.secondary);
  reason->setObjectName("updater-error");
  block->addWidget(reason);
}

UpdaterView* open(state::AppState& app, std::optional<UpdateOffer> offer) {
  if (auto* open = find_window<UpdaterView>(app.updater_window)) {
    open->refresh(std::move(offer));
    front_window(open);
    return open;
  }
  return open_dialog<UpdaterView>(app.updater_window, [&app, &offer] {
    auto* view = new UpdaterView(app, std::move(offer));
    centre_on_primary_screen(view);
    return view;
  });
}

namespace {

// The notice `id` about the file at `path`, its name (and the time stamp in it) whole.
QString notice_naming(const char* id, const std::filesystem::path& path) {
  return shot_toast_text_with_path(
      [id](const QString& shown) {
        return QString::fromStdString(
            i18n::manager::lookup_message(id, {i18n::Arg("path", shown.toStdString())}));
      },
      path);
}

}  // namespace

void report_last_update(state::AppState& app) {
  auto last = vexil_updater::update_state::read();
  if (auto refused = vexil_updater::update_state::take_refused()) {
    shell::dlog::log_line("update: the update state was not used; kept at " + refused->string());
    open_shot_notice(notice_naming("updater-state-refused", *refused));
  }
  if (auto stuck = vexil_updater::health::stuck_switch()) {
    shell::dlog::warn("update: a pending update cannot be settled; in the way: " + stuck->string());
    // The user has to act: the notice stays long enough to read the path and what to do.
    open_shot_lasting_notice(notice_naming("updater-switch-stuck", *stuck));
  }
  if (!last) return;
  shell::dlog::log_line("update: last attempt " + last->previous_version + " -> " +
                        last->target_version + ": " + last->status +
                        (last->failure.empty() ? "" : " (" + last->failure + ")"));
  if (last->reported || last->status == vexil_updater::update_state::kPending) return;
  last->reported = true;
  if (auto written = vexil_updater::update_state::write(*last); !written.ok())
    shell::dlog::warn("update: cannot write the update state: " + written.error().message());
  if (last->status == vexil_updater::update_state::kInstalled &&
      last->target_version == vexil_updater::services()->current.version.to_string()) {
    open_shot_toast(QString::fromStdString(i18n::manager::lookup_message(
        "updater-installed", {i18n::Arg("version", last->target_version)})));
    return;
  }
  if (last->status != vexil_updater::update_state::kFailed) return;
  RolledBack r{last->target_version, vexil_updater::services()->current.version.to_string(),
               last->failure};
  if (auto* view = find_window<UpdaterView>(app.updater_window)) {
    view->show_rolled_back(std::move(r));
    front_window(view);
    return;
  }
  open_dialog<UpdaterView>(app.updater_window, [&app, &r] {
    auto* view = new UpdaterView(app, std::move(r));
    centre_on_primary_screen(view);
    return view;
  });
}

}  // namespace vexil_ui::windows::app::updater
