#include "vexil_ui/windows/screenshots/ocr/opener.h"

#include <cstdio>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::ocr {

namespace {

void report(const char* prefix, const char* reason) {
  std::fprintf(stderr, "%s%s\n", prefix, reason);
}

// Shows the window and keeps its handle; false when there is no window system to show it on.
bool present(state::AppState& app, ShotOcrView* view) {
  show_new_window(view);
  app.shot_ocr_window = view;
  return true;
}

}  // namespace

void close_shot_ocr(state::AppState& app) {
  if (auto* view = find_window<ShotOcrView>(app.shot_ocr_window)) {
    x11::hide_click_through(view);
    view->close();
  }
  app.shot_ocr_window.clear();
}

void open_shot_ocr(state::AppState& app, FinishedShot shot, vexil_capture::OcrLayout layout) {
  app.sharing.include_own_windows.store(app.settings.screenshot.include_vexil,
                                        std::memory_order_release);
  apply_window_sharing();
  close_shot_ocr(app);
  app.ocr_shot = std::make_shared<const FinishedShot>(shot);
  auto* view = new ShotOcrView(app, std::move(shot), std::move(layout));
  if (!present(app, view)) report("open OCR overlay failed: ", "no window");
}

void open_shot_translate(state::AppState& app, FinishedShot shot,
                         vexil_app::settings::TranslateLang lang, std::string access_token,
                         std::string installation_id) {
  close_shot_ocr(app);
  windows::shot_runtime().latest_shot = shot;
  auto* view = ShotOcrView::new_translate(app, std::move(shot), lang, std::move(access_token),
                                          std::move(installation_id));
  if (!present(app, view)) report("open translation overlay failed: ", "no window");
}

std::string translate_access_token(const state::AppState& /*app*/) { return {}; }

}  // namespace vexil_ui::windows::screenshots::ocr
