// The text window end to end on an X server: the real OCR hotkey, an XTest drag over a window
// showing text, Tesseract's lines in the window, copied with Ctrl+A and Ctrl+C; and the translate
// action against a loopback service whose picture fills the window. With
// GLIMMET_TEST_SCREENSHOTS set to a folder, the screen is saved there at each step.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/screenshots/ocr/reading_script.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::screenshots::ocr {
namespace {

void screenshot(const char* name) {
  const char* dir = std::getenv("GLIMMET_TEST_SCREENSHOTS");
  if (dir == nullptr || *dir == '\0') return;
  QTest::qWait(200);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLatin1(dir) + "/" + name);
}

std::string blue_png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 0xE0;
    px[i + 1] = 0x60;
    px[i + 2] = 0x20;
    px[i + 3] = 0xFF;
  }
  auto png =
      vexil_app::screenshot::encode_image(px, w, h, vexil_app::settings::ShotExportFormat::Png, 0);
  return std::string(png->begin(), png->end());
}

class OcrEndToEndX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::x11_qt_app();
    previous_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
    screenshots::area_picker::install();
    ASSERT_TRUE(input_.ok());
    app_->settings.screenshot.takeover_prompted = true;
    app_->settings.screenshot.clean_desktop = false;
    // The text window below belongs to this process: captures keep it only when asked to.
    app_->settings.screenshot.include_vexil = true;
    app_->sharing.include_own_windows = true;  // as the settings page does with the switch
    translate_base_url() = [this] { return server_.url("/"); };

    text_ = std::make_unique<QLabel>(QStringLiteral("GLIMMET 2048"));
    text_->setWindowFlags(Qt::FramelessWindowHint);
    text_->setWindowTitle(QStringLiteral("Text sample"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    text_->setFont(font);
    text_->setAlignment(Qt::AlignCenter);
    text_->setStyleSheet(QStringLiteral("background:white; color:black;"));
    text_->setGeometry(200, 200, 520, 120);
    text_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(text_.get()));
  }
  void TearDown() override {
    close_shot_ocr(*app_);
    screenshots::area_picker::close_area_pickers(*app_);
    flow::install_capture_flow(std::move(previous_));
    delete task_;
    app_->sharing.include_own_windows = false;
    i18n::manager::init(std::string("en-US"));
    QTest::qWait(50);
  }

  void start_hotkeys() {
    vexil_ui::roads::install_app_watch_target();
    flow::reset_shot_hotkey_debounce();
    task_ = new run::HotkeyTask(*app_, flow::start_shot_hotkeys(*app_));
    task_->start();
    if (app_->hotkeys) app_->hotkeys->set_waker(task_->waker());
    QTest::qWait(300);
  }
  void chord(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) input_.key_down(k);
    input_.sync();
    QTest::qWait(30);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) input_.key_up(*it);
    input_.sync();
  }
  bool wait_pickers() {
    return vexil_ui::testing::wait_for([&] {
      return !app_->shot_area_pickers.empty() && !app_->shot_area_pickers[0].isNull() &&
             app_->shot_area_pickers[0]->windowHandle() &&
             app_->shot_area_pickers[0]->windowHandle()->isExposed();
    });
  }
  void drag(int x0, int y0, int x1, int y1) {
    for (auto [x, y] : {std::pair{x0, y0}, {-1, -1}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}}) {
      if (x < 0) {
        input_.button_down(1);
      } else {
        input_.move_pointer(x, y);
      }
      input_.sync();
      QTest::qWait(30);
    }
    input_.button_up(1);
    input_.sync();
  }
  ShotOcrView* window() { return qobject_cast<ShotOcrView*>(app_->shot_ocr_window.data()); }

  testing::ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  vexil_net::testing::LoopbackHttpServer server_{503};
  std::unique_ptr<flow::CaptureFlow> previous_;
  std::unique_ptr<QLabel> text_;
  run::HotkeyTask* task_ = nullptr;
};

TEST_F(OcrEndToEndX11, HotkeyDragShowsTheRecognisedLineAndCopiesIt) {
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  start_hotkeys();
  input_.move_pointer(50, 50);
  chord({XK_Super_L, XK_Shift_L, XK_2});
  ASSERT_TRUE(wait_pickers());
  QTest::qWait(100);
  screenshot("ocr-picker.png");
  drag(190, 190, 730, 330);
  screenshot("ocr-after-drag.png");
  const bool shown =
      QTest::qWaitFor([&] { return window() != nullptr && window()->isVisible(); }, 60000);
  if (!shown) {
    for (const auto& line : shell::dlog::breadcrumbs()) ADD_FAILURE() << line;
    if (auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data()))
      ADD_FAILURE() << "toast: " << t->message().toStdString();
  }
  ASSERT_TRUE(shown);
  ShotOcrView* view = window();
  EXPECT_EQ(view->windowTitle(), "Recognized Text");
  EXPECT_EQ(windows::window_role(view), "Vexil Shot OCR");
  EXPECT_EQ(view->geometry().topLeft(), QPoint(190, 168));
  std::vector<std::string> texts;
  for (const auto& line : view->lines().lines) texts.push_back(line.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "GLIMMET 2048");
  screenshot("ocr-window.png");
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "GLIMMET 2048");
  QTest::mouseClick(view->findChild<QWidget*>("ocr-toggle-bg"), Qt::LeftButton);
  screenshot("ocr-window-shot.png");
}

// Chinese on the screen is copied in its own script, never a mix of both:
// a Simplified line under a mainland language, a Traditional one under a Taiwanese one. Drawn
// where reading both scripts at once gave 圖 for 图 in the first line and Simplified forms for the
// second one.
TEST_F(OcrEndToEndX11, ChineseIsCopiedInTheScriptOfTheLanguage) {
  struct Case {
    const char* language;
    const char* line;
    int px;
  };
  const Case cases[] = {{"zh-CN", "截图工具 2026", 40}, {"zh-TW", "識別中文文字", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    vexil_capture::testing::Canvas canvas =
        vexil_capture::testing::Canvas::filled(520, 120, {255, 255, 255, 255});
    vexil_capture::testing::draw_text(canvas, c.line, 30, 76, c.px, {0, 0, 0, 255},
                                      vexil_capture::testing::TestFont::WenQuanYiZenHei);
    const QImage picture(canvas.bgra.data(), int(canvas.width), int(canvas.height),
                         int(canvas.width) * 4, QImage::Format_ARGB32);
    text_->setPixmap(QPixmap::fromImage(picture.copy()));
    i18n::manager::apply(std::string(c.language));
    follow_interface_language();
    QTest::qWait(100);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    flow::run_shot_ocr_to_clipboard(*app_, vexil_capture::CaptureTarget::Area{200, 200, 520, 120});
    EXPECT_TRUE(vexil_ui::testing::wait_for(
        [&] { return QApplication::clipboard()->text() == QString::fromUtf8(c.line); }, 60000))
        << QApplication::clipboard()->text().toStdString();
  }
  i18n::manager::apply(std::string("en-US"));
}

TEST_F(OcrEndToEndX11, TranslateFillsTheWindowWithTheServicePicture) {
  vexil_net::testing::Route ok;
  ok.body = blue_png(540, 140);
  ok.headers = {"Content-Type: image/png"};
  ok.stall_ms = 600;  // long enough to see the working state
  server_.set_route("/shot/translate/image", ok);
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    flow::start_shot_translate(*app_);
    ASSERT_TRUE(wait_pickers());
    drag(190, 190, 730, 330);
    ASSERT_TRUE(
        vexil_ui::testing::wait_for([&] { return window() != nullptr && window()->isVisible(); }));
    ShotOcrView* view = window();
    ASSERT_TRUE(view->translation());
    screenshot((std::string("translate-working-") + locale + ".png").c_str());
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view->translation()->working; }));
    EXPECT_EQ(view->current_backdrop().picture, Backdrop::Picture::Translated) << locale;
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixelColor(view->width() / 2, 22 + 40), QColor(0x20, 0x60, 0xE0)) << locale;
    screenshot((std::string("translate-done-") + locale + ".png").c_str());
    close_shot_ocr(*app_);
    QTest::qWait(50);
  }
}

// A translation that fails leaves the user the text they wanted translated: it is read and shown
// over the shot under the failure band, and Ctrl+C copies it, not the picture.
TEST_F(OcrEndToEndX11, AFailedTranslationLeavesTheTextToCopy) {
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  flow::start_shot_translate(*app_);
  ASSERT_TRUE(wait_pickers());
  drag(190, 190, 730, 330);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return window() != nullptr && window()->isVisible(); }));
  ShotOcrView* view = window();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->text_instead(); }, 60000));
  EXPECT_NE(view->translation()->failed, nullptr);
  ASSERT_FALSE(view->line_widgets().empty());
  EXPECT_TRUE(view->line_widgets()[0]->isVisible());
  EXPECT_EQ(view->lines().lines[0].text, "GLIMMET 2048");
  screenshot("translate-failed-text.png");
  view->activateWindow();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return QApplication::clipboard()->text() == QStringLiteral("GLIMMET 2048");
  })) << QApplication::clipboard()->text().toStdString();
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::ocr
