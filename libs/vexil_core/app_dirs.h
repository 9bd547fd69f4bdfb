// The program's own folders, every one decided here: settings, kept work, the log and crash
// reports, caches and downloaded updates, and files that live only while the program runs. Each
// lies in its XDG base folder under "Glimmet"; without a home folder all of them fall back to
// "./.glimmet", and the runtime folder to a private folder in /tmp.
#pragma once

#include <filesystem>

namespace vexil_core::app_dirs {

// $XDG_CONFIG_HOME/Glimmet (~/.config/Glimmet): settings and the user's presets.
std::filesystem::path config();
// $XDG_DATA_HOME/Glimmet (~/.local/share/Glimmet): work the program keeps for the user.
std::filesystem::path data();
// $XDG_STATE_HOME/Glimmet (~/.local/state/Glimmet): the log and crash reports.
std::filesystem::path state();
// $XDG_CACHE_HOME/Glimmet (~/.cache/Glimmet): what can be made or fetched again.
std::filesystem::path cache();
// Files that live only while the program runs: $XDG_RUNTIME_DIR/glimmet, else the cache's "run"
// folder, else /tmp/glimmet-<uid> without a home folder.
std::filesystem::path runtime();
// The runtime folder of last resort, /tmp/glimmet-UID: short enough for a socket's name.
std::filesystem::path short_runtime();

// Named places inside the ones above: state()/crashes, cache()/updates, state()/glimmet.log.
std::filesystem::path crashes();
std::filesystem::path updates();
std::filesystem::path log_file();

}  // namespace vexil_core::app_dirs
