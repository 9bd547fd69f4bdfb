// The log sink of the components below the user interface. The UI sets it once at start-up to its
// diagnostic log; until then lines are dropped. A warning is a failure of the program's own (a file
// that cannot be written, a picture that cannot be made): the log keeps those even when it is not
// verbose, so a user has something to send.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

namespace vexil_core::diag {

enum class Level { Info, Warning };

class OnceSink {
 public:
  using Fn = std::function<void(Level level, std::string_view line)>;

  // Installs the sink; false (and `fn` unused) when one is already set.
  bool set(Fn fn);
  bool is_set() const { return fn_.load(std::memory_order_acquire) != nullptr; }
  // Hands one line to the sink, or drops it while none is set.
  void log(std::string_view line) const;
  // The same for a warning.
  void warn(std::string_view line) const;

 private:
  std::atomic<const Fn*> fn_{nullptr};
};

extern OnceSink SINK;

}  // namespace vexil_core::diag
