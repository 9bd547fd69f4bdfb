// A minimal system tray for tests under Xvfb: it owns _NET_SYSTEM_TRAY_S0 on $DISPLAY, embeds the
// icon windows that ask to dock (XEmbed) into a small visible window at the top left, and tells
// which of them still exist.
#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace vexil_ui::testing {

class TrayHost {
 public:
  TrayHost();
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  bool ok() const { return ok_; }
  // Handles dock requests for `ms` milliseconds; answers every icon window docked so far.
  std::vector<uint32_t> pump(int ms);
  // Whether the window still exists on the server.
  bool exists(uint32_t window);

 private:
  xcb_connection_t* conn_ = nullptr;
  uint32_t window_ = 0;
  uint32_t opcode_atom_ = 0;
  uint32_t xembed_atom_ = 0;
  std::vector<uint32_t> docked_;
  bool ok_ = false;
};

}  // namespace vexil_ui::testing
