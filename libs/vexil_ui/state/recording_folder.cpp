#include "vexil_ui/state/recording_folder.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::state {

namespace fs = std::filesystem;

namespace {

std::string cause_of(std::error_code error) {
  const std::error_condition c = error.default_error_condition();
  if (c == std::errc::not_a_directory || c == std::errc::file_exists)
    return i18n::manager::lookup_message("error-recording-folder-cause-not-folder");
  if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted ||
      c == std::errc::read_only_file_system)
    return i18n::manager::lookup_message("error-recording-folder-cause-read-only");
  if (c == std::errc::no_space_on_device)
    return i18n::manager::lookup_message("error-recording-folder-cause-disk-full");
  return i18n::manager::lookup_message("error-recording-folder-cause-other",
                                       {{"error", error.message()}});
}

// The refusal's line for a failure `error` of `folder`.
std::string refusal_line(const fs::path& folder, std::error_code error) {
  return i18n::manager::lookup_message("error-recording-folder",
                                       {{"detail", cause_of(error)}, {"path", folder.string()}});
}

}  // namespace

std::optional<std::string> recordings_folder_refusal(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec && ::access(folder.c_str(), W_OK | X_OK) != 0)
    ec = std::error_code(errno, std::generic_category());
  if (!ec) return std::nullopt;
  return refusal_line(folder, ec);
}

}  // namespace vexil_ui::state
