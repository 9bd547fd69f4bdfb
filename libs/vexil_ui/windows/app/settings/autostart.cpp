#include "vexil_ui/windows/app/settings/autostart.h"

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "vexil_core/fs.h"
#include "vexil_ui/shell/desktop_entry.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::windows::app::settings::autostart {

namespace {

namespace stdfs = std::filesystem;

std::string exec_line(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Exec=", 0) == 0) return line;
  return {};
}

std::string read_text(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

stdfs::path entry_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  stdfs::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = stdfs::path(home ? home : "/") / ".config";
  }
  return base / "autostart" / "glimmet.desktop";
}

stdfs::path launcher() {
  const stdfs::path agent = QCoreApplication::applicationFilePath().toStdString();
  return agent.parent_path() / "glimmet";
}

std::string entry_text(const stdfs::path& exe) {
  std::string text = shell::desktop_entry::desktop_file_text(exe);
  if (text.empty()) return {};
  return text + "X-GNOME-Autostart-enabled=true\n";
}

bool enable(const stdfs::path& exe) {
  const std::string text = entry_text(exe);
  if (text.empty()) return false;
  const stdfs::path path = entry_path();
  std::error_code ec;
  if (stdfs::exists(path, ec) && read_text(path) == text) return true;
  stdfs::create_directories(path.parent_path(), ec);
  auto written = vexil_core::fs::write_file_atomic(path, text, 0644);
  if (!written.ok()) {
    shell::dlog::log_line("autostart: write failed: " + written.error().message());
    return false;
  }
  return true;
}

bool disable(const stdfs::path& exe) {
  const stdfs::path path = entry_path();
  std::error_code ec;
  if (!stdfs::exists(path, ec)) return true;
  const std::string ours = exec_line(entry_text(exe));
  if (ours.empty() || exec_line(read_text(path)) != ours) return true;  // not ours: kept
  if (!stdfs::remove(path, ec) && ec) {
    shell::dlog::log_line("autostart: remove failed: " + ec.message());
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
