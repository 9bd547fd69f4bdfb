// CaptureError: the error type of the whole capture component, one case per kind of failure, each
// with its fixed English text. IoError is an operating-system I/O error (or one of ours with the
// same kinds), as returned by the file-system helpers.
#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace vexil_capture {

// ENOSPC or EDQUOT: what a write, sync or rename meets on a full file system or quota.
bool is_disk_full(std::error_code code);

class IoError {
 public:
  // An operating-system error, shown with the system's text.
  explicit IoError(std::error_code code) : code_(code) {}
  // An error of the given kind with our own text.
  IoError(std::error_code code, std::string text) : code_(code), text_(std::move(text)) {}
  static IoError last_os_error();  // from errno

  std::error_code code() const { return code_; }
  // The file system (or the user's quota on it) has no room left.
  bool disk_full() const { return is_disk_full(code_); }
  std::string message() const;

  friend bool operator==(const IoError& a, const IoError& b) {
    return a.code_ == b.code_ && a.text_ == b.text_;
  }

 private:
  std::error_code code_;
  std::string text_;
};

class CaptureError {
 public:
  enum class Kind { PermissionDenied, TargetUnavailable, Encoder, DiskFull, Cancelled, Io, Other };

  // `permission` names the missing permission.
  static CaptureError permission_denied(std::string permission);
  static CaptureError target_unavailable(std::string text);
  static CaptureError encoder(std::string text);
  // `text` is what the failure itself says ("I/O error: No space left on device"), the display
  // text as it stands; without one, "not enough disk space".
  static CaptureError disk_full(std::string text = {});
  // Stopped on request, not failed.
  static CaptureError cancelled();
  static CaptureError io(IoError error);
  // An I/O error of the system: DiskFull when the disk or quota is full (with the text of the Io
  // case), else Io.
  static CaptureError from_os(IoError error);
  // Any other error, shown with its own text; `cause` is the text of what caused it, if known.
  static CaptureError other(std::string text, std::optional<std::string> cause = std::nullopt);

  Kind kind() const { return kind_; }
  // The text the case holds (the permission, the target's text, the encoder's text, the wrapped
  // error's text), without the case's prefix.
  const std::string& detail() const { return detail_; }
  // The display text: "capture target unavailable: display index 1 does not exist ...".
  std::string message() const;
  // The underlying error's text: the I/O error for Io, the wrapped error's cause for Other.
  std::optional<std::string> cause() const;

  bool operator==(const CaptureError& other) const = default;

 private:
  CaptureError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
  std::optional<IoError> io_;
  std::optional<std::string> cause_;
};

// The text shown when the screen cannot be read for want of permission. No parentheses of its
// own: the error's message adds where to look.
inline constexpr const char* kScreenRecordingPermission =
    "Screen Recording — the X server did not show the screen; run Glimmet inside your X11 "
    "session, then try again";

}  // namespace vexil_capture
