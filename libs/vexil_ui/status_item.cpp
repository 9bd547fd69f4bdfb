#include "vexil_ui/status_item.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include "vexil_ui/brand.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::status_item {

namespace {

std::function<void()>& cell() {
  static std::function<void()> remove;
  return remove;
}

}  // namespace

void set_current(std::function<void()> remove) { cell() = std::move(remove); }

bool present() { return static_cast<bool>(cell()); }

void remove() {
  std::function<void()> remove = std::move(cell());
  cell() = nullptr;
  if (remove) remove();
}

void install_stand_in(std::function<void()> on_quit) {
  auto* tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(brand::logo_image())));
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
