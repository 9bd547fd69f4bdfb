// Child processes: one runner starts a program with an argument list (never through a shell),
// waits for it and hands back its exit status and standard output. Programs that only exist on
// macOS (defaults, killall, osascript, sips, iconutil, codesign, lsregister) are answered as not
// available without starting anything, so that a Linux tool of the same name is never run by
// mistake; callers take their failure path. Tests inject testing::FakeCommandRunner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_core::process {

struct CommandOutput {
  std::optional<int> exit_code;  // none when the program was ended by a signal
  std::string stdout_text;       // everything it wrote to standard output

  bool success() const { return exit_code == 0; }
};

struct CommandError {
  enum class Kind : uint8_t { NotAvailable, SpawnFailed, WaitFailed };
  Kind kind = Kind::SpawnFailed;
  std::string text;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs `program` (looked up in PATH when it holds no slash) with `args`, standard input from
  // /dev/null and standard error inherited, and waits for it. Blocking.
  virtual Result<CommandOutput, CommandError> run(std::string_view program,
                                                  const std::vector<std::string>& args) = 0;
};

// The runner of real child processes (posix_spawnp).
class SystemCommandRunner : public CommandRunner {
 public:
  Result<CommandOutput, CommandError> run(std::string_view program,
                                          const std::vector<std::string>& args) override;
};

// The process-wide system runner.
CommandRunner& system_runner();

// False for the macOS tools that have no counterpart here (compared by the last path component).
bool available_on_linux(std::string_view program);

}  // namespace vexil_core::process
