#include "vexil_core/open_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"

namespace {
namespace open_file_test {

namespace stdfs = std::filesystem;
using vexil_core::fs::Expect;
using vexil_core::fs::open_as;
using vexil_core::fs::OpenRule;

// Every kind of entry against every expectation: only the fitting kind opens, a pipe is never
// waited on (for reading or writing), and the refusal says what stands there.
TEST(OpenAs, OnlyTheExpectedKindOpensAndNothingWaits) {
  vexil_core::testing::TempDir dir{"open-as"};
  const stdfs::path file = dir.path() / "file", folder = dir.path() / "folder",
                    pipe = dir.path() / "pipe", sock = dir.path() / "sock",
                    link = dir.path() / "link-to-pipe";
  ASSERT_TRUE(vexil_core::fs::write_file_atomic(file, "x").ok());
  stdfs::create_directory(folder);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  stdfs::create_symlink(pipe, link);

  struct Case {
    stdfs::path path;
    OpenRule rule;
    bool opens;
    std::string refusal;  // the end of the refusal text
  } cases[] = {
      {file, {Expect::Regular, O_RDONLY}, true, ""},
      {file, {Expect::Regular, O_WRONLY | O_APPEND}, true, ""},
      {pipe, {Expect::Regular, O_RDONLY}, false, "a named pipe stands there, not a regular file"},
      {pipe,
       {Expect::Regular, O_WRONLY | O_APPEND | O_CREAT},
       false,
       "a named pipe stands there, not a regular file"},
      {link, {Expect::Regular, O_RDWR}, false, "a named pipe stands there, not a regular file"},
      {link, {Expect::Regular, O_RDONLY, 0600, false}, false, "Too many levels of symbolic links"},
      {"/dev/null",
       {Expect::Regular, O_WRONLY},
       false,
       "a character device stands there, not a regular file"},
      {folder, {Expect::Regular, O_RDONLY}, false, "a folder stands there, not a regular file"},
      {folder, {Expect::Folder}, true, ""},
      {file, {Expect::Folder}, false, "a regular file stands there, not a folder"},
      {sock, {Expect::Socket}, true, ""},
      {folder, {Expect::Socket}, false, "a folder stands there, not a socket"},
      {sock, {Expect::Regular, O_RDONLY}, false, "a socket stands there, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " flags " + std::to_string(c.rule.flags));
    auto fd = open_as(c.path, c.rule);
    EXPECT_EQ(fd.ok(), c.opens);
    if (fd.ok()) {
      if (*fd >= 0) ::close(*fd);
      continue;
    }
    const std::string said = vexil_core::fs::refusal(c.path, fd.error());
    EXPECT_EQ(said.rfind(c.path.string() + ": ", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with(c.refusal)) << said;
  }
  // Under a folder that is none (a pipe, a file), the refusal names that entry, not the one asked.
  for (const stdfs::path& above : {pipe, file}) {
    auto fd = open_as(above / "x.lock", {Expect::Regular, O_RDWR | O_CREAT, 0600, false});
    ASSERT_FALSE(fd.ok());
    EXPECT_EQ(vexil_core::fs::refusal(above / "x.lock", fd.error()),
              above.string() + ": " + (above == pipe ? "a named pipe" : "a regular file") +
                  " stands there, not a folder");
  }
  ::close(s);
}

}  // namespace open_file_test
}  // namespace
