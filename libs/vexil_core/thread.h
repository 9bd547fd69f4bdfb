// Named threads. The operating system sees the name (Linux keeps 15 bytes of it); code and logs
// use the full name. A thread body that throws does not end the process: its joiner receives the
// exception's text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "vexil_core/result.h"

namespace vexil_core {

class JoinHandle {
 public:
  JoinHandle() = default;
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept;
  // Dropping a handle without joining detaches the thread.
  ~JoinHandle();

  bool joinable() const { return thread_.joinable(); }
  // Waits for the thread; an error holds the text of what its body threw.
  Result<void, std::string> join();

 private:
  friend Result<JoinHandle, std::string> spawn_named(std::string name, std::function<void()> body);
  struct Outcome;
  std::thread thread_;
  std::shared_ptr<Outcome> outcome_;
};

// Starts `body` on a new thread named `name`. Fails (with the system's text) when no thread can
// be started.
Result<JoinHandle, std::string> spawn_named(std::string name, std::function<void()> body);

// The name as the OS keeps it: cut to 15 bytes, never inside a UTF-8 sequence.
std::string os_thread_name(std::string_view name);

// The calling thread's name as the OS reports it.
std::string current_thread_name();

// Names the calling thread. A thread started with std::thread keeps the name of the thread that
// started it: a process-wide watch first needed on a recording's thread would be counted as that
// recording's for as long as the process runs.
void name_current_thread(std::string_view name);

}  // namespace vexil_core
