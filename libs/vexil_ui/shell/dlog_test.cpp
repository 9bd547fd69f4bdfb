#include "vexil_ui/shell/dlog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"

namespace {

namespace stdfs = std::filesystem;
using vexil_app::settings::testing::TempDir;
using vexil_ui::shell::dlog::DiagLog;

// A pipe standing in for standard error; drained without blocking.
struct StderrPipe {
  int fds[2];
  StderrPipe() { EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
  ~StderrPipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string drain() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
};

unsigned mode_of(const stdfs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(DiagLogTest, FirstLineIsStampedZeroAndTheRingKeepsTheLast64) {
  StderrPipe err;
  DiagLog log(std::nullopt, err.fds[1]);
  for (int i = 1; i <= 65; ++i) log.log_line("line " + std::to_string(i));
  auto crumbs = log.breadcrumbs();
  ASSERT_EQ(crumbs.size(), 64u);
  EXPECT_EQ(crumbs.front().substr(crumbs.front().find(' ')), " line 2");
  EXPECT_EQ(crumbs.back().substr(crumbs.back().find(' ')), " line 65");

  DiagLog fresh(std::nullopt, err.fds[1]);
  fresh.log_line("first");
  EXPECT_EQ(fresh.breadcrumbs(), std::vector<std::string>{"+0.000s first"});
}

// The seconds of a "+S.mmms " stamp at the start of `line`; none when it is not one.
std::optional<double> stamp_seconds(const std::string& line) {
  auto digit = [&](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  if (line.empty() || line[0] != '+') return std::nullopt;
  size_t i = 1;
  while (digit(i)) ++i;
  if (i == 1 || i >= line.size() || line[i] != '.') return std::nullopt;
  const size_t point = i;
  for (int n = 0; n < 3; ++n)
    if (!digit(++i)) return std::nullopt;
  if (line.compare(i + 1, 2, "s ") != 0) return std::nullopt;
  return std::stod(line.substr(1, point + 3));
}

// Whether `line` is "[vexil +S.mmms] " followed by `rest`.
bool stamped(const std::string& line, const std::string& rest) {
  const auto close = line.find("] ");
  if (line.rfind("[vexil ", 0) != 0 || close == std::string::npos) return false;
  return stamp_seconds(line.substr(7, close - 7) + " ") && line.substr(close + 2) == rest;
}

TEST(DiagLogTest, StampsCountSecondsWithThreeDecimals) {
  // Each line carries the time since the first one, to the nearest millisecond.
  int64_t now_ns = 5'000'000'000;
  DiagLog log(std::nullopt, 2, [&] { return now_ns; });
  log.log_line("first");
  struct Case {
    int64_t after_ns;
    const char* stamp;
  };
  for (const Case& c : {Case{0, "+0.000s"}, Case{499'999, "+0.000s"}, Case{500'000, "+0.001s"},
                        Case{1'100'000'000, "+1.100s"}, Case{59'999'600'000, "+60.000s"},
                        Case{3'723'045'000'000, "+3723.045s"}}) {
    now_ns = 5'000'000'000 + c.after_ns;
    log.log_line("later");
    const std::string later = log.breadcrumbs().back();
    EXPECT_EQ(later, std::string(c.stamp) + " later") << c.after_ns;
  }
  EXPECT_EQ(log.breadcrumbs().front(), "+0.000s first");
}

TEST(DiagLogTest, LineEndsStayInsideOneEntry) {
  DiagLog log(std::nullopt);
  log.log_line("a\nb");
  auto crumbs = log.breadcrumbs();
  ASSERT_EQ(crumbs.size(), 1u);
  EXPECT_EQ(crumbs[0], "+0.000s a\nb");
}

TEST(DiagLogTest, QuietLogWritesNeitherStderrNorFile) {
  TempDir dir;
  StderrPipe err;
  const stdfs::path file = dir.path() / "Glimmet" / "glimmet.log";
  DiagLog log(file, err.fds[1]);
  log.begin_session();
  log.log_line("quiet");
  EXPECT_EQ(err.drain(), "");
  EXPECT_FALSE(stdfs::exists(file));
  EXPECT_EQ(log.breadcrumbs().size(), 1u);  // begin_session wrote nothing, not even a crumb
}

TEST(DiagLogTest, WarningsAreKeptInTheFileWithoutVerboseAndTheFileRotates) {
  TempDir dir;
  StderrPipe err;
  const stdfs::path file = dir.path() / "Glimmet" / "glimmet.log";
  DiagLog log(file, err.fds[1]);
  log.log_line("quiet");
  log.warn("the grab failed");
  EXPECT_EQ(err.drain(), "");
  auto text = vexil_core::fs::read_file(file);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text.value().find("] warning: the grab failed\n"), std::string::npos);
  EXPECT_EQ(text.value().find("quiet"), std::string::npos);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(log.breadcrumbs().back().substr(log.breadcrumbs().back().find(' ') + 1),
            "warning: the grab failed");
  // Past the size the file moves aside (one kept) and starts anew; neither grows past it.
  log.set_rotate_bytes(200);
  for (int i = 0; i < 40; ++i) log.warn("line " + std::to_string(i));
  const stdfs::path old = file.string() + ".1";
  ASSERT_TRUE(stdfs::exists(old));
  EXPECT_LE(stdfs::file_size(file), 200u);
  EXPECT_LE(stdfs::file_size(old), 200u);
  auto newest = vexil_core::fs::read_file(file);
  ASSERT_TRUE(newest.ok());
  EXPECT_NE(newest.value().find("warning: line 39\n"), std::string::npos);
}

TEST(DiagLogTest, VerboseRunsCreateAPrivateFileAndAppend) {
  TempDir dir;
  const stdfs::path file = dir.path() / "state" / "Glimmet" / "glimmet.log";
  for (int run = 0; run < 2; ++run) {
    StderrPipe err;
    DiagLog log(file, err.fds[1]);
    log.set_verbose(true);
    log.begin_session();
    log.log_line("run " + std::to_string(run));
    std::string echoed = err.drain();
    EXPECT_NE(echoed.find("] run " + std::to_string(run) + "\n"), std::string::npos) << echoed;
  }
  auto text = vexil_core::fs::read_file(file);
  ASSERT_TRUE(text.ok());
  // Each run: its session start (the run's first line, so +0.000s), then its line.
  const std::string start =
      "[vexil +0.000s] ======== session start pid=" + std::to_string(::getpid()) +
      " log=" + file.string() + " ========\n";
  std::vector<std::string> lines;
  for (size_t at = 0; at < text->size();) {
    const size_t end = text->find('\n', at);
    ASSERT_NE(end, std::string::npos) << *text;  // every line ends
    lines.push_back(text->substr(at, end + 1 - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << *text;
  EXPECT_EQ(lines[0], start);
  EXPECT_TRUE(stamped(lines[1], "run 0\n")) << lines[1];
  EXPECT_EQ(lines[2], start);
  EXPECT_TRUE(stamped(lines[3], "run 1\n")) << lines[3];
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

// A named pipe, a folder or a device in the log's place (or a link to one) is never opened for
// writing, so the program does not wait on it; the log says once why it is not written.
TEST(DiagLogTest, LogThatIsNotAFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const stdfs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  stdfs::create_directory(dir.path() / "folder");
  struct Case {
    stdfs::path file;
    const char* kind;
  } cases[] = {{pipe, "a named pipe"},
               {dir.path() / "folder", "a folder"},
               {"/dev/null", "a character device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    StderrPipe err;
    DiagLog log(c.file, err.fds[1]);
    log.set_verbose(true);
    log.log_line("one");
    log.log_line("two");
    const std::string said = err.drain();
    const std::string refusal = "[vexil] the log is not written: " + c.file.string() + ": " +
                                c.kind + " stands there, not a regular file\n";
    const size_t at = said.find(refusal);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(refusal, at + 1), std::string::npos) << "said twice: " << said;
    EXPECT_NE(said.find("] two\n"), std::string::npos) << said;
  }
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link in the log's place is never followed, whatever it points at: it is kept beside under
// another name and the lines go to a fresh file of our own; what it pointed at is left as it was.
TEST(DiagLogTest, ALinkInTheLogsPlaceIsSetAsideAndNotFollowed) {
  TempDir dir;
  const stdfs::path elsewhere = dir.path() / "elsewhere";
  stdfs::create_directory(elsewhere);
  const stdfs::path kept_file = elsewhere / "notes.txt", pipe = elsewhere / "pipe";
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(kept_file, std::string("theirs")).ok());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const stdfs::path cases[] = {elsewhere / "made-by-the-log", kept_file, pipe};
  for (const stdfs::path& target : cases) {
    SCOPED_TRACE(target.string());
    const stdfs::path folder = dir.path() / ("log-" + target.filename().string());
    stdfs::create_directory(folder);
    const stdfs::path file = folder / "glimmet.log";
    stdfs::create_symlink(target, file);
    {
      StderrPipe err;
      DiagLog log(file, err.fds[1]);
      log.warn("one");
      log.warn("two");
    }
    ASSERT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(file)));
    const std::string text = vexil_core::fs::read_file(file).value();
    EXPECT_NE(text.find("warning: the log was a link to " + target.string() + ", not followed"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("] warning: two\n"), std::string::npos) << text;
    std::vector<stdfs::path> set_aside;
    for (const auto& entry : stdfs::directory_iterator(folder))
      if (entry.path() != file) set_aside.push_back(entry.path());
    ASSERT_EQ(set_aside.size(), 1u);
    EXPECT_TRUE(stdfs::is_symlink(set_aside[0])) << set_aside[0];
    EXPECT_EQ(stdfs::read_symlink(set_aside[0]), target);
    EXPECT_NE(text.find(set_aside[0].string()), std::string::npos) << text;
  }
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(elsewhere / "made-by-the-log")));
  EXPECT_EQ(vexil_core::fs::read_file(kept_file).value(), "theirs");
  EXPECT_TRUE(stdfs::is_fifo(pipe));
}

TEST(DiagLogTest, SessionStartWithoutPathSaysSo) {
  StderrPipe err;
  DiagLog log(std::nullopt, err.fds[1]);
  log.set_verbose(true);
  log.begin_session();
  EXPECT_NE(err.drain().find(" log=(no log path) ========\n"), std::string::npos);
}

TEST(DiagLogTest, SessionIdIsHexMillisAndPid) {
  const std::string& id = vexil_ui::shell::dlog::session_id();
  auto dash = id.find('-');
  ASSERT_NE(dash, std::string::npos);
  EXPECT_EQ(id.substr(dash + 1), std::to_string(::getpid()));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), dash);
}

}  // namespace
