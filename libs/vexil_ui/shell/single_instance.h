// One instance per user. The instance listens on a local socket named after the identifier
// "glim.tarnell.app" in $XDG_RUNTIME_DIR (else a private folder in the cache; where that path is
// too long for a socket's name, /tmp/glimmet-UID); a later start finds it there, hands over its URL
// arguments and ends. Checking for a running instance and starting to listen happen under one file
// lock, so two starts at once leave one instance; a socket that nobody answers is removed.
//
// Hand-off: each text as a frame of a 4-byte big-endian length and its bytes, then an empty
// frame; the instance answers one byte once it has taken them all in. A text the start refused
// travels as a notice (kNotice, then describe()'s line) for the instance's log. The instance
// serves only connections of its own user.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_ui::shell::single_instance {

inline constexpr const char* kIdentifier = "glim.tarnell.app";
// The limits of one hand-off, the same for the start that sends and the instance that reads.
inline constexpr size_t kMaxTextBytes = 64 * 1024;
inline constexpr size_t kMaxTexts = 256;

// A text that is not handed over or opened, and why: "not UTF-8", "longer than 65536 bytes" or
// "more than 256 links".
struct RefusedText {
  std::string text;
  std::string reason;
};
struct SortedTexts {
  std::vector<std::string> accepted;  // in order, at most kMaxTexts
  std::vector<RefusedText> refused;
};
SortedTexts sort_texts(const std::vector<std::string>& texts);

// `text` cut to `max_bytes` ("..." after a cut) with control characters and bytes that are not
// UTF-8 written as \xNN, so it is safe on a terminal and in the log.
std::string printable(std::string_view text, size_t max_bytes);
// "link not opened (REASON): TEXT", the text printable() within 200 bytes.
std::string describe(const RefusedText& refused);

// The first byte of a notice frame; no URL starts with it.
inline constexpr char kNotice = 0x01;
// Frames of one hand-off: kMaxTexts links and as many notices.
inline constexpr size_t kMaxFrames = 2 * kMaxTexts;

std::filesystem::path socket_path();

struct Claim {
  enum class Kind {
    HandedOff,  // another instance took the texts: end this process
    Listening,  // this process is the instance; `listen_fd` is its listening socket
    Alone,      // no socket could be set up: run without the single-instance guard
    NoAnswer,   // an instance holds the socket but did not take the hand-off within kAnswerWaitMs
    Blocked,    // something that is not a socket stands at the path (or its lock): `why` says
  };
  Kind kind = Kind::Alone;
  int listen_fd = -1;
  int peer_pid = 0;  // the instance that took the texts (NoAnswer: that did not, when known)
  // Texts that were not handed over (sort_texts); a start that handed off the others reports
  // them and ends with a non-zero status.
  std::vector<RefusedText> refused;
  // Blocked: the file and what stands there; Alone: why no guard could be set up, when known.
  std::string why;
  // Blocked: the lock's or the socket's path, and whether another process holds it (the lock)
  // rather than an entry standing there that could not be moved aside.
  std::filesystem::path blocked_at;
  bool blocked_held = false;
  // Where entries of the wrong kind at the socket's or the lock's name were moved (kept, never
  // removed), for the user to be told.
  std::vector<std::filesystem::path> set_aside;
};

// The variable in which the entry hands the set-aside paths to the agent, one a line.
inline constexpr const char* kSetAsideVariable = "VEXIL_INSTANCE_SET_ASIDE";

// Runs before settings and Qt: either hands the accepted `texts` to the running instance
// (logging "single-instance: handoff to pid=N") or starts listening.
Claim claim(const std::vector<std::string>& texts,
            const std::filesystem::path& socket = socket_path());

// An empty hand-off to the running instance, without ever listening: the instance's process id
// once it has answered, else 0. The watcher after an update asks the new version this.
int ping(const std::filesystem::path& socket = socket_path());

// The frames of `texts`, ended by the empty frame.
std::string encode_frames(const std::vector<std::string>& texts);

// Whether the peer of a connected local socket runs as this user; its pid into `pid`.
bool peer_is_own_user(int fd, int* pid);

// The longest a start waits for the running instance, from connecting to its answer.
inline constexpr int kAnswerWaitMs = 5000;

// "the running instance (pid=N) did not answer within 5 s", for standard error and the log.
std::string describe_no_answer(int pid);

// The agent's run as the notice that the running instance did not answer
// (`glimmet-agent --instance-no-answer PID`, PID 0 when unknown).
inline constexpr const char* kNoAnswerNoticeArgument = "--instance-no-answer";

// The agent's run as the notice that no instance could be reached or set up, what holds the way
// named (`glimmet-agent --instance-blocked held|in-the-way PATH`).
inline constexpr const char* kBlockedNoticeArgument = "--instance-blocked";
inline constexpr const char* kBlockedHeld = "held";
inline constexpr const char* kBlockedInTheWay = "in-the-way";

// The byte the instance answers once it has handled a hand-off.
inline constexpr char kAck = 0x06;

}  // namespace vexil_ui::shell::single_instance
