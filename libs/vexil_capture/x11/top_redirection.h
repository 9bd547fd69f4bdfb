// The top-level windows of a display redirected one by one (Composite, automatically: the screen
// looks the same), every one but those exempted and the frames a window manager puts them in.
// Redirecting the root's subwindows would take all of them: the server then keeps a second copy
// of each window's picture and draws it onto the screen from there. A still paints our pins out
// of its picture and needs no picture of them, and a hundred pins held 40 MB of the server's
// memory that way. A thread of its own reads the root's structure events and redirects each new
// top-level window as it is created, before it is mapped.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vexil_capture::x11 {

class Connection;

class TopLevelRedirection {
 public:
  // Redirects every top-level window of `display_name` (empty: $DISPLAY) but the frames of
  // `exempt` and theirs, done when this returns; none when the server has no Composite 0.2.
  static std::unique_ptr<TopLevelRedirection> start(const std::string& display_name,
                                                    const std::vector<xcb_window_t>& exempt);
  // Ends every redirection made here.
  ~TopLevelRedirection();
  TopLevelRedirection(const TopLevelRedirection&) = delete;
  TopLevelRedirection& operator=(const TopLevelRedirection&) = delete;

  // `window` (a client of ours, framed or not) and its frame stay, or are made again, unredirected
  // from now on; counted, as holds nest.
  void exempt(xcb_window_t window);
  void end_exemption(xcb_window_t window);

  bool broken() const;

 private:
  explicit TopLevelRedirection(std::unique_ptr<Connection> conn);
  void redirect_all_but_exempt();
  void pump();  // the reading thread
  // Callers of these hold mu_.
  void take(const void* event);
  void apply_exemptions();
  void redirect(xcb_window_t top);
  void unredirect(xcb_window_t top);
  bool exempt_top(xcb_window_t top) const;
  // The child of the root `window` stands in (itself, or its frame); none when it is gone.
  xcb_window_t top_of(xcb_window_t window) const;

  std::unique_ptr<Connection> conn_;
  int wake_fd_ = -1;  // written to end the thread, or to have it apply new exemptions
  std::thread reader_;
  mutable std::mutex mu_;
  bool stopping_ = false;
  std::unordered_map<xcb_window_t, int> exempt_;                  // clients of ours, counted
  std::unordered_map<xcb_window_t, xcb_window_t> top_of_exempt_;  // the tops they stand in
  std::set<xcb_window_t> redirected_;  // top-level windows redirected here
  bool exemptions_changed_ = false;
};

}  // namespace vexil_capture::x11
