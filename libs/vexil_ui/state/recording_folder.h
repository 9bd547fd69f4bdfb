// Whether the recordings folder can take a take: checked before a start (and before its
// countdown), and again while its refusal is on show, so the line goes once the cause does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexil_ui::state {

// Why a take cannot be written into `folder` (made first when missing, as a take makes it), in
// the user's language with the folder's path; none when it can.
std::optional<std::string> recordings_folder_refusal(const std::filesystem::path& folder);

}  // namespace vexil_ui::state
