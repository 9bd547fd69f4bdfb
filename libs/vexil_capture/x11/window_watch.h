// Whether top-level windows moved, changed size, were destroyed or reparented, from the structure
// events of the root window on a connection of its own. The content cache asks it before serving
// what it holds: window rectangles and ids read two minutes ago may no longer be true.
// A thread of its own reads the events as they come (it sleeps while no window changes): left
// unread between two questions, hours of window moves would pile up in the X server.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace vexil_capture::x11 {

class Connection;

class WindowWatch {
 public:
  // `display_name` empty: $DISPLAY. Connects on the first call of changed().
  explicit WindowWatch(std::string display_name);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // True when a top-level window moved, changed size, was destroyed or reparented since the last
  // call, and on the first call (nothing was watched before it); a restacking alone is no change.
  // Without a connection to the server: true (nothing can be vouched for).
  bool changed();

 private:
  struct Place {
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    bool operator==(const Place&) const = default;
  };
  bool watching();         // callers hold mu_
  void stop();             // callers hold mu_
  void pump();             // the reading thread
  bool take(void* event);  // true for a change; callers hold mu_

  std::string display_name_;
  std::mutex mu_;
  std::unique_ptr<Connection> conn_;
  int wake_fd_ = -1;  // written to end the thread
  std::thread reader_;
  bool changed_ = false;                        // since the last question
  std::unordered_map<uint32_t, Place> places_;  // by window, as the last ConfigureNotify said
};

}  // namespace vexil_capture::x11
