#include "vexil_ui/status_item.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::status_item {

namespace {

std::function<void()>& cell() {
  static std::function<void()> remove;
  return remove;
}

class SystemBackend : public TrayBackend {
 public:
  bool available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  void show(const QIcon& icon, Activated on_activated) override {
    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip(QStringLiteral("Glimmet"));
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated,
        [on_activated = std::move(on_activated)](QSystemTrayIcon::ActivationReason reason) {
          on_activated(reason, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
        });
    tray_->show();
  }
  void hide() override {
    if (tray_) tray_->hide();
    tray_.reset();
  }
  void popup(QMenu* menu) override { menu->popup(QCursor::pos()); }

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
};

std::function<std::unique_ptr<TrayBackend>()>& backend_factory() {
  static std::function<std::unique_ptr<TrayBackend>()> factory;
  return factory;
}

// The shown item: its backend, its menu and the timer that holds a single click back until a
// second click can no longer come.
struct Item {
  std::unique_ptr<TrayBackend> backend;
  std::unique_ptr<QMenu> menu;
  std::unique_ptr<QTimer> single_click;
};

Item*& shown() {
  static Item* item = nullptr;
  return item;
}

std::optional<vexil_core::Channel<TrayCommand>::Sender>& sender() {
  static std::optional<vexil_core::Channel<TrayCommand>::Sender> s;
  return s;
}

// Retries showing the item while the session has no tray.
QPointer<QTimer>& retry_timer() {
  static QPointer<QTimer> timer;
  return timer;
}

void stop_retry() {
  if (retry_timer()) retry_timer()->deleteLater();
  retry_timer().clear();
}

// The logo at tray size, or a drawn glyph when it cannot be had.
QIcon tray_icon() {
  const QImage logo = shell::brand::logo_image();
  if (!logo.isNull())
    return QIcon(
        QPixmap::fromImage(logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  QPixmap glyph(64, 64);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x3a, 0x2a, 0x6a));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(32, 32), 12, 12);
  return QIcon(glyph);
}

std::function<std::vector<LeadEntry>()>& lead_entries() {
  static std::function<std::vector<LeadEntry>()> entries;
  return entries;
}

void popup_now(Item& item) {
  item.single_click->stop();
  if (item.menu) item.backend->popup(item.menu.get());
}

void on_activated(QSystemTrayIcon::ActivationReason reason, bool ctrl_held) {
  Item* item = shown();
  if (!item) return;
  switch (reason) {
    case QSystemTrayIcon::Context:
      popup_now(*item);
      break;
    case QSystemTrayIcon::DoubleClick:
      item->single_click->stop();
      send_command(TrayCommand::ShowBar);
      break;
    case QSystemTrayIcon::Trigger:
      if (ctrl_held) {
        popup_now(*item);
      } else {
        item->single_click->start(QApplication::doubleClickInterval());
      }
      break;
    default:
      break;
  }
}

void remove_shown() {
  Item* item = shown();
  shown() = nullptr;
  if (!item) return;
  item->backend->hide();
  if (item->menu) item->menu.release()->deleteLater();
  delete item;
}

void show_item(state::AppState& app) {
  auto backend = backend_factory() ? backend_factory()() : system_backend();
  if (!backend->available()) {
    if (!retry_timer()) {
      shell::dlog::log_line("status item: no system tray");
      auto* timer = new QTimer(&app);
      timer->setInterval(5000);
      QObject::connect(timer, &QTimer::timeout, &app, [&app] { sync(app); });
      timer->start();
      retry_timer() = timer;
    }
    return;
  }
  stop_retry();
  auto* item = new Item{std::move(backend), nullptr, std::make_unique<QTimer>()};
  item->single_click->setSingleShot(true);
  QObject::connect(item->single_click.get(), &QTimer::timeout, [item] { popup_now(*item); });
  shown() = item;
  item->backend->show(tray_icon(), on_activated);
  set_current(remove_shown);
  build_menu(app, app.settings.shortcuts.screenshot);
}

}  // namespace

std::unique_ptr<TrayBackend> system_backend() { return std::make_unique<SystemBackend>(); }

void set_backend_factory(std::function<std::unique_ptr<TrayBackend>()> factory) {
  backend_factory() = std::move(factory);
}

CodeReceiver install(state::AppState& app) {
  auto [tx, rx] = vexil_core::channel<TrayCommand>();
  if (!sender()) sender() = std::move(tx);
  sync(app);
  return std::move(rx);
}

void sync(state::AppState& app) {
  if (!app.settings.general.show_in_menubar) {
    stop_retry();
    if (shown()) remove();
    return;
  }
  if (shown()) {
    build_menu(app, app.settings.shortcuts.screenshot);
    return;
  }
  show_item(app);
}

void refresh_from_settings(state::AppState& app) {
  if (shown()) build_menu(app, app.settings.shortcuts.screenshot);
}

void build_menu(const state::AppState& app,
                const vexil_app::settings::ScreenshotShortcuts& shortcuts) {
  Item* item = shown();
  if (!item) return;
  struct Entry {
    const char* key;
    const std::string* binding;
    TrayCommand code;
  };
  const Entry entries[] = {
      {"shot-menu-area", &shortcuts.area, TrayCommand::ShotArea},
      {"shot-menu-fullscreen", &shortcuts.fullscreen, TrayCommand::ShotFullscreen},
      {"shot-menu-window", &shortcuts.window, TrayCommand::ShotWindow},
      {"shot-menu-previous", &shortcuts.previous, TrayCommand::ShotPrevious},
      {"shot-menu-scrolling", &shortcuts.scrolling, TrayCommand::ShotScrolling},
      {"shot-menu-ocr", &shortcuts.ocr, TrayCommand::ShotText},
      {"shot-menu-history", nullptr, TrayCommand::ShotHistory},
      {"menu-restore-recently-closed", nullptr, TrayCommand::RestoreClosed},
  };
  auto menu = std::make_unique<QMenu>();
  auto add = [&menu](const char* key, const std::string& label, TrayCommand code) {
    QString text = i18n::manager::t(key);
    // Qt right-aligns what follows a tab.
    if (!label.empty()) text += QLatin1Char('\t') + QString::fromStdString(label);
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(key));
    QObject::connect(action, &QAction::triggered, [code] { send_command(code); });
  };
  // The lead entries (the launcher menu's, Linux having no Dock), apart from the capture commands.
  const std::vector<LeadEntry> leads = lead_entries() ? lead_entries()() : std::vector<LeadEntry>();
  for (const LeadEntry& lead : leads) {
    QAction* action = menu->addAction(lead.text);
    action->setObjectName(lead.id);
    QObject::connect(action, &QAction::triggered, [code = lead.code] { send_command(code); });
  }
  if (!leads.empty()) menu->addSeparator();
  for (const Entry& e : entries)
    add(e.key, e.binding ? keys::global_shortcut_label(*e.binding) : std::string(), e.code);
  menu->addSeparator();
  add("menu-settings", std::string(), TrayCommand::Settings);
  add("common-permissions-settings", std::string(), TrayCommand::Permissions);
  // Linux has no application menu bar: the tray carries these two.
  add("menu-check-updates", std::string(), TrayCommand::CheckUpdates);
  add("menu-about", std::string(), TrayCommand::About);
  menu->addSeparator();
  add("menu-quit", keys::app_shortcut_label("cmd-q"), TrayCommand::Quit);
  // While a take runs, the menu leads with its stop.
  QMenu* raw = menu.get();
  auto* stop = new QAction(i18n::manager::t("common-stop-recording"), raw);
  stop->setObjectName(QStringLiteral("common-stop-recording"));
  QObject::connect(stop, &QAction::triggered, [] { send_command(TrayCommand::Stop); });
  QObject::connect(raw, &QMenu::aboutToShow, raw,
                   [raw, stop, app = QPointer<const state::AppState>(&app)] {
                     const bool taking = app && (app->phase == state::RecordPhase::Recording ||
                                                 app->phase == state::RecordPhase::Paused);
                     const bool listed = raw->actions().contains(stop);
                     if (taking && !listed) raw->insertAction(raw->actions().value(0), stop);
                     if (!taking && listed) raw->removeAction(stop);
                   });
  if (item->menu) item->menu.release()->deleteLater();
  item->menu = std::move(menu);
}

void set_lead_entries(std::function<std::vector<LeadEntry>()> entries) {
  lead_entries() = std::move(entries);
}

void forget_sender() { sender().reset(); }

void send_command(TrayCommand code) {
  if (sender() && sender()->send(code)) state::dock_requests().wake();
}

void set_current(std::function<void()> remove) { cell() = std::move(remove); }

bool present() { return static_cast<bool>(cell()); }

void remove() {
  std::function<void()> remove = std::move(cell());
  cell() = nullptr;
  if (remove) remove();
}

QMenu* current_menu() { return shown() ? shown()->menu.get() : nullptr; }

void install_stand_in(std::function<void()> on_quit) {
  auto* tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(shell::brand::logo_image())));
  auto* menu = new QMenu();
  QAction* quit = menu->addAction(i18n::manager::t("menu-quit"));
  quit->setObjectName("menu-quit");
  QObject::connect(quit, &QAction::triggered, [on_quit = std::move(on_quit)] { on_quit(); });
  tray->setContextMenu(menu);
  tray->setToolTip("Glimmet");
  tray->show();
  QPointer<QSystemTrayIcon> guard(tray);
  set_current([guard, menu] {
    if (guard) {
      guard->hide();
      delete guard.data();
    }
    menu->deleteLater();
  });
}

}  // namespace vexil_ui::status_item
