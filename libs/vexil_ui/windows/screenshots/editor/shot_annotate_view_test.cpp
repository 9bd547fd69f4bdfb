// The editor window's widgets, offscreen: the bar's buttons muted or live, their tips, the
// presets label, the zoom chip, the status line, the layer panel and the canvas picture
// (probed with grab()).
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

// A shot (64 x 32 unless told): left half red, right half blue.
Shot halves(uint32_t w = 64, uint32_t h = 32) {
  Shot s;
  s.width = w;
  s.height = h;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = x < w / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = x < w / 2 ? 255 : 0;
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  return s;
}

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    view_ = new ShotAnnotateView(&*app_, new_state(halves(), {}, OpeningLook{}, false));
    view_->resize(1000, 600);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
  }
  void TearDown() override { delete view_.data(); }

  kit::BarButton* button(const char* id) { return view_->findChild<kit::BarButton*>(id); }
  QString label(const char* id) { return view_->findChild<QLabel*>(id)->text(); }
  bool tip_shows(kit::BarButton* b) {
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), b->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(b, &help);
    return b->tip() != nullptr;
  }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
};

TEST_F(EditorWindowTest, BarButtonsFollowTheRecord) {
  const auto& light = view_->palette_in_use();
  kit::BarButton* undo = button("shot-undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->icon_colour(),
            theme::to_qcolor(light[theme::Role::TextMuted]));  // muted: empty stack
  EXPECT_FALSE(tip_shows(undo));
  EXPECT_TRUE(tip_shows(button("shot-annotate-pin")));

  view_->record().saving = true;
  push_undo(view_->record());
  view_->sync();
  EXPECT_FALSE(button("shot-annotate-pin")->on());
  EXPECT_FALSE(button("shot-annotate-ocr")->on());
  EXPECT_TRUE(undo->on());
  EXPECT_EQ(undo->icon_colour(), theme::to_qcolor(light[theme::Role::TextSecondary]));
  EXPECT_FALSE(button("shot-redo")->on());
  // The undo button takes the step back and the redo button wakes.
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_TRUE(view_->record().undo_stack.empty());
  EXPECT_TRUE(button("shot-redo")->on());
}

TEST_F(EditorWindowTest, TipKeepsItsPaletteAcrossAThemeSwitch) {
  kit::BarButton* pin = button("shot-annotate-pin");
  ASSERT_TRUE(tip_shows(pin));
  const QColor before = pin->tip()->palette().color(QPalette::Window);
  view_->apply_palette(theme::dark_palette());
  EXPECT_EQ(pin->tip()->palette().color(QPalette::Window), before);
}

TEST_F(EditorWindowTest, PresetsZoomChipAndStatus) {
  EXPECT_EQ(label("shot-bg-preset-label"), "None");
  view_->record().transform.rotate = 90;
  view_->sync();
  EXPECT_EQ(label("shot-bg-preset-label"), "Presets…");
  // The presets button says what a preset is for.
  QWidget* presets = view_->findChild<QWidget*>("shot-bg-preset");
  ASSERT_NE(presets, nullptr);
  QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), presets->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(presets, &hover);
  ASSERT_NE(widgets::shown_chip_tip(presets), nullptr);
  EXPECT_EQ(widgets::shown_chip_tip(presets)->label(), "Save this look to use it again");

  EXPECT_EQ(label("shot-zoom-label"), "Fit");
  view_->record().zoom = 1.5f;
  view_->sync();
  EXPECT_EQ(label("shot-zoom-label"), "150%");
  QTest::mouseClick(view_->findChild<QWidget*>("shot-zoom-chip"), Qt::LeftButton);
  EXPECT_EQ(view_->record().zoom, 1);
  EXPECT_EQ(label("shot-zoom-label"), "Fit");

  // "Processing…" until the working copy lands.
  auto* status = view_->findChild<QLabel*>("shot-annotate-status");
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), "Processing…");
  view_->refresh_picture();
  (void)vexil_ui::testing::wait_for([&] { return view_->picture_composed(); });
  EXPECT_FALSE(status->isVisible());
}

TEST_F(EditorWindowTest, DeactivationClosesThePresetMenu) {
  view_->record().open_menu = true;
  view_->record().preset_name_open = true;
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::setActiveWindow(&other);
  (void)vexil_ui::testing::wait_for([&] { return !view_->isActiveWindow(); });
  QEvent change(QEvent::ActivationChange);
  QApplication::sendEvent(view_, &change);
  EXPECT_FALSE(view_->record().open_menu);
  EXPECT_FALSE(view_->record().preset_name_open);
}

TEST_F(EditorWindowTest, LayerPanelWithTwoCaptures) {
  auto* panel = view_->findChild<QWidget*>("shot-layer-panel");
  EXPECT_FALSE(panel->isVisible());
  view_->record().captures.push_back(view_->record().captures[0]);
  view_->sync();
  EXPECT_TRUE(panel->isVisible());
  const auto row_text = [this](const char* id) {
    QWidget* row = view_->findChild<QWidget*>(id);
    QStringList texts;
    if (row != nullptr)
      for (QLabel* l : row->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    return texts.value(0);
  };
  EXPECT_EQ(row_text("shot-layer-cap-1"), "Capture 2");
  EXPECT_EQ(row_text("shot-layer-cap-0"), "Capture 1");  // "Base" only for a lone capture
}

TEST_F(EditorWindowTest, CanvasShowsTheShotFittedAndZoomsAboutThePointer) {
  canvas::CanvasView* canvas = view_->canvas();
  QTest::qWait(50);
  const auto rect = canvas::image_rect(view_->record());
  ASSERT_TRUE(rect);
  // 64 x 32 is smaller than the canvas: its own size, centred.
  EXPECT_EQ(rect->width, 64);
  const QPoint origin = canvas->mapTo(view_, QPoint(0, 0));
  const QImage shown = canvas->grab().toImage();
  const int left = int(rect->x) - origin.x(), top = int(rect->y) - origin.y();
  EXPECT_EQ(shown.pixelColor(left + 8, top + 16), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(left + 56, top + 16), QColor(0, 0, 255));

  // Ctrl+wheel: one 12 % step about the pointer.
  const QPointF at(left + 8, top + 16);
  QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &wheel);
  EXPECT_NEAR(view_->record().zoom, 1.12f, 1e-4);
  EXPECT_EQ(label("shot-zoom-label"), "112%");
  // A plain wheel pans.
  QWheelEvent plain(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  const Point pan = view_->record().pan;
  QApplication::sendEvent(canvas, &plain);
  EXPECT_FLOAT_EQ(view_->record().pan.y, pan.y - 28);
}

// A picture over a megapixel is scaled for the canvas on the worker pool, and the canvas shows it
// meanwhile (drawn from the picture itself) and afterwards; a smaller one is scaled at once.
TEST_F(EditorWindowTest, LargePicturesShowWhileTheirScaledCopyIsMadeOffTheMainThread) {
  struct Case {
    uint32_t width, height;
    bool off_main_thread;
  };
  for (const Case& c : {Case{3000, 1500, true}, Case{1000, 500, false}}) {
    SCOPED_TRACE(c.width);
    QPointer<ShotAnnotateView> view = new ShotAnnotateView(
        &*app_, new_state(halves(c.width, c.height), {}, OpeningLook{}, false));
    view->resize(1000, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    canvas::CanvasView* canvas = view->canvas();
    const QRect picture = canvas->picture_rect();
    ASSERT_FALSE(picture.isEmpty());
    const QPoint red = picture.center() - QPoint(picture.width() / 4, 0);
    const QPoint blue = picture.center() + QPoint(picture.width() / 4, 0);
    // The picture given anew drops any scaled copy made meanwhile; grab() paints without running
    // the event loop, so a worker's result cannot land before the checks.
    canvas->set_picture(view->record().image.pixels, {c.width, c.height});
    QImage shown = canvas->grab().toImage();
    EXPECT_EQ(canvas->scaling(), c.off_main_thread);
    EXPECT_EQ(shown.pixelColor(red), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(blue), QColor(0, 0, 255));
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !canvas->scaling(); }));
    shown = canvas->grab().toImage();
    EXPECT_FALSE(canvas->scaling());
    EXPECT_EQ(shown.pixelColor(red), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(blue), QColor(0, 0, 255));
    delete view.data();
  }
}

// A picture with transparency (an opened file) keeps its colours: its straight-alpha pixels are
// drawn over the checkerboard, so a half-transparent red square shows red over white and grey,
// and its transparent margin shows the bare squares.
TEST_F(EditorWindowTest, HalfTransparentPixelsShowTheirColourOverTheCheckerboard) {
  Shot shot;
  shot.width = 300;
  shot.height = 200;
  std::vector<uint8_t> px(size_t(shot.width) * shot.height * 4, 0);
  for (uint32_t y = 50; y < 150; ++y)
    for (uint32_t x = 100; x < 200; ++x) {
      uint8_t* p = &px[(size_t(y) * shot.width + x) * 4];
      p[2] = 255;
      p[3] = 128;
    }
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  QPointer<ShotAnnotateView> view =
      new ShotAnnotateView(&*app_, new_state(shot, {}, OpeningLook{}, false));
  view->resize(1000, 600);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  canvas::CanvasView* canvas = view->canvas();
  const QRect picture = canvas->picture_rect();
  ASSERT_FALSE(picture.isEmpty());
  const QImage shown = canvas->grab().toImage();
  const int square = int(checkerboard(float(picture.width()), float(picture.height())).square);
  const QPoint corner = picture.topLeft() + QPoint(square / 2, square / 2);
  EXPECT_EQ(shown.pixelColor(corner), QColor(255, 255, 255));
  EXPECT_EQ(shown.pixelColor(corner + QPoint(square, 0)), QColor(0xC8, 0xC8, 0xC8));
  EXPECT_EQ(shown.pixelColor(corner + QPoint(0, square)), QColor(0xC8, 0xC8, 0xC8));
  // Half red over white is (255, 127, 127), over grey (228, 100, 100); either way red leads.
  int over_white = 0, over_grey = 0;
  for (int dy = -20; dy <= 20; dy += 4)
    for (int dx = -20; dx <= 20; dx += 4) {
      const QColor c = shown.pixelColor(picture.center() + QPoint(dx, dy));
      EXPECT_GE(c.red(), 226) << dx << "," << dy;
      EXPECT_NEAR(c.green(), c.blue(), 2) << dx << "," << dy;
      EXPECT_NEAR(c.red() - c.green(), 128, 3) << dx << "," << dy;
      (c.green() > 114 ? over_white : over_grey)++;
    }
  EXPECT_GT(over_white, 0);
  EXPECT_GT(over_grey, 0);
  delete view.data();
}

// Switching the language while an editor is open: its title, its panels' headings and tips and
// the properties of the tool take the new words at once.
TEST_F(EditorWindowTest, ALanguageChangeReachesTheOpenEditor) {
  const std::string before = i18n::manager::current_locale().tag();
  auto texts = [this] {
    std::vector<QString> out;
    for (const QLabel* label : view_->findChildren<QLabel*>())
      if (label->isVisibleTo(view_)) out.push_back(label->text());
    return out;
  };
  auto has = [](const std::vector<QString>& all, const QString& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  i18n::manager::apply(std::string("en-US"));
  ASSERT_TRUE(has(texts(), QStringLiteral("Color")));
  i18n::manager::apply(std::string("zh-CN"));
  EXPECT_TRUE(view_->windowTitle().endsWith(QString::fromUtf8(" – 标注")))
      << view_->windowTitle().toStdString();
  const auto chinese = texts();
  EXPECT_EQ(view_->findChild<QLabel*>("shot-layers-title")->text(), QStringLiteral("图层"));
  EXPECT_TRUE(has(chinese, QStringLiteral("颜色")));
  EXPECT_FALSE(has(chinese, QStringLiteral("Color")));
  EXPECT_EQ(view_->findChild<QWidget*>("props-tab-1")->toolTip(),
            i18n::manager::t("shot-props-tab-annotate"));
  i18n::manager::apply(before);
}

// Each editor's title names its document, so two editors are told apart in the task bar: a new
// capture by the time it was opened, a picture by its file, a saved package by the package; in
// either language.
TEST_F(EditorWindowTest, TheTitleNamesTheDocument) {
  const QString capture = view_->windowTitle();
  EXPECT_TRUE(capture.startsWith("Screenshot 20")) << capture.toStdString();
  EXPECT_TRUE(capture.endsWith(QString::fromUtf8(" – Annotate"))) << capture.toStdString();
  Shot file = halves();
  file.path = std::filesystem::path("/tmp/shots/report.png");
  QPointer<ShotAnnotateView> other =
      new ShotAnnotateView(&*app_, new_state(file, {}, OpeningLook{}, false));
  EXPECT_EQ(other->windowTitle(), QString::fromUtf8("report.png – Annotate"));
  other->record().package_path = std::filesystem::path("/tmp/shots/report.glim");
  other->sync();
  EXPECT_EQ(other->windowTitle(), QString::fromUtf8("report.glim – Annotate"));
  const std::string before = i18n::manager::current_locale().tag();
  i18n::manager::apply(std::string("zh-CN"));
  EXPECT_EQ(other->windowTitle(), QString::fromUtf8("report.glim – 标注"));
  EXPECT_TRUE(view_->windowTitle().startsWith(QString::fromUtf8("截图 20")))
      << view_->windowTitle().toStdString();
  i18n::manager::apply(before);
  delete other.data();
}

// The mosaic tool's marker follows the pointer over the canvas and goes with it when it leaves:
// nothing of it stays drawn where the pointer left.
TEST_F(EditorWindowTest, TheToolMarkerGoesWhenThePointerLeavesTheCanvas) {
  view_->choose_tool(Tool::mosaic);
  canvas::CanvasView* canvas = view_->canvas();
  const Point v = canvas::image_to_view(view_->record(), {0.5f, 0.5f});
  const QPointF at(v.x, v.y);
  QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  ASSERT_TRUE(canvas::band_marker(view_->record()).has_value());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(canvas, &leave);
  EXPECT_FALSE(canvas::band_marker(view_->record()).has_value());
  EXPECT_FALSE(view_->record().hover_point.has_value());
}

// The watermark chosen in its tab is remembered in the settings while "Remember annotate styles"
// is on, and left as it was while it is off.
TEST_F(EditorWindowTest, TheWatermarkChosenInItsTabIsRememberedOnlyWhileRemembering) {
  auto& screenshot = app_->settings.screenshot;
  screenshot.remember_annotate_style = true;
  screenshot.annotate_style_memory.watermark.reset();
  QTest::mouseClick(view_->findChild<QWidget*>("props-tab-3"), Qt::LeftButton);
  QWidget* tab = view_->findChild<QWidget*>("shot-watermark-tab");
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(tab->isVisible());
  QTest::mouseClick(tab->findChild<QWidget*>("shot-wm-BottomRight"), Qt::LeftButton);
  ASSERT_TRUE(screenshot.annotate_style_memory.watermark);
  EXPECT_EQ(screenshot.annotate_style_memory.watermark->anchor,
            vexil_app::shot_watermark::WatermarkAnchor::BottomRight);
  screenshot.remember_annotate_style = false;
  QTest::mouseClick(tab->findChild<QWidget*>("shot-wm-TopLeft"), Qt::LeftButton);
  EXPECT_EQ(view_->record().watermark->anchor, vexil_app::shot_watermark::WatermarkAnchor::TopLeft);
  EXPECT_EQ(screenshot.annotate_style_memory.watermark->anchor,
            vexil_app::shot_watermark::WatermarkAnchor::BottomRight);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
