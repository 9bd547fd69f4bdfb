// Opening and closing the text window: one at a time, its shot kept in the state as `ocr_shot`
// (recognised text) or as the latest shot (translation).
#pragma once

#include <cstdint>
#include <string>

#include "vexil_app/settings/enums.h"
#include "vexil_capture/ocr.h"

namespace vexil_app::shot_delivery {
struct ShotImage;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::ocr {

// Closes the open text window, then opens one over the shot with its recognised lines. A window
// that cannot be made prints "open OCR overlay failed: " and the reason on standard error.
void open_shot_ocr(state::AppState& app, vexil_app::shot_delivery::ShotImage shot,
                   vexil_capture::OcrLayout layout);
// Closes the open text window and opens one translating the shot into `lang` (0 to 4); the
// shot becomes the latest shot. Failure prints "open translation overlay failed: ".
void open_shot_translate(state::AppState& app, vexil_app::shot_delivery::ShotImage shot,
                         vexil_app::settings::TranslateLang lang, std::string access_token,
                         std::string installation_id);
// Closes the text window when one is open; clears its handle in every case.
void close_shot_ocr(state::AppState& app);

// The bearer credential of the translation service; the settings hold none yet, so empty.
std::string translate_access_token(const state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::ocr
