// The global screenshot hotkeys as the interface holds them: the listener thread of
// vexil_capture's X11 tap, with its own X connection, behind a handle of plain types. Its
// operations run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexil_capture/hotkeys.h"
#include "vexil_core/channel.h"

namespace vexil_capture::x11::hotkeys {
class GlobalHotkeys;
}

namespace vexil_ui::x11 {

class GlobalHotkeys {
 public:
  using KindReceiver = vexil_core::Channel<vexil_capture::hotkeys::ShotHotkey>::Receiver;
  // (capture generation, the double-tap or chord text typed during a shortcut capture)
  using CaptureReceiver = vexil_core::Channel<std::pair<uint64_t, std::string>>::Receiver;

  struct Started;
  // Starts the listener thread with `texts`; `consume` swallows matched chords.
  static Started start(const vexil_capture::hotkeys::BindingTexts& texts, bool consume);
  ~GlobalHotkeys();
  GlobalHotkeys(const GlobalHotkeys&) = delete;
  GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

  // Replaces the bindings and the consume flag, and restarts the thread when it ended.
  void update(const vexil_capture::hotkeys::BindingTexts& texts, bool consume);
  // Switches the recording of a new shortcut on or off; answers the capture generation now in
  // force.
  uint64_t set_capturing(bool capturing);
  // Starts a new thread when the current one has no working keyboard watch or has ended.
  void ensure_alive();
  // Runs on the listener thread after every message sent (none: nothing runs).
  void set_waker(std::function<void()> wake);
  // Another client holds one of the consumed chords: the listener only listens.
  bool listen_only() const;
  // The listener has no working keyboard watch, or none could be started.
  bool dead() const;
  // The kinds whose keys another program held at the listener's last grabs.
  std::vector<vexil_capture::hotkeys::ShotHotkey> refused() const;
  // Raised each time the listener has grabbed its keys (and `refused` is known).
  uint64_t grabs_done() const;

 private:
  explicit GlobalHotkeys(std::unique_ptr<vexil_capture::x11::hotkeys::GlobalHotkeys> tap);
  std::unique_ptr<vexil_capture::x11::hotkeys::GlobalHotkeys> tap_;
};

struct GlobalHotkeys::Started {
  KindReceiver kinds;
  std::unique_ptr<GlobalHotkeys> hotkeys;
  CaptureReceiver captures;
};

// The quit path: every key passes from now on, the running listener gives its grabs back and no
// listener starts again. Any thread.
void shut_down_hotkeys();

}  // namespace vexil_ui::x11
