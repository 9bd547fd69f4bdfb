#include "vexil_ui/menu/menu.h"

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::menu {

namespace {

using actions::Action;
using K = actions::ActionKind;

MenuItem item(const char* key, K kind, Role role = Role::None) {
  return MenuItem{false, i18n::manager::t(key), Action{kind, 0}, role};
}

MenuItem separator() { return MenuItem{true, {}, std::nullopt, Role::None}; }

}  // namespace

std::vector<Menu> app_menus() {
  std::vector<Menu> menus;
  menus.push_back(Menu{
      QStringLiteral("Glimmet"),
      {item("menu-about", K::ShowAbout), separator(), item("menu-check-updates", K::CheckUpdates),
       item("menu-settings", K::OpenSettings), separator(), item("menu-quit", K::QuitApp)}});
  menus.push_back(Menu{
      i18n::manager::t("menu-file"),
      {item("shot-menu-area", K::ScreenshotArea), item("shot-menu-window", K::ScreenshotWindow),
       item("shot-menu-fullscreen", K::ScreenshotFullscreen),
       item("shot-menu-previous", K::ScreenshotPreviousArea),
       item("shot-menu-scrolling", K::ScrollingCapture), item("shot-menu-ocr", K::CaptureText),
       separator(), item("shot-menu-history", K::OpenShotHistory)}});
  menus.push_back(Menu{i18n::manager::t("common-edit"),
                       {item("common-undo", K::UndoEdit, Role::Undo),
                        item("common-redo", K::RedoEdit, Role::Redo)}});
  menus.push_back(Menu{i18n::manager::t("common-window"),
                       {item("common-permissions-settings", K::OpenPermissions)}});
  return menus;
}

std::vector<Menu> capture_menus() {
  return {Menu{QStringLiteral("Glimmet"),
               {item("menu-about", K::ShowAbout), separator(), item("menu-quit", K::QuitApp)}}};
}

std::vector<MenuItem> dock_menu_items() { return {item("menu-show-record-bar", K::NewRecording)}; }

}  // namespace vexil_ui::menu
