#include "vexil_ui/windows/screenshots/ocr/recognize.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/ocr/model.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::ocr {

namespace {

namespace screenshot = vexil_app::screenshot;
using vexil_app::settings::Settings;
using vexil_capture::CaptureTarget;
using AppPtr = QPointer<state::AppState>;
using FinishedShot = vexil_app::shot_delivery::ShotImage;

void toast(const char* key) { open_shot_toast(i18n::manager::t(key)); }

// The image a run reads: its pixels, where it lies and its size.
struct Still {
  std::vector<uint8_t> pixels;
  screenshot::CaptureRect rect;
  uint32_t width = 0;
  uint32_t height = 0;
};

// An `Area` target keeps its own rectangle; any other gets the still's pixel size at the origin.
screenshot::CaptureRect still_rect(const CaptureTarget& target, uint32_t width, uint32_t height) {
  if (const auto* a = std::get_if<CaptureTarget::Area>(&target.value))
    return {double(a->x), double(a->y), double(a->width), double(a->height)};
  return {0, 0, double(std::max(width, 1u)), double(std::max(height, 1u))};
}

Still from_picker(const CaptureTarget& target, const flow::PickerStill& still) {
  return {still->bgra, still_rect(target, still->width, still->height), still->width,
          still->height};
}

Still from_capture(vexil_capture::StillImage image) {
  return {std::move(image.pixels),
          {image.rect.x, image.rect.y, image.rect.width, image.rect.height},
          image.width,
          image.height};
}

FinishedShot shot_of(Still still, screenshot::ShotCaptureMode mode) {
  FinishedShot shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(still.pixels));
  shot.rect = still.rect;
  shot.width = still.width;
  shot.height = still.height;
  shot.mode = mode;
  return shot;
}

void set_exclusion(state::AppState& app) {
  app.sharing.include_own_windows.store(app.settings.screenshot.include_vexil,
                                        std::memory_order_release);
  apply_window_sharing();
}

// A fresh capture keeps our windows off the screen until it is taken (the grab waits, by the
// server's events, until they are gone and what lay under them is drawn again); a still handed
// in needs nothing.
std::shared_ptr<StillExclusion> hold_screen_for(const flow::PickerStill& still) {
  return std::make_shared<StillExclusion>(still ? StillExclusion() : hide_excluded_for_still());
}

using OcrResult = vexil_core::Result<std::pair<Still, vexil_capture::OcrLayout>, std::string>;

// Lets our windows back on the main thread as soon as the grab is done, not after the reading.
void let_back_soon(const std::shared_ptr<StillExclusion>& guard) {
  shell::defer([guard] { guard->release(); });
}

OcrResult recognize_job(const Settings& settings, const CaptureTarget& target,
                        const flow::PickerStill& picker, bool qr,
                        const std::shared_ptr<StillExclusion>& guard) {
  auto& services = recognize_services();
  const auto started = std::chrono::steady_clock::now();
  const auto ms_since = [](std::chrono::steady_clock::time_point t) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
            .count());
  };
  Still still;
  if (!picker) {
    auto captured = services.capture_still(target, settings);
    let_back_soon(guard);
    if (!captured.ok()) return vexil_core::Err{captured.error().message()};
    still = from_capture(std::move(*captured));
  } else {
    still = from_picker(target, picker);
  }
  const std::string grab_ms = ms_since(started);
  const auto read_at = std::chrono::steady_clock::now();
  auto layout = services.recognize(still.pixels, still.width, still.height, qr);
  // Where a slow reading's time went: the grab (our windows off the screen first) or the engines.
  shell::dlog::log_line("shot recognize: " + std::to_string(still.width) + "x" +
                        std::to_string(still.height) + " grab " + grab_ms + " ms, read " +
                        ms_since(read_at) + " ms");
  if (!layout.ok()) return vexil_core::Err{layout.error().message()};
  return std::pair{std::move(still), std::move(*layout)};
}

void finish_ocr(state::AppState& app, OcrResult result, bool qr, bool to_clipboard,
                screenshot::ShotCaptureMode mode) {
  if (!result.ok()) {
    shell::dlog::warn("shot recognize: err=" + result.error());
    toast("shot-failed");
    return;
  }
  const bool keep_linebreaks = app.ocr_keep_linebreaks;
  app.ocr_keep_linebreaks = true;
  auto& [still, layout] = *result;
  const char* empty = qr ? "shot-qr-empty" : "shot-ocr-empty";
  if (layout.is_blank()) {
    toast(empty);
    return;
  }
  if (to_clipboard) {
    std::string text = layout.text();
    if (!qr && !keep_linebreaks) text = joined_words(text);
    if (!worth_copying(text)) {
      toast(empty);
      return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
    toast("shot-text-copied");
    return;
  }
  open_shot_ocr(app, shot_of(std::move(still), mode), std::move(layout));
}

}  // namespace

RecognizeServices RecognizeServices::system() {
  RecognizeServices s;
  s.recognize = [](const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, bool qr) {
    return qr ? vexil_capture::recognize_qr_layout(bgra, w, h)
              : vexil_capture::recognize_layout(bgra, w, h);
  };
  // The still of the text and QR captures, with the pipeline's options; it is read apart from the
  // grab, so our windows come back before the reading.
  s.capture_still = [](const CaptureTarget& target, const Settings& settings) {
    return vexil_capture::capture_still(target, vexil_app::screenshot::capture_options(settings));
  };
  return s;
}

RecognizeServices& recognize_services() {
  static RecognizeServices services = RecognizeServices::system();
  return services;
}

void run_shot_ocr_inner(state::AppState& app, const CaptureTarget& target, flow::PickerStill still,
                        bool qr, bool to_clipboard) {
  set_exclusion(app);
  const auto mode = screenshot::mode_of(target);
  auto guard = hold_screen_for(still);
  shell::in_background([app = AppPtr(&app), settings = app.settings, target,
                        still = std::move(still), qr, to_clipboard, mode,
                        guard]() -> std::function<void()> {
    auto result = std::make_shared<OcrResult>(recognize_job(settings, target, still, qr, guard));
    return [app, result, qr, to_clipboard, mode, guard] {
      guard->release();
      if (app.isNull()) return;
      finish_ocr(*app, std::move(*result), qr, to_clipboard, mode);
    };
  });
}

void run_shot_ocr(state::AppState& app, const CaptureTarget& target, flow::PickerStill still) {
  run_shot_ocr_inner(app, target, std::move(still), false, false);
}

void run_shot_ocr_to_clipboard(state::AppState& app, const CaptureTarget& target,
                               flow::PickerStill still) {
  run_shot_ocr_inner(app, target, std::move(still), false, true);
}

void run_shot_qr(state::AppState& app, const CaptureTarget& target, flow::PickerStill still) {
  run_shot_ocr_inner(app, target, std::move(still), true, false);
}

vexil_app::settings::TranslateLang resolve_translate_target(const Settings& settings) {
  using vexil_app::settings::TranslateLang;
  if (settings.screenshot.translate_target_lang) return *settings.screenshot.translate_target_lang;
  return i18n::manager::current_locale() == i18n::Locale::zh_cn() ? TranslateLang::ZhHans
                                                                  : TranslateLang::En;
}

vexil_app::settings::TranslateLang target_for_text(vexil_app::settings::TranslateLang preferred,
                                                   std::string_view text) {
  using vexil_app::settings::TranslateLang;
  size_t han = 0, latin = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (std::isalpha(lead) != 0 && lead < 0x80) ++latin;
    if (length == 3 && i + 2 < text.size()) {
      const uint32_t c = ((lead & 0x0Fu) << 12) | ((uint32_t(uint8_t(text[i + 1])) & 0x3Fu) << 6) |
                         (uint32_t(uint8_t(text[i + 2])) & 0x3Fu);
      if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) ++han;
    }
    i += length;
  }
  // A Chinese character says about as much as a short word: one counts as three letters.
  const bool chinese_text = han * 3 > latin;
  const bool latin_text = latin > han * 3;
  if (preferred == TranslateLang::En && latin_text) return TranslateLang::ZhHans;
  if ((preferred == TranslateLang::ZhHans || preferred == TranslateLang::ZhHant) && chinese_text)
    return TranslateLang::En;
  return preferred;
}

void run_shot_translate(state::AppState& app, const CaptureTarget& target,
                        flow::PickerStill still) {
  set_exclusion(app);
  const auto pending = std::exchange(app.pending_translate_lang, std::nullopt);
  // Chosen for this run or in the settings, the language holds; by default it follows the text.
  const bool chosen = pending || app.settings.screenshot.translate_target_lang;
  const vexil_app::settings::TranslateLang preferred =
      pending ? *pending : resolve_translate_target(app.settings);
  const auto mode = screenshot::mode_of(target);
  std::string installation_id = app.settings.general.installation_id;
  using Read = std::pair<Still, vexil_app::settings::TranslateLang>;
  using StillResult = vexil_core::Result<Read, std::string>;
  auto guard = hold_screen_for(still);
  shell::in_background([app = AppPtr(&app), settings = app.settings, target,
                        still = std::move(still), mode, chosen, preferred, installation_id,
                        guard]() -> std::function<void()> {
    auto result = std::make_shared<StillResult>([&]() -> StillResult {
      Still taken;
      if (still) {
        taken = from_picker(target, still);
      } else {
        auto captured = recognize_services().capture_still(target, settings);
        let_back_soon(guard);
        if (!captured.ok()) return vexil_core::Err{captured.error().message()};
        taken = from_capture(std::move(*captured));
      }
      auto lang = preferred;
      if (!chosen) {
        auto read = recognize_services().recognize(taken.pixels, taken.width, taken.height, false);
        if (read.ok()) lang = target_for_text(preferred, read->text());
      }
      return Read{std::move(taken), lang};
    }());
    return [app, result, mode, installation_id, guard] {
      guard->release();
      if (app.isNull()) return;
      if (!result->ok()) {
        shell::dlog::warn("shot translate capture: err=" + result->error());
        toast("shot-failed");
        return;
      }
      set_exclusion(*app);
      auto& [taken, lang] = **result;
      open_shot_translate(*app, shot_of(std::move(taken), mode), lang, translate_access_token(*app),
                          installation_id);
    };
  });
}

void start_shot_translate(state::AppState& app) {
  app.pending_translate_lang.reset();
  flow::open_shot_area_picker_with(app, state::ShotPickerMode::Translate);
}

}  // namespace vexil_ui::windows::screenshots::ocr
