#include "vexil_ui/shell/desktop_entry.h"

#include <string_view>

#include "vexil_core/fs.h"
#include "vexil_core/process.h"
#include "vexil_core/xdg.h"
#include "vexil_icons/assets.h"

namespace vexil_ui::shell::desktop_entry {

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kMimeXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-glimmet-annotation\">\n"
    "    <comment>Glimmet screenshot annotation</comment>\n"
    "    <glob pattern=\"*.glim\"/>\n"
    "    <glob pattern=\"*.annot\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// Writes `text` to `path` unless it holds exactly that already; true when it wrote.
bool write_if_changed(const stdfs::path& path, std::string_view text) {
  // Ours are a few hundred bytes: a longer file is rewritten, not read.
  auto current = vexil_core::fs::read_file(path, 64 * 1024);
  if (current.ok() && *current == text) return false;
  std::error_code ec;
  stdfs::create_directories(path.parent_path(), ec);
  return vexil_core::fs::write_file_atomic(path, text, 0644).ok();
}

}  // namespace

std::string desktop_file_text(const stdfs::path& exe) {
  // The Exec value quotes the path: inside the quotes ", `, $ and \ take a backslash, and the
  // entry's own string escaping then doubles every backslash; % is written %%.
  std::string quoted = "\"";
  for (char c : exe.string()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  quoted += "\"";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Glimmet\n"
         "Comment=Screenshots, annotation and screen recording\n"
         "Exec=" +
         quoted +
         " %u\n"
         "Icon=glimmet\n"
         "Terminal=false\n"
         "Categories=Graphics;Utility;\n"
         "MimeType=x-scheme-handler/glimmet;application/x-glimmet-annotation;\n";
}

stdfs::path launcher_path(const stdfs::path& exe) {
  const stdfs::path bin = exe.parent_path();
  const stdfs::path versions = bin.parent_path().parent_path();
  if (bin.filename() != "bin" || versions.filename() != "versions") return exe;
  const stdfs::path current = versions.parent_path() / "current";
  std::error_code ec;
  if (!stdfs::is_symlink(current, ec)) return exe;
  return current / "bin" / exe.filename();
}

bool install(const stdfs::path& exe, vexil_core::process::CommandRunner& runner) {
  if (exe.string().rfind("/usr/", 0) == 0) return false;
  auto data = vexil_core::xdg::data_home();
  if (!data) return false;
  const std::string desktop = desktop_file_text(launcher_path(exe));
  if (desktop.empty()) return false;

  const stdfs::path apps = *data / "applications";
  const stdfs::path mime = *data / "mime";
  bool apps_changed = write_if_changed(apps / "glimmet.desktop", desktop);
  bool mime_changed = write_if_changed(mime / "packages" / "glimmet.xml", kMimeXml);
  bool icon_changed = false;
  if (auto svg = vexil_icons::svg_for_path("icons/logo.svg"))
    icon_changed =
        write_if_changed(*data / "icons" / "hicolor" / "scalable" / "apps" / "glimmet.svg", *svg);

  if (apps_changed) (void)runner.run("update-desktop-database", {apps.string()});
  if (mime_changed) (void)runner.run("update-mime-database", {mime.string()});
  return apps_changed || mime_changed || icon_changed;
}

}  // namespace vexil_ui::shell::desktop_entry
