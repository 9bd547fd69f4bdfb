#include "vexil_ui/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vexil_app/settings/general.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/loopback_http.h"

namespace {

using vexil_app::settings::ProxyKind;
using vexil_app::settings::ProxySettings;
namespace http = vexil_ui::http;

ProxySettings proxy(ProxyKind kind, std::string host, uint16_t port, std::string user = "",
                    std::string password = "") {
  ProxySettings p;
  p.kind = kind;
  p.host = std::move(host);
  p.port = port;
  p.username = std::move(user);
  p.password = std::move(password);
  return p;
}

// Clears the proxy environment for one test and the slot after it.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
  }
  void TearDown() override {
    http::apply_proxy(ProxySettings{});
    ::unsetenv("HTTP_PROXY");
  }
};

TEST_F(HttpTest, SlotHoldsTheSettingsUri) {
  struct Case {
    ProxySettings in;
    std::optional<std::string> uri;
  } cases[] = {
      {proxy(ProxyKind::Socks5, "::1", 0), "socks5://[::1]:1080"},
      {proxy(ProxyKind::Http, "h", 0, "a b", "c:d"), "http://a%20b:c%3Ad@h:8080"},
      {proxy(ProxyKind::Http, "   ", 3128), std::nullopt},
      {proxy(ProxyKind::Off, "h", 3128), std::nullopt},
  };
  for (const auto& c : cases) {
    http::apply_proxy(c.in);
    EXPECT_EQ(http::current_proxy(), c.uri) << c.in.host;
  }
}

TEST_F(HttpTest, ProxyUriCheck) {
  for (const char* good : {"http://h:8080", "socks5://[::1]:1080", "http://a%20b:c%3Ad@h:1/",
                           "HTTPS://proxy.example", "socks5h://10.0.0.1:65535"})
    EXPECT_TRUE(http::check_proxy_uri(good).ok()) << good;
  for (const char* bad :
       {"h:8080", "ftp://h:1", "http://bad host:1", "http://h:0", "http://h:65536",
        "http://h:", "http://:1", "http://[::1:1", "http://h:1/path", "http://u:p@"})
    EXPECT_FALSE(http::check_proxy_uri(bad).ok()) << bad;
  EXPECT_EQ(http::without_user_info("http://u:s3cret@h:1"), "http://h:1");
  EXPECT_EQ(http::without_user_info("http://h:1/a@b"), "http://h:1/a@b");
}

TEST_F(HttpTest, InvalidProxyIsLoggedOncePerClientWithoutThePassword) {
  http::apply_proxy(proxy(ProxyKind::Http, "bad host", 8080, "user", "s3cret"));
  auto count_lines = [] {
    int n = 0;
    for (const auto& crumb : vexil_ui::shell::dlog::breadcrumbs()) {
      if (crumb.find("http: ignoring invalid proxy ") == std::string::npos) continue;
      ++n;
      EXPECT_EQ(crumb.find("s3cret"), std::string::npos) << crumb;
      EXPECT_EQ(crumb.find("user"), std::string::npos) << crumb;
      EXPECT_NE(crumb.find("http://bad host:8080: white space or control character"),
                std::string::npos)
          << crumb;
    }
    return n;
  };
  const int before = count_lines();
  auto first = http::agent(5, true);
  EXPECT_EQ(count_lines(), before + 1);
  EXPECT_FALSE(first.proxy());
  auto second = http::agent(5, true);
  EXPECT_EQ(count_lines(), before + 2);
}

TEST_F(HttpTest, ConfiguredProxyAndUpperCaseEnvironmentProxySeeRequests) {
  vexil_ui::testing::LoopbackHttpServer proxy_server;
  http::apply_proxy(proxy(ProxyKind::Http, "127.0.0.1", proxy_server.port()));
  auto via_settings = http::agent(5, true).get("http://glimmet.invalid/one");
  ASSERT_TRUE(via_settings.ok()) << via_settings.error();
  EXPECT_EQ(via_settings->status, 200);

  http::apply_proxy(ProxySettings{});
  ::setenv("HTTP_PROXY", proxy_server.url("").c_str(), 1);
  auto via_env = http::agent(5, true).get("http://glimmet.invalid/two");
  ASSERT_TRUE(via_env.ok()) << via_env.error();

  auto requests = proxy_server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET http://glimmet.invalid/one HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET http://glimmet.invalid/two HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpTest, ErrorStatusesFailOnlyWhenAsked) {
  vexil_ui::testing::LoopbackHttpServer server(503);
  auto failing = http::agent(5, true).get(server.url("/x"));
  ASSERT_FALSE(failing.ok());
  EXPECT_EQ(failing.error(), "HTTP status 503");
  auto delivered = http::agent(5, false).get(server.url("/x"));
  ASSERT_TRUE(delivered.ok());
  EXPECT_EQ(delivered->status, 503);
  EXPECT_EQ(delivered->body, "ok");
}

}  // namespace
