// The notices of a start that could neither reach a running instance nor become one: an instance
// holds the socket but did not take the start's links within the hand-off's wait (stopped, or
// stuck), or the instance lock is held by another process or something that could not be moved
// aside stands at the lock's or the socket's path. The start shows one instead of starting a
// second instance beside the first, and ends.
#pragma once

#include <optional>
#include <string>

namespace vexil_ui::windows::app::instance_notice {

// The heading and the line under it, in the current language; `pid` 0 when not known.
std::string heading_text();
std::string hint_text(int pid);

// The same for a start whose way is held: `held` when another process holds the lock at `path`,
// else an entry that could not be moved aside stands at `path`.
std::string blocked_heading_text();
std::string blocked_hint_text(bool held, const std::string& path);

// How long the notice stays unless clicked away.
inline constexpr int kShownMs = 12000;

// The agent's run as the notice (`glimmet-agent --instance-no-answer PID`): in the language of the
// settings (read only, never written or set aside), else the system's, at the bottom centre of the
// primary screen until clicked or kShownMs have passed; nothing without a display. Ends with
// status 1: the start failed.
int run_no_answer_notice(int argc, char** argv, int pid);
// The same run as the notice of a held way (`glimmet-agent --instance-blocked held|in-the-way
// PATH`).
int run_blocked_notice(int argc, char** argv, bool held, const std::string& path);

// The language setting of the settings file as it stands, read without loading the settings (a
// damaged file is the running instance's to find and tell): the default language when the file or
// its setting does not read, none (the system's) for "system".
std::optional<std::string> stored_language();

}  // namespace vexil_ui::windows::app::instance_notice
