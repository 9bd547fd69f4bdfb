// The text window's translation: the request for the shot's picture in the chosen language run
// on the worker pool, its answer taken only while it is the latest, and the translated picture
// that then stands in for the shot (or the toast that says why there is none).
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/translate_client.h"
#include "vexil_ui/windows/screenshots/ocr/parts.h"
#include "vexil_ui/windows/screenshots/ocr/recognize.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::ocr {

// The outcome of one request, as the background hands it back.
struct TranslateResult {
  translate_client::TranslateOutcome outcome;
};

std::function<std::string()>& translate_base_url() {
  static std::function<std::string()> base = [] { return translate_client::default_base_url(); };
  return base;
}

unsigned& translate_time_limit_secs() {
  static unsigned secs = translate_client::kTimeLimitSecs;
  return secs;
}

void ShotOcrView::request_translation() {
  if (!translation_) return;
  const uint64_t generation = ++translation_->generation;
  translation_->working = true;
  translation_->failed = nullptr;
  selection_ = {};
  refresh();
  translate_client::TranslateRequest request;
  request.pixels = shot_.pixels;
  request.width = shot_.width;
  request.height = shot_.height;
  request.target_lang = translation_->target_lang;
  request.access_token = translation_->access_token;
  request.installation_id = translation_->installation_id;
  shell::in_background([view = QPointer<ShotOcrView>(this), request = std::move(request),
                        generation, base = translate_base_url()(),
                        limit = translate_time_limit_secs()]() -> std::function<void()> {
    auto result = std::make_shared<TranslateResult>(
        TranslateResult{translate_client::translate_pixels(request, base, limit)});
    return [view, result, generation] {
      if (!view.isNull()) view->take_translation(generation, std::move(*result));
    };
  });
}

void ShotOcrView::take_translation(uint64_t generation, TranslateResult result) {
  if (closing_ || !translation_ || translation_->generation != generation) return;
  translation_->working = false;
  auto& outcome = result.outcome;
  if (outcome.image) {
    auto& img = *outcome.image;
    auto pixels = std::make_shared<const std::vector<uint8_t>>(std::move(img.pixels));
    translation_->translated_image = image_of(*pixels, img.width, img.height);
    translation_->translated_pixels = pixels;
    translation_->translated_width = img.width;
    translation_->translated_height = img.height;
    show_original_ = false;
    if (!app_.isNull()) {
      app_->ocr_shot = std::make_shared<const FinishedShot>(result_shot());
      app_->notify();
    }
  } else if (!translation_->translated_image) {
    translation_->failed = translate_client::message_id(outcome.error);
    open_shot_toast(i18n::manager::t(translation_->failed));
    read_text_after_failure();
  } else {
    // A retry of a translation shown already: the picture stays, the toast says why.
    open_shot_toast(i18n::manager::t(translate_client::message_id(outcome.error)));
  }
  refresh();
}

bool ShotOcrView::text_instead() const {
  return translation_ && !translation_->working && !translation_->translated_image &&
         translation_->text_asked && !lines_.lines.empty();
}

void ShotOcrView::read_text_after_failure() {
  // The text the user wanted translated stays theirs: read once, shown and copied until a
  // retry brings the translated picture.
  if (!translation_ || std::exchange(translation_->text_asked, true)) return;
  shell::in_background([view = QPointer<ShotOcrView>(this), pixels = shot_.pixels,
                        width = shot_.width, height = shot_.height]() -> std::function<void()> {
    static const std::vector<uint8_t> none;
    auto read = recognize_services().recognize(pixels ? *pixels : none, width, height, false);
    auto layout = std::make_shared<vexil_capture::OcrLayout>(
        read.ok() ? std::move(read).value() : vexil_capture::OcrLayout{});
    return [view, layout] {
      if (view.isNull() || view->closing_) return;
      view->lines_ = std::move(*layout);
      view->make_line_widgets();
      view->refresh();
    };
  });
}

}  // namespace vexil_ui::windows::screenshots::ocr
