#include "vexil_ui/http.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_app/settings/general.h"
#include "vexil_ui/shell/dlog.h"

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

class HttpTest : public ::testing::Test {
 protected:
  void TearDown() override { http::apply_proxy(ProxySettings{}); }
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

}  // namespace
