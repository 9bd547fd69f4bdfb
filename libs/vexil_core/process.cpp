#include "vexil_core/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace vexil_core::process {

namespace {

std::string system_text(int err) { return std::strerror(err); }

// Closes a descriptor once.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  bool ok = false;
  FileActions() { ok = posix_spawn_file_actions_init(&actions) == 0; }
  ~FileActions() {
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
};

Err<CommandError> spawn_error(std::string_view program, int err) {
  return Err{CommandError{CommandError::Kind::SpawnFailed,
                          "failed to start " + std::string(program) + ": " + system_text(err)}};
}

}  // namespace

bool available_on_linux(std::string_view program) {
  static constexpr std::array<std::string_view, 7> kMacOnly{
      "defaults", "killall", "osascript", "sips", "iconutil", "codesign", "lsregister"};
  size_t slash = program.rfind('/');
  std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  for (std::string_view mac : kMacOnly)
    if (name == mac) return false;
  return true;
}

Result<CommandOutput, CommandError> SystemCommandRunner::run(std::string_view program,
                                                             const std::vector<std::string>& args) {
  if (!available_on_linux(program)) {
    return Err{CommandError{CommandError::Kind::NotAvailable,
                            std::string(program) + " is not available on Linux"}};
  }
  std::string file(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(file.data());
  std::vector<std::string> owned(args);
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return spawn_error(program, errno);
  Fd read_end{fds[0]};
  Fd write_end{fds[1]};

  FileActions fa;
  if (!fa.ok) return spawn_error(program, ENOMEM);
  int rc = posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&fa.actions, write_end.fd, STDOUT_FILENO);
  if (rc != 0) return spawn_error(program, rc);

  pid_t pid = 0;
  rc = ::posix_spawnp(&pid, file.c_str(), &fa.actions, nullptr, argv.data(), environ);
  if (rc != 0) return spawn_error(program, rc);
  write_end.reset();

  CommandOutput out;
  std::array<char, 4096> buf;
  while (true) {
    ssize_t n = ::read(read_end.fd, buf.data(), buf.size());
    if (n > 0) {
      out.stdout_text.append(buf.data(), static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  read_end.reset();

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    return Err{
        CommandError{CommandError::Kind::WaitFailed,
                     "failed to wait for " + std::string(program) + ": " + system_text(errno)}};
  }
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

CommandRunner& system_runner() {
  static SystemCommandRunner runner;
  return runner;
}

}  // namespace vexil_core::process
