// Text recognition from the editor (offscreen, a fake engine): the bare shot is read once however
// often the button is pressed, blank or failed results end in a toast, found text in the text
// window, also when the editor was closed meanwhile.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <atomic>
#include <mutex>
#include <semaphore>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/kit/busy_panel.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

using vexil_capture::CaptureError;
using vexil_capture::OcrLayout;

Shot solid(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  return s;
}

class EditorRecognize : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    saved_ = ShotAnnotateView::recognizer();
    ShotAnnotateView::recognizer() =
        [this](std::span<const uint8_t> bgra, uint32_t w,
               uint32_t h) -> vexil_core::Result<OcrLayout, CaptureError> {
      gate_.acquire();
      ++calls_;
      {
        std::lock_guard lock(mutex_);
        seen_ = {bgra.size(), w, h};
      }
      if (!answer_) return vexil_core::err(CaptureError::encoder("engine broke"));
      return *answer_;
    };
    view_ = new ShotAnnotateView(&*app_, new_state(solid(320, 200), {}, OpeningLook{}, false));
  }
  void TearDown() override {
    delete view_.data();
    ShotAnnotateView::recognizer() = saved_;
    close_shot_toast(*app_);
    delete app_->shot_ocr_window.data();
  }
  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }
  bool idle() {
    return vexil_ui::testing::wait_for([&] { return view_.isNull() || !view_->record().saving; });
  }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
  ShotAnnotateView::Recognizer saved_;
  std::counting_semaphore<8> gate_{0};
  std::atomic<int> calls_{0};
  std::mutex mutex_;
  std::tuple<size_t, uint32_t, uint32_t> seen_{};
  std::optional<OcrLayout> answer_ = OcrLayout{};
};

TEST_F(EditorRecognize, ASecondPressWhileReadingDoesNothingAndBlankTextIsAToast) {
  answer_ = OcrLayout{{{"   ", 0, 0, 10, 10}, {"\t", 0, 20, 10, 10}}};
  // The top bar's button starts the reading.
  QWidget* button = view_->findChild<QWidget*>("shot-annotate-ocr");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(view_->record().saving);
  EXPECT_EQ(view_->record().notice, std::optional<std::string>("shot-annotate-working"));
  view_->recognize_text();
  gate_.release(2);
  ASSERT_TRUE(idle());
  EXPECT_EQ(calls_.load(), 1);
  EXPECT_EQ(seen_, std::make_tuple(size_t(320) * 200 * 4, 320u, 200u));
  EXPECT_FALSE(view_->record().notice.has_value());
  EXPECT_EQ(toast(), QStringLiteral("No text recognized in the selection"));
  EXPECT_TRUE(app_->shot_ocr_window.isNull());
}

// A reading that takes longer than half a second names itself over the canvas (with no percent:
// the engine does not tell its progress) in place of the plain "Processing…"; the line goes when
// it ends.
TEST_F(EditorRecognize, ALongReadingShowsWhatRunsUntilItEnds) {
  view_->resize(1000, 700);
  view_->show();
  auto* status = view_->findChild<QLabel*>("shot-annotate-status");
  auto* busy = view_->findChild<kit::BusyPanel*>("shot-annotate-busy");
  ASSERT_NE(status, nullptr);
  ASSERT_NE(busy, nullptr);
  view_->refresh_picture();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view_->picture_composed(); }));
  answer_ = OcrLayout{};
  view_->recognize_text();
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(busy->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return busy->isVisible(); }));
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(busy->text(), QStringLiteral("Recognizing text…"));
  EXPECT_FALSE(busy->percent().has_value());
  const QRect canvas(view_->canvas()->mapTo(view_, QPoint(0, 0)), view_->canvas()->size());
  EXPECT_TRUE(canvas.contains(QRect(busy->mapTo(view_, QPoint(0, 0)), busy->size())));
  gate_.release();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !busy->isVisible(); }));
  EXPECT_FALSE(view_->record().busy.has_value());
}

TEST_F(EditorRecognize, AFailureIsAToastAndFoundTextOpensTheWindowAfterTheEditorClosed) {
  answer_.reset();
  gate_.release();
  view_->recognize_text();
  ASSERT_TRUE(idle());
  EXPECT_EQ(toast(), QStringLiteral("Screenshot failed"));

  answer_ = OcrLayout{{{"Hello", 10, 10, 60, 12}}};
  view_->recognize_text();
  delete view_.data();
  gate_.release();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->shot_ocr_window.isNull(); }));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
