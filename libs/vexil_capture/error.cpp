#include "vexil_capture/error.h"

#include <cerrno>

namespace vexil_capture {

bool is_disk_full(std::error_code code) {
  const bool os =
      code.category() == std::generic_category() || code.category() == std::system_category();
  return os && (code.value() == ENOSPC || code.value() == EDQUOT);
}

IoError IoError::last_os_error() {
  return IoError(std::error_code(errno, std::generic_category()));
}

std::string IoError::message() const { return text_.empty() ? code_.message() : text_; }

CaptureError CaptureError::permission_denied(std::string permission) {
  return CaptureError(Kind::PermissionDenied, std::move(permission));
}
CaptureError CaptureError::target_unavailable(std::string text) {
  return CaptureError(Kind::TargetUnavailable, std::move(text));
}
CaptureError CaptureError::encoder(std::string text) {
  return CaptureError(Kind::Encoder, std::move(text));
}
CaptureError CaptureError::disk_full(std::string text) {
  return CaptureError(Kind::DiskFull, std::move(text));
}
CaptureError CaptureError::cancelled() { return CaptureError(Kind::Cancelled, {}); }
CaptureError CaptureError::io(IoError error) {
  CaptureError e(Kind::Io, error.message());
  e.io_ = std::move(error);
  return e;
}
CaptureError CaptureError::from_os(IoError error) {
  if (!error.disk_full()) return io(std::move(error));
  CaptureError e(Kind::DiskFull, io(error).message());
  e.io_ = std::move(error);
  return e;
}
CaptureError CaptureError::other(std::string text, std::optional<std::string> cause) {
  CaptureError e(Kind::Other, std::move(text));
  e.cause_ = std::move(cause);
  return e;
}

std::string CaptureError::message() const {
  switch (kind_) {
    case Kind::PermissionDenied:
      return "missing capture permission: " + detail_ +
             " (the permissions window shows what to fix)";
    case Kind::TargetUnavailable:
      return "capture target unavailable: " + detail_;
    case Kind::Encoder:
      return "encoder error: " + detail_;
    case Kind::DiskFull:
      return detail_.empty() ? "not enough disk space" : detail_;
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Io:
      return "I/O error: " + detail_;
    case Kind::Other:
      return detail_;
  }
  return detail_;
}

std::optional<std::string> CaptureError::cause() const {
  if (kind_ == Kind::Io && io_) return io_->message();
  if (kind_ == Kind::Other) return cause_;
  return std::nullopt;
}

}  // namespace vexil_capture
