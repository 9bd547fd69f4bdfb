#include "vexil_core/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vexil_core::fs {
namespace {

namespace stdfs = std::filesystem;

class WriteFileAtomic : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = stdfs::temp_directory_path() /
           ("vexil-fs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  static std::string read(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir_)) out.push_back(e.path().filename());
    return out;
  }
  stdfs::path dir_;
};

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST_F(WriteFileAtomic, CreatesAndReplacesLeavingNoTemporaryFile) {
  const stdfs::path p = dir_ / "a.bin";
  const std::string first = "first", second = "second, longer";
  ASSERT_TRUE(write_file_atomic(p, bytes_of(first)).ok());
  EXPECT_EQ(read(p), first);
  ASSERT_TRUE(write_file_atomic(p, bytes_of(second)).ok());
  EXPECT_EQ(read(p), second);
  EXPECT_EQ(names(), std::vector<std::string>{"a.bin"});
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(WriteFileAtomic, FailureKeepsTheOldFileAndCleansUp) {
  const stdfs::path missing = dir_ / "no-such-folder" / "a.bin";
  auto r = write_file_atomic(missing, bytes_of("x"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);

  // The target is a folder: rename fails, the folder stays and the temporary file is gone.
  stdfs::create_directory(dir_ / "taken");
  stdfs::create_directory(dir_ / "taken" / "inner");
  EXPECT_FALSE(write_file_atomic(dir_ / "taken", bytes_of("x")).ok());
  EXPECT_TRUE(stdfs::is_directory(dir_ / "taken"));
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

// A private write takes group and other bits away from a replaced file and leaves the owner's
// bits as the user set them.
TEST_F(WriteFileAtomic, PrivateModeTightensOnlyGroupAndOther) {
  struct Case {
    mode_t before;  // 0: no file yet
    unsigned mode;
    mode_t after;
  };
  const Case cases[] = {
      {0, 0600, 0600},    {0777, 0600, 0700}, {0644, 0600, 0600},
      {0400, 0600, 0400}, {0664, 0666, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.mode));
    const stdfs::path p = dir_ / "secret.json";
    stdfs::remove(p);
    if (c.before != 0) {
      std::ofstream(p) << "old";
      ASSERT_EQ(::chmod(p.c_str(), c.before), 0);
    }
    ASSERT_TRUE(write_file_atomic(p, std::string_view("new"), c.mode).ok());
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.after);
    EXPECT_EQ(read(p), "new");
  }
}

// A write through a symbolic link (absolute, relative, a chain, dangling) replaces the file at
// its end; the links stay links and no temporary is left beside them or the target.
TEST_F(WriteFileAtomic, WritesThroughSymbolicLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points at
    bool target_exists;
  };
  const stdfs::path real = dir_ / "dotfiles" / "real.json";
  const Case cases[] = {
      {"absolute", {{"app.json", real.string()}}, true},
      {"relative", {{"app.json", "dotfiles/real.json"}}, true},
      {"chain", {{"app.json", "middle.json"}, {"middle.json", "dotfiles/real.json"}}, true},
      {"dangling", {{"app.json", "dotfiles/real.json"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(dir_);
    stdfs::create_directories(real.parent_path());
    if (c.target_exists) std::ofstream(real) << "old";
    for (const auto& [name, to] : c.links) stdfs::create_symlink(to, dir_ / name);
    for (const char* text : {"one", "two"}) {
      ASSERT_TRUE(write_file_atomic(dir_ / "app.json", std::string_view(text), 0600).ok());
      EXPECT_EQ(read(real), text);
    }
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(stdfs::is_symlink(dir_ / name)) << name;
      EXPECT_EQ(stdfs::read_symlink(dir_ / name), to);
    }
    EXPECT_EQ(names().size(), c.links.size() + 1);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(real.parent_path()), {}), 1);
  }
  // A loop of links is an error and writes nothing.
  stdfs::remove_all(dir_);
  stdfs::create_directories(dir_);
  stdfs::create_symlink("b", dir_ / "a");
  stdfs::create_symlink("a", dir_ / "b");
  auto looped = write_file_atomic(dir_ / "a", std::string_view("x"));
  ASSERT_FALSE(looped.ok());
  EXPECT_EQ(looped.error(), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(WriteFileAtomic, ReadFileReturnsBytesAndRefusesWhatIsNoFile) {
  const stdfs::path p = dir_ / "b.bin";
  std::string bytes("a\0b\xff", 4);
  bytes.append(200000, 'x');  // more than one read buffer
  ASSERT_TRUE(write_file_atomic(p, std::string_view(bytes)).ok());
  auto got = read_file(p);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, bytes);

  auto missing = read_file(dir_ / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  auto folder = read_file(dir_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), std::errc::is_a_directory);
}

// A named pipe with no writer would block a plain open forever; a socket and a device are no
// files either. Each is refused at once.
TEST_F(WriteFileAtomic, ReadFileRefusesPipesSocketsAndDevicesWithoutWaiting) {
  const stdfs::path fifo = dir_ / "settings.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto from_fifo = read_file(fifo);
  ASSERT_FALSE(from_fifo.ok());
  EXPECT_EQ(from_fifo.error(), std::errc::invalid_argument);

  const stdfs::path sock = dir_ / "sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.native().size(), sizeof addr.sun_path);
  std::copy(sock.native().begin(), sock.native().end(), addr.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto from_socket = read_file(sock);
  ::close(fd);
  EXPECT_FALSE(from_socket.ok());

  auto from_device = read_file("/dev/null");
  ASSERT_FALSE(from_device.ok());
  EXPECT_EQ(from_device.error(), std::errc::invalid_argument);
}

// The pid of a child process that has already ended.
pid_t ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(WriteFileAtomic, SaveRemovesTemporariesOfEndedWritersOnly) {
  const stdfs::path p = dir_ / "settings.json";
  const std::string dead = ".settings.json.tmp-" + std::to_string(ended_pid()) + "-0";
  const std::string live = ".settings.json.tmp-" + std::to_string(::getppid()) + "-3";
  const std::string own = ".settings.json.tmp-" + std::to_string(::getpid()) + "-99";
  const std::string other_file = ".history.json.tmp-" + std::to_string(ended_pid()) + "-0";
  const std::string not_a_counter = ".settings.json.tmp-" + std::to_string(ended_pid()) + "-x";
  for (const std::string& name : {dead, live, own, other_file, not_a_counter})
    std::ofstream(dir_ / name) << "half";
  const std::string dead_folder = ".settings.json.tmp-" + std::to_string(ended_pid()) + "-1";
  stdfs::create_directory(dir_ / dead_folder);

  ASSERT_TRUE(write_file_atomic(p, bytes_of("{}")).ok());
  std::vector<std::string> left = names();
  std::sort(left.begin(), left.end());
  std::vector<std::string> want{live, own, other_file, not_a_counter, dead_folder, "settings.json"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

TEST_F(WriteFileAtomic, NewFileNeverReplacesAnything) {
  const stdfs::path p = dir_ / "shot.png";
  ASSERT_TRUE(write_new_file(p, bytes_of("first")).ok());
  EXPECT_EQ(read(p), "first");

  auto again = write_new_file(p, bytes_of("second"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), std::errc::file_exists);
  EXPECT_EQ(read(p), "first");

  const stdfs::path dangling = dir_ / "link.png";
  stdfs::create_symlink(dir_ / "elsewhere.png", dangling);
  auto over_link = write_new_file(dangling, bytes_of("x"));
  ASSERT_FALSE(over_link.ok());
  EXPECT_EQ(over_link.error(), std::errc::file_exists);
  EXPECT_FALSE(stdfs::exists(dir_ / "elsewhere.png"));

  auto no_folder = write_new_file(dir_ / "missing" / "a.png", bytes_of("x"));
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(names().size(), 2u);  // shot.png and link.png, no temporary file left
}

TEST_F(WriteFileAtomic, ReadAtTakesTheWholeSpanOrNothing) {
  const stdfs::path p = dir_ / "ten";
  ASSERT_TRUE(write_file_atomic(p, bytes_of("0123456789")).ok());
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string got(4, '\0');
  std::span<uint8_t> four(reinterpret_cast<uint8_t*>(got.data()), got.size());
  EXPECT_TRUE(read_at(fd, 3, four));
  EXPECT_EQ(got, "3456");
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "the file's offset stays";
  EXPECT_TRUE(read_at(fd, 6, four)) << "up to the last byte";
  EXPECT_EQ(got, "6789");
  EXPECT_FALSE(read_at(fd, 8, four)) << "past the end";
  ::close(fd);
  EXPECT_FALSE(read_at(fd, 0, four)) << "a closed descriptor";
}

}  // namespace
}  // namespace vexil_core::fs
