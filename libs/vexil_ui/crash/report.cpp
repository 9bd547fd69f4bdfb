// The failure hooks and the report writer. Everything the writer touches at a failure is prepared
// by init(): the folder path, the fixed members of the report, a pipe for the backtrace and a
// static buffer; the writer then uses only async-signal-safe calls (clock_gettime, getpid, write,
// open, fsync, rename, backtrace_symbols_fd) and reads the breadcrumbs only when their lock is
// free.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "vexil_app/settings/general.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/app_dirs.h"
#include "vexil_core/panic.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/crash/crash.h"
#include "vexil_ui/crash/internal.h"
#include "vexil_ui/shell/dlog.h"

#ifndef VEXIL_APP_VERSION
#define VEXIL_APP_VERSION "0.0.0"
#endif
#ifndef VEXIL_GIT_SHA
#define VEXIL_GIT_SHA "unknown"
#endif

namespace vexil_ui::crash {

namespace {

constexpr const char* kCrashType = "vexil_panic";
constexpr size_t kMaxCrumbBytes = 2048;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<uint32_t> g_screen_width{0};
std::atomic<uint32_t> g_screen_height{0};

// Set by init(); read-only afterwards.
std::atomic<bool> g_ready{false};
std::string* g_pending_dir;    // <crashes>/pending
std::string* g_fixed_members;  // from "crash_type" to "locale", each line complete
int g_trace_pipe[2] = {-1, -1};
// Lives for the process: the kernel runs handlers on it (volatile: a store never read is not
// removed, so the leak checker sees the block held).
char* volatile g_alt_stack = nullptr;

// 0 nothing written, 1 a report is being written, 2 written.
std::atomic<int> g_state{0};

// A fixed buffer and the few formatting operations the report needs.
class Out {
 public:
  void raw(const char* s, size_t n) {
    if (n > sizeof buf_ - len_) n = sizeof buf_ - len_;
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
  }
  void raw(const char* s) { raw(s, std::strlen(s)); }
  void raw(std::string_view s) { raw(s.data(), s.size()); }
  void number(uint64_t v, unsigned base = 10) {
    char tmp[24];
    size_t i = sizeof tmp;
    do {
      tmp[--i] = "0123456789abcdef"[v % base];
      v /= base;
    } while (v != 0);
    raw(tmp + i, sizeof tmp - i);
  }
  // A JSON string: quotes, escapes, bytes that are not UTF-8 as U+FFFD.
  void string(std::string_view s) {
    raw("\"");
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        size_t n = vexil_core::utf8::sequence_length(s, i);
        if (n == 0) {
          raw("\\ufffd");
          ++i;
        } else {
          raw(s.data() + i, n);
          i += n;
        }
        continue;
      }
      if (c == '"') {
        raw("\\\"");
      } else if (c == '\\') {
        raw("\\\\");
      } else if (c == '\n') {
        raw("\\n");
      } else if (c == '\r') {
        raw("\\r");
      } else if (c == '\t') {
        raw("\\t");
      } else if (c < 0x20 || c == 0x7f) {
        char esc[7] = {'\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15],
                       0};
        raw(esc, 6);
      } else {
        raw(s.data() + i, 1);
      }
      ++i;
    }
    raw("\"");
  }
  void member(const char* key) {
    raw("  \"");
    raw(key);
    raw("\": ");
  }
  const char* data() const { return buf_; }
  size_t size() const { return len_; }
  void clear() { len_ = 0; }

 private:
  char buf_[1 << 20];
  size_t len_ = 0;
};

Out g_out;
char g_trace[64 * 1024];

void write_fd_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void stderr_line(const char* text) {
  write_fd_all(2, text, std::strlen(text));
  write_fd_all(2, "\n", 1);
}

// The failing thread's frames in backtrace_symbols_fd's printable form.
std::string_view capture_backtrace() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  if (g_trace_pipe[0] < 0 || n <= 0) return {};
  char drain[256];
  while (::read(g_trace_pipe[0], drain, sizeof drain) > 0) {
  }
  ::backtrace_symbols_fd(frames, n, g_trace_pipe[1]);
  size_t len = 0;
  while (len < sizeof g_trace) {
    ssize_t r = ::read(g_trace_pipe[0], g_trace + len, sizeof g_trace - len);
    if (r <= 0) break;
    len += static_cast<size_t>(r);
  }
  return {g_trace, len};
}

struct CrumbWriter {
  bool first = true;
};

void write_crumb(std::string_view crumb, void* context) {
  auto* w = static_cast<CrumbWriter*>(context);
  g_out.raw(w->first ? "\n    " : ",\n    ");
  w->first = false;
  g_out.string(crumb.substr(0, vexil_core::utf8::floor_char_boundary(crumb, kMaxCrumbBytes)));
}

bool write_report_locked(std::string_view message, std::string_view location) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t ms = now.tv_sec < 0 ? 0
                                     : static_cast<uint64_t>(now.tv_sec) * 1000 +
                                           static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
  const uint64_t pid = static_cast<uint64_t>(::getpid());

  Out& o = g_out;
  o.clear();
  o.raw("{\n");
  o.member("event_id");
  o.raw("\"");
  const size_t id_start = o.size();
  o.number(ms, 16);
  o.raw("-");
  o.number(pid);
  const size_t id_end = o.size();
  o.raw("\",\n");
  o.member("session_id");
  o.string(shell::dlog::session_id());
  o.raw(",\n");
  o.member("timestamp");
  o.raw("\"");
  o.number(ms);
  o.raw("\",\n");
  o.raw(*g_fixed_members);
  o.member("screen_size");
  o.raw("[\n    ");
  o.number(g_screen_width.load(std::memory_order_relaxed));
  o.raw(",\n    ");
  o.number(g_screen_height.load(std::memory_order_relaxed));
  o.raw("\n  ],\n");
  o.member("panic_message");
  o.string(message);
  o.raw(",\n");
  o.member("panic_location");
  o.string(location);
  o.raw(",\n");
  o.member("backtrace");
  o.string(capture_backtrace());
  o.raw(",\n");
  o.member("breadcrumbs");
  o.raw("[");
  CrumbWriter crumbs;
  shell::dlog::global().try_visit_breadcrumbs(write_crumb, &crumbs);
  o.raw(crumbs.first ? "]\n}" : "\n  ]\n}");

  // pending/panic-<hex>-<pid>.json, written under a name that is no report, then renamed.
  char name[64];
  size_t name_len = 0;
  auto put = [&](const char* s, size_t n) {
    if (name_len + n < sizeof name) {
      std::memcpy(name + name_len, s, n);
      name_len += n;
    }
  };
  put("panic-", 6);
  put(o.data() + id_start, id_end - id_start);
  char final_path[4096];
  char temp_path[4096];
  const std::string& dir = *g_pending_dir;
  if (dir.size() + name_len + 16 >= sizeof final_path) return false;
  std::memcpy(final_path, dir.data(), dir.size());
  std::memcpy(final_path + dir.size(), "/", 1);
  std::memcpy(final_path + dir.size() + 1, name, name_len);
  std::memcpy(final_path + dir.size() + 1 + name_len, ".json", 6);
  std::memcpy(temp_path, dir.data(), dir.size());
  std::memcpy(temp_path + dir.size(), "/.", 2);
  std::memcpy(temp_path + dir.size() + 2, name, name_len);
  std::memcpy(temp_path + dir.size() + 2 + name_len, ".tmp", 5);

  int fd = ::open(temp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    stderr_line("crash: write panic artifact failed: cannot create the report file");
    return false;
  }
  write_fd_all(fd, o.data(), o.size());
  ::fsync(fd);
  ::close(fd);
  if (::rename(temp_path, final_path) != 0) {
    ::unlink(temp_path);
    stderr_line("crash: write panic artifact failed: cannot rename the report file");
    return false;
  }
  return true;
}

void on_panic(std::string_view message, const char* file, int line) {
  std::string location = std::string(file) + ":" + std::to_string(line);
  write_panic_report(message, location);
}

std::terminate_handler g_previous_terminate = nullptr;

void on_terminate() {
  std::string message = "unknown panic";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      message = "uncaught exception of unknown type";
    }
  }
  write_panic_report(message, "std::terminate");
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void on_signal(int sig, siginfo_t* info, void*) {
  char message[96];
  size_t len = 0;
  auto put = [&](const char* s) {
    size_t n = std::strlen(s);
    if (len + n < sizeof message) {
      std::memcpy(message + len, s, n);
      len += n;
    }
  };
  put("fatal signal ");
  put(signal_name(sig));
  if (sig != SIGABRT && info != nullptr) {
    put(" at address 0x");
    char hex[20];
    size_t i = sizeof hex - 1;
    hex[i] = '\0';
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    do {
      hex[--i] = "0123456789abcdef"[addr % 16];
      addr /= 16;
    } while (addr != 0 && i > 0);
    put(hex + i);
  }
  write_panic_report(std::string_view(message, len), "signal handler");

  // Die by the same signal, as without the handler.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
}

std::string fixed_members(const internal::SystemFacts& facts) {
  Out* o = new Out;  // a one-off at init; the static buffer belongs to the failure path
  auto text = [&](const char* key, std::string_view value) {
    o->member(key);
    o->string(value);
    o->raw(",\n");
  };
  text("crash_type", kCrashType);
  text("app_version", VEXIL_APP_VERSION);
  text("git_sha", VEXIL_GIT_SHA);
  text("os_version", facts.os_version);
  text("arch", facts.arch);
  text("cpu", facts.cpu);
  text("gpu", facts.gpu);
  o->member("memory_bytes");
  o->number(facts.memory_bytes);
  o->raw(",\n");
  text("locale", facts.locale);
  std::string out(o->data(), o->size());
  delete o;
  return out;
}

}  // namespace

std::filesystem::path crashes_root() { return vexil_core::app_dirs::crashes(); }

void note_screen_size(uint32_t width, uint32_t height) {
  g_screen_width.store(width, std::memory_order_relaxed);
  g_screen_height.store(height, std::memory_order_relaxed);
}

std::pair<uint32_t, uint32_t> screen_size() {
  return {g_screen_width.load(std::memory_order_relaxed),
          g_screen_height.load(std::memory_order_relaxed)};
}

bool write_panic_report(std::string_view message, std::string_view location) {
  if (!g_ready.load(std::memory_order_acquire)) return false;
  int expected = 0;
  if (!g_state.compare_exchange_strong(expected, 1)) {
    // Another thread is writing: give it up to two seconds before this one goes on to die.
    for (int i = 0; i < 200 && g_state.load() == 1; ++i) {
      struct timespec pause {
        0, 10'000'000
      };
      ::nanosleep(&pause, nullptr);
    }
    return false;
  }
  bool written = write_report_locked(message, location);
  g_state.store(2);
  return written;
}

bool init(const vexil_app::settings::AdvancedSettings& advanced) {
  if (!advanced.crash_reporting) {
    shell::dlog::log_line("crash: disabled");
    return false;
  }
  static std::once_flag once;
  bool installed = false;
  std::call_once(once, [&] {
    const std::filesystem::path root = crashes_root();
    (void)vexil_core::xdg::create_private_folder(root);
    (void)vexil_core::xdg::create_private_folder(root / "pending");
    (void)vexil_core::xdg::create_private_folder(root / "uploaded");
    g_pending_dir = new std::string((root / "pending").string());
    g_fixed_members = new std::string(fixed_members(internal::probe_system()));
    (void)shell::dlog::session_id();
    (void)shell::dlog::global();
    if (::pipe2(g_trace_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_trace_pipe[0] = g_trace_pipe[1] = -1;
    // The first backtrace() loads the unwinder, which allocates: do it now, not in a handler.
    void* warm[4];
    (void)::backtrace(warm, 4);
    g_ready.store(true, std::memory_order_release);

    vexil_core::set_panic_hook(on_panic);
    g_previous_terminate = std::set_terminate(on_terminate);

    // An alternate stack, so a stack overflow can still be reported.
    stack_t stack{};
    stack.ss_size = 64 * 1024;
    g_alt_stack = new char[stack.ss_size];
    stack.ss_sp = g_alt_stack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    shell::dlog::log_line("crash: signal handler installed");
    installed = true;
  });
  return installed;
}

}  // namespace vexil_ui::crash
