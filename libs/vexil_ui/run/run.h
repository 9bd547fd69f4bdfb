// Start-up and the launch. run() makes sure one instance runs per user, prepares the services
// that exist before any window (updates folder, log, proxy, crash reports), queues the URL
// arguments, creates the QApplication and runs it; inside its event loop launch() builds the
// running tray agent in a fixed, logged order. Steps that later parts of the program fill in
// (menus, key bindings, action handlers, tasks, bars, the update check, the permissions window)
// are members of LaunchHooks that default to nothing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/channel.h"
#include "vexil_ui/app_context.h"
#include "vexil_ui/run/arguments.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::run {

using UrlReceiver = vexil_core::Channel<std::string>::Receiver;

struct LaunchHooks {
  using Step = std::function<void(state::AppState&)>;

  // The system services of the state (tests give fakes).
  std::function<state::StateServices()> state_services;
  Step app_menus;                                               // 4
  std::function<void(state::AppState&, UrlReceiver)> url_task;  // 8
  Step key_bindings;                                            // 10
  Step dock_reveal_hook;                                        // 11, deferred
  Step restore_stage;    // 13; unset: the desktop stage is restored off the main thread
  Step action_handlers;  // 14
  Step hotkeys;          // 15
  Step status_item;      // 16; unset: the stand-in tray icon
  Step recording_tick;   // 17
  Step open_record_bar;  // 18
  Step update_check;     // 21, only with general.auto_check_updates
  std::function<void(state::AppState&, bool from_launch)> open_permissions;  // 22
  Step offer_kept_work;  // a moment after the launch: editor work an earlier session kept
  std::chrono::milliseconds heartbeat_period{5000};  // 24
};

// The open-URL handler: logs "url scheme: open <url>" and queues each URL; dropped silently when
// the queue is gone.
void open_urls(const std::vector<std::string>& urls);

// The listening socket of the single instance, handed from the program's entry to the agent
// across exec.
inline constexpr const char* kInstanceFdVariable = "VEXIL_INSTANCE_FD";

// The whole start-up; returns the exit code (0 also after a hand-off to the running instance,
// 1 without an X11 display). When the entry already claimed the instance, the listening socket
// comes in kInstanceFdVariable.
int run(int argc, char** argv, LaunchHooks hooks = {});

// The 27 launch steps; the returned context (and the state it owns) lives until the event loop
// has ended.
std::unique_ptr<AppContext> launch(UrlReceiver urls, const LaunchHooks& hooks);

}  // namespace vexil_ui::run
