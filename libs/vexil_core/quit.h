// The program's end, as every component sees it: whether quitting has begun, and the barrier that
// work which must finish before the process ends holds. Both are one per process (there is one
// quit), and live here, below every component, because the capture backends, the app services
// and the windows all read them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vexil_core {

// Whether quitting has begun: set once, never cleared while the program runs; read (acquire) by
// work that must not start anything new while the program ends (restarting desktop services,
// writing kept work).
bool quitting();
// Marks that quitting has begun (release); answers whether it had begun already, so that only
// the first caller carries the quit out.
bool begin_quitting();
// Back to running: for tests that quit and then go on in the same process.
void reset_quitting_for_tests();

class QuitBarrier {
 public:
  // Held while it lives; movable, so a hold can travel with the work it guards.
  class Hold {
   public:
    explicit Hold(QuitBarrier& barrier) : barrier_(&barrier) { barrier_->acquire(); }
    Hold(Hold&& o) noexcept : barrier_(o.barrier_) { o.barrier_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold() {
      if (barrier_) barrier_->release();
    }

   private:
    QuitBarrier* barrier_;
  };

  Hold hold() { return Hold(*this); }

  // Waits until nothing holds the barrier, at most `limit`; true when it cleared.
  template <class Rep, class Period>
  bool wait_clear(std::chrono::duration<Rep, Period> limit) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return holds_ == 0; });
  }

  size_t holds() {
    std::lock_guard lock(mu_);
    return holds_;
  }

 private:
  void acquire() {
    std::lock_guard lock(mu_);
    ++holds_;
  }
  void release() {
    {
      std::lock_guard lock(mu_);
      --holds_;
    }
    cv_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  size_t holds_ = 0;
};

// Work that must finish before the process may be ended (a settings save, a recording's files,
// kept work) holds it; the quit watchdog waits for it to clear before it counts down.
QuitBarrier& quit_barrier();

}  // namespace vexil_core
