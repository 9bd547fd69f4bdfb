// The runs that read a capture instead of keeping it: text recognition (into the text window or
// onto the clipboard), QR codes, and translation (the text window in translate mode). Each runs
// its job on the worker pool (a still handed in by the picker, or a fresh capture once our
// windows are off the screen)
// and shows the outcome on the main thread. Callers have passed the screen-capture gate.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/enums.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/still.h"
#include "vexil_ui/flow/flow.h"

namespace vexil_ui::windows::screenshots::ocr {

// What the runs ask of the system; tests replace any of them.
struct RecognizeServices {
  // Recognition in a still (blocking).
  std::function<vexil_core::Result<vexil_capture::OcrLayout, vexil_capture::CaptureError>(
      const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height, bool qr)>
      recognize;
  // A fresh still of the target (blocking).
  std::function<vexil_core::Result<vexil_capture::StillImage, vexil_capture::CaptureError>(
      const vexil_capture::CaptureTarget&, const vexil_app::settings::Settings&)>
      capture_still;
  static RecognizeServices system();
};
RecognizeServices& recognize_services();

// Recognises text (qr false) or QR codes in the target or the still; with `to_clipboard` the
// text goes to the clipboard, else the text window opens.
void run_shot_ocr_inner(state::AppState& app, const vexil_capture::CaptureTarget& target,
                        flow::PickerStill still, bool qr, bool to_clipboard);
void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                  flow::PickerStill still);
void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                               flow::PickerStill still);
void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                 flow::PickerStill still);
// Captures the target (or takes the still) and opens the text window translating it into the
// language chosen for this run, else the settings' target; with neither, into the interface's
// language unless the text read in the still is written in it (target_for_text).
void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                        flow::PickerStill still);
// The area picker in translate mode; its selection comes back through run_shot_translate.
void start_shot_translate(state::AppState& app);

// The settings' target language: set, or by the interface language (Chinese: Simplified
// Chinese, else English).
vexil_app::settings::TranslateLang resolve_translate_target(
    const vexil_app::settings::Settings& settings);

// The language a text goes into by default: `preferred` (the interface's), unless the text is
// written in it (mostly Latin letters for English, mostly Chinese characters for Chinese); then
// the other of English and Simplified Chinese. A text of neither keeps `preferred`.
vexil_app::settings::TranslateLang target_for_text(vexil_app::settings::TranslateLang preferred,
                                                   std::string_view text);

}  // namespace vexil_ui::windows::screenshots::ocr
