// The diagnostic log: one line per event, stamped with the seconds since the log's first line.
// Every line goes into a ring of the last 64 lines (the breadcrumbs of crash reports); while
// verbose logging is on it is also written to standard error and appended to the log file
// $XDG_STATE_HOME/Glimmet/glimmet.log (0600, folder 0700), each line with one write(2).
// Warnings and errors are appended to the file always, so that after a failure a user has
// something to send; past kRotateBytes the file becomes glimmet.log.1 (one kept) and starts anew.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_ui::shell::dlog {

inline constexpr size_t kBreadcrumbCapacity = 64;
inline constexpr size_t kRotateBytes = 1 << 20;

class DiagLog {
 public:
  // Nanoseconds on a monotonic clock.
  using Clock = std::function<int64_t()>;

  // `file`: where verbose lines are appended (none: standard error only); `stderr_fd`: where
  // they are echoed; `clock`: what the stamps count (the steady clock when empty).
  explicit DiagLog(std::optional<std::filesystem::path> file, int stderr_fd = 2, Clock clock = {});
  ~DiagLog();
  DiagLog(const DiagLog&) = delete;
  DiagLog& operator=(const DiagLog&) = delete;

  // Never fails towards the caller; any thread.
  void log_line(std::string_view message);
  // A warning or an error: a line as above, in the file whether or not verbose logging is on.
  void warn(std::string_view message);
  // With verbose logging on: "======== session start pid=N log=<path> ========".
  void begin_session();

  void set_verbose(bool on) { verbose_.store(on, std::memory_order_relaxed); }
  // The size past which the file is rotated (tests make it small).
  void set_rotate_bytes(size_t bytes) { rotate_bytes_ = bytes; }
  bool verbose() const { return verbose_.load(std::memory_order_relaxed); }
  const std::optional<std::filesystem::path>& path() const { return file_; }

  // The ring, oldest first.
  std::vector<std::string> breadcrumbs() const;
  // For the crash handler: visits the ring oldest first without allocating, only when its lock
  // is free at once; false when it was busy (the failing thread may hold it).
  bool try_visit_breadcrumbs(void (*visit)(std::string_view crumb, void* context),
                             void* context) const;

 private:
  int log_fd();
  // Appends `text` to the file, rotating it first when it would grow past rotate_bytes_.
  void append_to_file(std::string_view text);
  // Puts the line into the ring and writes its stamp into `stamp`; answers the stamp's length.
  size_t remember(std::string_view message, char (&stamp)[32]);
  // "[vexil <stamp>] warning: <message>" and its line end, remembered in the ring.
  std::string warning_line(std::string_view message);

  std::optional<std::filesystem::path> file_;
  int stderr_fd_;
  Clock clock_;
  std::atomic<bool> verbose_{false};
  std::atomic<int64_t> start_ns_{-1};

  mutable std::mutex ring_mu_;
  std::array<std::string, kBreadcrumbCapacity> ring_;
  size_t ring_head_ = 0;  // the oldest entry
  size_t ring_size_ = 0;

  std::mutex file_mu_;
  std::atomic<int> fd_{-2};  // -2: not opened yet, -1: cannot be opened
  size_t rotate_bytes_ = kRotateBytes;
};

// $XDG_STATE_HOME/Glimmet/glimmet.log; none without a home folder.
std::optional<std::filesystem::path> default_log_path();

// The process's log (created on first use with the default path).
DiagLog& global();

void log_line(std::string_view message);
void warn(std::string_view message);
void begin_session();
std::optional<std::filesystem::path> log_path();
std::vector<std::string> breadcrumbs();
void set_verbose(bool on);
bool verbose();

// This run's identifier: wall-clock milliseconds in lower-case hexadecimal, "-", the pid.
const std::string& session_id();

}  // namespace vexil_ui::shell::dlog
