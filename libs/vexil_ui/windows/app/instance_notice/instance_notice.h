// The notice that a start could not reach the running instance: it holds the instance socket
// but did not take the start's links within the hand-off's wait (stopped, or stuck). The start
// shows it instead of starting a second instance beside the first, and ends.
#pragma once

#include <optional>
#include <string>

namespace vexil_ui::windows::app::instance_notice {

// The heading and the line under it, in the current language; `pid` 0 when not known.
std::string heading_text();
std::string hint_text(int pid);

// How long the notice stays unless clicked away.
inline constexpr int kShownMs = 12000;

// The agent's run as the notice (`glimmet-agent --instance-no-answer PID`): in the language of the
// settings (read only, never written or set aside), else the system's, at the bottom centre of the
// primary screen until clicked or kShownMs have passed; nothing without a display. Ends with
// status 1: the start failed.
int run_no_answer_notice(int argc, char** argv, int pid);

// The language setting of the settings file as it stands, read without loading the settings (a
// damaged file is the running instance's to find and tell): the default language when the file or
// its setting does not read, none (the system's) for "system".
std::optional<std::string> stored_language();

}  // namespace vexil_ui::windows::app::instance_notice
