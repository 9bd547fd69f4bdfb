#include "vexil_ui/shell/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/shell/single_instance_server.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace si = vexil_ui::shell::single_instance;
using vexil_app::settings::testing::TempDir;

// Runs `work` on a thread while the main thread serves events, until it is done.
template <class Work>
auto while_serving(Work work) {
  auto done = std::async(std::launch::async, work);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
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
  // Text that is not UTF-8 does not reach the handler.
  EXPECT_EQ(received,
            (std::vector<std::string>{"glimmet://capture-area?x=1", "file:///srv/shots/a.png"}));
  EXPECT_EQ(reveals, 1);
}

TEST(SingleInstanceTest, OversizedFrameIsRefusedWithoutAnAnswer) {
  vexil_ui::testing::qt_app();
  TempDir dir;
  const auto socket = dir.path() / "glim.tarnell.app";
  si::Claim first = si::claim({}, socket);
  ASSERT_EQ(first.kind, si::Claim::Kind::Listening);
  int texts = 0;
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
  EXPECT_EQ(texts, 0);
}

TEST(SingleInstanceTest, FramesAreLengthPrefixed) {
  EXPECT_EQ(si::encode_frames({"ab"}), std::string("\0\0\0\2ab\0\0\0\0", 10));
  EXPECT_EQ(si::encode_frames({}), std::string(4, '\0'));
}

}  // namespace
