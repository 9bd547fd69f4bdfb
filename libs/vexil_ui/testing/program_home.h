// The program run as a process by a test: a private home (its XDG folders under a temporary
// folder, a settings file with the verbose log on), the program started with that home, and the
// lines of the log it writes there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexil_ui::testing {

class ProgramHome {
 public:
  // `exe` is the program to start; `folders` are made under the root beside the XDG ones.
  explicit ProgramHome(std::string exe, std::initializer_list<const char*> folders = {});
  ~ProgramHome();
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  std::filesystem::path root() const;
  std::filesystem::path settings() const;
  std::filesystem::path socket() const;
  std::filesystem::path log() const;
  // Writes the whole settings file (the constructor writes one with only the verbose log on).
  void write_settings(std::string json);
  const std::string& settings_text() const { return settings_text_; }

  // Another program to start from now on (a copy of the build installed elsewhere).
  void set_exe(std::string exe) { exe_ = std::move(exe); }
  // Starts the program with `args` in this home; its output goes nowhere, its errors to
  // `stderr_file`. Without the display, DISPLAY is left out of its environment.
  pid_t start(const std::vector<std::string>& args, bool with_display = true,
              const std::string& stderr_file = "/dev/null") const;

  // The log's lines without their time stamps, with the stamp's seconds since the start.
  struct LogLine {
    double secs = 0;
    std::string text;
  };
  std::vector<LogLine> log_lines() const;
  size_t count(const std::string& line) const;
  bool logged(const std::string& line) const { return count(line) > 0; }
  // The seconds of the first line `line`.
  std::optional<double> time_of(const std::string& line) const;
  // Whether `line` was logged `times` times within `limit`.
  bool wait_for(const std::string& line,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000),
                size_t times = 1) const;

 private:
  struct Temp;
  std::unique_ptr<Temp> temp_;
  std::filesystem::path root_;
  std::string exe_;
  std::string settings_text_;
};

// The exit status, or none when the process still runs after `limit`.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit);

// Starts a helper program found on PATH (a window manager, a screenshot tool) with the test's
// environment, its output going nowhere; -1 when it cannot be started.
pid_t spawn_program(const std::vector<std::string>& args);
// Ends a started process (SIGTERM, SIGKILL two seconds later) and sets `pid` to -1.
void end_process(pid_t& pid);

// Ends a started program when a test stops early; a pid of 0 or less is nothing to end.
struct KillOnExit {
  pid_t pid;
  ~KillOnExit();
};

}  // namespace vexil_ui::testing
