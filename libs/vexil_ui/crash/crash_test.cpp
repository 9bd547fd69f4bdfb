#include "vexil_ui/crash/crash.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "vexil_app/settings/general.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/value.h"
#include "vexil_core/panic.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/threads.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/http.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/log.h"

namespace {

namespace stdfs = std::filesystem;
namespace crash = vexil_ui::crash;
using vexil_app::settings::testing::TempDir;

void touch(const stdfs::path& p, const std::string& text = "{}") {
  stdfs::create_directories(p.parent_path());
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(p, text).ok());
}

TEST(CrashPendingTest, NewestReportFirstAndOnlyJsonFiles) {
  TempDir dir;
  const stdfs::path pending = dir.path() / "pending";
  for (const char* name : {"panic-18c0a1b2c3d-10.json", "panic-18c0a1b2c3e-10.json", "notes.JSON",
                           ".json", "a.json", "b.json.tmp"})
    touch(pending / name);
  auto list = crash::pending_artifacts(dir.path());
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"panic-18c0a1b2c3e-10.json",
                                             "panic-18c0a1b2c3d-10.json", "a.json"}));
  EXPECT_TRUE(crash::pending_artifacts(dir.path() / "missing").empty());
}

// An upload still under way as the process ends is given up: once end_upload returns its thread
// is gone, its request was cut off (not ended by its own time limit, half a minute on) and the
// report stays pending for the next start.
TEST(CrashPendingTest, AnUploadUnderWayIsGivenUpAsTheProcessEnds) {
  TempDir dir;
  const vexil_core::testing::ScopedEnv state("XDG_STATE_HOME", dir.path().string());
  const stdfs::path report = crash::crashes_root() / "pending" / "panic-18c0a1b2c3d-10.json";
  touch(report);
  vexil_net::testing::LoopbackHttpServer server;
  vexil_net::testing::Route stall;
  stall.body = "ok";
  stall.stall_ms = 3600 * 1000;  // longer than any test: only giving up ends the request
  server.set_route("/crash", stall);
  vexil_app::settings::AdvancedSettings advanced;
  advanced.crash_reporting = true;
  advanced.crash_upload_url = server.url("/crash");

  crash::spawn_upload(advanced);
  ASSERT_TRUE(vexil_core::testing::poll_until([&] { return !server.requests().empty(); }));
  crash::end_upload();
  EXPECT_EQ(vexil_core::testing::threads_named("vexil-crash-upload"), 0u);
  EXPECT_TRUE(
      vexil_ui::testing::logged("crash: upload " + report.string() + " failed: Callback aborted"));
  EXPECT_EQ(crash::pending_artifacts(), std::vector<stdfs::path>{report});
  crash::end_upload();  // none under way: nothing to do
}

TEST(CrashPendingTest, FailedUploadStaysAndAcceptedOneMoves) {
  TempDir dir;
  touch(dir.path() / "pending" / "panic-18c0a1b2c3d-10.json", "{\"n\": 1}");
  touch(dir.path() / "pending" / "panic-18c0a1b2c3e-10.json", "{\"n\": 2}");
  vexil_net::testing::LoopbackHttpServer server(500);

  crash::upload_pending(crash::pending_artifacts(dir.path()), server.url("/crash"), dir.path());
  EXPECT_EQ(crash::pending_artifacts(dir.path()).size(), 2u);

  server.set_status(200);
  crash::upload_pending(crash::pending_artifacts(dir.path()), server.url("/crash"), dir.path());
  EXPECT_TRUE(crash::pending_artifacts(dir.path()).empty());
  EXPECT_TRUE(stdfs::exists(dir.path() / "uploaded" / "panic-18c0a1b2c3e-10.json"));
  EXPECT_TRUE(stdfs::exists(dir.path() / "uploaded" / "panic-18c0a1b2c3d-10.json"));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i : {0u, 2u}) {  // each round sends the newer report first
    EXPECT_NE(requests[i].find("filename=\"panic-18c0a1b2c3e-10.json\""), std::string::npos);
    EXPECT_NE(requests[i + 1].find("filename=\"panic-18c0a1b2c3d-10.json\""), std::string::npos);
  }
  EXPECT_EQ(requests[2].rfind("POST /crash HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[2].find("name=\"upload_file_minidump\""), std::string::npos);
  EXPECT_NE(requests[2].find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(requests[2].find("{\"n\": 2}"), std::string::npos);
}

// Only a 2xx answer means a report arrived: a redirect or an error keeps it pending. A huge
// answer is read only up to the uploader's limit.
TEST(CrashPendingTest, OnlyTwoHundredsCountAndAnswersAreCapped) {
  TempDir dir;
  const stdfs::path report = dir.path() / "pending" / "panic-18c0a1b2c3d-10.json";
  touch(report, "{\"n\": 1}");
  vexil_net::testing::LoopbackHttpServer server;
  for (int status : {302, 301, 304, 404, 500}) {
    vexil_net::testing::Route r;
    r.status = status;
    r.headers = {"Location: https://elsewhere.invalid/"};
    server.set_route("/crash", r);
    crash::upload_pending(crash::pending_artifacts(dir.path()), server.url("/crash"), dir.path());
    EXPECT_TRUE(stdfs::exists(report)) << status;
  }
  vexil_net::testing::Route huge;
  huge.fill = uint64_t{1} << 30;  // 1 GiB
  server.set_route("/crash", huge);
  crash::upload_pending(crash::pending_artifacts(dir.path()), server.url("/crash"), dir.path());
  EXPECT_FALSE(stdfs::exists(report));
  EXPECT_TRUE(stdfs::exists(dir.path() / "uploaded" / report.filename()));
  // The client stopped near its limit (socket buffers let a few MiB more through).
  EXPECT_LT(server.body_bytes_sent(), uint64_t{64} << 20);
}

// Reports go out over https; plain http only to the loopback test servers.
TEST(CrashPendingTest, PlainHttpElsewhereIsRefused) {
  TempDir dir;
  touch(dir.path() / "pending" / "panic-18c0a1b2c3d-10.json");
  crash::upload_pending(crash::pending_artifacts(dir.path()), "http://crash.glimmet.invalid/x",
                        dir.path());
  EXPECT_EQ(crash::pending_artifacts(dir.path()).size(), 1u);
}

// Runs `fail` in a child that reports crashes into `state_home` with a proxy password configured,
// and answers how the child ended.
int crash_child(const stdfs::path& state_home, bool reporting, const std::function<void()>& fail) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    vexil_app::settings::ProxySettings proxy;
    proxy.kind = vexil_app::settings::ProxyKind::Http;
    proxy.host = "bad host";
    proxy.username = "someone";
    proxy.password = "pw-s3cret";
    vexil_ui::http::apply_proxy(proxy);
    (void)vexil_ui::http::agent(5, true);  // logs the refused proxy
    vexil_app::settings::AdvancedSettings advanced;
    advanced.crash_reporting = reporting;
    crash::init(advanced);
    vexil_ui::shell::dlog::log_line("last line but one");
    vexil_ui::shell::dlog::log_line("last line");
    fail();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(CrashReportTest, EachFailureLeavesOnePrivateReportAndDiesByItsSignal) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    int signal;
    const char* message;
  } cases[] = {
      {"panic", [] { VEXIL_PANIC("invariant broken"); }, SIGABRT, "invariant broken"},
      {"segv",
       [] {
         // Not null, so that the undefined-behaviour checker leaves the fault to the hardware.
         volatile int* volatile nowhere = reinterpret_cast<volatile int*>(uintptr_t{16});
         *nowhere = 1;
       },
       SIGSEGV, "fatal signal SIGSEGV at address 0x10"},
      {"exception", [] { std::thread([] { throw std::runtime_error("boom"); }).join(); }, SIGABRT,
       "uncaught exception: boom"},
  };
  const char* kMembers[] = {"event_id",    "session_id",    "timestamp",      "crash_type",
                            "app_version", "git_sha",       "os_version",     "arch",
                            "cpu",         "gpu",           "memory_bytes",   "locale",
                            "screen_size", "panic_message", "panic_location", "backtrace",
                            "breadcrumbs"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    int status = crash_child(dir.path(), true, c.fail);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const stdfs::path root = dir.path() / "Glimmet" / "crashes";
    auto reports = crash::pending_artifacts(root);
    ASSERT_EQ(reports.size(), 1u);
    std::vector<stdfs::path> all;
    for (const auto& e : stdfs::directory_iterator(root / "pending")) all.push_back(e.path());
    EXPECT_EQ(all.size(), 1u) << "no temporary file is left";
    const std::string name = reports[0].filename().string();
    EXPECT_EQ(name.rfind("panic-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(reports[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root / "pending").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto text = vexil_core::fs::read_file(reports[0]);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->find("pw-s3cret"), std::string::npos);
    auto value = vexil_core::json::parse_value(*text);
    ASSERT_TRUE(value.ok()) << *text;
    const auto& members = value->as_object();
    ASSERT_EQ(members.size(), 17u);
    for (size_t i = 0; i < 17; ++i) EXPECT_EQ(members[i].key, kMembers[i]);
    const std::string event_id = value->find("event_id")->as_string();
    EXPECT_EQ(name, "panic-" + event_id + ".json");
    EXPECT_EQ(value->find("panic_message")->as_string(), c.message);
    EXPECT_FALSE(value->find("backtrace")->as_string().empty());
    const auto& crumbs = value->find("breadcrumbs")->as_array();
    ASSERT_GE(crumbs.size(), 2u);
    EXPECT_TRUE(crumbs.back().as_string().ends_with(" last line"));
    EXPECT_TRUE(crumbs[crumbs.size() - 2].as_string().ends_with(" last line but one"));
  }
}

TEST(CrashReportTest, DisabledReportingWritesNothing) {
  TempDir dir;
  int status = crash_child(dir.path(), false, [] { VEXIL_PANIC("invariant broken"); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(crash::pending_artifacts(dir.path() / "Glimmet" / "crashes").empty());
}

TEST(CrashReportTest, ScreenSizeIsKept) {
  crash::note_screen_size(1920, 1080);
  EXPECT_EQ(crash::screen_size(), (std::pair<uint32_t, uint32_t>{1920, 1080}));
}

}  // namespace
