// The runs over injected capture and recognition: outcomes, the one-shot flags, stills handed in
// by the picker, and the picker's hand-over by mode.
#include "vexil_ui/windows/screenshots/ocr/recognize.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::ocr {
namespace {

using vexil_capture::CaptureTarget;
using vexil_capture::OcrLayout;
using vexil_capture::OcrLine;

using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

class RecognizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    recognize_services().recognize = [this](const std::vector<uint8_t>&, uint32_t, uint32_t,
                                            bool qr) {
      ++recognitions_;
      last_qr_ = qr;
      return vexil_core::Result<OcrLayout, vexil_capture::CaptureError>(layout_);
    };
    recognize_services().capture_still = [this](const CaptureTarget&, const auto&) {
      ++captures_;
      using Captured = vexil_core::Result<vexil_capture::StillImage, vexil_capture::CaptureError>;
      if (capture_error_)
        return Captured(vexil_core::Err{vexil_capture::CaptureError::other("boom")});
      vexil_capture::StillImage still;
      still.pixels.assign(16, 0);
      still.width = 2;
      still.height = 2;
      still.rect = {1, 2, 2, 2};
      return Captured(still);
    };
    translate_base_url() = [this] { return server_.url("/"); };
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  }
  void TearDown() override {
    // Requests still on their way end before the process does.
    if (window() != nullptr && window()->translation())
      wait_for([&] { return !window()->translation()->working; });
    settle();
    close_shot_ocr(*app_);
    close_shot_toast(*app_);
    settle();
    recognize_services() = RecognizeServices::system();
    translate_base_url() = [] { return std::string("http://127.0.0.1:1"); };
  }

  QString toast() {
    auto* view = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return view ? view->message() : QString();
  }
  bool toast_is(const char* key) {
    return wait_for([&] { return toast() == i18n::manager::t(key); });
  }
  ShotOcrView* window() { return qobject_cast<ShotOcrView*>(app_->shot_ocr_window.data()); }
  // The recognitions made by the time the window's translation ended, less the one a failed
  // translation makes to show the shot's text instead.
  int recognitions_after_translation() {
    EXPECT_TRUE(wait_for([&] { return !window()->translation()->working; }));
    if (window()->translation()->failed == nullptr) return recognitions_;
    EXPECT_TRUE(wait_for([&] { return window()->text_instead(); }));
    return recognitions_ - 1;
  }
  flow::PickerStill still(uint32_t w, uint32_t h) {
    auto s = std::make_shared<flow::ShotImage>();
    s->bgra.assign(size_t{w} * h * 4, 0x40);
    s->width = w;
    s->height = h;
    return s;
  }

  testing::ScopedAppState app_;
  vexil_net::testing::LoopbackHttpServer server_{503};
  OcrLayout layout_;
  bool capture_error_ = false;
  bool last_qr_ = false;
  int captures_ = 0, recognitions_ = 0;
};

TEST_F(RecognizeTest, BlankResultsSayEmptyAndKeepTheClipboard) {
  layout_.lines = {{"   ", 0, 0, 10, 10}};
  screenshots::ocr::run_shot_ocr_to_clipboard(*app_, CaptureTarget::Display{0}, nullptr);
  EXPECT_TRUE(toast_is("shot-ocr-empty"));
  close_shot_toast(*app_);
  screenshots::ocr::run_shot_qr(*app_, CaptureTarget::Display{0}, nullptr);
  EXPECT_TRUE(toast_is("shot-qr-empty"));
  EXPECT_TRUE(last_qr_);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_EQ(window(), nullptr);
}

TEST_F(RecognizeTest, JoinedWordsOnceThenLineBreaksAgain) {
  layout_.lines = {{"one", 0, 0, 10, 10}, {"two", 0, 12, 10, 10}};
  app_->ocr_keep_linebreaks = false;
  screenshots::ocr::run_shot_ocr_to_clipboard(*app_, CaptureTarget::Display{0}, nullptr);
  ASSERT_TRUE(wait_for([] { return QGuiApplication::clipboard()->text() == "one two"; }));
  EXPECT_TRUE(toast_is("shot-text-copied"));
  EXPECT_TRUE(app_->ocr_keep_linebreaks);
  EXPECT_EQ(captures_, 1);
  screenshots::ocr::run_shot_ocr_to_clipboard(*app_, CaptureTarget::Display{0}, nullptr);
  EXPECT_TRUE(wait_for([] { return QGuiApplication::clipboard()->text() == "one\ntwo"; }));
}

TEST_F(RecognizeTest, StillHandedInIsReadAtOnce) {
  layout_.lines = {{"hello", 2, 2, 20, 10}};
  struct Case {
    CaptureTarget target;
    vexil_app::screenshot::CaptureRect rect;
  } cases[] = {{CaptureTarget::Area{50, 60, 32, 16}, {50, 60, 32, 16}},
               {CaptureTarget::Display{0}, {0, 0, 64, 32}}};
  for (const auto& c : cases) {
    screenshots::ocr::run_shot_ocr(*app_, c.target, still(64, 32));
    ASSERT_TRUE(wait_for([&] {
      return window() != nullptr && app_->ocr_shot != nullptr && app_->ocr_shot->rect.x == c.rect.x;
    }));
    EXPECT_EQ(app_->ocr_shot->rect.y, c.rect.y);
    EXPECT_EQ(app_->ocr_shot->rect.width, c.rect.width);
    EXPECT_EQ(app_->ocr_shot->rect.height, c.rect.height);
    EXPECT_EQ(app_->ocr_shot->width, 64u);
    EXPECT_EQ(window()->lines().lines.size(), 1u);
  }
  EXPECT_EQ(captures_, 0);
  EXPECT_EQ(recognitions_, 2);
}

TEST_F(RecognizeTest, CaptureErrorIsLoggedAndToasted) {
  capture_error_ = true;
  screenshots::ocr::run_shot_ocr(*app_, CaptureTarget::Display{0}, nullptr);
  EXPECT_TRUE(toast_is("shot-failed"));
  EXPECT_TRUE(testing::logged("shot recognize: err=", true));
  EXPECT_EQ(window(), nullptr);
}

TEST_F(RecognizeTest, PendingLanguageServesOneTranslation) {
  app_->pending_translate_lang = vexil_app::settings::TranslateLang::Ja;
  screenshots::ocr::run_shot_translate(*app_, CaptureTarget::Area{1, 2, 3, 4}, still(3, 4));
  ASSERT_TRUE(wait_for([&] { return window() != nullptr; }));
  ASSERT_TRUE(window()->translation());
  EXPECT_EQ(window()->translation()->target_lang, vexil_app::settings::TranslateLang::Ja);
  EXPECT_EQ(app_->pending_translate_lang, std::nullopt);
  EXPECT_EQ(captures_, 0);
  app_->settings.screenshot.translate_target_lang = vexil_app::settings::TranslateLang::Ko;
  screenshots::ocr::run_shot_translate(*app_, CaptureTarget::Display{0}, nullptr);
  ASSERT_TRUE(wait_for([&] {
    return window() &&
           window()->translation()->target_lang == vexil_app::settings::TranslateLang::Ko;
  }));
  EXPECT_EQ(captures_, 1);
  app_->pending_translate_lang = vexil_app::settings::TranslateLang::En;
  screenshots::ocr::start_shot_translate(*app_);
  EXPECT_EQ(app_->pending_translate_lang, std::nullopt);
}

// By default a text goes into the interface's language, unless it is written in it.
TEST(TranslateTarget, TheDefaultIsAnotherLanguageThanTheText) {
  using L = vexil_app::settings::TranslateLang;
  const struct {
    L preferred;
    const char* text;
    L target;
  } cases[] = {{L::En, "Hello world, read me", L::ZhHans},
               {L::En, "识别中文文字", L::En},
               {L::En, "點擊這裡", L::En},
               {L::En, "点击 Save 按钮", L::En},
               {L::En, "こんにちは", L::En},
               {L::En, "", L::En},
               {L::En, "42 · 17", L::En},
               {L::ZhHans, "识别中文文字", L::En},
               {L::ZhHans, "識別中文文字", L::En},
               {L::ZhHans, "Hello world", L::ZhHans},
               {L::ZhHans, "Click the button 确定 to go on", L::ZhHans}};
  for (const auto& c : cases) EXPECT_EQ(target_for_text(c.preferred, c.text), c.target) << c.text;
}

// Without a language chosen for the run or in the settings, the text read in the still decides:
// English text under an English interface goes into Chinese, Chinese text into English.
TEST_F(RecognizeTest, TheDefaultTargetFollowsTheTextRead) {
  using L = vexil_app::settings::TranslateLang;
  ASSERT_FALSE(app_->settings.screenshot.translate_target_lang);
  ASSERT_NE(i18n::manager::current_locale(), i18n::Locale::zh_cn());
  for (const auto& [text, target] :
       {std::pair{"Translate this sentence", L::ZhHans}, std::pair{"翻译这句话", L::En}}) {
    close_shot_ocr(*app_);
    layout_.lines = {{text, 0, 0, 30, 10}};
    const int before = recognitions_;
    screenshots::ocr::run_shot_translate(*app_, CaptureTarget::Area{1, 2, 3, 4}, still(3, 4));
    ASSERT_TRUE(wait_for([&] { return window() != nullptr; })) << text;
    EXPECT_EQ(window()->translation()->target_lang, target) << text;
    EXPECT_EQ(recognitions_after_translation(), before + 1) << text;
  }
  // A language set in the settings holds whatever the text, and nothing is read for it.
  close_shot_ocr(*app_);
  app_->settings.screenshot.translate_target_lang = L::En;
  const int before = recognitions_;
  layout_.lines = {{"Translate this sentence", 0, 0, 30, 10}};
  screenshots::ocr::run_shot_translate(*app_, CaptureTarget::Area{1, 2, 3, 4}, still(3, 4));
  ASSERT_TRUE(wait_for([&] { return window() != nullptr; }));
  EXPECT_EQ(window()->translation()->target_lang, L::En);
  EXPECT_EQ(recognitions_after_translation(), before);
}

TEST_F(RecognizeTest, HandOverRoutesEachModeWithTheCrop) {
  testing::ScopedCaptureFlow flow;
  struct Case {
    state::ShotPickerMode mode;
    std::string call;
  } cases[] = {
      {state::ShotPickerMode::Ocr, "run_shot_ocr area 10 20 30 40 still 6x8"},
      {state::ShotPickerMode::CopyText, "run_shot_ocr_to_clipboard area 10 20 30 40 linebreaks 1"},
      {state::ShotPickerMode::Translate, "run_shot_translate area 10 20 30 40 still 6x8"},
      {state::ShotPickerMode::Qr, "run_shot_qr area 10 20 30 40 still 6x8"},
  };
  for (const auto& c : cases) {
    screenshots::area_picker::Handover handover;
    handover.mode = c.mode;
    handover.area = {10, 20, 30, 40};
    handover.crop = screenshots::area_picker::Crop{std::vector<uint8_t>(6 * 8 * 4), 6, 8};
    screenshots::area_picker::hand_over(*app_, std::move(handover));
    ASSERT_FALSE(flow.calls().empty());
    EXPECT_EQ(flow.calls().back(), c.call);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::ocr
