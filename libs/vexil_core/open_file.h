// The one way the program opens a file it reads or writes by name: the entry must be what the
// caller expects (a regular file, a folder or a socket), checked on the opened descriptor, and the
// open never waits (a named pipe or a device answers at once). A refusal names the file and what
// stands there instead, for the log and the user.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "vexil_core/result.h"

namespace vexil_core::fs {

enum class Expect { Regular, Folder, Socket };

struct OpenRule {
  Expect expect = Expect::Regular;
  // O_RDONLY, O_WRONLY | O_APPEND, O_RDWR, with O_CREAT to create a missing regular file.
  int flags = O_RDONLY;
  unsigned create_mode = 0600;
  // False where a link at the path is not the user's own to set (lock files, logs of ours): a
  // link there is refused (ELOOP).
  bool follow_links = true;
};

// The open descriptor (blocking again, close-on-exec), or the reason: the system's error, or for
// another kind of entry EISDIR (a folder where a file is expected), ENOTDIR (no folder where one
// is expected), ENOTSOCK (no socket where one is expected) and EINVAL (a pipe, device or socket
// where a regular file is expected). A socket is only looked at (lstat/stat), never opened: its
// answer is -1 with no error.
Result<int, std::error_code> open_as(const std::filesystem::path& path, const OpenRule& rule);

// What stands at `path`, for a refusal: "a named pipe", "a folder", "a character device", "a
// socket", "a regular file", "a symbolic link", "nothing" (a link is not followed).
std::string kind_at(const std::filesystem::path& path);

// "<path>: <cause>", the cause the system's text or, for an entry of the wrong kind, what stands
// there ("/x/glimmet.log: a named pipe stands there, not a regular file").
std::string refusal(const std::filesystem::path& path, std::error_code error);

// Tells the log ("file refused: " and the refusal) which file of the program's was refused and
// why, once per file and cause: a file tried again and again says it once. open_regular and
// read_file call it; so do the callers of open_as whose refusals would otherwise go unsaid.
void tell_refusal(const std::filesystem::path& path, std::error_code error);

}  // namespace vexil_core::fs
