// Registration with the desktop, done by the entry when the program does not run from /usr/: a
// desktop entry that handles glimmet: links and annotation files, the MIME type of *.glim and
// *.annot, and the logo as the application icon, each written only when it changed. The desktop
// and MIME databases are refreshed through the command runner when something was written; their
// failures are ignored.
#pragma once

#include <filesystem>
#include <string>

namespace vexil_core::process {
class CommandRunner;
}

namespace vexil_ui::shell::desktop_entry {

// The "[Desktop Entry]" text for the executable `exe`; empty when the path cannot be written into
// an Exec line (a line end or another control character in it).
std::string desktop_file_text(const std::filesystem::path& exe);

// True when it wrote a file. Nothing happens for an executable under /usr/ or without a data
// folder.
bool install(const std::filesystem::path& exe, vexil_core::process::CommandRunner& runner);

}  // namespace vexil_ui::shell::desktop_entry
