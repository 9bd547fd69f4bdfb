#include "vexil_net/stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vexil_core/testing/poll.h"
#include "vexil_net/testing/loopback_http.h"

namespace {

namespace http = vexil_net::http;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;
using Kind = http::StreamError::Kind;

struct Collected {
  http::StreamHead head;
  std::string body;
  int heads = 0;
};

http::StreamSink collect(Collected& c) {
  return {[&c](const http::StreamHead& h) {
            c.head = h;
            ++c.heads;
            return true;
          },
          [&c](std::string_view chunk) {
            c.body.append(chunk);
            return true;
          }};
}

http::StreamRequest get(std::string url) {
  http::StreamRequest r;
  r.url = std::move(url);
  return r;
}

Route route(std::string body, int status = 200) {
  Route r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

TEST(StreamGetTest, BodyRangesAndRedirects) {
  LoopbackHttpServer server;
  Route digits = route("0123456789");
  digits.ranges = true;
  server.set_route("/a", digits);
  Route moved = route("", 302);
  moved.headers = {"Location: /a"};
  server.set_route("/moved", moved);

  Collected whole;
  auto r = http::stream_get(get(server.url("/moved?x=1")), collect(whole));
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(whole.body, "0123456789");
  EXPECT_EQ(whole.heads, 1);

  Collected tail;
  auto ranged = get(server.url("/a"));
  ranged.headers = {"Range: bytes=4-"};
  r = http::stream_get(ranged, collect(tail));
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->range_start, 4u);
  EXPECT_EQ(tail.body, "456789");
  EXPECT_EQ(server.header_of(2, "range"), "bytes=4-");

  Collected past;
  ranged.headers = {"Range: bytes=10-"};
  r = http::stream_get(ranged, collect(past));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Network);
  EXPECT_EQ(r.error().status, 416);
}

TEST(StreamGetTest, FailuresAreNetworkErrorsWithTheirStatus) {
  LoopbackHttpServer server;
  server.set_route("/404", route("no", 404));
  server.set_route("/503", route("", 503));
  server.set_route("/big", route(std::string(11 << 20, 'x')));
  Route cut = route(std::string(100000, 'x'));
  cut.cut_after = 5000;
  server.set_route("/cut", cut);
  Route stall = route("abc");
  stall.stall_ms = 5000;
  server.set_route("/stall", stall);
  struct Case {
    const char* path;
    long status;
    std::chrono::milliseconds timeout;
    uint64_t max_body;
  } cases[] = {
      {"/404", 404, {}, 0},
      {"/503", 503, {}, 0},
      {"/big", 200, {}, 10 << 20},
      {"/cut", 200, {}, 0},
      {"/stall", 200, std::chrono::milliseconds(1000), 0},
  };
  for (const auto& c : cases) {
    Collected got;
    auto request = get(server.url(c.path));
    request.timeout = c.timeout;
    request.max_body = c.max_body;
    auto r = http::stream_get(request, collect(got));
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().kind, Kind::Network) << c.path;
    EXPECT_FALSE(r.error().text.empty()) << c.path;
    if (c.status >= 400) {
      EXPECT_EQ(r.error().status, c.status) << c.path;
      EXPECT_TRUE(got.body.empty()) << c.path;
    }
  }
}

TEST(StreamGetTest, PlainHttpGoesOnlyToLoopback) {
  EXPECT_TRUE(http::is_loopback_http("http://127.0.0.1:8/x"));
  EXPECT_TRUE(http::is_loopback_http("http://[::1]:8/x"));
  EXPECT_FALSE(http::is_loopback_http("http://localhost:8/x"));
  EXPECT_FALSE(http::is_loopback_http("https://127.0.0.1/x"));
  EXPECT_FALSE(http::is_loopback_http("http://127.0.0.1.example/x"));
  Collected got;
  auto r = http::stream_get(get("http://example.invalid/x"), collect(got));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Network);
  EXPECT_EQ(got.heads, 0);
  // A loopback server may not send the client on to plain http elsewhere.
  LoopbackHttpServer server;
  Route away = route("", 302);
  away.headers = {"Location: ftp://127.0.0.1/x"};
  server.set_route("/away", away);
  r = http::stream_get(get(server.url("/away")), collect(got));
  ASSERT_FALSE(r.ok());
}

TEST(StreamGetTest, CancelEndsAStalledTransferPromptly) {
  LoopbackHttpServer server;
  Route stall = route(std::string(4096, 'x'));
  // Longer than any test may run: only the cancel can end the transfer.
  stall.stall_ms = 3600 * 1000;
  stall.stall_after = 1000;
  server.set_route("/stall", stall);
  std::atomic<bool> cancel{false};
  std::atomic<size_t> received{0};
  Collected got;
  std::thread canceller([&] {
    vexil_core::testing::poll_until([&] { return received.load() >= 1000; });
    cancel.store(true);
  });
  auto request = get(server.url("/stall"));
  request.cancel = &cancel;
  auto sink = collect(got);
  sink.on_chunk = [&](std::string_view chunk) {
    got.body.append(chunk);
    received.store(got.body.size());
    return true;
  };
  auto r = http::stream_get(request, sink);
  canceller.join();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Cancelled);
  EXPECT_EQ(got.body.size(), 1000u);
}

TEST(StreamGetTest, SinkStopsTheTransfer) {
  LoopbackHttpServer server;
  server.set_route("/a", route(std::string(1 << 20, 'x')));
  auto r = http::stream_get(get(server.url("/a")), {[](const http::StreamHead&) { return true; },
                                                    [](std::string_view) { return false; }});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Sink);
  r = http::stream_get(get(server.url("/a")),
                       {[](const http::StreamHead&) { return false; }, nullptr});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Sink);
}

// Redirects stay on the scheme, host and port of the request; anything else fails the request
// before a byte of the other address is read.
TEST(StreamGetTest, RedirectsElsewhereAreRefused) {
  LoopbackHttpServer server;
  LoopbackHttpServer other;
  other.set_route("/a", route("foreign"));
  server.set_route("/a", route("ours"));
  const std::string port = std::to_string(server.port());
  const struct Case {
    const char* name;
    std::string location;
    const char* refused;  // "" when followed
  } cases[] = {
      {"relative path", "/a", ""},
      {"same origin, absolute", "http://127.0.0.1:" + port + "/a", ""},
      {"another host", "http://127.0.0.2:" + port + "/a", "http://127.0.0.2"},
      {"another port", other.url("/a"), "http://127.0.0.1"},
      {"another scheme", "https://127.0.0.1:" + port + "/a", "https://127.0.0.1"},
      {"a named host", "https://updates.example.invalid/a", "https://updates.example.invalid"},
  };
  // Every status that libcurl follows a Location on, not only the usual five.
  for (const int status : {300, 301, 302, 303, 305, 306, 307, 308, 399}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(status) + " " + c.name);
      Route moved = route("", status);
      moved.headers = {"Location: " + c.location};
      server.set_route("/moved", moved);
      Collected got;
      auto r = http::stream_get(get(server.url("/moved")), collect(got));
      if (*c.refused == '\0') {
        ASSERT_TRUE(r.ok()) << r.error().text;
        EXPECT_EQ(got.body, "ours");
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, Kind::Network);
        EXPECT_EQ(r.error().text, std::string("redirect to another address refused: ") + c.refused);
        EXPECT_EQ(got.heads, 0);
      }
    }
  }
  EXPECT_TRUE(other.requests().empty());
}

// Plain http goes only to the loopback test servers; nothing is sent elsewhere.
TEST(StreamGetTest, PlainHttpOnlyToLoopback) {
  for (const char* url :
       {"http://glimmet.invalid/x", "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    Collected got;
    auto r = http::stream_get(get(url), collect(got));
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().text, "only https addresses are allowed") << url;
  }
  EXPECT_TRUE(http::allowed_address("https://updates.glimmet.app/x"));
  EXPECT_TRUE(http::allowed_address("http://127.0.0.1:8/x"));
  EXPECT_TRUE(http::allowed_address("http://[::1]:8/x"));
  EXPECT_FALSE(http::allowed_address("http://localhost.example/x"));
}

}  // namespace
