#include "vexil_ui/shell/dlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "vexil_core/app_dirs.h"
#include "vexil_core/fs.h"
#include "vexil_core/log_text.h"
#include "vexil_core/open_file.h"
#include "vexil_core/xdg.h"

namespace vexil_ui::shell::dlog {

namespace {

// "+S.mmms" into `out`; answers the length. Written by hand: it runs for every line.
size_t format_stamp(int64_t elapsed_ns, char (&out)[32]) {
  if (elapsed_ns < 0) elapsed_ns = 0;
  const uint64_t ms = (static_cast<uint64_t>(elapsed_ns) + 500'000) / 1'000'000;
  uint64_t secs = ms / 1000;
  const unsigned frac = static_cast<unsigned>(ms % 1000);
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + secs % 10);
    secs /= 10;
  } while (secs != 0);
  size_t len = 0;
  out[len++] = '+';
  while (n > 0) out[len++] = digits[--n];
  out[len++] = '.';
  out[len++] = static_cast<char>('0' + frac / 100);
  out[len++] = static_cast<char>('0' + frac / 10 % 10);
  out[len++] = static_cast<char>('0' + frac % 10);
  out[len++] = 's';
  return len;
}

// Writes all of `bytes`, again after interruptions and partial writes; other errors give up.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

DiagLog::DiagLog(std::optional<std::filesystem::path> file, int stderr_fd, Clock clock)
    : file_(std::move(file)),
      stderr_fd_(stderr_fd),
      clock_(clock ? std::move(clock) : monotonic_ns) {}

DiagLog::~DiagLog() {
  int fd = fd_.load();
  if (fd >= 0) ::close(fd);
}

void DiagLog::log_line(std::string_view message) {
  char stamp[32];
  const std::string_view stamp_text(stamp, remember(message, stamp));
  if (!verbose()) return;
  std::string echoed;
  echoed.reserve(message.size() + 40);
  echoed.append("[vexil ").append(stamp_text).append("] ").append(message).push_back('\n');
  write_all(stderr_fd_, echoed);
  append_to_file(echoed);
}

void DiagLog::warn(std::string_view message) {
  const std::string echoed = warning_line(message);
  if (verbose()) write_all(stderr_fd_, echoed);
  append_to_file(echoed);
}

std::string DiagLog::warning_line(std::string_view message) {
  const std::string text = "warning: " + std::string(message);
  char stamp[32];
  const std::string_view stamp_text(stamp, remember(text, stamp));
  std::string echoed;
  echoed.append("[vexil ").append(stamp_text).append("] ").append(text).push_back('\n');
  return echoed;
}

size_t DiagLog::remember(std::string_view message, char (&stamp)[32]) {
  const int64_t now = clock_();
  int64_t start = start_ns_.load(std::memory_order_acquire);
  if (start < 0) {
    int64_t expected = -1;
    start = start_ns_.compare_exchange_strong(expected, now, std::memory_order_acq_rel) ? now
                                                                                        : expected;
  }
  const size_t length = format_stamp(now - start, stamp);
  std::lock_guard lock(ring_mu_);
  std::string* slot;
  if (ring_size_ < ring_.size()) {
    slot = &ring_[(ring_head_ + ring_size_) % ring_.size()];
    ++ring_size_;
  } else {
    slot = &ring_[ring_head_];
    ring_head_ = (ring_head_ + 1) % ring_.size();
  }
  // Assigning into the slot reuses its buffer: a warm ring logs without allocating.
  slot->assign(stamp, length);
  slot->push_back(' ');
  slot->append(message);
  return length;
}

void DiagLog::append_to_file(std::string_view text) {
  const int fd = log_fd();
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && size_t(st.st_size) + text.size() > rotate_bytes_) {
    std::lock_guard lock(file_mu_);
    // Checked again under the lock: another thread may have rotated meanwhile.
    if (::fstat(fd, &st) == 0 && size_t(st.st_size) + text.size() > rotate_bytes_) {
      std::error_code ec;
      std::filesystem::rename(*file_, file_->string() + ".1", ec);
      // A link put in the log's place meanwhile is not followed: the log then stays where it is.
      const int fresh =
          ::open(file_->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      // The descriptor keeps its number: a thread writing through it now writes to the new file.
      if (fresh >= 0) {
        ::dup2(fresh, fd);
        ::close(fresh);
      }
    }
  }
  write_all(fd, text);
}

int DiagLog::log_fd() {
  int fd = fd_.load(std::memory_order_acquire);
  if (fd != -2) return fd;
  std::lock_guard lock(file_mu_);
  fd = fd_.load(std::memory_order_acquire);
  if (fd != -2) return fd;
  fd = -1;
  if (file_ && vexil_core::xdg::create_private_folder(file_->parent_path()).ok()) {
    // Never waits: a named pipe or a device in the log's place is refused, and said so once. A
    // link is never followed (it would have the log made or written wherever it points): it is
    // set aside, kept, and the log starts afresh in its place.
    const vexil_core::fs::OpenRule rule{vexil_core::fs::Expect::Regular,
                                        O_WRONLY | O_APPEND | O_CREAT, 0600, false};
    auto opened = vexil_core::fs::open_as(*file_, rule);
    std::string set_aside_note;
    if (!opened.ok() && vexil_core::fs::kind_at(*file_) == "a symbolic link") {
      std::error_code target_ec;
      const auto target = std::filesystem::read_symlink(*file_, target_ec);
      if (auto moved = vexil_core::fs::set_aside(*file_, ".refused"); moved.ok()) {
        set_aside_note = "the log was a link to " + vexil_core::escape_controls(target.string()) +
                         ", not followed; set aside as " +
                         vexil_core::escape_controls(moved->string());
        opened = vexil_core::fs::open_as(*file_, rule);
      }
    }
    if (opened.ok()) {
      fd = *opened;
      // A file left by an older build may be readable by others; the log is the user's own.
      ::fchmod(fd, 0600);
      if (!set_aside_note.empty()) write_all(fd, warning_line(set_aside_note));
    } else {
      write_all(stderr_fd_, "[vexil] the log is not written: " +
                                vexil_core::fs::refusal(*file_, opened.error()) + "\n");
    }
  }
  fd_.store(fd < 0 ? -1 : fd, std::memory_order_release);
  return fd;
}

void DiagLog::begin_session() {
  if (!verbose()) return;
  std::string line = "======== session start pid=" + std::to_string(::getpid()) + " log=";
  line += file_ ? file_->string() : std::string("(no log path)");
  line += " ========";
  log_line(line);
}

std::vector<std::string> DiagLog::breadcrumbs() const {
  std::lock_guard lock(ring_mu_);
  std::vector<std::string> out;
  out.reserve(ring_size_);
  for (size_t i = 0; i < ring_size_; ++i) out.push_back(ring_[(ring_head_ + i) % ring_.size()]);
  return out;
}

bool DiagLog::try_visit_breadcrumbs(void (*visit)(std::string_view, void*), void* context) const {
  if (!ring_mu_.try_lock()) return false;
  for (size_t i = 0; i < ring_size_; ++i) visit(ring_[(ring_head_ + i) % ring_.size()], context);
  ring_mu_.unlock();
  return true;
}

std::optional<std::filesystem::path> default_log_path() { return vexil_core::app_dirs::log_file(); }

DiagLog& global() {
  // Never destroyed: threads may log while the process exits.
  static DiagLog* log = new DiagLog(default_log_path());
  return *log;
}

void log_line(std::string_view message) { global().log_line(message); }
void warn(std::string_view message) { global().warn(message); }
void begin_session() { global().begin_session(); }
std::optional<std::filesystem::path> log_path() { return global().path(); }
std::vector<std::string> breadcrumbs() { return global().breadcrumbs(); }
void set_verbose(bool on) { global().set_verbose(on); }
bool verbose() { return global().verbose(); }

const std::string& session_id() {
  static const std::string id = [] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llx-%d", static_cast<unsigned long long>(ms < 0 ? 0 : ms),
                  static_cast<int>(::getpid()));
    return std::string(buf);
  }();
  return id;
}

}  // namespace vexil_ui::shell::dlog
