#include "vexil_core/thread.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace vexil_core {

struct JoinHandle::Outcome {
  std::string failure;  // empty when the body returned normally
  bool failed = false;
};

JoinHandle& JoinHandle::operator=(JoinHandle&& o) noexcept {
  if (thread_.joinable()) thread_.detach();
  thread_ = std::move(o.thread_);
  outcome_ = std::move(o.outcome_);
  return *this;
}

JoinHandle::~JoinHandle() {
  if (thread_.joinable()) thread_.detach();
}

Result<void, std::string> JoinHandle::join() {
  if (!thread_.joinable()) return Err{std::string("thread is not joinable")};
  thread_.join();
  if (outcome_ && outcome_->failed) return Err{outcome_->failure};
  return {};
}

std::string os_thread_name(std::string_view name) {
  constexpr size_t kMax = 15;
  if (name.size() <= kMax) return std::string(name);
  size_t cut = kMax;
  // Step back over UTF-8 continuation bytes so the cut lands on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

std::string current_thread_name() {
  char buf[16] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

void name_current_thread(std::string_view name) {
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
}

Result<JoinHandle, std::string> spawn_named(std::string name, std::function<void()> body) {
  JoinHandle handle;
  handle.outcome_ = std::make_shared<JoinHandle::Outcome>();
  auto outcome = handle.outcome_;
  std::string os_name = os_thread_name(name);
  try {
    handle.thread_ = std::thread([os_name, outcome, body = std::move(body)] {
      pthread_setname_np(pthread_self(), os_name.c_str());
      try {
        body();
      } catch (const std::exception& e) {
        outcome->failed = true;
        outcome->failure = e.what();
      } catch (...) {
        outcome->failed = true;
        outcome->failure = "unknown exception";
      }
    });
  } catch (const std::system_error& e) {
    return Err{std::string("failed to spawn thread ") + name + ": " + e.what()};
  }
  return handle;
}

}  // namespace vexil_core
