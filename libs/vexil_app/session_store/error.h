// SessionError: the error of the session store (event database and manifest), one case per kind
// of failure, each with its fixed English text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace vexil_app::session_store {

class SessionError {
 public:
  enum class Kind { NotEnoughDisk, EventOrder, Serialization, Database, Io };

  // "not enough disk space: need {} bytes, {} available"
  static SessionError not_enough_disk(uint64_t need_bytes, uint64_t available_bytes);
  // "event timestamp went backwards: last {}ms, current {}ms (event stream must be monotonic)"
  static SessionError event_order(uint64_t last_ms, uint64_t current_ms);
  // "serialization failed: {}" with the JSON writer's error
  static SessionError serialization(std::string cause);
  // "event database error: {}" with SQLite's error text; `code` the system's error behind it,
  // when known (no_space_on_device for a database that found no room).
  static SessionError database(std::string cause, std::error_code code = {});
  // "I/O error: {}" with the operating system's error text
  static SessionError io(std::string cause);
  // The same with the system's error, its text the cause.
  static SessionError io_from(std::error_code code);

  Kind kind() const { return kind_; }
  // The two numbers of NotEnoughDisk (need, available) and EventOrder (last, current).
  uint64_t first() const { return first_; }
  uint64_t second() const { return second_; }
  std::string message() const;
  // The wrapped error's text for Serialization, Database and Io.
  std::optional<std::string> source() const;
  // The system's error of an Io or Database error made from one; none otherwise.
  std::error_code code() const { return code_; }
  // The disk (or the user's quota) had no room for what was written.
  bool disk_full() const;

  bool operator==(const SessionError&) const = default;

 private:
  SessionError(Kind kind, uint64_t first, uint64_t second, std::string cause)
      : kind_(kind), first_(first), second_(second), cause_(std::move(cause)) {}
  Kind kind_;
  uint64_t first_ = 0;
  uint64_t second_ = 0;
  std::string cause_;
  std::error_code code_;
};

}  // namespace vexil_app::session_store
