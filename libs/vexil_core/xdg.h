// The user's folders after the XDG base-directory and user-directory conventions, and the
// creation of a private folder. Every component finds its folders here, so that all of them
// read the same variables the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "vexil_core/result.h"

namespace vexil_core::xdg {

// $HOME, else the home folder of the user database; none when neither gives one.
std::optional<std::filesystem::path> home_dir();

// The base folders: $XDG_CONFIG_HOME (~/.config), $XDG_DATA_HOME (~/.local/share),
// $XDG_STATE_HOME (~/.local/state) and $XDG_CACHE_HOME (~/.cache). A variable counts only when
// it holds an absolute path; none without a home folder.
std::optional<std::filesystem::path> config_home();
std::optional<std::filesystem::path> data_home();
std::optional<std::filesystem::path> state_home();
std::optional<std::filesystem::path> cache_home();
// $XDG_RUNTIME_DIR when it holds an absolute path to a folder of the user's that can be written
// (a dangling link, a pipe or a file there is none); it has no fallback here (the callers have
// theirs, app_dirs::runtime()).
std::optional<std::filesystem::path> runtime_dir();
// The variable's value when it is set but runtime_dir() refuses it, for the log; else none.
std::optional<std::filesystem::path> refused_runtime_dir();

// The folder named `XDG_<name>_DIR` ("PICTURES", "VIDEOS") in the user-dirs.dirs file of the
// configuration folder, read the way the user-dirs tools read it.
std::optional<std::filesystem::path> user_dir(std::string_view name);

// Creates `folder` private to the user (0700) and its missing parents (usual permissions). An
// existing folder is no error and keeps its permissions.
Result<void, std::error_code> create_private_folder(const std::filesystem::path& folder);

}  // namespace vexil_core::xdg
