#include "vexil_net/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vexil_net/testing/loopback_http.h"

namespace {

namespace http = vexil_net::http;

std::vector<std::string> g_logged;
void remember(std::string_view line) { g_logged.emplace_back(line); }

// Clears the proxy environment for one test and the slot after it.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
  }
  void TearDown() override {
    http::set_proxy(std::nullopt);
    ::unsetenv("HTTP_PROXY");
  }
};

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
  http::set_proxy("http://user:s3cret@bad host:8080");
  g_logged.clear();
  auto first = http::agent(5, true, remember);
  EXPECT_FALSE(first.proxy());
  (void)http::agent(5, true, remember);
  ASSERT_EQ(g_logged.size(), 2u);
  EXPECT_EQ(g_logged[0],
            "http: ignoring invalid proxy http://bad host:8080: white space or control character");
}

TEST_F(HttpTest, ConfiguredProxyAndUpperCaseEnvironmentProxySeeRequests) {
  vexil_net::testing::LoopbackHttpServer proxy_server;
  http::set_proxy("http://127.0.0.1:" + std::to_string(proxy_server.port()));
  auto via_settings = http::agent(5, true).get("http://glimmet.invalid/one");
  ASSERT_TRUE(via_settings.ok()) << via_settings.error();
  EXPECT_EQ(via_settings->status, 200);

  http::set_proxy(std::nullopt);
  ::setenv("HTTP_PROXY", proxy_server.url("").c_str(), 1);
  auto via_env = http::agent(5, true).get("http://glimmet.invalid/two");
  ASSERT_TRUE(via_env.ok()) << via_env.error();

  auto requests = proxy_server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET http://glimmet.invalid/one HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET http://glimmet.invalid/two HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpTest, ErrorStatusesFailOnlyWhenAsked) {
  vexil_net::testing::LoopbackHttpServer server(503);
  auto failing = http::agent(5, true).get(server.url("/x"));
  ASSERT_FALSE(failing.ok());
  EXPECT_EQ(failing.error(), "HTTP status 503");
  auto delivered = http::agent(5, false).get(server.url("/x"));
  ASSERT_TRUE(delivered.ok());
  EXPECT_EQ(delivered->status, 503);
  EXPECT_EQ(delivered->body, "ok");
}

// read_at_most keeps the first bytes of a long answer and stops reading; the status still
// counts. Without it a form's cap fails the request.
TEST_F(HttpTest, LongAnswersAreCut) {
  vexil_net::testing::LoopbackHttpServer server;
  vexil_net::testing::Route long_answer;
  long_answer.fill = uint64_t{256} << 20;
  server.set_route("/x", long_answer);
  auto cut = http::agent(5, true).read_at_most(1000).post_file(
      server.url("/x"), {"f", "a.json", "application/json", "{}"});
  ASSERT_TRUE(cut.ok()) << cut.error();
  EXPECT_EQ(cut->status, 200);
  EXPECT_EQ(cut->body, std::string(1000, 'x'));
  EXPECT_TRUE(cut->truncated);
  EXPECT_LT(server.body_bytes_sent(), uint64_t{64} << 20);

  http::FormPost form;
  form.parts = {{"a", "", "", "b"}};
  form.max_body = 1000;
  auto refused = http::agent(5, true).post_form(server.url("/x"), form);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "answer body over the limit");
}

}  // namespace
