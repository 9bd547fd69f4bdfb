#include "vexil_ui/windows/shared/shot_output/package_messages.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "vexil_core/log_text.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace vexil_ui::windows {

namespace {

namespace package = vexil_app::shot_package;

// Names as stored, with what could turn or hide the text around them left out.
std::string shown(const std::filesystem::path& path) {
  return vexil_core::without_reordering(path.string());
}

bool from_the_system(std::error_code error) {
  return error && (error.category() == std::generic_category() ||
                   error.category() == std::system_category());
}

const char* open_failure_id(std::error_code io) {
  if (!from_the_system(io)) return "shot-package-open-failed";
  switch (io.value()) {
    case ENOENT:
    case ENOTDIR:
      return "shot-package-open-failed-missing";
    case EACCES:
    case EPERM:
      return "shot-package-open-failed-no-access";
    case EINVAL:
    case EISDIR:
    case ELOOP:
    case ENXIO:
      return "shot-package-open-failed-not-a-file";
    default:
      return "shot-package-open-failed";
  }
}

// The sentence of a screenshot's save for the same cause, in the annotation's words; empty for a
// cause they have no sentence of their own for.
std::string save_failure_id(std::error_code io) {
  const std::string_view shot = save_failure_message(io);
  constexpr std::string_view kShot = "shot-save-failed-";
  if (!shot.starts_with(kShot) || shot == "shot-save-failed-locked") return {};
  return "shot-package-save-failed-" + std::string(shot.substr(kShot.size()));
}

}  // namespace

QString PackageMessage::text() const {
  return QString::fromStdString(i18n::manager::lookup_message(id, args));
}

PackageMessage package_open_failure(const package::PackageError& error,
                                    const std::filesystem::path& file) {
  if (error.fault == package::PackageFault::Busy) return {"shot-picture-busy", {}};
  return {open_failure_id(error.io), {{"name", shown(file.filename())}}};
}

PackageMessage package_save_failure(const package::PackageError& error,
                                    const std::filesystem::path& file) {
  const std::string name = shown(file.filename());
  if (!from_the_system(error.io)) return {"shot-package-save-failed", {{"name", name}}};
  PackageMessage message{save_failure_id(error.io),
                         {{"name", name}, {"path", shown(file.parent_path())}}};
  if (message.id.empty()) {
    message.id = "shot-package-save-failed-other";
    message.args.emplace_back("error", error.io.message());
  }
  return message;
}

}  // namespace vexil_ui::windows
