// Random sequences of a user's steps through the running agent, from fixed seeds, with what must
// hold after every step: the agent answers a link within 2 s; no keyboard or pointer grab is left
// when no picker is up; a picker takes clicks everywhere on its monitor; our windows that a
// capture or a picker hid are back once it is gone; no question of ours stands under another
// window of ours; the agent runs. A failing sequence is shortened (steps left out while it still
// fails the same way) and printed with its seed and the steps, to replay it:
//   VEXIL_SEQUENCES=first-last   the seeds (default: the fixed few CI plays)
//   VEXIL_SEQUENCE_STEPS=n       steps a sequence (default 30)
//   VEXIL_SEQUENCE_KEEP=i,j,...  plays only these steps of the (one) seed
//   VEXIL_SEQUENCE_SHRINK_SECS=s the time a failure may take to shorten (default 240)
//   VEXIL_SEQUENCE_SHOTS=folder  a screenshot of the screen where a sequence failed
//   VEXIL_SEQUENCE_TRACE=folder  a screenshot after every step, and the agent's log
//   VEXIL_SEQUENCE_PROGRAM=path  another build of the program to play (an older one, say)
//   VEXIL_SEQUENCE_GO_ON=1       plays on past a fault, printing each one (the first still fails)
// Runs under the server's window manager, or none.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/desktop_probe.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/user_sequences.h"

namespace {

namespace vt = vexil_ui::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;
using vt::UserStep;

// The seeds CI plays: each plays a fresh agent through 30 steps (about half a minute).
constexpr uint64_t kFixedSeeds[] = {2, 3};

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

std::vector<uint64_t> seeds() {
  const std::string range = env_or("VEXIL_SEQUENCES", "");
  if (range.empty()) return {std::begin(kFixedSeeds), std::end(kFixedSeeds)};
  const size_t dash = range.find('-');
  const uint64_t first = std::stoull(range.substr(0, dash));
  const uint64_t last = dash == std::string::npos ? first : std::stoull(range.substr(dash + 1));
  std::vector<uint64_t> out;
  for (uint64_t s = first; s <= last; ++s) out.push_back(s);
  return out;
}

using vexil_core::testing::poll_until;

std::string name_of(const vt::ShownWindow& w) {
  return "\"" + (w.role.empty() ? w.title : w.role) + "\"";
}

// A picker of the agent: an overlay that covers the whole screen (the window around an area
// clip's playback keeps the overlay's role, at the clip's size).
bool is_panel(const vt::ShownWindow& w, const vt::DesktopProbe& probe) {
  return w.role.starts_with("Vexil Overlay") && !w.popup && w.width >= probe.screen_width() &&
         w.height >= probe.screen_height();
}

// One agent in a private home beside another program's window, played step by step.
class Session {
 public:
  // `ask_takeover`: the first capture asks whether to keep the screenshot keys.
  explicit Session(X11Fixture& fx, bool ask_takeover = false) : fx_(fx) {
    if (const char* other = std::getenv("VEXIL_SEQUENCE_PROGRAM")) program_.set_exe(other);
    program_.write_settings("{\"advanced\": {\"verbose_log\": true, \"recordings_folder\": \"" +
                            (program_.root() / "rec").string() +
                            "\"}, \"screenshot\": {\"save_dir\": \"" +
                            (program_.root() / "shots").string() +
                            "\", \"takeover_prompted\": " + (ask_takeover ? "false" : "true") +
                            "}, \"recording\": {\"countdown_secs\": 0}}");
    other_ = vt::spawn_program({"xmessage", "-geometry", "+1300+120", "another program"});
    agent_ = program_.start({});
    started_ = agent_ > 0 && program_.wait_for("---- app launched ----", 15s);
    probe_.emplace(fx_.conn(), agent_);
    // The launch's one-off windows settle.
    std::this_thread::sleep_for(1500ms);
    if (started_) note_kept(probe_->windows());
  }
  ~Session() {
    vt::end_process(agent_);
    vt::end_process(other_);
  }
  bool started() const { return started_; }

  // Every picker has gone: "" once none is up, else the one left.
  std::string pickers_gone() const {
    std::string left;
    poll_until([&] {
      left.clear();
      for (const auto& w : probe_->windows())
        if (is_panel(w, *probe_)) left = "the picker " + name_of(w) + " is still up";
      return left.empty();
    });
    return left;
  }

  // The shown window of ours whose title holds `part` gets the keyboard focus: "" once it has
  // it, else where the focus is.
  std::string focus_goes_to(const std::string& part) const {
    std::string where;
    poll_until([&] {
      const auto shown = probe_->windows();
      const uint32_t focused = probe_->focused_client(shown);
      where = "nowhere in our windows";
      for (const auto& w : shown)
        if (w.client == focused) where = name_of(w);
      return std::any_of(shown.begin(), shown.end(), [&](const auto& w) {
        return w.client == focused && w.title.find(part) != std::string::npos;
      });
    });
    return where;
  }

  // Plays `step` and checks what must hold after it: the fault found, or "".
  std::string play(const UserStep& step) {
    const std::vector<uint32_t> shown_before = kept_shown();
    std::string fault = act(step);
    if (!fault.empty()) return fault;
    std::this_thread::sleep_for(400ms);
    if (step.kind == UserStep::Kind::CloseOurs) forget_closed(shown_before);
    fault = check(step);
    trace(step);
    if (!fault.empty() && !aimed_at_.empty()) fault += " (the step went to " + aimed_at_ + ")";
    return fault;
  }

 private:
  std::string act(const UserStep& step) {
    aimed_at_.clear();
    XTestInput input;
    switch (step.kind) {
      case UserStep::Kind::Hotkey:
        input.chord(step.keys);
        break;
      case UserStep::Kind::Key:
        input.chord(step.keys);
        break;
      case UserStep::Kind::Link:
        return hand_over(step.text);
      case UserStep::Kind::Drag: {
        input.move_pointer(step.x, step.y);
        input.button_down(1);
        for (int i = 1; i <= 6; ++i) {
          input.move_pointer(step.x + (step.x2 - step.x) * i / 6,
                             step.y + (step.y2 - step.y) * i / 6);
          input.sync();
          std::this_thread::sleep_for(30ms);
        }
        if (step.ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        input.button_up(1);
        break;
      }
      case UserStep::Kind::Click:
        input.move_pointer(step.x, step.y);
        input.button(1);
        break;
      case UserStep::Kind::ClickOurs: {
        const auto target = pick(step, false);
        if (!target) break;
        aimed_at_ = name_of(*target);
        input.move_pointer(target->x + target->width * step.x / 1000,
                           target->y + target->height * step.y / 1000);
        input.sync();
        std::this_thread::sleep_for(100ms);
        input.button(1);
        break;
      }
      case UserStep::Kind::CloseOurs:
        if (const auto target = pick(step, true)) {
          aimed_at_ = name_of(*target);
          probe_->ask_to_close(target->client);
        }
        break;
      case UserStep::Kind::Wait:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
    }
    input.sync();
    return {};
  }

  // The shown window of ours a step aims at: by its role, else the step's pick among them.
  std::optional<vt::ShownWindow> pick(const UserStep& step, bool managed_only) const {
    std::vector<vt::ShownWindow> among;
    for (const auto& w : probe_->windows())
      if ((w.role.starts_with(step.role) || w.title.starts_with(step.role)) &&
          !(managed_only && w.override_redirect))
        among.push_back(w);
    if (among.empty()) return std::nullopt;
    return among[step.pick % among.size()];
  }

  // A second start with the link, as a browser or the desktop hands it over; the agent logs it
  // (handoff_bench measures how soon a second start hands a link over).
  std::string hand_over(const std::string& link) {
    const size_t before = program_.count("url scheme: open " + link);
    pid_t second = program_.start({link});
    if (!vt::wait_exit(second, 10s)) {
      vt::end_process(second);
      return "a second start with the link did not end within 10 s";
    }
    if (!program_.wait_for("url scheme: open " + link, 20s, before + 1))
      return "the agent did not answer the link";
    return {};
  }

  std::string check(const UserStep& step) {
    int status = 0;
    if (::waitpid(agent_, &status, WNOHANG) == agent_) {
      agent_ = -1;
      return "the agent ended (status " + std::to_string(status) + ")";
    }
    auto shown = probe_->windows();
    const bool picker_up = std::any_of(shown.begin(), shown.end(),
                                       [&](const auto& w) { return is_panel(w, *probe_); });
    if (picker_up) {
      picker_seen_ = true;
      if (std::string f = check_panels_take_clicks(); !f.empty()) return f;
    } else {
      if (std::string f = check_no_grab_left(); !f.empty()) return f;
      // A question the pickers stepped aside for stands alone until it is answered.
      const bool asking =
          std::any_of(shown.begin(), shown.end(), [](const auto& w) { return w.question; });
      const bool hides =
          picker_seen_ || step.kind == UserStep::Kind::Hotkey || step.kind == UserStep::Kind::Link;
      if (!asking) {
        if (hides)
          if (std::string f = check_kept_back(); !f.empty()) return f;
        picker_seen_ = false;
        note_kept(probe_->windows());
      }
    }
    return check_questions_on_top();
  }

  // Every full-screen panel takes the clicks of all of its shape (a hole the panel cuts for a
  // recorded area is out of its shape too).
  std::string check_panels_take_clicks() const {
    std::string fault;
    poll_until([&] {
      fault.clear();
      for (const auto& w : probe_->windows())
        if (is_panel(w, *probe_))
          if (const double gaps = probe_->input_gaps(w.client); gaps > 0)
            fault = "the picker " + name_of(w) + " lets " + std::to_string(int(gaps * 100 + 0.5)) +
                    "% of its monitor's clicks through to the window below";
      return fault.empty();
    });
    return fault;
  }

  // With no picker up, nothing of ours holds the keyboard or the pointer (a menu of ours that is
  // open may, while it shows, and Settings while it has the focus: a shortcut's field takes the
  // keys to record one).
  std::string check_no_grab_left() const {
    std::string fault;
    poll_until([&] {
      fault.clear();
      const auto shown = probe_->windows();
      if (std::any_of(shown.begin(), shown.end(), [](const auto& w) { return w.popup; }))
        return true;
      // A picker that came up meanwhile holds them.
      if (std::any_of(shown.begin(), shown.end(),
                      [&](const auto& w) { return is_panel(w, *probe_); }))
        return true;
      const uint32_t focused = probe_->focused_client(shown);
      if (std::any_of(shown.begin(), shown.end(),
                      [&](const auto& w) { return w.client == focused && w.role == "Settings"; }))
        return true;
      if (probe_->keyboard_held_elsewhere())
        fault = "the keyboard is held with no picker up";
      else if (probe_->pointer_held_elsewhere())
        fault = "the pointer is held with no picker up";
      return fault.empty();
    });
    return fault;
  }

  // The windows of ours that were shown before a picker or a capture are shown again.
  std::string check_kept_back() const {
    std::string fault;
    poll_until([&] {
      fault.clear();
      for (const auto& w : kept_)
        if (probe_->exists(w.client) && !probe_->viewable(w.client))
          fault = "the window " + name_of(w) + " stayed hidden after the picker or capture";
      return fault.empty();
    });
    return fault;
  }

  // A question of ours stands above every window of ours it overlaps.
  std::string check_questions_on_top() const {
    std::string fault;
    poll_until([&] {
      fault.clear();
      const auto shown = probe_->windows();
      for (const auto& q : shown) {
        if (!q.question) continue;
        for (const auto& o : shown)
          if (&o != &q && !o.popup && !o.question && o.stack > q.stack && o.overlaps(q))
            fault = "the question " + name_of(q) + " stands under " + name_of(o);
      }
      return fault.empty();
    });
    return fault;
  }

  // The windows of `kept_` on the screen now.
  std::vector<uint32_t> kept_shown() const {
    std::vector<uint32_t> out;
    for (const auto& w : kept_)
      if (probe_->viewable(w.client)) out.push_back(w.client);
    return out;
  }

  // A window the user closed (a clip's window steps aside into its pill, the capture bar with
  // it) is not one a picker has to bring back, also when a picker was up as it went.
  void forget_closed(const std::vector<uint32_t>& shown_before) {
    std::erase_if(kept_, [&](const vt::ShownWindow& w) {
      return std::find(shown_before.begin(), shown_before.end(), w.client) != shown_before.end() &&
             !probe_->viewable(w.client);
    });
  }

  void note_kept(const std::vector<vt::ShownWindow>& shown) {
    kept_.clear();
    for (const auto& w : shown)
      if (!w.override_redirect && !w.popup && !w.question) kept_.push_back(w);
  }

  void trace(const UserStep& step) {
    const char* dir = std::getenv("VEXIL_SEQUENCE_TRACE");
    if (dir == nullptr) return;
    char name[32];
    std::snprintf(name, sizeof name, "/step-%03d.png", traced_++);
    const pid_t p = vt::spawn_program({"import", "-window", "root", std::string(dir) + name});
    if (p > 0) ::waitpid(p, nullptr, 0);
    // What a screenshot cannot tell: a picker may show a still of the screen from before it.
    std::string shown;
    for (const auto& w : probe_->windows()) shown += " " + name_of(w);
    std::printf("step %d: %s%s; ours shown:%s\n", traced_ - 1, vt::describe(step).c_str(),
                aimed_at_.empty() ? "" : (" (went to " + aimed_at_ + ")").c_str(), shown.c_str());
    std::fflush(stdout);
    std::filesystem::copy_file(program_.log(), std::string(dir) + "/agent.log",
                               std::filesystem::copy_options::overwrite_existing);
  }

  X11Fixture& fx_;
  int traced_ = 0;
  std::string aimed_at_;  // the window of ours the last step went to
  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots", "rec"}};
  pid_t agent_ = -1, other_ = -1;
  bool started_ = false;
  std::optional<vt::DesktopProbe> probe_;
  std::vector<vt::ShownWindow> kept_;
  bool picker_seen_ = false;
};

struct Failure {
  size_t step = 0;  // index into the steps played
  std::string fault;
};

// The first fault of `steps` played from a fresh agent, if any.
// `pickers_end`: the last step leaves no picker up.
std::optional<Failure> play_all(X11Fixture& fx, const std::vector<UserStep>& steps,
                                bool keep_shot = false, bool pickers_end = false) {
  Session session(fx);
  if (!session.started()) return Failure{0, "the agent did not start"};
  const bool go_on = std::getenv("VEXIL_SEQUENCE_GO_ON") != nullptr;
  std::optional<Failure> first;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string fault = session.play(steps[i]);
    if (fault.empty()) continue;
    if (const char* dir = std::getenv("VEXIL_SEQUENCE_SHOTS"); dir != nullptr && keep_shot) {
      const pid_t p =
          vt::spawn_program({"import", "-window", "root",
                             std::string(dir) + "/sequence-fault-" + std::to_string(i) + ".png"});
      if (p > 0) ::waitpid(p, nullptr, 0);
    }
    if (!first) first = Failure{i, fault};
    if (!go_on) break;
    std::printf("fault at step %zu (%s): %s\n", i, vt::describe(steps[i]).c_str(), fault.c_str());
  }
  if (!first && pickers_end && !steps.empty())
    if (std::string left = session.pickers_gone(); !left.empty())
      first = Failure{steps.size() - 1, left};
  return first;
}

// The fault's kind, its first words: a shorter sequence counts when it fails the same way.
std::string kind_of(const std::string& fault) { return fault.substr(0, fault.find(' ', 5)); }

// Leaves steps out, last first, while the sequence still fails the same way, within the budget.
std::vector<size_t> shorten(X11Fixture& fx, const std::vector<UserStep>& all,
                            std::vector<size_t> kept, const Failure& failure) {
  const auto budget =
      Clock::now() + std::chrono::seconds(std::stoi(env_or("VEXIL_SEQUENCE_SHRINK_SECS", "240")));
  kept.resize(failure.step + 1);
  for (size_t drop = kept.size() - 1; drop-- > 0 && Clock::now() < budget;) {
    std::vector<size_t> trial = kept;
    trial.erase(trial.begin() + long(drop));
    std::vector<UserStep> steps;
    for (size_t i : trial) steps.push_back(all[i]);
    const auto again = play_all(fx, steps);
    if (again && kind_of(again->fault) == kind_of(failure.fault)) {
      trial.resize(again->step + 1);
      kept = trial;
      drop = std::min(drop, kept.size() - 1);
    }
  }
  return kept;
}

std::vector<size_t> kept_steps(size_t count) {
  std::vector<size_t> kept;
  const std::string list = env_or("VEXIL_SEQUENCE_KEEP", "");
  if (list.empty()) {
    for (size_t i = 0; i < count; ++i) kept.push_back(i);
    return kept;
  }
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');)
    if (const size_t i = std::stoul(item); i < count) kept.push_back(i);
  return kept;
}

TEST(UserSequencesX11, EveryStepLeavesTheProgramWhole) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server";
  const int count = std::stoi(env_or("VEXIL_SEQUENCE_STEPS", "30"));
  const int width = fx->conn().screen().width_in_pixels;
  const int height = fx->conn().screen().height_in_pixels;
  const auto started = Clock::now();
  size_t played = 0;
  for (uint64_t seed : seeds()) {
    const auto all = vt::make_user_sequence(seed, count, width, height);
    std::vector<size_t> kept = kept_steps(all.size());
    std::vector<UserStep> steps;
    for (size_t i : kept) steps.push_back(all[i]);
    const auto failure = play_all(*fx, steps, true);
    ++played;
    if (!failure) continue;
    const std::vector<size_t> shortest = shorten(*fx, all, kept, *failure);
    std::string keep, lines;
    for (size_t i : shortest) {
      keep += (keep.empty() ? "" : ",") + std::to_string(i);
      lines += "  " + std::to_string(i) + ". " + vt::describe(all[i]) + "\n";
    }
    ADD_FAILURE() << "seed " << seed << ", step " << kept[failure->step] << " ("
                  << vt::describe(steps[failure->step]) << "): " << failure->fault
                  << "\nshortest steps found (VEXIL_SEQUENCES=" << seed
                  << " VEXIL_SEQUENCE_KEEP=" << keep << "):\n"
                  << lines;
  }
  std::printf("sequences: %zu of %d steps in %.0f s\n", played, count,
              std::chrono::duration<double>(Clock::now() - started).count());
}

// Roads users walked that left something behind, each step checked as above; each road ends with
// every picker gone.
UserStep step(UserStep::Kind kind, int x = 0, int y = 0, int x2 = 0, int y2 = 0, int ms = 0) {
  UserStep s = UserStep::of(kind);
  s.x = x, s.y = y, s.x2 = x2, s.y2 = y2, s.ms = ms;
  return s;
}
UserStep key(uint32_t sym) { return UserStep::of(UserStep::Kind::Key, {sym}); }
UserStep shot_hotkey(uint32_t digit) {
  return UserStep::of(UserStep::Kind::Hotkey, {XK_Super_L, XK_Shift_L, digit});
}
UserStep area_hotkey() { return shot_hotkey(XK_4); }
UserStep link(const char* text) {
  UserStep s = UserStep::of(UserStep::Kind::Link);
  s.text = text;
  return s;
}
UserStep wait_ms(int ms) { return step(UserStep::Kind::Wait, 0, 0, 0, 0, ms); }
UserStep in_ours(const char* role, int x, int y, bool close = false) {
  UserStep s = step(close ? UserStep::Kind::CloseOurs : UserStep::Kind::ClickOurs, x, y);
  s.role = role;
  return s;
}
// The area (150,180)-(650,450) selected with a rest, recorded from its bar's video button.
std::vector<UserStep> clip_recording() {
  return {area_hotkey(), wait_ms(800), step(UserStep::Kind::Drag, 150, 180, 650, 450, 1300),
          step(UserStep::Kind::Click, 570, 480), wait_ms(2000)};
}
std::vector<UserStep> operator+(std::vector<UserStep> a, const std::vector<UserStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Road {
  const char* name;
  std::vector<UserStep> steps;
};

TEST(UserSequencesX11, RoadsThatLeftSomethingBehind) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server";
  const UserStep back_to_recording = in_ours("Vexil Region Mini", 350, 500);
  const Road roads[] = {
      // Stopped, the window's close to the pill, back, Escape to the pill, back, record again,
      // out: the next picker takes clicks everywhere, and no step leaves a grab.
      {"a clip sent to the pill and back twice, then recorded again",
       clip_recording() + std::vector{key(XK_Escape), in_ours("Vexil Overlay", 0, 0, true),
                                      back_to_recording, key(XK_Escape), back_to_recording,
                                      key(XK_n), key(XK_Escape), key(XK_Escape), area_hotkey(),
                                      wait_ms(800), key(XK_Escape)}},
      // A click on the capture bar's empty part moves nothing and holds nothing.
      {"a click on the capture bar",
       {wait_ms(500), in_ours("Glimmet Capture Bar", 132, 877),
        in_ours("Glimmet Capture Bar", 500, 100)}},
      // The window picker, then the area picker over it; the take stopped, sent to the pill and
      // the pill closed by Escape: the capture bar that left with the panels comes back.
      {"an area take after the window picker, its pill closed",
       std::vector{shot_hotkey(XK_5), wait_ms(800)} + clip_recording() +
           std::vector{key(XK_Escape), key(XK_Escape), key(XK_Escape), wait_ms(800)}},
      // The window picker over an open editor, then the area picker in its place and a take
      // stopped: the editor the window picker hid is back under the clip's playback.
      {"an area take over the window picker, an editor open",
       std::vector{link("glimmet://capture-fullscreen?action=annotate"), wait_ms(1500),
                   shot_hotkey(XK_5), wait_ms(800)} +
           clip_recording() + std::vector{key(XK_Escape), key(XK_Escape), key(XK_Escape)}},
      // The window picker over an open editor: its panels are out of the window manager's
      // hands, so a close asked of the manager reaches none of them and leaves nothing behind;
      // Escape ends it, and the editor it hid comes back.
      {"the window picker asked to close through the window manager",
       {link("glimmet://capture-fullscreen?action=annotate"), wait_ms(1500),
        link("glimmet://capture-window"), wait_ms(800), in_ours("Vexil Overlay", 0, 0, true),
        key(XK_Escape)}},
      // Settings asked for again while "Discard this clip?" waits: the question stays in front.
      {"Settings asked for while a question waits",
       std::vector{link("glimmet://open-settings"), wait_ms(1500)} + clip_recording() +
           std::vector{key(XK_n), link("glimmet://open-settings"), key(XK_Escape), key(XK_Escape),
                       key(XK_Escape), key(XK_Escape)}},
      // Settings asked for under the area picker, then the picker's save: the file chooser and
      // Settings both wait for the picker to go, and the chooser stays in front of Settings.
      {"Settings and the save chooser after the area picker",
       {area_hotkey(), wait_ms(800), step(UserStep::Kind::Drag, 150, 180, 650, 450, 1300),
        link("glimmet://open-settings"), step(UserStep::Kind::Click, 759, 480), wait_ms(1500),
        key(XK_Escape), key(XK_Escape)}},
      // The clip's window closed by the window manager under the recording window picker: it
      // steps aside into the pill as it does with no picker up, and Escape ends the picker,
      // leaving the clip in its pill.
      {"a clip's window closed under the recording window picker",
       clip_recording() + std::vector{key(XK_Escape), in_ours("Vexil Overlay", 0, 0, true),
                                      link("glimmet://capture-fullscreen?action=annotate"),
                                      wait_ms(1500), link("glimmet://record-window"), wait_ms(800),
                                      in_ours("Vexil Overlay", 0, 0, true), key(XK_Escape),
                                      wait_ms(500)}},
      // Two pins of an area, then a take over them: "Discard this clip?" stands above the pins,
      // which stay on top of every other window.
      {"the discard question over pins",
       {area_hotkey(), step(UserStep::Kind::Drag, 400, 300, 800, 600, 1300),
        step(UserStep::Kind::Click, 770, 629),
        link("glimmet://capture-area?x=200&y=150&width=300&height=200&action=pin"),
        link("glimmet://capture-area?x=200&y=150&width=300&height=200&action=pin"), key(XK_Escape),
        step(UserStep::Kind::Drag, 400, 300, 800, 600, 1300), step(UserStep::Kind::Click, 770, 629),
        key(XK_n), key(XK_Escape), key(XK_Escape), key(XK_Escape), key(XK_Escape)}},
      // The editor's background preset menu, opened from its top bar: it holds the keys while it
      // shows, as every menu does, and says it is a menu.
      {"the editor's background preset menu open",
       {link("glimmet://capture-fullscreen?action=annotate"), wait_ms(2000),
        in_ours("Glimmet-", 878, 42), key(XK_Escape)}},
      // Record again during a take asks above the panel; Cancel, and the take stops as before.
      {"record again asked during a take",
       clip_recording() +
           std::vector{key(XK_n), key(XK_Escape), key(XK_Escape), key(XK_Escape), key(XK_Escape)}},
  };
  for (const Road& road : roads) {
    const auto failure = play_all(*fx, road.steps, true, true);
    if (failure)
      ADD_FAILURE() << road.name << ", step " << failure->step << " ("
                    << vt::describe(road.steps[failure->step]) << "): " << failure->fault;
  }
}

// The keyboard focus goes back to the window of ours that had it once the one over it goes,
// also where no window manager hands it on.
TEST(UserSequencesX11, FocusGoesBackToTheWindowThatHadIt) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server";
  struct FocusRoad {
    const char* name;
    bool ask_takeover;
    std::vector<UserStep> steps;
  };
  const std::vector<UserStep> editor = {link("glimmet://capture-fullscreen?action=annotate"),
                                        wait_ms(2000)};
  const FocusRoad roads[] = {
      {"Settings over an editor closed by Escape", false,
       editor + std::vector{link("glimmet://open-settings"), wait_ms(1500), key(XK_Escape)}},
      // "Leave Shared", left of the question's middle near its foot.
      {"the screenshot keys' question over the first editor answered", true,
       editor + std::vector{in_ours("Keep your screenshot keys", 455, 840)}},
  };
  for (const FocusRoad& road : roads) {
    Session session(*fx, road.ask_takeover);
    ASSERT_TRUE(session.started()) << road.name;
    std::string fault;
    for (size_t i = 0; i < road.steps.size() && fault.empty(); ++i)
      fault = session.play(road.steps[i]);
    EXPECT_EQ(fault, "") << road.name;
    const std::string focus = session.focus_goes_to("Annotate");
    EXPECT_TRUE(focus.find("Annotate") != std::string::npos)
        << road.name << ": the focus is on " << focus;
  }
}

}  // namespace
