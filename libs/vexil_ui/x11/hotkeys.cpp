#include "vexil_ui/x11/hotkeys.h"

#include <tuple>

#include "vexil_capture/x11/hotkeys.h"

namespace vexil_ui::x11 {

namespace tap = vexil_capture::x11::hotkeys;

GlobalHotkeys::GlobalHotkeys(std::unique_ptr<tap::GlobalHotkeys> tap) : tap_(std::move(tap)) {}

GlobalHotkeys::~GlobalHotkeys() = default;

GlobalHotkeys::Started GlobalHotkeys::start(const vexil_capture::hotkeys::BindingTexts& texts,
                                            bool consume) {
  auto [kinds, started, captures] = tap::GlobalHotkeys::start(texts, consume);
  std::unique_ptr<GlobalHotkeys> hotkeys(
      new GlobalHotkeys(std::make_unique<tap::GlobalHotkeys>(std::move(started))));
  return Started{std::move(kinds), std::move(hotkeys), std::move(captures)};
}

void GlobalHotkeys::update(const vexil_capture::hotkeys::BindingTexts& texts, bool consume) {
  tap_->update(texts, consume);
}

uint64_t GlobalHotkeys::set_capturing(bool capturing) { return tap_->set_capturing(capturing); }

void GlobalHotkeys::ensure_alive() { tap_->ensure_alive(); }

void GlobalHotkeys::set_waker(std::function<void()> wake) { tap_->set_waker(std::move(wake)); }

bool GlobalHotkeys::listen_only() const { return tap_->listen_only(); }
std::vector<vexil_capture::hotkeys::ShotHotkey> GlobalHotkeys::refused() const {
  return tap_->refused();
}
uint64_t GlobalHotkeys::grabs_done() const { return tap_->grabs_done(); }

bool GlobalHotkeys::dead() const { return tap_->dead(); }

void shut_down_hotkeys() { tap::shut_down_hotkeys(); }

}  // namespace vexil_ui::x11
