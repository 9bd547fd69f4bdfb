// The executable's entry: registers the program with the desktop when it runs from a build
// folder (so glimmet: links and .glim files open it), then starts the tray agent.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "vexil_core/process.h"
#include "vexil_ui/desktop_entry.h"
#include "vexil_ui/run/run.h"

int main(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) vexil_ui::desktop_entry::install(exe, vexil_core::process::system_runner());
  return vexil_ui::run::run(argc, argv);
}
