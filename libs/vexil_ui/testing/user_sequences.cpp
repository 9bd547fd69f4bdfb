#include "vexil_ui/testing/user_sequences.h"

#include <X11/keysym.h>

#include <array>
#include <random>
#include <utility>

namespace vexil_ui::testing {

namespace {

using Kind = UserStep::Kind;

// The links users follow from other programs and the tray's menu.
constexpr std::array kLinks = {
    "glimmet://capture-area",
    "glimmet://capture-area?action=pin",
    "glimmet://capture-area?x=200&y=150&width=300&height=200&action=pin",
    "glimmet://capture-fullscreen?action=save",
    "glimmet://capture-fullscreen?action=annotate",
    "glimmet://capture-window",
    "glimmet://record-window",
    "glimmet://open-settings",
    "glimmet://open-history",
};

// The screenshot hotkeys: area, full screen, window, previous area.
constexpr std::array<uint32_t, 4> kHotkeyDigits = {XK_4, XK_3, XK_5, XK_6};

// Keys that steer a picker, a bar or a question.
constexpr std::array<std::pair<uint32_t, int>, 4> kKeys = {
    std::pair{XK_Escape, 5}, {XK_Return, 1}, {XK_n, 2}, {XK_space, 2}};

class Maker {
 public:
  Maker(uint64_t seed, int width, int height) : rng_(seed), width_(width), height_(height) {}

  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  UserStep hotkey() {
    UserStep s = UserStep::of(Kind::Hotkey);
    s.keys = {XK_Super_L, XK_Shift_L, kHotkeyDigits[size_t(between(0, 3))]};
    return s;
  }
  UserStep link() {
    UserStep s = UserStep::of(Kind::Link);
    s.text = kLinks[size_t(between(0, int(kLinks.size()) - 1))];
    return s;
  }
  UserStep drag() {
    UserStep s = UserStep::of(Kind::Drag);
    s.x = between(40, width_ - 40), s.y = between(40, height_ - 40);
    s.x2 = between(40, width_ - 40), s.y2 = between(40, height_ - 40);
    // Half of them rest before the release: the dwell menu's road.
    if (between(0, 1) == 1) s.ms = 1300;
    return s;
  }
  UserStep key() {
    int total = 0;
    for (const auto& [sym, weight] : kKeys) total += weight;
    int at = between(0, total - 1);
    for (const auto& [sym, weight] : kKeys) {
      if (at < weight) return UserStep::of(Kind::Key, {sym});
      at -= weight;
    }
    return UserStep::of(Kind::Key, {XK_Escape});
  }
  UserStep click() {
    UserStep s = UserStep::of(Kind::Click);
    s.x = between(0, width_ - 1), s.y = between(0, height_ - 1);
    return s;
  }
  UserStep click_ours() {
    UserStep s = UserStep::of(Kind::ClickOurs);
    s.pick = uint32_t(between(0, 1 << 20));
    s.x = between(20, 980), s.y = between(20, 980);
    return s;
  }
  // The pill's "Back to recording", left of its middle.
  static UserStep back_to_recording() {
    UserStep s = UserStep::of(Kind::ClickOurs);
    s.role = "Vexil Region Mini";
    s.x = 350, s.y = 500;
    return s;
  }
  UserStep close_ours() {
    UserStep s = UserStep::of(Kind::CloseOurs);
    s.pick = uint32_t(between(0, 1 << 20));
    return s;
  }
  UserStep wait() {
    UserStep s = UserStep::of(Kind::Wait);
    s.ms = between(300, 2500);
    return s;
  }
  // An area selected with a rest and recorded from its bar's video button for a moment.
  void area_clip(std::vector<UserStep>& out) const {
    UserStep select = UserStep::of(Kind::Drag);
    select.x = 400, select.y = 300, select.x2 = 800, select.y2 = 600, select.ms = 1300;
    UserStep video = UserStep::of(Kind::Click);
    video.x = 770, video.y = 629;
    out.push_back(select);
    out.push_back(video);
    UserStep take = UserStep::of(Kind::Wait);
    take.ms = 2000;
    out.push_back(take);
  }

  void next(std::vector<UserStep>& out) {
    // Weights out of 40.
    const int roll = between(0, 39);
    if (roll < 5) return out.push_back(hotkey());
    if (roll < 10) return out.push_back(link());
    if (roll < 15) return out.push_back(drag());
    if (roll < 24) return out.push_back(key());
    if (roll < 27) return out.push_back(click());
    if (roll < 31) return out.push_back(click_ours());
    if (roll < 33) return out.push_back(back_to_recording());
    if (roll < 35) return out.push_back(close_ours());
    if (roll < 37) return out.push_back(wait());
    // An area recording as users start one: the hotkey, the selection, the video button.
    out.push_back(hotkey());
    out.back().keys.back() = XK_4;
    area_clip(out);
    // Half of them stopped at once: the playback window.
    if (between(0, 1) == 1) out.push_back(UserStep::of(Kind::Key, {XK_Escape}));
  }

 private:
  std::mt19937_64 rng_;
  int width_, height_;
};

std::string key_name(uint32_t sym) {
  switch (sym) {
    case XK_Super_L:
      return "Super";
    case XK_Shift_L:
      return "Shift";
    case XK_Escape:
      return "Escape";
    case XK_Return:
      return "Return";
    case XK_space:
      return "Space";
    default:
      break;
  }
  if (sym >= 0x20 && sym < 0x7f) return std::string(1, char(sym));
  return "keysym " + std::to_string(sym);
}

std::string point(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

}  // namespace

std::vector<UserStep> make_user_sequence(uint64_t seed, int count, int width, int height) {
  Maker maker(seed, width, height);
  std::vector<UserStep> steps;
  while (int(steps.size()) < count) maker.next(steps);
  steps.resize(size_t(count));
  return steps;
}

std::string describe(const UserStep& step) {
  switch (step.kind) {
    case Kind::Hotkey: {
      std::string keys;
      for (uint32_t k : step.keys) keys += (keys.empty() ? "" : "+") + key_name(k);
      return "hotkey " + keys;
    }
    case Kind::Link:
      return "link " + step.text;
    case Kind::Drag:
      return "drag " + point(step.x, step.y) + "->" + point(step.x2, step.y2) +
             (step.ms > 0 ? " rest " + std::to_string(step.ms) + " ms" : "");
    case Kind::Key:
      return "key " + key_name(step.keys.empty() ? 0 : step.keys[0]);
    case Kind::Click:
      return "click " + point(step.x, step.y);
    case Kind::ClickOurs:
      return "click in " +
             (step.role.empty() ? "window of ours #" + std::to_string(step.pick) : step.role) +
             " at " + point(step.x, step.y) + "/1000";
    case Kind::CloseOurs:
      return "window manager's close of window of ours #" + std::to_string(step.pick);
    case Kind::Wait:
      return "wait " + std::to_string(step.ms) + " ms";
  }
  return {};
}

}  // namespace vexil_ui::testing
