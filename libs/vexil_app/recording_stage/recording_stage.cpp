#include "vexil_app/recording_stage/recording_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "vexil_app/recording_stage/json.h"
#include "vexil_app/settings/settings.h"
#include "vexil_capture/app_windows.h"
#include "vexil_core/decimal.h"
#include "vexil_core/diag.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"
#include "vexil_core/quit.h"
#include "vexil_core/thread.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"

namespace vexil_app::recording_stage {

namespace {

// A saved stage is a few hundred bytes; a larger file is no stage of ours.
constexpr uint64_t kMaxStageBytes = 1 << 20;

namespace stdfs = std::filesystem;

constexpr std::string_view kFinder = "com.apple.finder";
constexpr std::string_view kCreateDesktop = "CreateDesktop";
constexpr std::string_view kDock = "com.apple.dock";
constexpr std::string_view kAutohide = "autohide";
constexpr std::string_view kAutohideDelay = "autohide-delay";
constexpr std::string_view kGlobalDomain = "NSGlobalDomain";
constexpr std::string_view kHideMenuBar = "_HIHideMenuBar";
constexpr std::string_view kControlCenter = "com.apple.controlcenter";
constexpr int32_t kControlCenterHidden = 8;

constexpr const char* kHideOtherApps =
    "tell application \"System Events\" to set visible of (every process whose background only "
    "is false and frontmost is false) to false";
constexpr const char* kShowAllApps =
    "tell application \"System Events\" to set visible of (every process whose background only "
    "is false) to true";

// A finite float as text (an optional sign, decimal or exponent notation).
std::optional<double> parse_f64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool file_present(const stdfs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

bool nothing_to_do(const StageOptions& o) {
  return o.control_center_items.empty() && !o.hide_desktop_icons && !o.hide_dock &&
         !o.hide_menu_bar && !o.hide_other_apps;
}

std::string format_plain_float(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::optional<std::string> StageGlimshot::serialize() const {
  auto text = vexil_core::json::to_json(*this);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

vexil_core::Result<StageGlimshot, vexil_core::json::ReadError> StageGlimshot::parse(
    std::string_view text) {
  return vexil_core::json::from_json<StageGlimshot>(text);
}

DesktopStage::DesktopStage(vexil_core::process::CommandRunner& runner, stdfs::path state_file)
    : runner_(runner), state_file_(std::move(state_file)) {}

DesktopStage::DesktopStage(vexil_capture::AppWindows& windows, stdfs::path state_file,
                           int32_t own_pid)
    : runner_(vexil_core::process::system_runner()),
      windows_(&windows),
      own_pid_(own_pid),
      state_file_(std::move(state_file)) {}

DesktopStage::~DesktopStage() { wait_idle(); }

bool DesktopStage::can_hide_other_apps() {
  return windows_ == nullptr || windows_->has_window_manager();
}

StageOptions DesktopStage::supported(const StageOptions& options) {
  if (has_preferences()) return options;
  StageOptions out;
  out.hide_other_apps = options.hide_other_apps && windows_->has_window_manager();
  return out;
}

std::vector<IconifiedWindow> DesktopStage::other_app_windows() {
  std::vector<IconifiedWindow> out;
  for (const auto& w : windows_->windows()) {
    if (w.id == 0 || !w.normal || !w.viewable || w.iconic) continue;
    if (w.pid != 0 && w.pid == own_pid_) continue;
    out.push_back(IconifiedWindow{w.id, w.app});
  }
  return out;
}

void DesktopStage::restore_windows(const std::vector<IconifiedWindow>& saved) {
  const auto now = windows_->windows();
  std::vector<uint32_t> ids;
  // Back to front, so that the one that was in front comes back in front.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    for (const auto& w : now) {
      if (w.id == it->id && w.app == it->app && w.iconic) ids.push_back(w.id);
    }
  }
  windows_->restore(ids);
}

void DesktopStage::run(std::string_view program, std::vector<std::string> args) {
  (void)runner_.run(program, args);
}

std::optional<std::string> DesktopStage::read_output(std::string_view program,
                                                     std::vector<std::string> args) {
  auto out = runner_.run(program, args);
  if (!out.ok() || !out->success()) return std::nullopt;
  return std::string(vexil_core::utf8::trim(vexil_core::utf8::lossy(out->stdout_text)));
}

std::optional<bool> DesktopStage::read_defaults_bool(std::string_view domain,
                                                     std::string_view key) {
  auto text = read_output("defaults", {"read", std::string(domain), std::string(key)});
  if (!text) return std::nullopt;
  if (*text == "1" || *text == "YES" || *text == "true") return true;
  if (*text == "0" || *text == "NO" || *text == "false") return false;
  return std::nullopt;
}

void DesktopStage::write_defaults_bool(std::string_view domain, std::string_view key, bool value) {
  run("defaults",
      {"write", std::string(domain), std::string(key), "-bool", value ? "true" : "false"});
}

void DesktopStage::write_control_center_item(std::string_view item, int32_t value) {
  run("defaults", {"-currentHost", "write", std::string(kControlCenter), std::string(item), "-int",
                   std::to_string(value)});
}

void DesktopStage::set_dock_autohide_delay(double seconds) {
  run("defaults", {"write", std::string(kDock), std::string(kAutohideDelay), "-float",
                   format_plain_float(seconds)});
}

void DesktopStage::restart_control_center() { run("killall", {"ControlCenter"}); }

void DesktopStage::restart_dock() {
  if (vexil_core::quitting()) return;
  run("killall", {"Dock"});
}

void DesktopStage::set_desktop_icons_visible(bool visible) {
  if (!has_preferences()) return;
  const bool now_visible = read_defaults_bool(kFinder, kCreateDesktop).value_or(true);
  if (now_visible == visible) return;
  write_defaults_bool(kFinder, kCreateDesktop, visible);
  run("killall", {"Finder"});
}

bool DesktopStage::toggle_desktop_icons() {
  if (!has_preferences()) return true;
  const bool visible = read_defaults_bool(kFinder, kCreateDesktop) == false;
  set_desktop_icons_visible(visible);
  return visible;
}

void DesktopStage::set_menu_bar_autohide(bool hide) {
  if (!has_preferences()) return;
  const bool hidden = read_defaults_bool(kGlobalDomain, kHideMenuBar).value_or(false);
  if (hidden == hide) return;
  write_defaults_bool(kGlobalDomain, kHideMenuBar, hide);
  run("killall", {"SystemUIServer"});
}

bool DesktopStage::applied() const {
  std::lock_guard lock(applied_mu_);
  return stage_applied_;
}

bool DesktopStage::shot_owned() const {
  std::lock_guard lock(shot_owned_mu_);
  return stage_shot_owned_;
}

bool DesktopStage::apply_stage(const StageOptions& asked) {
  const StageOptions options = supported(asked);
  if (nothing_to_do(options)) return false;
  std::lock_guard work(work_mu_);
  {
    std::lock_guard lock(applied_mu_);
    if (stage_applied_) return false;
  }
  if (file_present(state_file_)) restore_locked();
  {
    std::lock_guard lock(applied_mu_);
    stage_applied_ = true;
  }

  // What is there now, reading only what the options touch.
  StageGlimshot previous;
  if (options.hide_desktop_icons)
    previous.desktop = DesktopGlim{read_defaults_bool(kFinder, kCreateDesktop)};
  if (!options.control_center_items.empty()) {
    ControlCenterItems items;
    for (const std::string& item : options.control_center_items) {
      auto text =
          read_output("defaults", {"-currentHost", "read", std::string(kControlCenter), item});
      items.emplace_back(item, text ? vexil_core::parse_decimal<int32_t>(*text) : std::nullopt);
    }
    previous.control_center = std::move(items);
  }
  if (options.hide_dock) {
    DockGlim dock;
    dock.previous_autohide = read_defaults_bool(kDock, kAutohide);
    auto delay = read_output("defaults", {"read", std::string(kDock), std::string(kAutohideDelay)});
    if (delay) dock.previous_delay = parse_f64(*delay);
    previous.dock = dock;
  }
  if (options.hide_menu_bar)
    previous.menu_bar = MenuBarGlim{read_defaults_bool(kGlobalDomain, kHideMenuBar)};
  previous.other_apps = options.hide_other_apps;
  // Which windows go is decided, and recorded, before any of them does.
  if (windows_ && options.hide_other_apps) previous.iconified_windows = other_app_windows();

  // The desktop changes only once the way back is on disk.
  bool recorded = false;
  if (auto text = previous.serialize()) {
    (void)vexil_core::xdg::create_private_folder(state_file_.parent_path());
    recorded = vexil_core::fs::write_file_atomic(state_file_, std::string_view(*text)).ok();
  }
  if (!recorded) {
    std::lock_guard lock(applied_mu_);
    stage_applied_ = false;
    return false;
  }

  if (options.hide_desktop_icons) set_desktop_icons_visible(false);
  if (!options.control_center_items.empty()) {
    for (const std::string& item : options.control_center_items)
      write_control_center_item(item, kControlCenterHidden);
    restart_control_center();
  }
  if (options.hide_dock) {
    write_defaults_bool(kDock, kAutohide, true);
    set_dock_autohide_delay(0);
    restart_dock();
  }
  if (options.hide_menu_bar) set_menu_bar_autohide(true);
  if (options.hide_other_apps) {
    if (windows_) {
      std::vector<uint32_t> ids;
      for (const auto& w : *previous.iconified_windows) ids.push_back(w.id);
      windows_->iconify(ids);
    } else {
      run("osascript", {"-e", kHideOtherApps});
    }
  }
  return true;
}

void DesktopStage::restore_stage() {
  std::lock_guard work(work_mu_);
  restore_locked();
}

void DesktopStage::set_aside_damaged(const std::string& why) {
  // Nothing can be restored from it: kept under another name for the user, never deleted.
  auto kept = vexil_core::fs::set_aside(state_file_, ".damaged");
  vexil_core::diag::SINK.warn("stage: " + state_file_.string() + " cannot be used (" + why +
                              (kept.ok() ? "); kept as " + kept->string()
                                         : "); left where it is: " + kept.error().message()));
}

void DesktopStage::restore_locked() {
  {
    std::lock_guard lock(applied_mu_);
    stage_applied_ = false;
  }
  {
    std::lock_guard lock(shot_owned_mu_);
    stage_shot_owned_ = false;
  }
  auto text = vexil_core::fs::read_file(state_file_, kMaxStageBytes);
  if (!text.ok()) {
    if (text.error() == std::errc::file_too_large) set_aside_damaged(text.error().message());
    return;
  }
  auto saved = StageGlimshot::parse(*text);
  if (!saved.ok()) {
    set_aside_damaged(saved.error().to_string());
    return;
  }

  if (saved->desktop) set_desktop_icons_visible(saved->desktop->previous.value_or(true));
  if (saved->control_center) {
    for (const auto& [item, value] : *saved->control_center) {
      if (value) {
        write_control_center_item(item, *value);
      } else {
        run("defaults", {"-currentHost", "delete", std::string(kControlCenter), item});
      }
    }
    restart_control_center();
  }
  if (saved->dock) {
    write_defaults_bool(kDock, kAutohide, saved->dock->previous_autohide.value_or(false));
    if (saved->dock->previous_delay && std::isfinite(*saved->dock->previous_delay)) {
      set_dock_autohide_delay(*saved->dock->previous_delay);
    } else {
      run("defaults", {"delete", std::string(kDock), std::string(kAutohideDelay)});
    }
    restart_dock();
  }
  if (saved->menu_bar) set_menu_bar_autohide(saved->menu_bar->previous.value_or(false));
  if (saved->other_apps) {
    if (windows_) {
      if (saved->iconified_windows) restore_windows(*saved->iconified_windows);
    } else {
      run("osascript", {"-e", kShowAllApps});
    }
  }

  // Only now that everything was put back: a restore cut short keeps its record for next time.
  std::error_code ignored;
  stdfs::remove(state_file_, ignored);
}

void DesktopStage::spawn(const char* name, std::function<void()> body) {
  {
    std::lock_guard lock(threads_mu_);
    ++running_threads_;
  }
  auto done = [this] {
    std::lock_guard lock(threads_mu_);
    --running_threads_;
    threads_cv_.notify_all();
  };
  auto handle = vexil_core::spawn_named(name, [body = std::move(body), done] {
    struct Finish {
      const decltype(done)& f;
      ~Finish() { f(); }
    } finish{done};
    body();
  });
  if (!handle.ok()) done();
  // Dropping the handle detaches the thread.
}

void DesktopStage::wait_idle() {
  std::unique_lock lock(threads_mu_);
  threads_cv_.wait(lock, [this] { return running_threads_ == 0; });
}

void DesktopStage::apply_in_background(StageOptions options) {
  if (nothing_to_do(options)) return;
  spawn("vexil-stage-apply", [this, options = std::move(options)] { apply_stage(options); });
}

void DesktopStage::restore_in_background() {
  spawn("vexil-stage-restore", [this] { restore_stage(); });
}

bool DesktopStage::apply_for_screenshot(const StageOptions& options) {
  // A clean desktop for a still means hidden desktop icons; iconifying the other applications
  // would take away the very windows being shot, so a window-manager stage leaves stills alone.
  if (!has_preferences()) return false;
  const bool applied_now = apply_stage(options);
  if (applied_now) {
    std::lock_guard lock(shot_owned_mu_);
    stage_shot_owned_ = true;
  }
  return applied_now;
}

void DesktopStage::restore_if_shot_owned() {
  bool owned;
  {
    std::lock_guard lock(shot_owned_mu_);
    owned = stage_shot_owned_;
    stage_shot_owned_ = false;
  }
  if (owned) restore_in_background();
}

DesktopStage& stage() {
  // Never destroyed: background threads may still use it while the program ends.
  static DesktopStage* const process_stage =
      new DesktopStage(*vexil_capture::platform_app_windows().release(),
                       settings::config_dir() / "recording-stage.json", int32_t(::getpid()));
  return *process_stage;
}

bool apply_stage(const StageOptions& options) { return stage().apply_stage(options); }
void restore_stage() { stage().restore_stage(); }
void apply_in_background(StageOptions options) { stage().apply_in_background(std::move(options)); }
void restore_in_background() { stage().restore_in_background(); }
bool apply_for_screenshot(const StageOptions& options) {
  return stage().apply_for_screenshot(options);
}
void restore_if_shot_owned() { stage().restore_if_shot_owned(); }
bool toggle_desktop_icons() { return stage().toggle_desktop_icons(); }
void set_menu_bar_autohide(bool hide) { stage().set_menu_bar_autohide(hide); }
bool can_hide_other_apps() { return stage().can_hide_other_apps(); }
bool has_preferences() { return stage().has_preferences(); }

}  // namespace vexil_app::recording_stage
