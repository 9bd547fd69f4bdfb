#include "vexil_app/session_store/error.h"

#include "vexil_capture/error.h"

namespace vexil_app::session_store {

SessionError SessionError::not_enough_disk(uint64_t need_bytes, uint64_t available_bytes) {
  return SessionError(Kind::NotEnoughDisk, need_bytes, available_bytes, {});
}
SessionError SessionError::event_order(uint64_t last_ms, uint64_t current_ms) {
  return SessionError(Kind::EventOrder, last_ms, current_ms, {});
}
SessionError SessionError::serialization(std::string cause) {
  return SessionError(Kind::Serialization, 0, 0, std::move(cause));
}
SessionError SessionError::database(std::string cause, std::error_code code) {
  SessionError error(Kind::Database, 0, 0, std::move(cause));
  error.code_ = code;
  return error;
}
SessionError SessionError::io(std::string cause) {
  return SessionError(Kind::Io, 0, 0, std::move(cause));
}

SessionError SessionError::io_from(std::error_code code) {
  SessionError error(Kind::Io, 0, 0, code.message());
  error.code_ = code;
  return error;
}

std::string SessionError::message() const {
  switch (kind_) {
    case Kind::NotEnoughDisk:
      return "not enough disk space: need " + std::to_string(first_) + " bytes, " +
             std::to_string(second_) + " available";
    case Kind::EventOrder:
      return "event timestamp went backwards: last " + std::to_string(first_) + "ms, current " +
             std::to_string(second_) + "ms (event stream must be monotonic)";
    case Kind::Serialization:
      return "serialization failed: " + cause_;
    case Kind::Database:
      return "event database error: " + cause_;
    case Kind::Io:
      return "I/O error: " + cause_;
  }
  return cause_;
}

bool SessionError::disk_full() const { return vexil_capture::is_disk_full(code_); }

std::optional<std::string> SessionError::source() const {
  if (kind_ == Kind::NotEnoughDisk || kind_ == Kind::EventOrder) return std::nullopt;
  return cause_;
}

}  // namespace vexil_app::session_store
