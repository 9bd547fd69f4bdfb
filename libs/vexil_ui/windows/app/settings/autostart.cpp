#include "vexil_ui/windows/app/settings/autostart.h"

#include <QCoreApplication>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <system_error>

#include "vexil_core/fs.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/shell/desktop_entry.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::windows::app::settings::autostart {

namespace {

namespace stdfs = std::filesystem;

// The line that marks an entry this program wrote, wherever its launcher was then.
constexpr std::string_view kOwnMark = "X-Glimmet-Autostart=true";

std::string exec_line(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Exec=", 0) == 0) return line;
  return {};
}

// An entry is a few lines; anything larger (or not a regular file) is not one of ours.
std::string read_text(const stdfs::path& path) {
  auto text = vexil_core::fs::read_file(path, 64 * 1024);
  return text.ok() ? std::move(*text) : std::string();
}

}  // namespace

stdfs::path entry_path() {
  const auto config = vexil_core::xdg::config_home();
  return (config ? *config : stdfs::path("/") / ".config") / "autostart" / "glimmet.desktop";
}

stdfs::path launcher() {
  const stdfs::path agent = QCoreApplication::applicationFilePath().toStdString();
  // The stable path the menu entry names too, so the entry follows updates.
  return shell::desktop_entry::launcher_path(agent.parent_path() / "glimmet");
}

std::string entry_text(const stdfs::path& exe) {
  std::string text = shell::desktop_entry::desktop_file_text(exe);
  if (text.empty()) return {};
  return text + "X-GNOME-Autostart-enabled=true\n" + std::string(kOwnMark) + "\n";
}

bool is_ours(const std::string& text, const stdfs::path& exe) {
  if (text.find(std::string("\n") + std::string(kOwnMark) + "\n") != std::string::npos) return true;
  const std::string ours = exec_line(entry_text(exe));
  return !ours.empty() && exec_line(text) == ours;
}

bool enable(const stdfs::path& exe) {
  const std::string text = entry_text(exe);
  if (text.empty()) return false;
  const stdfs::path path = entry_path();
  std::error_code ec;
  if (stdfs::exists(path, ec)) {
    const std::string present = read_text(path);
    if (present == text) return true;
    // Someone else's entry of the same name (the user's own, say) is left as it is.
    if (!is_ours(present, exe)) {
      shell::dlog::warn("autostart: " + path.string() + " is not ours; left as it is");
      return true;
    }
  }
  stdfs::create_directories(path.parent_path(), ec);
  auto written = vexil_core::fs::write_file_atomic(path, text, 0644);
  if (!written.ok()) {
    shell::dlog::warn("autostart: write failed: " + written.error().message());
    return false;
  }
  return true;
}

bool disable(const stdfs::path& exe) {
  const stdfs::path path = entry_path();
  std::error_code ec;
  if (!stdfs::exists(path, ec)) return true;
  if (!is_ours(read_text(path), exe)) return true;  // not ours: kept
  if (!stdfs::remove(path, ec) && ec) {
    shell::dlog::warn("autostart: remove failed: " + ec.message());
    return false;
  }
  return true;
}

void reconcile(bool open_at_login) {
  if (open_at_login) {
    enable(launcher());
  } else {
    disable(launcher());
  }
}

}  // namespace vexil_ui::windows::app::settings::autostart
