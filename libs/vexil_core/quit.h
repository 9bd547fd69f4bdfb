// QUITTING: set once quitting has begun (release), never cleared; read with acquire by work that
// must not start anything new while the program ends (for example restarting desktop services).
// It lives here, below every component, because both the capture backends (which turn the hotkey
// tap off and then set it) and the app services read it.
//
// QUIT_BARRIER: work that must finish before the process may be ended (a settings save, later a
// recording's files) holds it; the quit watchdog waits for it to clear before it counts down.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace vexil_core {

inline std::atomic<bool> QUITTING{false};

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

inline QuitBarrier QUIT_BARRIER;

}  // namespace vexil_core
