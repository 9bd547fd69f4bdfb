#include "vexil_ui/shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vexil_core/app_dirs.h"
#include "vexil_core/fs.h"
#include "vexil_core/log_text.h"
#include "vexil_core/open_file.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::shell::single_instance {

namespace {

namespace stdfs = std::filesystem;

// Another kind of entry than the one expected stands at a name (a link is one where none may be).
bool wrong_kind(std::error_code ec) {
  return ec == std::errc::invalid_argument || ec == std::errc::is_a_directory ||
         ec == std::errc::not_a_socket || ec == std::errc::too_many_symbolic_link_levels;
}

// The longest a start waits for a running instance to take its texts, from the connection to the
// answer: one that is stopped, or busy past it, does not keep the start waiting.
constexpr auto kAnswerWait = std::chrono::milliseconds(kAnswerWaitMs);
// How long a start waits for another holder of the instance lock (a start checking at the same
// moment holds it for milliseconds); past it an instance is still asked, and else the start is
// refused with the reason.
constexpr auto kLockWait = std::chrono::seconds(3);

// Takes the lock on `fd`, waiting at most kLockWait; false when another holder keeps it.
bool take_lock(int fd) {
  const auto until = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Moves an entry of the wrong kind (a pipe, a folder, a file, a dangling link) away from a name
// the guard needs, keeping it; told to the log and listed in `kept`. False when it cannot be
// moved.
bool set_aside(const stdfs::path& path, std::error_code why, std::vector<stdfs::path>& kept) {
  const std::string what = vexil_core::fs::refusal(path, why);  // while it still stands there
  auto moved = vexil_core::fs::set_aside(path, ".refused");
  if (!moved.ok()) return false;
  dlog::warn("single-instance: " + vexil_core::escape_controls(what) + "; set aside as " +
             vexil_core::escape_controls(moved->string()));
  kept.push_back(*moved);
  return true;
}

// A file descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

bool fill_address(const stdfs::path& path, sockaddr_un& addr) {
  const std::string p = path.string();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.data(), p.size());
  return true;
}

// Bounds connect (a full backlog) and send (a peer that does not read) on `fd`.
void bound_sends(int fd, std::chrono::milliseconds limit) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Whether the running instance at the other end of `fd` answered kAck before `deadline`.
bool acknowledged(int fd, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd p{fd, POLLIN, 0};
  char ack = 0;
  return ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) == 1 &&
         ::recv(fd, &ack, 1, 0) == 1 && ack == kAck;
}

bool send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool peer_is_own_user(int fd, int* pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == ::getuid();
}

namespace {

stdfs::path preferred_socket_path() {
  if (auto runtime = vexil_core::xdg::runtime_dir()) return *runtime / kIdentifier;
  const stdfs::path dir = vexil_core::app_dirs::runtime();
  (void)vexil_core::xdg::create_private_folder(dir);
  // Every start falls back the same way, so there is still one instance for the session. (A
  // flag, not std::call_once: that would bring thread-local storage and the loader into the
  // entry.)
  static std::atomic<bool> told{false};
  if (auto refused = vexil_core::xdg::refused_runtime_dir(); refused && !told.exchange(true)) {
    dlog::warn("single-instance: XDG_RUNTIME_DIR " +
               vexil_core::escape_controls(refused->string()) + " is " +
               vexil_core::fs::kind_at(*refused) + ", not a folder of ours; the socket is in " +
               dir.string());
  }
  return dir / kIdentifier;
}

}  // namespace

stdfs::path socket_path() {
  const stdfs::path preferred = preferred_socket_path();
  constexpr size_t kLongestName = sizeof(sockaddr_un{}.sun_path) - 1;
  if (preferred.string().size() <= kLongestName) return preferred;
  // A runtime folder too deep for a socket's name: the socket goes to the short folder of last
  // resort, the same for every start, so there is still one instance.
  const stdfs::path dir = vexil_core::app_dirs::short_runtime();
  (void)vexil_core::xdg::create_private_folder(dir);
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    dlog::warn("single-instance: " + vexil_core::escape_controls(preferred.string()) +
               " is longer than a socket's name may be (" + std::to_string(kLongestName) +
               " bytes); the socket is in " + dir.string());
  }
  return dir / kIdentifier;
}

namespace {

// Appended piece by piece: GCC 12 warns falsely about the moves inside a chain of `+`.
std::string over_limit(std::string_view before, size_t limit, std::string_view after) {
  std::string reason(before);
  reason += std::to_string(limit);
  reason += after;
  return reason;
}

}  // namespace

SortedTexts sort_texts(const std::vector<std::string>& texts) {
  SortedTexts out;
  // Filled in place, for the same false warning about a braced temporary's strings.
  const auto refuse = [&out](const std::string& text, std::string reason) {
    RefusedText& refused = out.refused.emplace_back();
    refused.text = text;
    refused.reason = std::move(reason);
  };
  for (const std::string& text : texts) {
    if (!vexil_core::utf8::valid(text)) {
      refuse(text, "not UTF-8");
    } else if (text.size() > kMaxTextBytes) {
      refuse(text, over_limit("longer than ", kMaxTextBytes, " bytes"));
    } else if (out.accepted.size() >= kMaxTexts) {
      refuse(text, over_limit("more than ", kMaxTexts, " links"));
    } else {
      out.accepted.push_back(text);
    }
  }
  return out;
}

std::string printable(std::string_view t, size_t max_bytes) {
  std::string shown;
  size_t i = 0;
  while (i < t.size() && i < max_bytes) {
    const auto c = static_cast<unsigned char>(t[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len > 1 && (i + len > t.size() || !vexil_core::utf8::valid(t.substr(i, len)))) len = 0;
    if (len == 0 || (len == 1 && (c < 0x20 || c == 0x7f))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      shown += buf;
      ++i;
    } else {
      // A character that turns or hides text is shown by its code.
      shown.append(len > 1 ? vexil_core::escape_controls(t.substr(i, len))
                           : std::string(t.substr(i, len)));
      i += len;
    }
  }
  if (i < t.size()) shown += "...";
  return shown;
}

std::string describe(const RefusedText& refused) {
  return "link not opened (" + refused.reason + "): " + printable(refused.text, 200);
}

std::string encode_frames(const std::vector<std::string>& texts) {
  std::string out;
  auto put_length = [&](uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<char>((n >> shift) & 0xff));
  };
  for (const std::string& text : texts) {
    put_length(static_cast<uint32_t>(text.size()));
    out += text;
  }
  put_length(0);
  return out;
}

namespace {

// Hands `texts` to the instance connected on `fd`: HandedOff once it answered before `deadline`,
// else NoAnswer (Alone when the peer is not this user's).
void hand_off(int fd, const std::vector<std::string>& texts,
              std::chrono::steady_clock::time_point deadline, Claim& out) {
  int pid = 0;
  if (!peer_is_own_user(fd, &pid)) return;
  out.kind = Claim::Kind::NoAnswer;
  out.peer_pid = pid;
  SortedTexts sorted = sort_texts(texts);
  out.refused = std::move(sorted.refused);
  // The instance logs what this start refused, at most one notice per link it may take.
  for (size_t i = 0; i < out.refused.size() && i < kMaxTexts; ++i)
    sorted.accepted.push_back(kNotice + describe(out.refused[i]));
  if (!send_all(fd, encode_frames(sorted.accepted)) || !acknowledged(fd, deadline)) return;
  shell::dlog::log_line("single-instance: handoff to pid=" + std::to_string(pid));
  out.kind = Claim::Kind::HandedOff;
}

}  // namespace

Claim claim(const std::vector<std::string>& texts, const stdfs::path& socket) {
  Claim out;
  sockaddr_un addr{};
  if (!fill_address(socket, addr)) return out;

  // Check and listen under one lock, so that of two starts at once one listens and the other
  // finds it.
  const std::string lock_path = socket.string() + ".lock";
  const auto blocked = [&out](const stdfs::path& path, std::error_code ec) {
    out.kind = Claim::Kind::Blocked;
    out.why = vexil_core::fs::refusal(path, ec);
    out.blocked_at = path;
    return out;
  };
  const vexil_core::fs::OpenRule lock_rule{vexil_core::fs::Expect::Regular, O_RDWR | O_CREAT, 0600,
                                           false};
  auto opened = vexil_core::fs::open_as(lock_path, lock_rule);
  if (!opened.ok() && wrong_kind(opened.error()) &&
      set_aside(lock_path, opened.error(), out.set_aside))
    opened = vexil_core::fs::open_as(lock_path, lock_rule);
  if (!opened.ok()) {
    // The folder itself missing or not ours to write: no guard can be set up at all.
    if (opened.error() == std::errc::permission_denied ||
        opened.error() == std::errc::no_such_file_or_directory) {
      out.why = vexil_core::fs::refusal(lock_path, opened.error());
      return out;
    }
    return blocked(lock_path, opened.error());
  }
  Fd lock(*opened);
  const bool locked = take_lock(lock.fd);

  Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.fd < 0) return out;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  bound_sends(client.fd, kAnswerWait);
  if (::connect(client.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    if (locked) ::flock(lock.fd, LOCK_UN);
    hand_off(client.fd, texts, deadline, out);
    return out;
  }
  if (errno == EAGAIN || errno == ETIMEDOUT) {
    // Listening, with every place of its queue taken for the whole wait: an instance that does not
    // take starts, never a socket to remove.
    out.kind = Claim::Kind::NoAnswer;
    return out;
  }

  if (!locked) {
    // Held past the wait by something that is no instance (a stopped start, another program):
    // refused with the reason rather than left waiting.
    out.kind = Claim::Kind::Blocked;
    out.why = lock_path + ": held by another process for " + std::to_string(kLockWait.count()) +
              " s, and no instance answers";
    out.blocked_at = lock_path;
    out.blocked_held = true;
    return out;
  }
  // Nobody answers: a socket left by an instance that ended is removed; anything else there is
  // kept under another name beside it, and the start goes on.
  auto there = vexil_core::fs::open_as(socket, {vexil_core::fs::Expect::Socket, 0, 0, false});
  if (!there.ok() && there.error() == std::errc::no_such_file_or_directory &&
      vexil_core::fs::kind_at(socket) == "a symbolic link")
    there = vexil_core::Err{std::make_error_code(std::errc::too_many_symbolic_link_levels)};
  if (!there.ok() && there.error() != std::errc::no_such_file_or_directory &&
      !set_aside(socket, there.error(), out.set_aside))
    return blocked(socket, there.error());
  ::unlink(socket.c_str());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd < 0) return out;
  const mode_t old_mask = ::umask(0077);
  const bool bound = ::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old_mask);
  if (!bound || ::listen(listener.fd, 16) != 0) return out;
  out.kind = Claim::Kind::Listening;
  out.listen_fd = listener.release();
  return out;
}

std::string describe_no_answer(int pid) {
  return "the running instance (pid=" + std::to_string(pid) + ") did not answer within " +
         std::to_string(kAnswerWaitMs / 1000) + " s";
}

int ping(const stdfs::path& socket) {
  sockaddr_un addr{};
  if (!fill_address(socket, addr)) return 0;
  Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.fd < 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  bound_sends(client.fd, kAnswerWait);
  if (::connect(client.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 0;
  int pid = 0;
  if (!peer_is_own_user(client.fd, &pid)) return 0;
  if (!send_all(client.fd, encode_frames({})) || !acknowledged(client.fd, deadline)) return 0;
  return pid;
}

}  // namespace vexil_ui::shell::single_instance
