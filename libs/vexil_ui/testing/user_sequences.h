// Random sequences of what users do with the running agent, from a seed: hotkeys and links of
// every capture kind, drags with or without a rest, keys, clicks on the screen and on our own
// windows, the window manager's close and pauses. The same seed always makes the same steps; a
// step that needs a window of ours (a click in it, its close) picks among those shown when it
// runs, by a number fixed with the step.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexil_ui::testing {

struct UserStep {
  enum class Kind : uint8_t {
    Hotkey,     // `keys`: keysyms pressed together (Super+Shift+4)
    Link,       // `text`: a glimmet: link handed to the agent as a second start does
    Drag,       // from (x, y) to (x2, y2); `ms` > 0 rests that long before the release
    Key,        // `keys`: one keysym typed
    Click,      // the left button at (x, y) on the screen
    ClickOurs,  // the left button in a shown window of ours: `pick` chooses it, (x, y) in
                // thousandths of its width and height
    CloseOurs,  // the window manager's close (WM_DELETE_WINDOW) of a managed window of ours
    Wait,       // nothing for `ms`
  };
  Kind kind = Kind::Wait;
  std::vector<uint32_t> keys;
  std::string text;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  int ms = 0;
  uint32_t pick = 0;
  // Role of the window a ClickOurs or CloseOurs aims at (its start; "" for any of ours).
  std::string role;

  static UserStep of(Kind kind, std::vector<uint32_t> keys = {}) {
    UserStep s;
    s.kind = kind;
    s.keys = std::move(keys);
    return s;
  }
};

// `count` steps from `seed` over a screen of `width` × `height`.
std::vector<UserStep> make_user_sequence(uint64_t seed, int count, int width, int height);

// One line a reader can follow ("hotkey Super+Shift+4", "drag (150,180)->(650,450) rest 1200 ms").
std::string describe(const UserStep& step);

}  // namespace vexil_ui::testing
