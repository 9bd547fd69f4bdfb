#include "vexil_updater/client.h"

#include <gtest/gtest.h>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_updater/testing/feed.h"

namespace {

using namespace vexil_updater;
namespace feed = vexil_updater::testing;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;
using Kind = UpdateError::Kind;

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() : scope_(make_services()) {}

  UpdaterServices make_services() {
    UpdaterServices s = default_services();
    s.feed_url = server_.url("/glim/linux/updates/stable.json");
    s.public_key = keys_.public_base64();
    s.current = CurrentVersion{*version::parse_semver("0.3.0"), 935};
    s.updates_dir = dir_ / "updates";
    s.os_version = "2.36";
    s.manifest_timeout = std::chrono::milliseconds(1000);
    return s;
  }

  UpdateManager manager() const {
    UpdateManager m;
    m.feed_url = services()->feed_url;
    m.installation_id = "a";
    m.current = services()->current;
    return std::move(m).with_app_id("Glimmet");
  }

  // Serves `m`, signed, as the feed.
  void publish(UpdateManifest m, bool sign = true) {
    if (sign) keys_.sign_release(m, "archive");
    Route r;
    r.body = feed::to_json(m);
    server_.set_route("/glim/linux/updates/stable.json", r);
  }

  UpdateManifest offer_manifest() const {
    return feed::release("0.4.0", 1043, server_.url("/glimmet-0.4.0.zip"));
  }

  LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-client"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(3);
  feed::ServicesScope scope_;
};

TEST_F(ClientTest, OfferRules) {
  struct Case {
    const char* name;
    std::function<void(UpdateManifest&)> edit;
    bool offered;
    bool required;
  } cases[] = {
      {"newer build", [](UpdateManifest&) {}, true, false},
      {"same build and version",
       [](UpdateManifest& m) {
         m.build = 935;
         m.version = "0.3.0";
       },
       false, false},
      {"older build (downgrade)", [](UpdateManifest& m) { m.build = 934; }, false, false},
      {"disabled", [](UpdateManifest& m) { m.disabled = true; }, false, false},
      {"mandatory", [](UpdateManifest& m) { m.mandatory = true; }, true, true},
      {"minimum build above ours", [](UpdateManifest& m) { m.minimum_build = 1000; }, true, true},
      {"minimum build at ours", [](UpdateManifest& m) { m.minimum_build = 935; }, true, false},
      {"C library floor above", [](UpdateManifest& m) { m.min_os_version = "2.37"; }, false, false},
      {"C library floor met", [](UpdateManifest& m) { m.min_os_version = "2.36"; }, true, false},
      {"floor not a version", [](UpdateManifest& m) { m.min_os_version = "new"; }, true, false},
      {"outside the rollout",
       [](UpdateManifest& m) {
         m.rollout = Rollout{true, 17};
       },
       false, false},
      {"inside the rollout",
       [](UpdateManifest& m) {
         m.rollout = Rollout{true, 18};
       },
       true, false},
  };
  for (const auto& c : cases) {
    auto m = offer_manifest();
    c.edit(m);
    publish(m);
    auto r = manager().check();
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().display();
    EXPECT_EQ(r->has_value(), c.offered) << c.name;
    if (r->has_value()) {
      EXPECT_EQ((*r)->required, c.required) << c.name;
    }
  }
}

TEST_F(ClientTest, RequestHeaders) {
  publish(offer_manifest());
  ASSERT_TRUE(manager().check().ok());
  EXPECT_EQ(server_.header_of(0, "Accept"), "application/json");
  EXPECT_EQ(server_.header_of(0, "X-App-Id"), "Glimmet");
  auto blank = manager();
  blank = std::move(blank).with_app_id("   ");
  EXPECT_FALSE(blank.app_id);
  ASSERT_TRUE(blank.check().ok());
  EXPECT_EQ(server_.requests()[1].find("X-App-Id"), std::string::npos);
  auto spaced = manager();
  spaced.app_id = "  Glimmet  ";
  ASSERT_TRUE(spaced.check().ok());
  EXPECT_EQ(server_.header_of(2, "X-App-Id"), "Glimmet");
  // A proxy that does not parse is ignored: the request still arrives.
  auto proxied = manager();
  proxied.proxy = "not a proxy";
  EXPECT_TRUE(proxied.check().ok());
}

TEST_F(ClientTest, TransportFailuresAreNetworkErrors) {
  struct Case {
    const char* name;
    Route route;
  } cases[4];
  cases[0] = {"404", Route{}};
  cases[0].route.status = 404;
  cases[1] = {"503", Route{}};
  cases[1].route.status = 503;
  cases[2] = {"11 MiB", Route{}};
  cases[2].route.body = std::string(11 << 20, ' ');
  cases[3] = {"stall past the time-out", Route{}};
  cases[3].route.body = "{";
  cases[3].route.stall_ms = 5000;
  for (const auto& c : cases) {
    server_.set_route("/glim/linux/updates/stable.json", c.route);
    auto r = manager().check();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, Kind::Network) << c.name;
    EXPECT_EQ(r.error().display().rfind("network: ", 0), 0u) << r.error().display();
  }
}

TEST_F(ClientTest, ManifestAndSignatureErrorsPassThrough) {
  auto m = offer_manifest();
  keys_.sign_release(m, "archive");
  m.version = "0.4.1";  // edited after signing
  publish(m, false);
  auto r = manager().check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "bad manifest signature");

  publish(offer_manifest());
  {
    auto s = *services();
    s.public_key = feed::TestKeys::from_seed(4).public_base64();  // a foreign key
    feed::ServicesScope foreign(s);
    r = manager().check();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "bad manifest signature");
  }

  auto mac = offer_manifest();
  mac.platform = "macos";
  publish(mac);
  r = manager().check();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "platform mismatch: macos");
}

// A build without a key (blank counts) says so and never asks the feed.
TEST_F(ClientTest, BuildWithoutKeyMakesNoRequest) {
  publish(offer_manifest());
  for (const char* key : {"", "  "}) {
    auto s = *services();
    s.public_key = key;
    feed::ServicesScope none(s);
    const size_t before = server_.requests().size();
    EXPECT_FALSE(configured());
    auto r = manager().check();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::NotConfigured);
    EXPECT_EQ(r.error().display(), "updates are not set up for this build");
    EXPECT_EQ(server_.requests().size(), before);
  }
  EXPECT_TRUE(configured());
}

}  // namespace
