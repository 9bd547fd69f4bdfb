#include "vexil_updater/installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_updater/client.h"
#include "vexil_updater/download.h"
#include "vexil_updater/testing/feed.h"
#include "vexil_updater/verify.h"

namespace {
namespace installer_test {

using namespace vexil_updater;
namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;
using feed::ZipEntry;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;
using Kind = UpdateError::Kind;

std::string read(const stdfs::path& p) { return vexil_core::fs::read_file(p).value_or(""); }

void write(const stdfs::path& p, const std::string& text, unsigned mode = 0644) {
  stdfs::create_directories(p.parent_path());
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(p, text, mode).ok());
  ::chmod(p.c_str(), mode);
}

// Every path under `dir` (links not followed), relative.
std::set<std::string> tree(const stdfs::path& dir) {
  std::set<std::string> out;
  for (auto it = stdfs::recursive_directory_iterator(dir);
       it != stdfs::recursive_directory_iterator(); ++it)
    out.insert(stdfs::relative(it->path(), dir).string());
  return out;
}

// An installed 0.3.0 (build 935) under a temporary data folder, a feed on the loopback server
// and the test keys.
class InstallerTest : public ::testing::Test {
 public:
  InstallerTest() : scope_(make_services()) {
    write(root() / "versions/0.3.0/bin/glimmet", "#!/bin/sh\n", 0755);
    write(root() / "versions/0.3.0/share/glimmet/app-id", "glim.tarnell.app\n");
    stdfs::create_directory_symlink("versions/0.3.0", root() / "current");
    publish(feed::version_folder());
  }

  UpdaterServices make_services() {
    UpdaterServices s = default_services();
    s.feed_url = server_.url("/glim/linux/updates/stable.json");
    s.public_key = keys_.public_base64();
    s.current = CurrentVersion{*version::parse_semver("0.3.0"), 935};
    s.exe = root() / "versions/0.3.0/bin/glimmet-agent";
    s.updates_dir = dir_ / "updates";
    s.os_version = "2.36";
    return s;
  }

  stdfs::path root() const { return dir_ / "data" / "glimmet"; }
  std::string current_target() const { return stdfs::read_symlink(root() / "current").string(); }

  // Serves a signed 0.4.0 (build `build`) made of `entries`, the archive possibly swapped for
  // `served` after signing.
  void publish(const std::vector<ZipEntry>& entries, uint64_t build = 1043,
               std::optional<std::string> served = std::nullopt) {
    archive_ = feed::make_zip(entries);
    manifest_ = feed::release("0.4.0", build, server_.url("/glimmet-0.4.0.zip"));
    keys_.sign_release(manifest_, archive_);
    Route zip;
    zip.body = served.value_or(archive_);
    zip.ranges = true;
    server_.set_route("/glimmet-0.4.0.zip", zip);
    Route m;
    m.body = feed::to_json(manifest_);
    server_.set_route("/glim/linux/updates/stable.json", m);
  }

  UpdateManager manager() const {
    UpdateManager m;
    m.feed_url = services()->feed_url;
    m.installation_id = "x";
    m.current = services()->current;
    return m;
  }

  // check, download, verify and install, as the updater window does them.
  vexil_core::Result<stdfs::path, UpdateError> update() {
    auto offer = manager().check();
    if (!offer.ok()) return vexil_core::Err{offer.error()};
    if (!offer->has_value()) return vexil_core::Err{UpdateError::network("up to date")};
    const UpdateManifest& m = (*offer)->manifest;
    std::atomic<bool> cancel{false};
    auto path = download::download(m, nullptr, cancel, std::nullopt, std::nullopt);
    if (!path.ok()) return vexil_core::Err{path.error()};
    downloaded_ = *path;
    if (auto v = verify::verify_download(*path, m.artifact); !v.ok())
      return vexil_core::Err{v.error()};
    return installer::install(m, *path);
  }

  void expect_untouched() {
    EXPECT_EQ(current_target(), "versions/0.3.0");
    EXPECT_EQ(tree(root() / "versions"),
              (std::set<std::string>{"0.3.0", "0.3.0/bin", "0.3.0/bin/glimmet", "0.3.0/share",
                                     "0.3.0/share/glimmet", "0.3.0/share/glimmet/app-id"}));
    EXPECT_EQ(tree(root()).count("x"), 0u);
    EXPECT_FALSE(stdfs::exists(dir_ / "x"));
  }

  LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-install"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(9);
  feed::ServicesScope scope_;
  std::string archive_;
  UpdateManifest manifest_;
  stdfs::path downloaded_;
};

// `current` stays until the new version has answered (the health check moves it).
TEST_F(InstallerTest, GoodUpdateInstallsBesideAndRecordsTheAttempt) {
  auto exe = update();
  ASSERT_TRUE(exe.ok()) << exe.error().display();
  EXPECT_EQ(*exe, root() / "versions/0.4.0/bin/glimmet");
  EXPECT_EQ(current_target(), "versions/0.3.0");
  EXPECT_EQ(read(root() / "versions/0.4.0/share/glimmet/app-id"), "glim.tarnell.app\n");
  struct stat st {};
  ASSERT_EQ(::stat(exe->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat((root() / "versions/0.4.0/share/glimmet/app-id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  for (const auto& name : tree(root() / "versions"))
    EXPECT_EQ(name.rfind(".incoming", 0), std::string::npos) << name;
  EXPECT_FALSE(stdfs::exists(root() / "current.new"));

  const std::string state = read(dir_ / "updates/update-state.json");
  const std::string stamp = installer::utc_timestamp();
  ASSERT_EQ(stamp.size(), 20u);
  const size_t at = state.find("\"attempted_at\": \"") + 17;
  ASSERT_GT(at, 17u) << state;
  EXPECT_EQ(state.substr(0, at) + state.substr(at + 20),
            "{\n  \"previous_version\": \"0.3.0\",\n  \"previous_build\": 935,\n"
            "  \"target_version\": \"0.4.0\",\n  \"target_build\": 1043,\n"
            "  \"attempted_at\": \"\",\n  \"status\": \"pending\",\n"
            "  \"target_sha256\": \"" +
                manifest_.artifact.sha256 +
                "\",\n"
                "  \"failure\": \"\",\n  \"reported\": false\n}");
  EXPECT_EQ(state[at + 19], 'Z');
}

TEST_F(InstallerTest, RefusalsLeaveTheRunningVersion) {
  struct Case {
    const char* name;
    std::function<void(InstallerTest&)> arrange;
    const char* error;  // the display text starts so
    bool downloaded_file_stays;
  } cases[] = {
      {"tampered artifact",
       [](InstallerTest& t) {
         std::string bad = t.archive_;
         bad[bad.size() / 2] ^= 1;
         t.publish(feed::version_folder(), 1043, bad);
       },
       "sha256 mismatch", false},
      {"foreign key",
       [](InstallerTest&) {
         auto s = *services();
         s.public_key = feed::TestKeys::from_seed(10).public_base64();
         set_services(s);
       },
       "bad manifest signature", false},
      {"edited manifest",
       [](InstallerTest& t) {
         auto m = t.manifest_;
         m.artifact.url = t.server_.url("/other.zip");
         Route r;
         r.body = feed::to_json(m);
         t.server_.set_route("/glim/linux/updates/stable.json", r);
       },
       "bad manifest signature", false},
      {"downgrade", [](InstallerTest& t) { t.publish(feed::version_folder(), 934); },
       "network: up to date", false},
      {"parent entry",
       [](InstallerTest& t) {
         auto e = feed::version_folder();
         e.push_back(feed::file("../x", "outside"));
         t.publish(e);
       },
       "invalid bundle: entry escapes or repeats its folder: ../x", true},
      {"absolute entry",
       [](InstallerTest& t) {
         auto e = feed::version_folder();
         e.push_back(feed::file("/etc/x", "outside"));
         t.publish(e);
       },
       "invalid bundle: absolute entry name: /etc/x", true},
      {"symlink entry",
       [](InstallerTest& t) {
         auto e = feed::version_folder();
         e.insert(e.begin(), ZipEntry{"lib", "/etc", ZipEntry::Kind::Symlink, 0777});
         t.publish(e);
       },
       "invalid bundle: link or device entry: lib", true},
      {"foreign application",
       [](InstallerTest& t) { t.publish(feed::version_folder("org.example.other")); },
       "invalid bundle: foreign application identifier: org.example.other", true},
      {"identifier that only contains ours",
       [](InstallerTest& t) { t.publish(feed::version_folder("glim.tarnell.app.evil")); },
       "invalid bundle: foreign application identifier", true},
      {"no program",
       [](InstallerTest& t) {
         t.publish({feed::file("share/glimmet/app-id", "glim.tarnell.app")});
       },
       "invalid bundle: bin/glimmet missing or not executable", true},
      {"program not executable",
       [](InstallerTest& t) {
         t.publish({feed::file("bin/glimmet", "x", 0644),
                    feed::file("share/glimmet/app-id", "glim.tarnell.app")});
       },
       "invalid bundle: bin/glimmet missing or not executable", true},
      {"full disk when unpacking",
       [](InstallerTest&) {
         auto s = *services();
         s.free_space =
             [n = 0](const stdfs::path&) mutable -> vexil_core::Result<uint64_t, std::error_code> {
           return uint64_t{++n == 1 ? 1u << 30 : 5u};  // the download fits, the unpacking not
         };
         set_services(s);
       },
       "io: No space left on device (os error 28)", true},
      {"full disk from the writer",
       [](InstallerTest&) {
         auto s = *services();
         s.write_all = [n = 0](int fd, const void* data, size_t size) mutable {
           if (++n > 1) return std::make_error_code(std::errc::no_space_on_device);
           return default_services().write_all(fd, data, size);
         };
         set_services(s);
       },
       "io: No space left on device (os error 28)", true},
  };
  const UpdaterServices base = *services();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_services(base);
    stdfs::remove_all(dir_ / "updates");
    publish(feed::version_folder());
    c.arrange(*this);
    downloaded_.clear();
    auto r = update();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display().rfind(c.error, 0), 0u) << r.error().display();
    expect_untouched();
    if (c.downloaded_file_stays) {
      EXPECT_TRUE(stdfs::exists(downloaded_));
    } else if (!downloaded_.empty()) {
      EXPECT_FALSE(stdfs::exists(downloaded_));
    }
  }
  set_services(base);
}

TEST_F(InstallerTest, DowngradeIsRefusedByTheInstallerToo) {
  publish(feed::version_folder(), 934);
  const stdfs::path zip = dir_ / "a.zip";
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(zip, archive_).ok());
  auto r = installer::install(manifest_, zip);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(),
            "invalid bundle: version 0.4.0 (934) is not newer than the running one");
  expect_untouched();
}

TEST_F(InstallerTest, CutConnectionFailsThenResumes) {
  Route cut;
  cut.body = archive_;
  cut.ranges = true;
  cut.cut_after = archive_.size() / 2;
  server_.set_route("/glimmet-0.4.0.zip", cut);
  auto r = update();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display().rfind("network: ", 0), 0u);
  expect_untouched();
  cut.cut_after = UINT64_MAX;
  server_.set_route("/glimmet-0.4.0.zip", cut);
  r = update();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_TRUE(stdfs::exists(root() / "versions/0.4.0/bin/glimmet"));
}

TEST_F(InstallerTest, OnlyAnInstalledVersionUpdates) {
  for (const char* exe : {"/usr/bin/glimmet", "", "/tmp/versions/0.3.0/glimmet"}) {
    auto s = *services();
    s.exe = exe;
    feed::ServicesScope scope(s);
    auto r = installer::install(manifest_, dir_ / "none.zip");
    ASSERT_FALSE(r.ok()) << exe;
    EXPECT_EQ(r.error().display(), "not running from an installed version") << exe;
  }
}

// Relaunching replaces the process (the stub writes its own id and arguments) with the previous
// version's entry as the watcher. Without a runnable watcher nothing else starts: the new version
// never runs unwatched, and `current` stays on the previous version.
TEST_F(InstallerTest, RelaunchStartsTheWatcherAndNeverAnUnwatchedCopy) {
  const stdfs::path new_pid = dir_ / "new.pid";
  const stdfs::path old_pid = dir_ / "old.pid";
  write(root() / "versions/0.4.0/bin/glimmet", "#!/bin/sh\necho $$ $@ > " + new_pid.string() + "\n",
        0755);
  write(root() / "versions/0.3.0/bin/glimmet", "#!/bin/sh\necho $$ $@ > " + old_pid.string() + "\n",
        0755);
  auto here = installer::current_installation();
  ASSERT_TRUE(here.ok());

  const auto run_relaunch = [&](int expected_status) {
    stdfs::remove(new_pid);
    stdfs::remove(old_pid);
    pid_t child = ::fork();
    if (child == 0) {
      installer::relaunch(root() / "versions/0.4.0/bin/glimmet", *here);
      ::_exit(99);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected_status) << status;
    return std::to_string(child);
  };

  std::string child = run_relaunch(0);
  EXPECT_EQ(read(old_pid), child + " --after-update\n");
  EXPECT_FALSE(stdfs::exists(new_pid));

  ::chmod((root() / "versions/0.3.0/bin/glimmet").c_str(), 0644);
  run_relaunch(99);
  EXPECT_FALSE(stdfs::exists(new_pid));
  EXPECT_FALSE(stdfs::exists(old_pid));
  EXPECT_EQ(current_target(), "versions/0.3.0");
}

}  // namespace installer_test
}  // namespace
