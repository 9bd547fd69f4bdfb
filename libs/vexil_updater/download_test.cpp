#include "vexil_updater/download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_updater/testing/feed.h"
#include "vexil_updater/verify.h"

namespace {

using namespace vexil_updater;
namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;
using Kind = UpdateError::Kind;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::string read(const stdfs::path& p) { return vexil_core::fs::read_file(p).value_or(""); }

class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() : scope_(make_services()) {
    body_ = pattern(300000);
    Route r;
    r.body = body_;
    r.ranges = true;
    server_.set_route("/glimmet-0.4.0.zip", r);
    manifest_ = feed::release("0.4.0", 1043, server_.url("/glimmet-0.4.0.zip?sig=1"));
    keys_.sign_release(manifest_, body_);
  }

  UpdaterServices make_services() {
    UpdaterServices s = default_services();
    s.public_key = keys_.public_base64();
    s.updates_dir = dir_ / "updates";
    return s;
  }

  stdfs::path release() const { return dir_ / "updates" / "0.4.0"; }
  stdfs::path final_path() const { return release() / "glimmet-0.4.0.zip"; }
  stdfs::path part_path() const { return release() / "glimmet-0.4.0.zip.part"; }

  // A partial file as an earlier download of the archive with digest `begun_for` leaves it.
  void leave_partial(std::string_view bytes, std::string begun_for = {}) {
    stdfs::create_directories(release());
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(part_path(), bytes).ok());
    if (begun_for.empty()) begun_for = manifest_.artifact.sha256;
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(part_record(), begun_for).ok());
  }
  stdfs::path part_record() const { return release() / "glimmet-0.4.0.zip.part.sha256"; }

  vexil_core::Result<stdfs::path, UpdateError> run(std::vector<uint64_t>* reports = nullptr) {
    return download::download(
        manifest_,
        [reports](uint64_t done, uint64_t) {
          if (reports) reports->push_back(done);
        },
        cancel_, std::nullopt, std::string("Glimmet"));
  }

  LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-download"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(5);
  feed::ServicesScope scope_;
  std::string body_;
  UpdateManifest manifest_;
  std::atomic<bool> cancel_{false};
};

TEST_F(DownloadTest, FullDownloadIsPrivateAndVerifies) {
  std::vector<uint64_t> reports;
  auto path = run(&reports);
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(*path, final_path());
  EXPECT_EQ(read(*path), body_);
  EXPECT_FALSE(stdfs::exists(part_path()));
  EXPECT_EQ(reports.back(), body_.size());
  EXPECT_EQ(server_.header_of(0, "X-App-Id"), "Glimmet");
  EXPECT_EQ(server_.header_of(0, "Range"), "");
  struct stat st {};
  ASSERT_EQ(::stat(release().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(verify::verify_download(*path, manifest_.artifact).ok());

  // A final file is answered again without a request.
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(server_.requests().size(), 1u);
}

// An archive left by an earlier download of this version whose digest is not the manifest's (a
// corrected re-release) is fetched again, and the new one verifies.
TEST_F(DownloadTest, StaleArchiveWithAnotherDigestIsFetchedAgain) {
  stdfs::create_directories(release());
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(final_path(), pattern(1000) + "old").ok());
  auto path = run();
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(read(*path), body_);
  EXPECT_TRUE(verify::verify_download(*path, manifest_.artifact).ok());
}

TEST_F(DownloadTest, ResumesAPartialFileWithARange) {
  leave_partial(body_.substr(0, 1000));
  std::vector<uint64_t> reports;
  auto path = run(&reports);
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(server_.header_of(0, "Range"), "bytes=1000-");
  EXPECT_EQ(read(*path), body_);
  ASSERT_FALSE(reports.empty());
  EXPECT_GT(reports.front(), 1000u);  // 1,000 plus the first chunk
}

TEST_F(DownloadTest, ServerThatIgnoresTheRangeRestartsTheFile) {
  Route plain;
  plain.body = body_;
  server_.set_route("/glimmet-0.4.0.zip", plain);
  leave_partial(std::string(1000, 'Z'));
  std::vector<uint64_t> reports;
  auto path = run(&reports);
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(server_.header_of(0, "Range"), "bytes=1000-");
  EXPECT_EQ(read(*path), body_);
  EXPECT_EQ(reports.back(), body_.size());  // counted from 0, not from the partial's end
  EXPECT_TRUE(verify::verify_download(*path, manifest_.artifact).ok());
}

TEST_F(DownloadTest, PartialOfTheFullSizeIsRenamedWithoutARequest) {
  leave_partial(body_);
  auto path = run();
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(read(*path), body_);
  EXPECT_FALSE(stdfs::exists(part_record()));
}

// A partial file is resumed only from bytes that can be shown to be this archive's: each case
// ends with the archive itself, fetched with the requests the table names.
TEST_F(DownloadTest, PartialFilesAreResumedOnlyFromAVerifiablePrefix) {
  std::string damaged = body_;
  damaged[10] ^= 1;
  const std::string other_archive(64, 'c');
  const struct Case {
    const char* name;
    std::string bytes;
    std::string begun_for;            // "" the manifest's digest; "none" no record
    std::vector<std::string> ranges;  // the Range header of each request
  } cases[] = {
      {"full size, the archive", body_, "", {}},
      {"full size, damaged", damaged, "", {""}},
      {"full size, another archive's record", body_, other_archive, {""}},
      {"full size, no record", damaged, "none", {""}},
      {"prefix of the archive", body_.substr(0, 1000), "", {"bytes=1000-"}},
      {"damaged prefix", damaged.substr(0, 1000), "", {"bytes=1000-", ""}},
      {"prefix begun for another archive", damaged.substr(0, 1000), other_archive, {""}},
      {"prefix without a record", damaged.substr(0, 1000), "none", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    stdfs::remove_all(release(), ec);
    const size_t before = server_.requests().size();
    leave_partial(c.bytes, c.begun_for == "none" ? "" : c.begun_for);
    if (c.begun_for == "none") stdfs::remove(part_record());
    auto path = run();
    ASSERT_TRUE(path.ok()) << path.error().display();
    EXPECT_EQ(read(*path), body_);
    EXPECT_TRUE(verify::verify_download(*path, manifest_.artifact).ok());
    ASSERT_EQ(server_.requests().size() - before, c.ranges.size());
    for (size_t i = 0; i < c.ranges.size(); ++i)
      EXPECT_EQ(server_.header_of(before + i, "Range"), c.ranges[i]) << i;
    EXPECT_FALSE(stdfs::exists(part_record()));
  }
}

TEST_F(DownloadTest, BrokenRangeAnswersRestartFromZero) {
  // A partial longer than the archive of unknown size: the server answers 416.
  manifest_.artifact.size = 0;
  leave_partial(std::string(400000, 'Z'));
  auto path = run();
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(read(*path), body_);
  ASSERT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(server_.header_of(1, "Range"), "");
  stdfs::remove(*path);

  // A 206 that starts elsewhere than asked.
  Route wrong;
  wrong.body = body_;
  wrong.ranges = true;
  wrong.range_start_override = 0;
  server_.set_route("/glimmet-0.4.0.zip", wrong);
  manifest_.artifact.size = body_.size();
  leave_partial(body_.substr(0, 5000));
  path = run();
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(read(*path), body_);
}

TEST_F(DownloadTest, CutConnectionKeepsThePartialAndResumesLater) {
  Route cut;
  cut.body = body_;
  cut.ranges = true;
  cut.cut_after = 120000;
  server_.set_route("/glimmet-0.4.0.zip", cut);
  auto failed = run();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, Kind::Network);
  EXPECT_EQ(failed.error().display().rfind("network: ", 0), 0u);
  EXPECT_EQ(read(part_path()), body_.substr(0, 120000));

  cut.cut_after = UINT64_MAX;
  server_.set_route("/glimmet-0.4.0.zip", cut);
  auto path = run();
  ASSERT_TRUE(path.ok()) << path.error().display();
  EXPECT_EQ(server_.header_of(1, "Range"), "bytes=120000-");
  EXPECT_TRUE(verify::verify_download(*path, manifest_.artifact).ok());
}

TEST_F(DownloadTest, CancelDuringAStallIsPromptAndKeepsThePartial) {
  Route stall;
  stall.body = body_;
  stall.ranges = true;
  stall.stall_after = 2000;
  // Longer than any test may run: only the cancel can end the download.
  stall.stall_ms = 3600 * 1000;
  server_.set_route("/glimmet-0.4.0.zip", stall);
  std::atomic<uint64_t> seen{0};
  std::thread canceller([&] {
    vexil_core::testing::poll_until([&] { return seen.load() >= 2000; });
    cancel_.store(true);
  });
  auto r = download::download(
      manifest_, [&](uint64_t done, uint64_t) { seen.store(done); }, cancel_, std::nullopt,
      std::nullopt);
  canceller.join();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "cancelled");
  EXPECT_EQ(read(part_path()), body_.substr(0, 2000));
}

TEST_F(DownloadTest, SizeChecks) {
  // The server sends more than promised.
  manifest_.artifact.size = 1000;
  auto r = run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Network);
  // Less than promised.
  manifest_.artifact.size = body_.size() + 10;
  r = run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "network: download size mismatch: 300000 != 300010");
  // No size promised: the body decides.
  stdfs::remove_all(release());
  manifest_.artifact.size = 0;
  r = run();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(read(*r), body_);
}

TEST_F(DownloadTest, FullDiskIsAnIoError) {
  auto s = *services();
  s.free_space = [](const stdfs::path&) -> vexil_core::Result<uint64_t, std::error_code> {
    return uint64_t{1000};
  };
  {
    feed::ServicesScope probe(s);
    auto r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "io: No space left on device (os error 28)");
    EXPECT_TRUE(server_.requests().empty());
  }
  s = *services();
  s.write_all = [](int, const void*, size_t) {
    return std::make_error_code(std::errc::no_space_on_device);
  };
  feed::ServicesScope writer(s);
  auto r = run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "io: No space left on device (os error 28)");
  EXPECT_FALSE(stdfs::exists(final_path()));
}

TEST_F(DownloadTest, OneDownloadOfAReleaseAtATime) {
  leave_partial("");
  int fd = ::open(part_path().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto r = run();
  ::close(fd);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::Io);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadTest, PathsComeOnlyFromSafeNames) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://x/a/Glimmet-0.4.0.zip?sig=..%2F", "Glimmet-0.4.0.zip"},
      {"https://x/a/", "update.zip"},
      {"https://x", "update.zip"},
      {"https://x/a/..", "update.zip"},
      {"https://x/a/%2e%2e%2fx.zip", "update.zip"},
      {"https://x/a/b c.zip", "update.zip"},
      {"no url", "update.zip"},
      {"https://x/a.zip#frag", "a.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(download::artifact_file_name(c.url), c.name) << c.url;
  manifest_.version = "../0.4.0";
  auto r = run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::ManifestParse);
  EXPECT_FALSE(stdfs::exists(dir_ / "0.4.0"));
}

// Downloads are a cache: the program's cache folder, whatever the environment says.
TEST_F(DownloadTest, UpdatesFolderIsInTheProgramsCache) {
  vexil_core::testing::ScopedEnv cache("XDG_CACHE_HOME", std::string("/tmp/c"));
  EXPECT_EQ(updates_dir(), "/tmp/c/Glimmet/updates");
}

class VerifyTest : public DownloadTest {};

TEST_F(VerifyTest, RefusalsDeleteTheFile) {
  struct Case {
    const char* name;
    std::string content;
    std::function<void(Artifact&)> edit;
    const char* error;  // "" for success
  } cases[] = {
      {"good", body_, [](Artifact&) {}, ""},
      {"upper-case digest", body_,
       [](Artifact& a) {
         for (auto& c : a.sha256) c = static_cast<char>(std::toupper(c));
       },
       ""},
      {"tampered", body_.substr(0, 100) + "X" + body_.substr(101), [](Artifact&) {},
       "sha256 mismatch"},
      {"wrong size", body_ + "x", [](Artifact&) {}, "sha256 mismatch"},
      {"digest with a trailing space", body_, [](Artifact& a) { a.sha256 += " "; },
       "sha256 mismatch"},
      {"no size, tampered", body_ + "x", [](Artifact& a) { a.size = 0; }, "sha256 mismatch"},
      {"signature over the raw digest", body_,
       [this](Artifact& a) {
         unsigned char d[32];
         crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(body_.data()), body_.size());
         a.signature = keys_.sign(std::string_view(reinterpret_cast<const char*>(d), 32));
       },
       "bad artifact signature"},
      {"foreign key", body_,
       [this](Artifact& a) { a.signature = feed::TestKeys::from_seed(6).sign(a.sha256); },
       "bad artifact signature"},
  };
  const stdfs::path path = dir_ / "a.zip";
  for (const auto& c : cases) {
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(path, c.content).ok());
    Artifact a = manifest_.artifact;
    c.edit(a);
    auto r = verify::verify_download(path, a);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error().display();
      EXPECT_TRUE(stdfs::exists(path)) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().display(), c.error) << c.name;
      EXPECT_FALSE(stdfs::exists(path)) << c.name;
    }
  }
  EXPECT_EQ(verify::hex(std::vector<uint8_t>{0x00, 0xAB, 0x7F}), "00ab7f");
  auto missing = verify::verify_download(dir_ / "none.zip", manifest_.artifact);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Kind::Io);
}

}  // namespace
