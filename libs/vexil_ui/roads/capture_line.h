// The line capture requests wait in. A flood of captures (links sent by a script, a hotkey held
// down) waits here holding no picture; a request's capture starts when fewer than `running`
// captures are on their way to the user and the pictures held leave room (one capture always
// may run, so pictures held by open windows never stop the user's shot). Past `waiting` requests
// in line a new one is turned away. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

namespace vexil_ui::roads {

struct CaptureLineLimits {
  // Captures started whose turn has not ended.
  size_t running = 3;
  // Requests waiting for their turn.
  size_t waiting = 1024;
};

class CaptureLine {
 public:
  // The turn of one capture: it ends when the last copy goes, on whichever thread, so a capture
  // that fails, throws or is dropped on its way ends its turn all the same.
  using Turn = std::shared_ptr<const void>;
  // Starts a capture, holding `turn` until its shot is delivered or has failed.
  using Start = std::function<void(Turn turn)>;
  // Whether the pictures held leave room for one more capture beside the running ones.
  using Room = std::function<bool()>;

  explicit CaptureLine(CaptureLineLimits limits = {}, Room room = {});
  ~CaptureLine();
  CaptureLine(const CaptureLine&) = delete;
  CaptureLine& operator=(const CaptureLine&) = delete;

  // Lines `start` up (at the front with `first`: a capture the user framed a moment ago) and
  // starts what may start; false when the line is full and nothing was queued.
  bool push(Start start, bool first = false);

  size_t running() const;
  size_t waiting() const;
  const CaptureLineLimits& limits() const { return limits_; }

 private:
  struct Shared;
  void pump();

  CaptureLineLimits limits_;
  Room room_;
  std::shared_ptr<Shared> shared_;
  std::deque<Start> waiting_;
  bool pumping_ = false;
};

// The program's line, paced by the picture budget's bytes.
CaptureLine& capture_line();

}  // namespace vexil_ui::roads
