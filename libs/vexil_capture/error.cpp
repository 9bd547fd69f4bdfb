#include "vexil_capture/error.h"

#include <cerrno>

namespace vexil_capture {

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
CaptureError CaptureError::disk_full() { return CaptureError(Kind::DiskFull, {}); }
CaptureError CaptureError::io(IoError error) {
  CaptureError e(Kind::Io, error.message());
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
      return "not enough disk space";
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
