// Channel<T>: an unbounded multi-producer channel. Sending never blocks; the receiver can poll
// (try_recv) or wait with a timeout. The channel is disconnected when every Sender is gone
// (the receiver still drains what was sent) or when the Receiver is gone (sends then fail and
// drop their value).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "vexil_core/result.h"

namespace vexil_core {

enum class RecvError {
  Empty,         // nothing queued right now (try_recv)
  Timeout,       // nothing arrived in time (recv_timeout)
  Disconnected,  // nothing queued and every sender is gone
};

template <class T>
class Channel {
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<T> queue;
    size_t senders = 0;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(const Sender& o) : s_(o.s_) { add(); }
    Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
    Sender& operator=(Sender o) noexcept {
      std::swap(s_, o.s_);
      return *this;
    }
    ~Sender() { release(); }

    // Queues the value; false (and the value dropped) when the receiver is gone.
    bool send(T value) const {
      if (!s_) return false;
      {
        std::lock_guard lock(s_->mu);
        if (!s_->receiver_alive) return false;
        s_->queue.push_back(std::move(value));
      }
      s_->cv.notify_one();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Shared> s) : s_(std::move(s)) { add(); }
    void add() {
      if (!s_) return;
      std::lock_guard lock(s_->mu);
      ++s_->senders;
    }
    void release() {
      if (!s_) return;
      bool last;
      {
        std::lock_guard lock(s_->mu);
        last = --s_->senders == 0;
      }
      if (last) s_->cv.notify_all();
      s_.reset();
    }
    std::shared_ptr<Shared> s_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
      close();
      s_ = std::move(o.s_);
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    Result<T, RecvError> try_recv() {
      std::lock_guard lock(s_->mu);
      return take_locked(RecvError::Empty);
    }

    template <class Rep, class Period>
    Result<T, RecvError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
      std::unique_lock lock(s_->mu);
      s_->cv.wait_for(lock, timeout, [&] { return !s_->queue.empty() || s_->senders == 0; });
      return take_locked(RecvError::Timeout);
    }

    // Waits until a value arrives or every sender is gone.
    Result<T, RecvError> recv() {
      std::unique_lock lock(s_->mu);
      s_->cv.wait(lock, [&] { return !s_->queue.empty() || s_->senders == 0; });
      return take_locked(RecvError::Disconnected);
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    Result<T, RecvError> take_locked(RecvError when_empty) {
      if (s_->queue.empty()) return Err{s_->senders == 0 ? RecvError::Disconnected : when_empty};
      T value = std::move(s_->queue.front());
      s_->queue.pop_front();
      return value;
    }
    void close() {
      if (!s_) return;
      std::lock_guard lock(s_->mu);
      s_->receiver_alive = false;
      s_->queue.clear();
    }
    std::shared_ptr<Shared> s_;
  };

  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

template <class T>
std::pair<typename Channel<T>::Sender, typename Channel<T>::Receiver> channel() {
  return Channel<T>::make();
}

}  // namespace vexil_core
