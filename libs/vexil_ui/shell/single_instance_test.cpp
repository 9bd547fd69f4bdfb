#include "vexil_ui/shell/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/app_dirs.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/single_instance_server.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/silent_listener.h"
#include "vexil_ui/testing/wait.h"

namespace {

namespace si = vexil_ui::shell::single_instance;
namespace stdfs = std::filesystem;
using vexil_app::settings::testing::TempDir;

// Runs `work` on a thread while the main thread serves events, until it is done.
template <class Work>
auto while_serving(Work work) {
  auto done = std::async(std::launch::async, work);
  EXPECT_TRUE(vexil_ui::testing::wait_for(
      [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // What the instance posted to the main thread before it answered.
  QCoreApplication::processEvents();
  return done.get();
}

TEST(SingleInstanceTest, LaterStartHandsItsTextsToTheInstance) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);

  std::vector<std::string> received;
  int reveals = 0;
  si::Server server(
      first.listen_fd, [&](const std::string& t) { received.push_back(t); }, [&] { ++reveals; });

  si::Claim second = while_serving([&] {
    return si::claim({"glimmet://capture-area?x=1", "file:///srv/shots/a.png", "file:///\xff"},
                     socket);
  });
  EXPECT_EQ(second.kind, si::Claim::Kind::HandedOff);
  EXPECT_EQ(second.peer_pid, ::getpid());
  // Text that is not UTF-8 does not reach the handler: the start reports it with its reason.
  EXPECT_EQ(received,
            (std::vector<std::string>{"glimmet://capture-area?x=1", "file:///srv/shots/a.png"}));
  EXPECT_EQ(reveals, 1);
  ASSERT_EQ(second.refused.size(), 1u);
  EXPECT_EQ(si::describe(second.refused[0]), "link not opened (not UTF-8): file:///\\xff");
}

// Starts are answered while the main thread is busy: a flood of starts at once, each with its
// links, all hand off while the main thread does not serve events at all; every link arrives, in
// each start's order, and the windows' part of each hand-off runs once the main thread is free.
TEST(SingleInstanceTest, AFloodOfStartsIsAnsweredWhileTheMainThreadIsBusy) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  std::mutex mu;
  std::vector<std::string> received;
  int reveals = 0;
  si::Server server(
      first.listen_fd,
      [&](const std::string& t) {
        std::lock_guard lock(mu);
        received.push_back(t);
      },
      [&] { ++reveals; });

  constexpr int kStarts = 30, kLinks = 10;
  std::vector<std::future<si::Claim::Kind>> starts;
  for (int s = 0; s < kStarts; ++s) {
    starts.push_back(std::async(std::launch::async, [&socket, s] {
      std::vector<std::string> links;
      for (int i = 0; i < kLinks; ++i)
        links.push_back("glimmet://open-home?s=" + std::to_string(s) + "&i=" + std::to_string(i));
      return si::claim(links, socket).kind;
    }));
  }
  // The main thread only waits: no event of it runs meanwhile.
  for (auto& start : starts) EXPECT_EQ(start.get(), si::Claim::Kind::HandedOff);
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(received.size(), size_t{kStarts * kLinks});
    for (int s = 0; s < kStarts; ++s) {
      const std::string tag = "?s=" + std::to_string(s) + "&i=";
      int next = 0;
      for (const std::string& link : received) {
        if (link.find(tag) != std::string::npos) {
          EXPECT_EQ(link, "glimmet://open-home" + tag + std::to_string(next++));
        }
      }
      EXPECT_EQ(next, kLinks);
    }
  }
  EXPECT_EQ(reveals, 0);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return reveals == kStarts; })) << reveals;
}

// One limit for both sides: 256 links go over whole; of 257 the last is reported, the others
// still go; a link over 64 KiB is reported and the rest go.
TEST(SingleInstanceTest, HandOffAtAndPastTheLimit) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  std::vector<std::string> received;
  int told = 0;  // hand-offs that held a refused text, told to the user once each
  si::Server server(
      first.listen_fd, [&](const std::string& t) { received.push_back(t); }, {}, [&] { ++told; });

  std::vector<std::string> links;
  for (size_t i = 0; i < si::kMaxTexts; ++i)
    links.push_back("glimmet://capture-area?x=" + std::to_string(i));
  si::Claim at_limit = while_serving([&] { return si::claim(links, socket); });
  EXPECT_EQ(at_limit.kind, si::Claim::Kind::HandedOff);
  EXPECT_TRUE(at_limit.refused.empty());
  EXPECT_EQ(received, links);
  EXPECT_EQ(told, 0);

  received.clear();
  auto past = links;
  past.push_back("glimmet://one-too-many");
  si::Claim past_limit = while_serving([&] { return si::claim(past, socket); });
  EXPECT_EQ(past_limit.kind, si::Claim::Kind::HandedOff);
  EXPECT_EQ(received, links);
  ASSERT_EQ(past_limit.refused.size(), 1u);
  EXPECT_EQ(past_limit.refused[0].reason, "more than 256 links");
  // The instance logs what the start refused, with the reason.
  EXPECT_TRUE(vexil_ui::testing::logged(
      "single-instance: link not opened (more than 256 links): glimmet://one-too-many"));
  EXPECT_EQ(told, 1);

  received.clear();
  const std::string too_long = "glimmet://pin?filepath=" + std::string(si::kMaxTextBytes, 'a');
  const std::string at_max =
      "glimmet://pin?filepath=" +
      std::string(si::kMaxTextBytes - std::strlen("glimmet://pin?filepath="), 'b');
  si::Claim long_one = while_serving([&] {
    return si::claim({too_long, at_max, "glimmet://open-home"}, socket);
  });
  EXPECT_EQ(long_one.kind, si::Claim::Kind::HandedOff);
  EXPECT_EQ(received, (std::vector<std::string>{at_max, "glimmet://open-home"}));
  ASSERT_EQ(long_one.refused.size(), 1u);
  EXPECT_EQ(long_one.refused[0].reason, "longer than 65536 bytes");
  EXPECT_TRUE(vexil_ui::testing::logged(
      "single-instance: link not opened (longer than 65536 bytes): glimmet://pin?filepath=aaa",
      true));
  EXPECT_EQ(told, 2);
}

// A peer that sends text that is not UTF-8 anyway: the instance logs it with its reason.
TEST(SingleInstanceTest, InstanceLogsTextItRefuses) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  std::atomic<int> texts = 0;
  int told = 0;
  si::Server server(
      first.listen_fd, [&](const std::string&) { ++texts; }, {}, [&] { ++told; });
  const bool answered = while_serving([&] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    const std::string frames = si::encode_frames({"file:///bad\xfe\n.png", "glimmet://open-home"});
    (void)!::write(fd, frames.data(), frames.size());
    pollfd p{fd, POLLIN, 0};
    char ack = 0;
    const bool got = ::poll(&p, 1, 3000) == 1 && ::recv(fd, &ack, 1, 0) == 1;
    ::close(fd);
    return got;
  });
  EXPECT_TRUE(answered);
  EXPECT_EQ(texts.load(), 1);
  EXPECT_EQ(told, 1);
  bool logged = false;
  for (const std::string& line : vexil_ui::shell::dlog::breadcrumbs())
    logged |=
        line.ends_with("single-instance: link not opened (not UTF-8): file:///bad\\xfe\\x0a.png");
  EXPECT_TRUE(logged);
}

TEST(SingleInstanceTest, OversizedFrameIsRefusedWithoutAnAnswer) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  std::atomic<int> texts = 0;
  si::Server server(first.listen_fd, [&](const std::string&) { ++texts; }, {});

  const bool answered = while_serving([&] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return true;
    const unsigned char huge[] = {0x7f, 0xff, 0xff, 0xff, 'x'};
    (void)!::write(fd, huge, sizeof huge);
    pollfd p{fd, POLLIN, 0};
    char ack = 0;
    const bool got = ::poll(&p, 1, 3000) == 1 && ::recv(fd, &ack, 1, 0) == 1;
    ::close(fd);
    return got;
  });
  EXPECT_FALSE(answered);
  EXPECT_EQ(texts.load(), 0);
}

// Something that is not a socket at the socket's path, or no file at its lock, is the user's: it
// is kept under a name beside it, never removed, and the start goes on to listen.
TEST(SingleInstanceTest, AnEntryOfTheWrongKindIsSetAsideAndTheStartListens) {
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  const auto lock = dir.path() / "glim.tarnell.app.lock";
  struct Case {
    const char* name;
    std::function<void()> make;
    stdfs::path named;
    stdfs::file_type kept;
  } cases[] = {
      {"folder", [&] { stdfs::create_directories(socket / "inside"); }, socket,
       stdfs::file_type::directory},
      {"file", [&] { ASSERT_TRUE(vexil_core::fs::write_file_atomic(socket, "mine").ok()); }, socket,
       stdfs::file_type::regular},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(socket.c_str(), 0600), 0); }, socket,
       stdfs::file_type::fifo},
      {"dangling link", [&] { stdfs::create_symlink(dir.path() / "gone", socket); }, socket,
       stdfs::file_type::symlink},
      {"pipe as lock", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, lock,
       stdfs::file_type::fifo},
      {"folder as lock", [&] { stdfs::create_directory(lock); }, lock, stdfs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const si::Claim claim = si::claim({}, socket);
    EXPECT_EQ(claim.kind, si::Claim::Kind::Listening) << claim.why;
    if (claim.listen_fd >= 0) ::close(claim.listen_fd);
    int kept = 0;
    for (const auto& e : stdfs::directory_iterator(dir.path())) {
      if (!e.path().filename().string().starts_with(c.named.filename().string() + ".refused-"))
        continue;
      ++kept;
      EXPECT_EQ(stdfs::symlink_status(e.path()).type(), c.kept);
      stdfs::remove_all(e.path());
    }
    EXPECT_EQ(kept, 1) << "the user's entry was not kept";
    stdfs::remove_all(socket);
    stdfs::remove_all(lock);
  }
  // A lock another process holds for long: the start waits a bounded time, then is refused
  // with the reason when no instance answers.
  {
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const si::Claim claim = si::claim({}, socket);
    EXPECT_EQ(claim.kind, si::Claim::Kind::Blocked);
    EXPECT_EQ(claim.why.rfind(lock.string() + ": held by another process", 0), 0u) << claim.why;
    // What holds the way, for the notice the start shows.
    EXPECT_EQ(claim.blocked_at, lock);
    EXPECT_TRUE(claim.blocked_held);
    ::close(held);
    stdfs::remove(lock);
  }
  // No folder for the socket at all: no guard, and the start says why.
  const auto nowhere = dir.path() / "gone" / "glim.tarnell.app";
  const si::Claim alone = si::claim({}, nowhere);
  EXPECT_EQ(alone.kind, si::Claim::Kind::Alone);
  EXPECT_EQ(alone.why, nowhere.string() + ".lock: No such file or directory");
  // A socket an ended instance left is no obstacle.
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  ::close(first.listen_fd);
  si::Claim again = si::claim({}, socket);
  EXPECT_EQ(again.kind, si::Claim::Kind::Listening);
  ::close(again.listen_fd);
}

// Something listens at the socket but never takes a start (an instance that is stopped, or one
// whose queue is full): the start is told NoAnswer once the hand-off's wait has passed, without
// removing that socket or listening beside it.
TEST(SingleInstanceTest, AListenerThatNeverAnswersIsToldWithoutBeingReplaced) {
  struct Case {
    const char* name;
    bool fill_queue;
    int peer_pid;
  } cases[] = {
      {"never accepts", false, ::getpid()},
      {"queue full", true, 0},  // no connection is made, so nobody is known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto socket = dir.path() / "glim.tarnell.app";
    vexil_ui::testing::SilentListener listener(socket, c.fill_queue ? 0 : 16);
    ASSERT_TRUE(listener.ok());
    while (c.fill_queue && listener.take_place()) {
    }
    struct stat before {};
    ASSERT_EQ(::stat(socket.c_str(), &before), 0);

    auto start = std::async(std::launch::async,
                            [&] { return si::claim({"glimmet://capture-area"}, socket); });
    ASSERT_EQ(start.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the start waits without end";
    const si::Claim claim = start.get();
    EXPECT_EQ(claim.kind, si::Claim::Kind::NoAnswer);
    EXPECT_EQ(claim.peer_pid, c.peer_pid);
    EXPECT_EQ(claim.listen_fd, -1);
    struct stat after {};
    ASSERT_EQ(::stat(socket.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was replaced";
  }
}

// A runtime folder too deep for a socket's name (107 bytes) still gives one instance: the socket
// goes to the short folder of last resort, every start finds it there, and the log says why.
TEST(SingleInstanceTest, ARuntimeFolderTooDeepForASocketsNameStillHasOneInstance) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const stdfs::path deep = dir.path() / std::string(120, 'r');
  stdfs::create_directories(deep);
  stdfs::permissions(deep, stdfs::perms::owner_all);
  const vexil_core::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", deep.string());
  const stdfs::path socket = si::socket_path();
  EXPECT_LT(socket.string().size(), 108u) << socket;
  EXPECT_EQ(socket.parent_path(), vexil_core::app_dirs::short_runtime());
  EXPECT_TRUE(vexil_ui::testing::logged("is longer than a socket's name may be", true));

  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening) << first.why;
  si::Server server(
      first.listen_fd, [](const std::string&) {}, [] {});
  const si::Claim second = while_serving([&] { return si::claim({}, si::socket_path()); });
  EXPECT_EQ(second.kind, si::Claim::Kind::HandedOff);
}

TEST(SingleInstanceTest, FramesAreLengthPrefixed) {
  EXPECT_EQ(si::encode_frames({"ab"}), std::string("\0\0\0\2ab\0\0\0\0", 10));
  EXPECT_EQ(si::encode_frames({}), std::string(4, '\0'));
}

}  // namespace
