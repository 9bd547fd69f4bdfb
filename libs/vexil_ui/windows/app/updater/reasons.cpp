#include "vexil_ui/windows/app/updater/reasons.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_updater/health.h"

namespace vexil_ui::windows::app::updater {

namespace {

using i18n::manager::t;
using vexil_updater::UpdateError;

// The number that follows `prefix` at the start of `text`, when there is one.
std::optional<long> reason_number(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

QString reason_with_number(const char* key, const char* name, long value) {
  return QString::fromStdString(
      i18n::manager::lookup_message(key, {i18n::Arg(name, static_cast<int64_t>(value))}));
}

}  // namespace

QString failure_text(const UpdateError& error) {
  using Kind = UpdateError::Kind;
  switch (error.kind) {
    case Kind::Network:
      return t("updater-error-network");
    case Kind::ManifestParse:
    case Kind::UnsupportedSchema:
    case Kind::PlatformMismatch:
      return t("updater-error-feed");
    case Kind::BadManifestSignature:
    case Kind::BadArtifactSignature:
      return t("updater-error-signature");
    case Kind::Sha256Mismatch:
      return t("updater-error-damaged");
    case Kind::InvalidBundle:
      return t("updater-error-package");
    case Kind::NotAppBundle:
      return t("updater-error-not-installed");
    case Kind::Cancelled:
      return t("updater-error-cancelled");
    case Kind::NotConfigured:
      return t("updater-not-set-up");
    case Kind::Io:
      if (error.io.value() == ENOSPC || error.io.value() == EDQUOT || error.io.value() == EFBIG)
        return t("updater-error-disk-full");
      if (error.io.value() == EACCES || error.io.value() == EPERM || error.io.value() == EROFS)
        return t("updater-error-no-permission");
      if (error.io.value() == EBUSY) return t("updater-error-busy");
      return t("updater-error-files");
  }
  return t("updater-error-files");
}

QString rollback_reason_text(const std::string& failure) {
  namespace health = vexil_updater::health;
  if (auto seconds = reason_number(failure, "did not answer within "))
    return reason_with_number("updater-reason-silent", "secs", *seconds);
  if (auto status = reason_number(failure, "exited with status "))
    return reason_with_number("updater-reason-exited", "n", *status);
  if (auto signal = reason_number(failure, "ended by signal "))
    return reason_with_number("updater-reason-signal", "n", *signal);
  if (failure.starts_with(health::kInterruptedBeforeStart) ||
      failure.starts_with(health::kInterruptedBeforeAnswer))
    return t("updater-reason-interrupted");
  if (failure.starts_with("cannot start ")) return t("updater-reason-cannot-start");
  return t("updater-reason-other");
}

}  // namespace vexil_ui::windows::app::updater
