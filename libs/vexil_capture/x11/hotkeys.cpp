// The hotkey thread and its owner: an InputWatch on a connection of its own, grabs of the
// consumed chords, and the wake with which a stop or a change of bindings reaches the thread
// while it waits for the server (it sleeps otherwise, so an idle program does not wake for it).
#include "vexil_capture/x11/hotkeys.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vexil_capture/x11/input_watch.h"
#include "vexil_core/diag.h"

namespace vexil_capture::x11::hotkeys {

using namespace std::chrono_literals;

std::atomic<bool>& hotkeys_shut_down() {
  static std::atomic<bool> shut_down{false};
  return shut_down;
}

std::atomic<std::shared_ptr<HotkeyTap>>& active_hotkey_tap() {
  static auto* tap = new std::atomic<std::shared_ptr<HotkeyTap>>();
  return *tap;
}

namespace {

// How long the thread waits for the server or a wake before it looks at its flags anyway.
constexpr auto kIdleWait = 10s;

// Set when a hotkey thread found a display without XInput2: a new thread would fare no better.
std::atomic<bool> g_xinput_missing{false};

// The stand-in of the input-monitoring permission: an X display we can watch.
bool input_monitoring_granted() { return !default_display().empty() && !g_xinput_missing.load(); }

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

class HotkeyTap {
 public:
  explicit HotkeyTap(std::unique_ptr<InputWatch> watch)
      : watch_(std::move(watch)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~HotkeyTap() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }
  HotkeyTap(const HotkeyTap&) = delete;
  HotkeyTap& operator=(const HotkeyTap&) = delete;

  InputWatch& watch() { return *watch_; }
  bool disabled() const { return disabled_.load(); }
  // The eventfd the thread waits on beside the server (-1 when none could be made: the thread
  // then looks at its flags every kIdleWait only).
  int wake_fd() const { return wake_fd_; }
  // Ends the thread's wait now (any thread): it looks at its flags again.
  void poke() {
    if (wake_fd_ < 0) return;
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }

  // Grabs every consumed chord (for each NumLock and CapsLock combination) in place of the
  // earlier grabs, or releases them all when nothing is to be consumed. Answers the kinds whose
  // chord the server refused because another client holds it (empty: all taken).
  std::vector<ShotHotkey> regrab(const std::vector<HotkeyBinding>& bindings, bool consume) {
    std::lock_guard lock(mu_);
    if (disabled_) return {};
    xcb_connection_t* c = watch_->connection();
    xcb_window_t root = watch_->root();
    xcb_ungrab_key(c, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
    if (!consume) {
      xcb_flush(c);
      return {};
    }
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, watch_->num_lock_mask(),
                              static_cast<uint16_t>(XCB_MOD_MASK_LOCK | watch_->num_lock_mask())};
    std::vector<std::pair<ShotHotkey, xcb_void_cookie_t>> cookies;
    for (const auto& b : bindings) {
      if (b.double_tap || b.key_codes.empty()) continue;
      uint16_t mods = (b.shift ? XCB_MOD_MASK_SHIFT : 0) | (b.ctrl ? XCB_MOD_MASK_CONTROL : 0) |
                      (b.alt ? XCB_MOD_MASK_1 : 0) | (b.cmd ? XCB_MOD_MASK_4 : 0);
      for (uint8_t kc : keymap::keycodes_for(watch_->table(), b.key_codes[0]))
        for (uint16_t extra : locks)
          cookies.emplace_back(
              b.kind, xcb_grab_key_checked(c, 1, root, mods | extra, kc, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
    }
    std::vector<ShotHotkey> refused;
    for (auto [kind, cookie] : cookies) {
      if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        if (std::find(refused.begin(), refused.end(), kind) == refused.end())
          refused.push_back(kind);
        std::free(e);
      }
    }
    return refused;
  }

  void disable() {
    std::lock_guard lock(mu_);
    poke();
    if (disabled_.exchange(true)) return;
    xcb_connection_t* c = watch_->connection();
    xcb_ungrab_key(c, XCB_GRAB_ANY, watch_->root(), XCB_MOD_MASK_ANY);
    // A round trip, so the keys are free before anyone else asks for them.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

 private:
  std::unique_ptr<InputWatch> watch_;
  int wake_fd_ = -1;
  std::mutex mu_;
  std::atomic<bool> disabled_{false};
};

namespace {

// Wakes the running thread after its bindings or its stop flag changed.
void poke_active_tap() {
  if (auto tap = active_hotkey_tap().load()) tap->poke();
}

}  // namespace

void shut_down_hotkeys() {
  hotkeys_shut_down().store(true);
  if (auto tap = active_hotkey_tap().exchange(nullptr)) tap->disable();
}

namespace {

// Grabs what the state asks for now; returns whether every grab was granted, and keeps the
// kinds whose keys another client holds in `state.refused`.
bool grab_for(HotkeyTap& tap, HotkeyTapState& state, uint64_t& seen_revision) {
  seen_revision = state.revision.load();
  std::vector<HotkeyBinding> bindings;
  {
    std::shared_lock lock(state.bindings_mu);
    bindings = state.bindings;
  }
  bool consume = state.consume.load() && !state.capturing.load();
  std::vector<ShotHotkey> refused = tap.regrab(bindings, consume);
  const bool ok = refused.empty();
  if (!ok)
    std::fputs("screenshot hotkeys: another program holds some keys, listening only for them\n",
               stderr);
  {
    std::lock_guard lock(state.refused_mu);
    state.refused = std::move(refused);
  }
  state.grabs_done.fetch_add(1);
  return ok;
}

void run_tap_thread(std::shared_ptr<HotkeyTapState> state, std::shared_ptr<std::atomic<bool>> stop,
                    std::shared_ptr<std::atomic<bool>> dead,
                    std::shared_ptr<std::atomic<bool>> listen_only) {
  auto opened = InputWatch::open(/*buttons=*/false);
  if (!opened) {
    if (opened.error().no_xinput2) g_xinput_missing.store(true);
    dead->store(true);
    std::fprintf(stderr, "screenshot hotkeys: the XInput2 listener could not be created (%s)\n",
                 opened.error().text.c_str());
    return;
  }
  auto tap = std::make_shared<HotkeyTap>(std::move(opened).value());
  uint64_t revision = 0;
  listen_only->store(!grab_for(*tap, *state, revision));
  dead->store(false);
  // Stored before the first look at the stop flags: a stopper sets its flag before it takes the
  // active tap out, so either it finds this tap (and wakes it) or this thread sees the flag.
  active_hotkey_tap().store(tap);

  auto stopping = [&] { return stop->load() || hotkeys_shut_down().load(); };
  bool ran = false;
  if (!stopping()) {
    vexil_core::diag::SINK.log(std::string("hotkey tap running (listen_only=") +
                               bool_text(listen_only->load()) + ")");
    ran = true;
    InputWatch::Handlers handlers;
    handlers.on_key = [&](const KeyEvent& ev) {
      if (!tap->disabled()) tap_callback(*state, ev, std::chrono::steady_clock::now());
    };
    // New keycodes for the bound keys: grab them again.
    handlers.on_mapping_changed = [&] { listen_only->store(!grab_for(*tap, *state, revision)); };
    while (!stopping()) {
      if (state->revision.load() != revision) listen_only->store(!grab_for(*tap, *state, revision));
      if (!tap->watch().pump(kIdleWait, handlers, tap->wake_fd())) {
        dead->store(true);  // the server went away
        break;
      }
    }
  }
  tap->disable();
  std::shared_ptr<HotkeyTap> expected = tap;
  active_hotkey_tap().compare_exchange_strong(expected, nullptr);
  if (ran) vexil_core::diag::SINK.log("hotkey tap thread exiting");
}

}  // namespace

std::tuple<GlobalHotkeys::KindReceiver, GlobalHotkeys, GlobalHotkeys::CaptureReceiver>
GlobalHotkeys::start(const BindingTexts& texts, bool consume) {
  auto [kinds_tx, kinds_rx] = vexil_core::channel<ShotHotkey>();
  auto [captures_tx, captures_rx] = vexil_core::channel<CaptureMessage>();
  GlobalHotkeys h;
  h.state_ = std::make_shared<HotkeyTapState>(std::move(kinds_tx), std::move(captures_tx));
  h.state_->bindings = parse_bindings(texts);
  h.state_->consume.store(consume);
  h.stop_ = std::make_shared<std::atomic<bool>>(false);
  h.listen_only_ = std::make_shared<std::atomic<bool>>(true);
  h.dead_ = std::make_shared<std::atomic<bool>>(true);
  h.finished_ = std::make_shared<std::atomic<bool>>(false);
  h.spawn_tap_thread();
  return {std::move(kinds_rx), std::move(h), std::move(captures_rx)};
}

void GlobalHotkeys::spawn_tap_thread() {
  if (hotkeys_shut_down().load()) return;
  bool granted = input_monitoring_granted();
  if (!granted)
    std::fputs(
        "screenshot hotkeys: input monitoring not granted, listening only (the system's "
        "screenshot shortcuts cannot be taken over)\n",
        stderr);
  stop_ = std::make_shared<std::atomic<bool>>(false);
  dead_->store(false);
  listen_only_->store(!granted);
  granted_at_spawn_ = granted;
  finished_ = std::make_shared<std::atomic<bool>>(false);
  auto spawned = vexil_core::spawn_named(
      "vexil-shot-hotkey", [state = state_, stop = stop_, dead = dead_, listen_only = listen_only_,
                            finished = finished_] {
        struct MarkFinished {
          std::atomic<bool>& flag;
          ~MarkFinished() { flag.store(true); }
        } mark{*finished};
        run_tap_thread(state, stop, dead, listen_only);
      });
  if (!spawned) {
    thread_.reset();
    dead_->store(true);
    return;
  }
  thread_ = std::move(spawned).value();  // an earlier handle is detached
}

void GlobalHotkeys::update(const BindingTexts& texts, bool consume) {
  auto parsed = parse_bindings(texts);
  size_t count = parsed.size();
  {
    std::unique_lock lock(state_->bindings_mu);
    state_->bindings = std::move(parsed);
  }
  vexil_core::diag::SINK.log("hotkey bindings updated: " + std::to_string(count) +
                             " entries, consume=" + bool_text(consume));
  state_->consume.store(consume);
  state_->revision.fetch_add(1);
  poke_active_tap();
  {
    std::lock_guard lock(state_->tracker_mu);
    state_->double_tap_tracker.reset();
  }
  ensure_alive();
}

uint64_t GlobalHotkeys::set_capturing(bool capturing) {
  const uint64_t generation =
      capturing ? state_->capture_generation.fetch_add(1) + 1 : state_->capture_generation.load();
  state_->capturing.store(capturing);
  state_->revision.fetch_add(1);  // chords are not grabbed while a shortcut is recorded
  poke_active_tap();
  std::lock_guard lock(state_->tracker_mu);
  state_->double_tap_tracker.reset();
  return generation;
}

void GlobalHotkeys::set_waker(std::function<void()> wake) {
  std::lock_guard lock(state_->wake_mu);
  state_->wake = std::move(wake);
}

std::vector<ShotHotkey> GlobalHotkeys::refused() const {
  if (!state_) return {};
  std::lock_guard lock(state_->refused_mu);
  return state_->refused;
}

uint64_t GlobalHotkeys::grabs_done() const { return state_ ? state_->grabs_done.load() : 0; }

void GlobalHotkeys::ensure_alive() {
  if (hotkeys_shut_down().load()) return;
  bool granted = input_monitoring_granted();
  bool gone = !thread_ || finished_->load();
  if (!granted) return;
  bool upgrade = listen_only_->load() && !granted_at_spawn_;
  bool dead = dead_->load();
  if (!dead && !gone && !upgrade) return;
  vexil_core::diag::SINK.log(std::string("hotkey tap respawn (dead=") + bool_text(dead) +
                             " thread_gone=" + bool_text(gone) + " upgrade=" + bool_text(upgrade) +
                             ")");
  stop_->store(true);
  if (auto tap = active_hotkey_tap().exchange(nullptr)) tap->disable();
  thread_.reset();
  spawn_tap_thread();
}

void GlobalHotkeys::release() {
  if (!state_) return;  // moved from
  stop_->store(true);
  if (auto tap = active_hotkey_tap().exchange(nullptr)) tap->disable();  // wakes the thread
  thread_.reset();  // detached; it ends as soon as it wakes
  state_.reset();
}

GlobalHotkeys& GlobalHotkeys::operator=(GlobalHotkeys&& o) noexcept {
  if (this != &o) {
    release();
    stop_ = std::move(o.stop_);
    state_ = std::move(o.state_);
    listen_only_ = std::move(o.listen_only_);
    dead_ = std::move(o.dead_);
    finished_ = std::move(o.finished_);
    thread_ = std::move(o.thread_);
    granted_at_spawn_ = o.granted_at_spawn_;
  }
  return *this;
}

GlobalHotkeys::~GlobalHotkeys() { release(); }

}  // namespace vexil_capture::x11::hotkeys
