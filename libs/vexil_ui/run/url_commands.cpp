#include "vexil_ui/run/url_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/run/url_files.h"
#include "vexil_ui/run/url_log.h"
#include "vexil_ui/run/url_services.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::run::url_commands {

namespace {

using state::AppState;
using state::RecordPhase;
using state::ShotIntent;
using vexil_app::url_scheme::UrlAction;
using vexil_app::url_scheme::UrlCommand;
using vexil_app::url_scheme::UrlRegion;
using Area = vexil_capture::CaptureTarget::Area;

ShotIntent intent_of(std::optional<UrlAction> action) {
  if (!action) return ShotIntent::Default;
  switch (*action) {
    case UrlAction::Copy:
      return ShotIntent::Copy;
    case UrlAction::Save:
      return ShotIntent::Save;
    case UrlAction::Annotate:
      return ShotIntent::Annotate;
    case UrlAction::Pin:
      return ShotIntent::Pin;
  }
  return ShotIntent::Default;
}

bool idle_or_countdown(const AppState& app) {
  return app.phase == RecordPhase::Idle || app.phase == RecordPhase::Countdown;
}

// A record link while a take runs is not carried out, and says why.
bool free_to_record(const AppState& app) {
  if (idle_or_countdown(app)) return true;
  services().toast("record-busy", {});
  return false;
}

void save_area_setting(AppState& app) { app.write_settings(); }

void capture_region(AppState& app, const UrlRegion& region, std::optional<uint32_t> display,
                    std::optional<UrlAction> action) {
  flow::maybe_shot_takeover_prompt(app);
  app.shot_intent = intent_of(action);
  const Area global = make_global(region, display, services());
  app.settings.screenshot.last_area =
      vexil_app::settings::CaptureArea{global.x, global.y, global.width, global.height};
  save_area_setting(app);
  flow::run_shot_capture_from(app, global);
}

void record_region(AppState& app, const UrlRegion& region, std::optional<uint32_t> display) {
  if (!free_to_record(app)) return;
  const Area global = make_global(region, display, services());
  app.settings.last_source = vexil_app::settings::RecordSource::Area;
  app.settings.last_area =
      vexil_app::settings::CaptureArea{global.x, global.y, global.width, global.height};
  save_area_setting(app);
  flow::start_or_countdown(app);
}

void record_display(AppState& app, std::optional<uint32_t> display) {
  if (!free_to_record(app)) return;
  if (display && *display >= 1) {
    app.settings.last_source = vexil_app::settings::RecordSource::Display;
    app.settings.last_display = *display - 1;
    save_area_setting(app);
    flow::start_or_countdown(app);
    return;
  }
  flow::open_record_bar(app);
  if (idle_or_countdown(app)) flow::open_display_picker(app);
}

void bring_up_capture_bar(AppState& app, state::CaptureBarMode mode) {
  if (app.phase != RecordPhase::Idle) return;
  app.capture_bar_mode = mode;
  app.bars_hidden = false;
  flow::switch_to_capture_control_bar(app);
}

// The display a command names, if it names one.
std::optional<uint32_t> named_display(const UrlCommand& command) {
  return std::visit(
      [](const auto& c) -> std::optional<uint32_t> {
        if constexpr (requires { c.display; }) return c.display;
        return std::nullopt;
      },
      command.value);
}

// Displays count from 1 (0 is the first as well); a number no monitor of the session has now
// (past the last, or of a monitor since removed) would have another monitor pass for it: such a
// command is refused and the user told.
bool names_a_missing_display(const UrlCommand& command) {
  const auto display = named_display(command);
  if (!display) return false;
  const uint32_t id = *display == 0 ? 0 : *display - 1;
  for (const UrlDisplay& d : services().displays())
    if (d.id == id) return false;
  shell::dlog::log_line("url scheme: no display " + std::to_string(*display));
  services().toast("error-display-missing", {});
  return true;
}

void carry_out(AppState& app, const UrlCommand& command) {
  using C = UrlCommand;
  using flow::ShotPickerMode;
  if (names_a_missing_display(command)) return;
  if (const auto* c = command.get<C::Capture>()) {
    if (c->region) {
      capture_region(app, *c->region, c->display, std::nullopt);
    } else {
      bring_up_capture_bar(app, state::CaptureBarMode::Screenshot);
    }
  } else if (const auto* c = command.get<C::CaptureArea>()) {
    if (c->region) {
      capture_region(app, *c->region, c->display, c->action);
    } else {
      app.shot_intent = intent_of(c->action);
      flow::maybe_shot_takeover_prompt(app);
      flow::open_shot_area_picker_with(app, ShotPickerMode::Area);
    }
  } else if (const auto* c = command.get<C::CapturePreviousArea>()) {
    app.shot_intent = intent_of(c->action);
    flow::maybe_shot_takeover_prompt(app);
    flow::shot_previous_area(app);
  } else if (const auto* c = command.get<C::CaptureFullscreen>()) {
    app.shot_intent = intent_of(c->action);
    flow::maybe_shot_takeover_prompt(app);
    flow::capture_fullscreen_on(app, c->display);
  } else if (const auto* c = command.get<C::CaptureWindow>()) {
    app.shot_intent = intent_of(c->action);
    flow::maybe_shot_takeover_prompt(app);
    flow::open_shot_window_picker(app);
  } else if (const auto* c = command.get<C::SelfTimer>()) {
    flow::maybe_shot_takeover_prompt(app);
    // No target: the timed shot takes the display under the pointer when it ends.
    flow::start_timed_shot_target(app, c->delay, std::nullopt, intent_of(c->action));
  } else if (const auto* c = command.get<C::ScrollingCapture>()) {
    flow::maybe_shot_takeover_prompt(app);
    if (c->region) {
      flow::open_shot_scroller_ex(app, make_global(*c->region, c->display, services()), c->start,
                                  c->autoscroll);
    } else {
      flow::open_shot_area_picker_with(app, ShotPickerMode::Scrolling);
    }
  } else if (const auto* c = command.get<C::Pin>()) {
    image_file_flow(app, c->filepath, pin_sink);
  } else if (const auto* c = command.get<C::RecordScreen>()) {
    if (c->region) {
      record_region(app, *c->region, c->display);
    } else if (c->display) {
      record_display(app, c->display);
    } else {
      bring_up_capture_bar(app, state::CaptureBarMode::Recording);
    }
  } else if (const auto* c = command.get<C::RecordFullscreen>()) {
    record_display(app, c->display);
  } else if (command.get<C::RecordWindow>()) {
    if (free_to_record(app)) flow::start_record_window(app);
  } else if (const auto* c = command.get<C::RecordArea>()) {
    if (c->region) {
      record_region(app, *c->region, c->display);
    } else if (free_to_record(app)) {
      flow::start_record_area(app);
    }
  } else if (command.get<C::RecordMobile>()) {
    if (free_to_record(app)) flow::start_record_mobile(app);
  } else if (const auto* c = command.get<C::CaptureText>()) {
    flow::maybe_shot_takeover_prompt(app);
    app.ocr_keep_linebreaks = c->linebreaks;
    if (c->filepath) {
      text_from_file(app, *c->filepath, c->linebreaks);
    } else if (c->region) {
      flow::run_shot_ocr_to_clipboard(app, make_global(*c->region, c->display, services()));
    } else {
      flow::open_shot_area_picker_with(app, ShotPickerMode::Ocr);
    }
  } else if (const auto* c = command.get<C::OpenAnnotate>()) {
    if (c->filepath && is_shot_package(*c->filepath))
      package_flow(app, *c->filepath);
    else
      image_file_flow(app, c->filepath, annotate_sink);
  } else if (command.get<C::OpenFromClipboard>()) {
    image_from_clipboard(app);
  } else if (command.get<C::ToggleDesktopIcons>() || command.get<C::HideDesktopIcons>() ||
             command.get<C::ShowDesktopIcons>()) {
    // X11 desktops have no common switch for their icons: the link says so rather than doing
    // nothing.
    services().toast("record-desktop-icons-unavailable", {});
  } else if (const auto* c = command.get<C::AddQuickAccessOverlay>()) {
    image_file_flow(app, c->filepath, present_sink);
  } else if (command.get<C::OpenHistory>()) {
    flow::open_shot_history(app);
  } else if (command.get<C::RestoreRecentlyClosed>()) {
    flow::restore_latest_shot(app);
  } else if (const auto* c = command.get<C::OpenSettings>()) {
    flow::open_settings_tab(app, c->tab);
  } else if (command.get<C::OpenHome>()) {
    flow::open_record_bar(app);
  } else if (const auto* c = command.get<C::OpenFile>()) {
    open_file(app, c->path);
  }
}

}  // namespace

void handle(AppState& app, std::string_view url) {
  std::optional<UrlCommand> command = vexil_app::url_scheme::parse(url);
  if (!command) {
    shell::dlog::warn("url scheme: ignore " + escape_controls(url));
    // A link that does nothing would leave whoever clicked it guessing.
    services().toast("error-link-refused", {});
    return;
  }
  shell::dlog::log_line("url scheme: " + escape_controls(describe(*command)));
  app.shot_intent = ShotIntent::Default;
  app.ocr_keep_linebreaks = true;
  const std::string_view kind = variant_name(*command);
  // A capture or recording over a question that waits would take the keys it needs for its
  // answer: the question comes to the front and the link is dropped.
  if ((kind.starts_with("Capture") || kind.starts_with("Record") || kind == "SelfTimer" ||
       kind == "ScrollingCapture") &&
      widgets::front_waiting_question()) {
    shell::dlog::log_line("url scheme: a question waits for its answer, brought to the front");
    return;
  }
  if (kind.starts_with("Capture") || kind == "SelfTimer" || kind == "ScrollingCapture")
    windows::picker_watch::close_stale_picker(app, kind);
  carry_out(app, *command);
}

}  // namespace vexil_ui::run::url_commands
