// Showing a file selected in the file manager: org.freedesktop.FileManager1.ShowItems with the
// file's URI (its bytes percent-encoded as they are), else xdg-open of its folder through the
// command runner, else (nothing answered) a toast with the file's path, which goes on the
// clipboard. Main thread; returns at once.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

namespace vexil_core::process {
class CommandRunner;
}

namespace vexil_ui::windows {

// The two roads; tests replace them. `show_items` answers whether the bus took the call and runs
// `failed` when the call fails later.
struct RevealServices {
  std::function<bool(const QString& uri, std::function<void()> failed)> show_items;
  vexil_core::process::CommandRunner* runner = nullptr;  // null: the system's
};
RevealServices& reveal_services();

// Shows `path` in the file manager; `log_tag` starts the log line of the xdg-open road.
void reveal_in_file_manager(const std::filesystem::path& path, const std::string& log_tag);

}  // namespace vexil_ui::windows
