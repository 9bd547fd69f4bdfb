// The editor's file commands: copy, save, open, share, pin, text recognition, the File menu and
// the Export sheet, each run on the worker pool with its outcome told by a toast, and the copy a
// close may leave on the clipboard. One runs at a time (the record's `saving`); the status line
// names the one running.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <span>

#include "vexil_capture/ocr.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

namespace output {
class ExportSheet;
struct ExportChoices;
}  // namespace output

class StatusLine;
namespace kept_work {
class WorkKeeper;
}  // namespace kept_work

// What the commands need of the window around them.
struct FileCommandsHost {
  AnnotateState* state = nullptr;
  QPointer<state::AppState> app;
  // The window's palette as it stands (it changes with the theme).
  const theme::ThemePalette* palette = nullptr;
  // The editor window: the menus and the sheet lie over it, pin closes it.
  QWidget* window = nullptr;
  // The File menu's button: the File and share menus hang under it.
  QWidget* menu_button = nullptr;
  StatusLine* status_line = nullptr;
  // Null without the application's state.
  kept_work::WorkKeeper* keeper = nullptr;
  std::function<void()> sync;
  // Ends the text and output-size edits before a command reads the record.
  std::function<void()> end_edits;
};

class FileCommands : public QObject {
 public:
  explicit FileCommands(FileCommandsHost host, QObject* parent);

  void copy_picture();
  void save_package();
  void save_package_to(const std::filesystem::path& path, bool replace);
  void open_file();
  void pin();
  void open_file_menu();
  void share();
  void recognize_text();
  void open_export();
  // The Export sheet over the window; null while closed.
  output::ExportSheet* export_sheet() const;
  // Puts the finished picture on the clipboard when the settings ask for it on close.
  void copy_on_close();
  void on_open_file(std::function<void(const std::filesystem::path&)> fn) {
    on_open_file_ = std::move(fn);
  }

  // The engine `recognize_text` runs (tests put a fake in).
  using Recognizer =
      std::function<vexil_core::Result<vexil_capture::OcrLayout, vexil_capture::CaptureError>(
          std::span<const uint8_t> bgra, uint32_t width, uint32_t height)>;
  static Recognizer& recognizer();

 private:
  void close_export();
  void start_export(const output::ExportChoices& choices);
  void sync() { host_.sync(); }
  void end_edits() { host_.end_edits(); }
  std::shared_ptr<JobProgress> begin_busy(BusyJob job);

  FileCommandsHost host_;
  AnnotateState& state_;
  std::function<void(const std::filesystem::path&)> on_open_file_;
  QPointer<output::ExportSheet> export_sheet_;
};

}  // namespace vexil_ui::windows::screenshots::editor
