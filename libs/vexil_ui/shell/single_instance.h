// One instance per user. The instance listens on a local socket named after the identifier
// "glim.tarnell.app" in $XDG_RUNTIME_DIR (else a private folder in the cache); a later start
// finds it there, hands over its URL arguments and ends. Checking for a running instance and
// starting to listen happen under one file lock, so two starts at once leave one instance; a
// socket that nobody answers is removed.
//
// Hand-off: each text as a frame of a 4-byte big-endian length and its bytes, then an empty
// frame; the instance answers one byte after it has handled them all. The instance serves only
// connections of its own user.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexil_ui::shell::single_instance {

inline constexpr const char* kIdentifier = "glim.tarnell.app";
inline constexpr size_t kMaxTextBytes = 64 * 1024;
inline constexpr size_t kMaxTexts = 256;

std::filesystem::path socket_path();

struct Claim {
  enum class Kind {
    HandedOff,  // another instance took the texts: end this process
    Listening,  // this process is the instance; `listen_fd` is its listening socket
    Alone,      // no socket could be set up: run without the single-instance guard
    NoAnswer,   // an instance holds the socket but did not acknowledge the hand-off
  };
  Kind kind = Kind::Alone;
  int listen_fd = -1;
  int peer_pid = 0;  // the instance that took the texts
};

// Runs before settings and Qt: either hands `texts` to the running instance (logging
// "single-instance: handoff to pid=N") or starts listening.
Claim claim(const std::vector<std::string>& texts,
            const std::filesystem::path& socket = socket_path());

// The frames of `texts`, ended by the empty frame.
std::string encode_frames(const std::vector<std::string>& texts);

// Whether the peer of a connected local socket runs as this user; its pid into `pid`.
bool peer_is_own_user(int fd, int* pid);

// The byte the instance answers once it has handled a hand-off.
inline constexpr char kAck = 0x06;

}  // namespace vexil_ui::shell::single_instance
