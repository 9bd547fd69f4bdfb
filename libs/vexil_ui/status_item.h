// The status item (the tray icon): shown while general.show_in_menubar is on, with a menu of the
// lead entries (the launcher menu's "Show Record Bar"), the screenshot commands (their global
// shortcuts right-aligned after a tab), the history and Quit.
// Menu choices and a double click only send a one-byte code into the tray command channel; the
// status-item task (run/tray_task.h) performs the codes on the main thread every 80 ms. With no
// system tray on the session the item waits, checking again every 5 s.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vexil_core/channel.h"

class QMenu;

namespace vexil_app::settings {
struct ScreenshotShortcuts;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::status_item {

// The commands of the tray command channel.
enum class TrayCommand : uint8_t {
  Record = 0,  // the NewRecording action ("Show Record Bar")
  ShowBar = 1,
  Stop = 2,
  Pause = 3,
  Home = 4,
  Settings = 5,
  Permissions = 6,
  ShotArea = 7,  // the five screenshot commands follow ShotHotkey's order
  ShotFullscreen = 8,
  ShotWindow = 9,
  ShotPrevious = 10,
  ShotScrolling = 11,
  ShotHistory = 12,
  Quit = 14,
  CheckUpdates = 15,
  About = 16,
  ShotText = 17,       // "Capture Text": the text picker
  RestoreClosed = 18,  // "restore recently closed": the editor work kept on disk
};

using CodeReceiver = vexil_core::Channel<TrayCommand>::Receiver;

// What the item needs of the system tray; tests give a fake.
class TrayBackend {
 public:
  using Activated = std::function<void(QSystemTrayIcon::ActivationReason, bool ctrl_held)>;
  virtual ~TrayBackend() = default;
  virtual bool available() = 0;
  virtual void show(const QIcon& icon, Activated on_activated) = 0;
  virtual void hide() = 0;
  // Pops the menu up at the pointer.
  virtual void popup(QMenu* menu) = 0;
};
std::unique_ptr<TrayBackend> system_backend();
// The backend the next item uses (null: the system tray).
void set_backend_factory(std::function<std::unique_ptr<TrayBackend>()> factory);

// Creates the channel, publishes its sender (the first one stays), syncs, answers the receiver.
CodeReceiver install(state::AppState& app);
// Shows, keeps or removes the item as general.show_in_menubar says.
void sync(state::AppState& app);
// Rebuilds the menu with the current screenshot shortcuts when the item is shown.
void refresh_from_settings(state::AppState& app);
// Builds and installs the menu; nothing while no item is shown. Its stop entry shows while
// `app` records.
void build_menu(const state::AppState& app,
                const vexil_app::settings::ScreenshotShortcuts& shortcuts);
// An entry above the capture commands: its text, its element id and the code it sends.
struct LeadEntry {
  QString text;
  QString id;
  TrayCommand code = TrayCommand::Record;
};
// Answers the lead entries each time the menu is built (so their texts follow the language);
// null: none.
void set_lead_entries(std::function<std::vector<LeadEntry>()> entries);
// Tests: forgets the published sender, so the next install publishes its own.
void forget_sender();
// Never blocks; nothing before install.
void send_command(TrayCommand code);

// Records how to remove the item that was just installed (replacing the previous record).
void set_current(std::function<void()> remove);
bool present();
// Removes the current item; nothing when there is none.
void remove();
// The menu of the shown item, or null (tests).
QMenu* current_menu();

// The stand-in tray icon; `on_quit` runs when its "menu-quit" entry is chosen.
void install_stand_in(std::function<void()> on_quit);

}  // namespace vexil_ui::status_item
