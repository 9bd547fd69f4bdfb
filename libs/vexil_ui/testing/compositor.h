// A compositing manager (xcompmgr) on $DISPLAY for as long as the object lives, for tests of how
// our windows look under one; none when xcompmgr is missing.
#pragma once

#include <sys/types.h>

namespace vexil_ui::testing {

class Compositor {
 public:
  // With `shadows`, it draws client-side shadows under the windows it composites (-c).
  explicit Compositor(bool shadows = false);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  bool started() const { return pid_ > 0; }
  // Stops the manager where it is (it draws nothing) or lets it go on.
  void pause(bool paused);

 private:
  pid_t pid_ = -1;
};

}  // namespace vexil_ui::testing
