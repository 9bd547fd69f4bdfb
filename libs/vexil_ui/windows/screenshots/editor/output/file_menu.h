// The editor's File menu (Open, Export, Save, Copy, Share, Close) and the share menu that stands
// in for a share sheet (Copy as File, Open With…, Show in Folder). Both are the desktop's own
// pop-up menus under the File button; their actions carry the element ids as object names.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "vexil_ui/theme/theme.h"

class QMenu;
class QWidget;

namespace vexil_core::process {
class CommandRunner;
}

namespace vexil_ui::windows::screenshots::editor::output {

struct FileMenuCommands {
  std::function<void()> open, export_sheet, save, copy, share, close;
};

// A new File menu (deleted when it closes).
QMenu* make_file_menu(const theme::ThemePalette& palette, FileMenuCommands commands,
                      QWidget* parent);

// A new share menu for the file at `path` (deleted when it closes).
QMenu* make_share_menu(const theme::ThemePalette& palette, const std::filesystem::path& path,
                       QWidget* parent);

// The share actions. Copy as File puts the file on the clipboard as a file (a URI list, the
// file managers' copied-files entry) and as PNG. Open With asks the desktop portal for the
// application chooser, else hands the file to xdg-open. Show in Folder reveals it.
void copy_share_file(const std::filesystem::path& path, std::span<const uint8_t> png);
void open_share_file_with(const std::filesystem::path& path);

// The roads of Open With; tests replace them. `open_file` answers whether the bus took the call
// and runs `failed` when it fails later.
struct OpenWithServices {
  std::function<bool(const std::filesystem::path& path, std::function<void()> failed)> open_file;
  vexil_core::process::CommandRunner* runner = nullptr;  // null: the system's
};
OpenWithServices& open_with_services();

}  // namespace vexil_ui::windows::screenshots::editor::output
