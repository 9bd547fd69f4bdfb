#include "vexil_ui/run/url_commands.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "vexil_app/library.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/ocr.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::run::url_commands {

namespace {

using state::AppState;
using state::RecordPhase;
using state::ShotIntent;
using vexil_app::url_scheme::UrlAction;
using vexil_app::url_scheme::UrlCommand;
using vexil_app::url_scheme::UrlRegion;
using Area = vexil_capture::CaptureTarget::Area;

constexpr uint64_t kMaxPixels = 256ull * 1000 * 1000;

std::optional<UrlServices>& override_services() {
  static std::optional<UrlServices> s;
  return s;
}

const UrlServices& services() {
  static const UrlServices system = UrlServices::system();
  return override_services() ? *override_services() : system;
}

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

int32_t saturating_add(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// --- the debug form --------------------------------------------------------------------------

std::string show(const std::optional<UrlRegion>& r) {
  if (!r) return "None";
  return "Some(UrlRegion { x: " + std::to_string(r->x) + ", y: " + std::to_string(r->y) +
         ", width: " + std::to_string(r->width) + ", height: " + std::to_string(r->height) + " })";
}
std::string show(const std::optional<uint32_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : "None";
}
std::string show(const std::optional<UrlAction>& a) {
  if (!a) return "None";
  static const char* kNames[] = {"Copy", "Save", "Annotate", "Pin"};
  return std::string("Some(") + kNames[static_cast<int>(*a)] + ")";
}
std::string show(const std::optional<std::filesystem::path>& p) {
  return p ? "Some(\"" + p->string() + "\")" : "None";
}
std::string show(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }
std::string show(const std::optional<std::string>& t) {
  return t ? "Some(\"" + *t + "\")" : "None";
}
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(uint32_t v) { return std::to_string(v); }

struct Fields {
  std::string out;
  template <class T>
  void add(const char* name, const T& value) {
    out += out.empty() ? " { " : ", ";
    out += name;
    out += ": ";
    out += show(value);
  }
  std::string close() const { return out.empty() ? "" : out + " }"; }
};

template <class C>
std::string fields_of(const C& c) {
  Fields f;
  if constexpr (requires { c.filepath; }) f.add("filepath", c.filepath);
  if constexpr (requires { c.path; }) f.add("path", c.path);
  if constexpr (requires { c.region; }) f.add("region", c.region);
  if constexpr (requires { c.display; }) f.add("display", c.display);
  if constexpr (requires { c.delay; }) f.add("delay", c.delay);
  if constexpr (requires { c.action; }) f.add("action", c.action);
  if constexpr (requires { c.start; }) f.add("start", c.start);
  if constexpr (requires { c.autoscroll; }) f.add("autoscroll", c.autoscroll);
  if constexpr (requires { c.linebreaks; }) f.add("linebreaks", c.linebreaks);
  if constexpr (requires { c.tab; }) f.add("tab", c.tab);
  return f.close();
}

constexpr const char* kVariantNames[] = {"Capture",
                                         "CaptureArea",
                                         "CapturePreviousArea",
                                         "CaptureFullscreen",
                                         "CaptureWindow",
                                         "SelfTimer",
                                         "ScrollingCapture",
                                         "Pin",
                                         "RecordScreen",
                                         "RecordFullscreen",
                                         "RecordWindow",
                                         "RecordArea",
                                         "RecordMobile",
                                         "CaptureText",
                                         "OpenAnnotate",
                                         "OpenFromClipboard",
                                         "ToggleDesktopIcons",
                                         "HideDesktopIcons",
                                         "ShowDesktopIcons",
                                         "AddQuickAccessOverlay",
                                         "OpenHistory",
                                         "RestoreRecentlyClosed",
                                         "OpenSettings",
                                         "OpenHome",
                                         "OpenFile"};
static_assert(std::size(kVariantNames) == std::variant_size_v<UrlCommand::Variant>);

// Rows of 8-bit BGRA, packed.
flow::ShotImage to_shot(const QImage& image) {
  // RGBA8888 keeps its bytes in R, G, B, A order; swapping red and blue gives B, G, R, A.
  const QImage bgra = image.convertToFormat(QImage::Format_RGBA8888).rgbSwapped();
  flow::ShotImage shot;
  shot.width = static_cast<uint32_t>(bgra.width());
  shot.height = static_cast<uint32_t>(bgra.height());
  const size_t row = static_cast<size_t>(shot.width) * 4;
  shot.bgra.resize(row * shot.height);
  for (uint32_t y = 0; y < shot.height; ++y)
    std::memcpy(shot.bgra.data() + y * row, bgra.constScanLine(static_cast<int>(y)), row);
  return shot;
}

bool too_many_pixels(int width, int height) {
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels;
}

uint64_t bgra_bytes(uint32_t width, uint32_t height) { return uint64_t{width} * height * 4; }

// --- the flows ---------------------------------------------------------------------------------

void toast(const char* key) { services().toast(key); }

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
  if (!idle_or_countdown(app)) return;
  const Area global = make_global(region, display, services());
  app.settings.last_source = vexil_app::settings::RecordSource::Area;
  app.settings.last_area =
      vexil_app::settings::CaptureArea{global.x, global.y, global.width, global.height};
  save_area_setting(app);
  flow::start_or_countdown(app);
}

void record_display(AppState& app, std::optional<uint32_t> display) {
  if (!idle_or_countdown(app)) return;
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

using ImageSink = void (*)(AppState&, flow::ShotImage);

// One log line with the path (escaped) and the reason, and the failure toast.
void refuse_picture(const std::string& file, const std::string& reason) {
  shell::dlog::log_line("url scheme: picture refused: " + escape_controls(file) + ": " +
                        escape_controls(reason));
  toast("shot-failed");
  shell::return_freed_memory();  // a decode may have come far before it was refused
}

void image_file_flow(std::optional<std::filesystem::path> path, ImageSink sink) {
  if (!path) {
    // The chooser answers later, never in a nested loop that would block a picker.
    services().choose_file(i18n::manager::t("shot-pick-image"),
                           [sink](std::optional<std::string> picked) {
                             if (picked) image_file_flow(std::filesystem::path(*picked), sink);
                           });
    return;
  }
  std::string file = path->string();
  auto admitted = picture_budget().admit();
  if (!admitted) {
    refuse_picture(file, "busy: too many pictures are on their way");
    return;
  }
  auto lease =
      std::make_shared<vexil_app::shot_image_overlay::DecodeBudget::Lease>(std::move(*admitted));
  shell::in_lane(
      shell::Lane::Decode,
      [file, sink, lease = std::move(lease)]() mutable -> std::function<void()> {
        auto image = load_image_file(file, std::move(lease));
        return [image = std::move(image), file, sink]() mutable {
          if (!state::has_app_state()) return;
          if (!image) {
            refuse_picture(file, image.error());
            return;
          }
          sink(state::app_state(), std::move(*image));
        };
      },
      [file](const std::string& error) {
        if (state::has_app_state()) refuse_picture(file, error);
      });
}

void pin_sink(AppState& app, flow::ShotImage image) {
  flow::open_shot_pin_with(app, std::move(image));
}
void annotate_sink(AppState& app, flow::ShotImage image) {
  flow::open_shot_annotate_for_image(app, std::move(image));
}
void present_sink(AppState& app, flow::ShotImage image) {
  flow::present_shot(app, std::move(image));
}

void text_from_file(const std::filesystem::path& path, bool keep_linebreaks) {
  shell::in_background([file = path.string(), keep_linebreaks]() -> std::function<void()> {
    std::optional<std::string> text;
    auto image = load_image_file(file);
    if (image.ok()) {
      auto recognised = vexil_capture::recognize_text(image->bgra, image->width, image->height);
      if (recognised.ok()) text = std::move(recognised.value());
    } else {
      shell::dlog::log_line("url scheme: picture refused: " + escape_controls(file) + ": " +
                            escape_controls(image.error()));
    }
    return [text = std::move(text), keep_linebreaks] {
      if (!state::has_app_state()) return;
      if (!text) {
        toast("shot-failed");
        return;
      }
      QString out = QString::fromStdString(*text);
      if (!keep_linebreaks) out = single_spaced(out);
      if (out.trimmed().isEmpty()) {
        toast("shot-ocr-empty");
        return;
      }
      QGuiApplication::clipboard()->setText(out);
      toast("shot-text-copied");
    };
  });
}

void image_from_clipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) {
    toast("shot-clipboard-no-image");
    return;
  }
  // Qt hands the clipboard's image over already decoded; converting it runs on the pool.
  QImage image = qvariant_cast<QImage>(data->imageData());
  shell::in_background([image = std::move(image)]() -> std::function<void()> {
    std::optional<flow::ShotImage> shot;
    if (!image.isNull() && !too_many_pixels(image.width(), image.height())) shot = to_shot(image);
    const bool too_large = !image.isNull() && !shot;
    const std::string size = std::to_string(image.width()) + " x " + std::to_string(image.height());
    return [shot = std::move(shot), too_large, size]() mutable {
      if (!state::has_app_state()) return;
      if (too_large)
        shell::dlog::log_line("url scheme: clipboard picture refused: image too large: " + size +
                              " pixels");
      if (!shot) {
        toast("shot-clipboard-no-image");
        return;
      }
      flow::open_shot_annotate_for_image(state::app_state(), std::move(*shot));
    };
  });
}

bool is_shot_package(const std::filesystem::path& path) {
  const QString lower = QString::fromStdString(path.extension().string()).toLower();
  return lower == QStringLiteral(".glim") || lower == QStringLiteral(".annot");
}

// A package read on the worker pool, then opened in an editor; one that cannot be read is
// logged and told with a toast.
void package_flow(const std::filesystem::path& path) {
  shell::in_background([path]() -> std::function<void()> {
    auto loaded = vexil_app::shot_package::load_shot_package(path);
    std::shared_ptr<const flow::ShotPackage> package;
    std::string error;
    if (loaded.ok())
      package = std::make_shared<const flow::ShotPackage>(std::move(loaded.value()));
    else
      error = loaded.error();
    return [package, error, path] {
      if (!state::has_app_state()) return;
      if (!package) {
        shell::dlog::log_line("url scheme: shot-package-open-failed " + path.string() +
                              ": err=" + error);
        toast("shot-package-open-failed");
        return;
      }
      flow::open_shot_annotate_package(state::app_state(), package);
    };
  });
}

void open_file(const std::filesystem::path& path) {
  if (vexil_app::library::is_project_bundle_name(path.filename().string())) return;
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  const bool no_extension = dot == std::string::npos || dot == 0 || name == "..";
  std::error_code ec;
  if (no_extension && std::filesystem::is_directory(path, ec)) return;
  if (is_shot_package(path)) return package_flow(path);
  const QString ext = QString::fromStdString(path.extension().string()).toLower();
  static const QStringList kImages = {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".webp"};
  if (kImages.contains(ext)) image_file_flow(path, annotate_sink);
}

void carry_out(AppState& app, const UrlCommand& command) {
  using C = UrlCommand;
  using flow::ShotPickerMode;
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
    image_file_flow(c->filepath, pin_sink);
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
    if (idle_or_countdown(app)) flow::start_record_window(app);
  } else if (const auto* c = command.get<C::RecordArea>()) {
    if (c->region) {
      record_region(app, *c->region, c->display);
    } else if (idle_or_countdown(app)) {
      flow::start_record_area(app);
    }
  } else if (command.get<C::RecordMobile>()) {
    if (idle_or_countdown(app)) flow::start_record_mobile(app);
  } else if (const auto* c = command.get<C::CaptureText>()) {
    flow::maybe_shot_takeover_prompt(app);
    app.ocr_keep_linebreaks = c->linebreaks;
    if (c->filepath) {
      text_from_file(*c->filepath, c->linebreaks);
    } else if (c->region) {
      flow::run_shot_ocr_to_clipboard(app, make_global(*c->region, c->display, services()));
    } else {
      flow::open_shot_area_picker_with(app, ShotPickerMode::Ocr);
    }
  } else if (const auto* c = command.get<C::OpenAnnotate>()) {
    if (c->filepath && is_shot_package(*c->filepath))
      package_flow(*c->filepath);
    else
      image_file_flow(c->filepath, annotate_sink);
  } else if (command.get<C::OpenFromClipboard>()) {
    image_from_clipboard();
  } else if (command.get<C::ToggleDesktopIcons>()) {
    shell::in_background([] {
      vexil_app::recording_stage::toggle_desktop_icons();
      return std::function<void()>();
    });
  } else if (command.get<C::HideDesktopIcons>() || command.get<C::ShowDesktopIcons>()) {
    const bool visible = command.get<C::ShowDesktopIcons>() != nullptr;
    shell::in_background([visible] {
      vexil_app::recording_stage::set_desktop_icons_visible(visible);
      return std::function<void()>();
    });
  } else if (const auto* c = command.get<C::AddQuickAccessOverlay>()) {
    image_file_flow(c->filepath, present_sink);
  } else if (command.get<C::OpenHistory>()) {
    flow::open_shot_history(app);
  } else if (command.get<C::RestoreRecentlyClosed>()) {
    flow::restore_latest_shot(app);
  } else if (const auto* c = command.get<C::OpenSettings>()) {
    flow::open_settings_tab(app, c->tab);
  } else if (command.get<C::OpenHome>()) {
    flow::open_record_bar(app);
  } else if (const auto* c = command.get<C::OpenFile>()) {
    open_file(c->path);
  }
}

}  // namespace

UrlServices UrlServices::system() {
  UrlServices s;
  s.displays = [] {
    std::vector<QRect> frames;
    for (QScreen* screen : QGuiApplication::screens()) frames.push_back(screen->geometry());
    return frames;
  };
  s.pointer = [] { return QCursor::pos(); };
  s.choose_file = [](const QString& prompt, std::function<void(std::optional<std::string>)> answer) {
    namespace choosers = windows::choosers;
    const std::filesystem::path folder =
        state::has_app_state() ? state::app_state().settings.screenshot.screenshot_dir()
                               : std::filesystem::path();
    windows::choosers::choose(
        {windows::choosers::Kind::OpenImage, prompt, {}, {}}, folder,
        [answer = std::move(answer)](std::optional<std::filesystem::path> chosen) {
          answer(chosen ? std::optional(chosen->string()) : std::nullopt);
        });
  };
  s.toast = [](const char* key) { windows::open_shot_toast(i18n::manager::t(key)); };
  return s;
}

void set_services(std::optional<UrlServices> s) { override_services() = std::move(s); }

std::string describe(const UrlCommand& command) {
  return std::visit(
      [&](const auto& c) { return kVariantNames[command.value.index()] + fields_of(c); },
      command.value);
}

std::string escape_controls(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

Area make_global(const UrlRegion& region, std::optional<uint32_t> display, const UrlServices& s) {
  const std::vector<QRect> frames = s.displays();
  QPoint origin(0, 0);
  if (display) {
    const size_t index = *display == 0 ? 0 : *display - 1;
    if (index < frames.size()) origin = frames[index].topLeft();
  } else if (!frames.empty()) {
    origin = frames.front().topLeft();
    const QPoint at = s.pointer();
    for (const QRect& f : frames) {
      if (f.contains(at)) {
        origin = f.topLeft();
        break;
      }
    }
  }
  return Area{saturating_add(region.x, origin.x()), saturating_add(region.y, origin.y()),
              region.width, region.height};
}

vexil_app::shot_image_overlay::DecodeBudget& picture_budget() {
  static vexil_app::shot_image_overlay::DecodeBudget budget;
  return budget;
}

vexil_core::Result<flow::ShotImage, std::string> load_image_file(
    const std::string& path,
    std::shared_ptr<vexil_app::shot_image_overlay::DecodeBudget::Lease> lease) {
  namespace overlay = vexil_app::shot_image_overlay;
  using vexil_core::Err;
  // Regular files only (a FIFO or a device would block or never end), refused from their size.
  auto bytes = overlay::read_image_file(path);
  if (!bytes.ok()) return Err{bytes.error()};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()),
                                      bytes->size());
  flow::ShotImage shot;
  shot.path = path;
  auto size = overlay::image_header_size(data);
  if (size.ok()) {
    if (lease && *size) {
      auto room = lease->reserve(bgra_bytes((*size)->width, (*size)->height));
      if (!room.ok()) return Err{room.error()};
    }
    auto image = overlay::decode_image_bgra(data);
    *bytes = std::string();
    if (!image.ok()) return Err{image.error()};
    shot.width = image->width;
    shot.height = image->height;
    shot.bgra = std::move(image->pixels);
  } else if (size.error() == "unsupported image format") {
    // Formats the decoder does not know (BMP and the like) go through Qt, within the same limit.
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return Err{size.error()};
    const QSize claimed = reader.size();
    if (claimed.isValid() && too_many_pixels(claimed.width(), claimed.height()))
      return Err{"image too large: " + std::to_string(claimed.width()) + " x " +
                 std::to_string(claimed.height()) + " pixels"};
    if (lease && claimed.isValid()) {
      auto room = lease->reserve(bgra_bytes(static_cast<uint32_t>(claimed.width()),
                                            static_cast<uint32_t>(claimed.height())));
      if (!room.ok()) return Err{room.error()};
    }
    QImage image = reader.read();
    if (image.isNull()) return Err{reader.errorString().toStdString()};
    if (too_many_pixels(image.width(), image.height())) return Err{std::string("image too large")};
    shot = to_shot(image);
    shot.path = path;
  } else {
    return Err{size.error()};
  }
  if (lease) {
    // A picture whose header gave no size is counted now that it is decoded.
    if (lease->bytes() == 0) {
      auto room = lease->reserve(shot.bgra.size());
      if (!room.ok()) return Err{room.error()};
    }
    shot.hold = std::move(lease);
  }
  return shot;
}

QString single_spaced(const QString& text) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  return text.split(kSpace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

void handle(std::string_view url) {
  std::optional<UrlCommand> command = vexil_app::url_scheme::parse(url);
  if (!command) {
    shell::dlog::log_line("url scheme: ignore " + escape_controls(url));
    return;
  }
  shell::dlog::log_line("url scheme: " + escape_controls(describe(*command)));
  AppState& app = state::app_state();
  app.shot_intent = ShotIntent::Default;
  app.ocr_keep_linebreaks = true;
  const std::string_view kind = kVariantNames[command->value.index()];
  if (kind.starts_with("Capture") || kind == "SelfTimer" || kind == "ScrollingCapture")
    windows::picker_watch::close_stale_picker(app, kind);
  carry_out(app, *command);
}

}  // namespace vexil_ui::run::url_commands
