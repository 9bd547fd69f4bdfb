#include "vexil_ui/testing/program_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"

extern char** environ;

namespace vexil_ui::testing {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts `args` (found on PATH) with `env` (null: this process's environment), its output going
// nowhere and its errors to `stderr_file`; -1 when it cannot be started.
pid_t spawn_quietly(std::vector<std::string> args, std::vector<std::string>* env,
                    const std::string& stderr_file = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env != nullptr) {
    for (auto& e : *env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                   env != nullptr ? envp.data() : environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

struct ProgramHome::Temp {
  vexil_app::settings::testing::TempDir dir;
};

ProgramHome::ProgramHome(std::string exe, std::initializer_list<const char*> folders)
    : temp_(std::make_unique<Temp>()), root_(temp_->dir.path()), exe_(std::move(exe)) {
  for (const char* sub : {"cfg/Glimmet", "state", "data", "cache", "rt"})
    stdfs::create_directories(root_ / sub);
  for (const char* sub : folders) stdfs::create_directories(root_ / sub);
  stdfs::permissions(root_ / "rt", stdfs::perms::owner_all);
  write_settings("{\"advanced\": {\"verbose_log\": true}}");
}

ProgramHome::~ProgramHome() = default;

stdfs::path ProgramHome::root() const { return root_; }
stdfs::path ProgramHome::settings() const { return root_ / "cfg" / "Glimmet" / "settings.json"; }
stdfs::path ProgramHome::socket() const { return root_ / "rt" / "glim.tarnell.app"; }
stdfs::path ProgramHome::log() const { return root_ / "state" / "Glimmet" / "glimmet.log"; }

void ProgramHome::write_settings(std::string json) {
  settings_text_ = std::move(json);
  EXPECT_TRUE(vexil_core::fs::write_file_atomic(settings(), settings_text_).ok());
}

pid_t ProgramHome::start(const std::vector<std::string>& args, bool with_display,
                         const std::string& stderr_file) const {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("XDG_") || v.starts_with("QT_QPA_PLATFORM=")) continue;
    if (!with_display && v.starts_with("DISPLAY=")) continue;
    env_text.emplace_back(v);
  }
  for (auto [name, sub] : {std::pair{"XDG_CONFIG_HOME=", "cfg"},
                           {"XDG_STATE_HOME=", "state"},
                           {"XDG_DATA_HOME=", "data"},
                           {"XDG_CACHE_HOME=", "cache"},
                           {"XDG_RUNTIME_DIR=", "rt"}})
    env_text.push_back(name + (root_ / sub).string());
  std::vector<std::string> argv = {exe_};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn_quietly(argv, &env_text, stderr_file);
  EXPECT_GT(pid, 0) << exe_;
  return pid;
}

std::vector<ProgramHome::LogLine> ProgramHome::log_lines() const {
  std::vector<LogLine> out;
  auto text = vexil_core::fs::read_file(log());
  if (!text.ok()) return out;
  size_t at = 0;
  while (at < text->size()) {
    const size_t nl = text->find('\n', at);
    const std::string line = text->substr(at, nl - at);
    const size_t plus = line.find('+');
    const size_t end = line.find("] ");
    out.push_back({plus != std::string::npos ? std::atof(line.c_str() + plus + 1) : 0,
                   end == std::string::npos ? line : line.substr(end + 2)});
    at = nl == std::string::npos ? text->size() : nl + 1;
  }
  return out;
}

size_t ProgramHome::count(const std::string& line) const {
  size_t n = 0;
  for (const LogLine& l : log_lines()) n += l.text == line;
  return n;
}

std::optional<double> ProgramHome::time_of(const std::string& line) const {
  for (const LogLine& l : log_lines())
    if (l.text == line) return l.secs;
  return std::nullopt;
}

bool ProgramHome::wait_for(const std::string& line, std::chrono::milliseconds limit,
                           size_t times) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (count(line) < times) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

pid_t spawn_program(const std::vector<std::string>& args) { return spawn_quietly(args, nullptr); }

void end_process(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!wait_exit(pid, 2s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

KillOnExit::~KillOnExit() {
  // Never 0 or -1: kill() would take those as this process group or every process there is.
  if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
}

}  // namespace vexil_ui::testing
