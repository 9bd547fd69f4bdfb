// The pin window without a window system: opening, presses on edges, buttons and the slider,
// the menu, copy, save, edit and the drag-out file.
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/pin/drag_file.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::pin {
namespace {

namespace stdfs = std::filesystem;

using vexil_ui::testing::run_for;
using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

ShotImage solid(uint32_t w, uint32_t h, double rect_w) {
  ShotImage shot;
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(i / 4 % 251);
    px[i + 1] = 90;
    px[i + 2] = 200;
    px[i + 3] = 255;
  }
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, rect_w, h * rect_w / w};
  return shot;
}

class ShotPin : public ::testing::Test {
 protected:
  void SetUp() override {
    vexil_ui::testing::qt_app();
    last_pin_opacity().reset();
  }
  void TearDown() override {
    for (auto& pin : app_->shot_pins)
      if (!pin.isNull()) pin->close();
    close_shot_toast(*app_);
    run_for(0);
  }
  ShotPinView* open(const ShotImage& shot) {
    auto pin = pin_shot(shot);
    EXPECT_TRUE(pin);
    if (!pin) return nullptr;
    vexil_app::bgra::Image display = make_display_copy(*pin);
    return open_prepared_pin(*app_, std::move(*pin), std::move(display));
  }
  bool toast_open() { return !app_->shot_toast_window.isNull(); }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(ShotPin, OpensAtItsPlaceOrNotAtAll) {
  ShotPinView* pin = open(solid(100, 50, 100));
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->windowTitle(), QStringLiteral("Pinned Screenshot"));
  EXPECT_EQ(windows::window_role(pin), QStringLiteral("Vexil Shot Pin"));
  EXPECT_EQ(pin->geometry().topLeft(), QPoint(120, 120));
  EXPECT_EQ(app_->shot_pins.size(), 1u);
  EXPECT_TRUE(pin->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(pin->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // A buffer one byte short opens nothing and enters no handle.
  ShotImage short_shot = solid(10, 10, 10);
  auto bytes = *short_shot.pixels;
  bytes.pop_back();
  short_shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  EXPECT_FALSE(pin_shot(short_shot));
  open_shot_pin(*app_, short_shot);
  settle();
  EXPECT_EQ(app_->shot_pins.size(), 1u);
  // The drawn copy of a large shot.
  auto big = pin_shot(solid(4000, 3000, 4000));
  const auto copy = make_display_copy(*big);
  EXPECT_EQ(copy.width, 2048u);
  EXPECT_EQ(copy.height, 1536u);
}

// Halves of two colours, left blue-ish (B 255) and right red (R 255), BGRA.
ShotImage halves(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      const bool left = x < w / 2;
      p[0] = left ? 255 : 0;
      p[1] = 40;
      p[2] = left ? 0 : 255;
      p[3] = 255;
    }
  ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  return shot;
}

TEST(ShotPinSizedCopy, AveragesEveryPixelOnceIntoExactlyTheAskedSize) {
  // 4 x 2 into 2 x 1: each output pixel is the mean of a 2 x 2 block, rounded.
  ShotImage shot;
  shot.width = 4;
  shot.height = 2;
  std::vector<uint8_t> px(32);
  const uint8_t values[8] = {0, 10, 100, 200, 1, 11, 101, 201};  // per pixel, all channels
  for (size_t i = 0; i < 8; ++i) std::fill_n(&px[i * 4], 4, values[i]);
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(px);
  shot.rect = {0, 0, 4, 2};
  const auto copy = make_sized_copy(*pin_shot(shot), {2, 1});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->width, 2u);
  EXPECT_EQ(copy->height, 1u);
  EXPECT_EQ(copy->pixels, (std::vector<uint8_t>{6, 6, 6, 6, 151, 151, 151, 151}));
  // Uneven factors still give the exact size: 3000 x 1500 into 431 x 217.
  const auto odd = make_sized_copy(*pin_shot(halves(3000, 1500)), {431, 217});
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width, 431u);
  EXPECT_EQ(odd->height, 217u);
  EXPECT_EQ(odd->pixels.size(), 431u * 217 * 4);
  EXPECT_EQ(odd->pixels[0], 255);                       // first pixel: the left colour
  EXPECT_EQ(odd->pixels[odd->pixels.size() - 2], 255);  // last pixel: the right colour
  // Not smaller than the shot on both axes: none, the display copy is drawn.
  EXPECT_FALSE(make_sized_copy(*pin_shot(shot), {4, 2}));
  EXPECT_FALSE(make_sized_copy(*pin_shot(shot), {5, 1}));
  EXPECT_FALSE(make_sized_copy(*pin_shot(shot), {0, 1}));
}

// The road through the worker: the first paint shows the shot at the window's size, and a
// large shot's display copy, made after the opening, shows the same picture when zoomed.
TEST_F(ShotPin, OpensAWideShotThroughTheWorkerAndZoomsOverItsDisplayCopy) {
  open_shot_pin(*app_, halves(4000, 2000));
  ASSERT_TRUE(wait_for([&] { return !app_->shot_pins.empty(); }));
  auto* pin = qobject_cast<ShotPinView*>(app_->shot_pins.back().data());
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->shot().width, 4000u);
  auto colours_at_halves = [&] {
    const QImage shown = pin->grab().toImage();
    const int y = shown.height() / 2;
    return std::pair{shown.pixelColor(shown.width() / 4, y),
                     shown.pixelColor(shown.width() * 3 / 4, y)};
  };
  auto [left, right] = colours_at_halves();
  EXPECT_EQ(left, QColor(0, 40, 255));
  EXPECT_EQ(right, QColor(255, 40, 0));
  // The display copy is made once the opening has settled.
  ASSERT_TRUE(wait_for([&] { return pin->drawn_width() == 2048; }));
  pin->zoom_by(1.25f);
  std::tie(left, right) = colours_at_halves();
  EXPECT_EQ(left, QColor(0, 40, 255));
  EXPECT_EQ(right, QColor(255, 40, 0));
}

// The preparation at the program's start leaves nothing behind: no window, no pin handle.
TEST_F(ShotPin, PreparingTheWindowLeavesNoWindowAndNoPin) {
  const QWidgetList before = QApplication::topLevelWidgets();
  prepare_pin_window(*app_);
  run_for(0);
  // Windows of earlier tests may go meanwhile; none may come.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_TRUE(before.contains(w));
  EXPECT_TRUE(app_->shot_pins.empty());
}

// Without a compositing manager the pin's shape rounds its corners: every pixel inside the shape
// is the picture's own, none blended with the window's background at the curve (the corners
// without buttons: left, top and bottom).
TEST_F(ShotPin, ThePictureFillsTheRoundedShapeToItsEdge) {
  ShotPinView* pin = open(halves(200, 120));
  ASSERT_NE(pin, nullptr);
  ASSERT_FALSE(pin->translucent());
  ASSERT_FALSE(pin->mask().isEmpty());
  const QImage drawn = pin->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor left(0, 40, 255);  // the left half's colour
  int inside = 0, off = 0;
  for (int y = 0; y < 12; ++y)
    for (const int row : {y, drawn.height() - 1 - y})
      for (int x = 0; x < 12; ++x) {
        if (!pin->mask().contains(QPoint(x, row))) continue;
        ++inside;
        if (drawn.pixelColor(x, row) != left) ++off;
      }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(off, 0) << "of " << inside << " pixels inside the shape at the left corners";
}

TEST_F(ShotPin, PressesOnEdgesButtonsAndTheSlider) {
  ShotPinView* pin = open(solid(400, 300, 400));
  ASSERT_NE(pin, nullptr);
  const int W = pin->width(), H = pin->height();
  ASSERT_GE(W, 240);
  // 5 px inside the left edge starts a resize; releasing ends it.
  QTest::mousePress(pin, Qt::LeftButton, {}, QPoint(5, H / 2));
  EXPECT_EQ(pin->resize_edge(), PinResizeEdge::Left);
  QTest::mouseRelease(pin, Qt::LeftButton, {}, QPoint(5, H / 2));
  EXPECT_EQ(pin->resize_edge(), PinResizeEdge::None);
  // A press in the close square's corner is the button's, not the top-right corner's.
  QTest::mousePress(pin, Qt::LeftButton, {}, QPoint(W - 4, 4));
  EXPECT_EQ(pin->resize_edge(), PinResizeEdge::None);
  QTest::mouseRelease(pin, Qt::LeftButton, {}, QPoint(W / 2, H / 2));
  // Right presses: none in the close or edit square, elsewhere the menu at the press.
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(W - 10, 10));
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(W - 10, H - 10));
  EXPECT_FALSE(pin->context_menu());
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(W - 60, H - 40));
  ASSERT_TRUE(pin->context_menu());
  ASSERT_TRUE(wait_for([&] { return pin->context_menu()->isVisible(); }));
  EXPECT_EQ(pin->context_menu()->pos(), pin->mapToGlobal(QPoint(W - 60, H - 40)));
  pin->context_menu()->close();
  EXPECT_TRUE(wait_for([&] { return pin->context_menu() == nullptr; }));
  // The slider shows while hovered; presses along it set the opacity.
  QTest::mouseMove(pin, QPoint(150, 150));
  ASSERT_TRUE(pin->bar_shown());
  const int y = static_cast<int>(part_frame(PinPart::Opacity, W, H).y + 12);
  // Without a compositing manager (none here) the slider says it cannot act; elsewhere nothing.
  ASSERT_FALSE(pin->translucent());
  QTest::mouseMove(pin, QPoint(152, y));
  EXPECT_EQ(pin->toolTip(), "Transparency needs a compositing window manager");
  QTest::mouseMove(pin, QPoint(150, 150));
  EXPECT_TRUE(pin->toolTip().isEmpty());
  QTest::mousePress(pin, Qt::LeftButton, {}, QPoint(104, y));
  EXPECT_FLOAT_EQ(pin->opacity(), 0.2f);
  // Dragged on past the track's end while held: 1.0.
  QMouseEvent drag(QEvent::MouseMove, QPointF(260, y), pin->mapToGlobal(QPointF(260, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pin, &drag);
  EXPECT_FLOAT_EQ(pin->opacity(), 1.0f);
  QTest::mouseRelease(pin, Qt::LeftButton, {}, QPoint(260, y));
  QTest::mousePress(pin, Qt::LeftButton, {}, QPoint(152, y));
  QTest::mouseRelease(pin, Qt::LeftButton, {}, QPoint(152, y));
  EXPECT_FLOAT_EQ(pin->opacity(), 0.6f);
  ShotPinView* next = open(solid(50, 50, 50));
  ASSERT_NE(next, nullptr);
  EXPECT_FLOAT_EQ(next->opacity(), 0.6f);
}

TEST_F(ShotPin, TheHandleAndTheCornerButtonsSayWhatTheyDo) {
  ShotPinView* pin = open(solid(400, 300, 400));
  ASSERT_NE(pin, nullptr);
  // A pin is never the active window; its tips show all the same.
  EXPECT_TRUE(pin->testAttribute(Qt::WA_AlwaysShowToolTips));
  QTest::mouseMove(pin, QPoint(150, 150));
  ASSERT_TRUE(pin->bar_shown());
  const struct {
    PinPart part;
    const char* tip;
  } cases[] = {{PinPart::Drag, "Drag to a folder to save"},
               {PinPart::Close, "Close"},
               {PinPart::Edit, "Edit"},
               {PinPart::ZoomIn, ""}};
  for (const auto& c : cases) {
    const FrameF f = part_frame(c.part, pin->width(), pin->height());
    QTest::mouseMove(pin, QPoint(int(f.x + f.width / 2), int(f.y + f.height / 2)));
    EXPECT_EQ(pin->toolTip(), c.tip) << int(c.part);
  }
  // Back over the picture: no tip is left behind.
  QTest::mouseMove(pin, QPoint(150, 150));
  EXPECT_TRUE(pin->toolTip().isEmpty());
}

TEST_F(ShotPin, EscapeAndCtrlWCloseThePin) {
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
        std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    QPointer<ShotPinView> pin = open(solid(400, 300, 400));
    ASSERT_FALSE(pin.isNull());
    QTest::keyClick(pin, key, modifiers);
    run_for(0);
    EXPECT_TRUE(pin.isNull() || !pin->isVisible()) << key;
  }
  // Another key leaves it open.
  QPointer<ShotPinView> pin = open(solid(400, 300, 400));
  ASSERT_FALSE(pin.isNull());
  QTest::keyClick(pin, Qt::Key_Q);
  run_for(0);
  EXPECT_FALSE(pin.isNull());
  EXPECT_TRUE(pin->isVisible());
}

TEST_F(ShotPin, ZoomButtonsKeepTheCorner) {
  ShotPinView* pin = open(solid(400, 200, 400));
  ASSERT_NE(pin, nullptr);
  QTest::mouseMove(pin, QPoint(150, 100));
  const FrameF button = part_frame(PinPart::ZoomIn, pin->width(), pin->height());
  const QPoint in(static_cast<int>(button.x + 12), static_cast<int>(button.y + 12));
  // The pin opened fitted at 320 x 160: one "+" is a quarter larger than that.
  ASSERT_EQ(pin->size(), QSize(320, 160));
  QTest::mouseClick(pin, Qt::LeftButton, {}, in);
  EXPECT_FLOAT_EQ(pin->zoom(), 1.0f);
  EXPECT_EQ(pin->size(), QSize(400, 200));
  EXPECT_EQ(pin->geometry().topLeft(), QPoint(120, 120));
}

// The bar's other buttons clicked where they are drawn: "-" steps the zoom down, the pencil
// hands the shot to the editor and closes the pin, the cross closes it.
TEST_F(ShotPin, ZoomOutEditAndCloseActOnClick) {
  vexil_ui::testing::ScopedCaptureFlow flow;
  const auto click = [](ShotPinView* pin, PinPart part) {
    QTest::mouseMove(pin, QPoint(150, 100));
    const FrameF f = part_frame(part, pin->width(), pin->height());
    QTest::mouseClick(
        pin, Qt::LeftButton, {},
        QPoint(static_cast<int>(f.x + f.width / 2), static_cast<int>(f.y + f.height / 2)));
  };
  QPointer<ShotPinView> pin(open(solid(400, 200, 400)));
  ASSERT_FALSE(pin.isNull());
  ASSERT_EQ(pin->size(), QSize(320, 160));
  click(pin, PinPart::ZoomOut);
  EXPECT_FLOAT_EQ(pin->zoom(), 0.64f);
  EXPECT_EQ(pin->size(), QSize(256, 128));
  click(pin, PinPart::Edit);
  EXPECT_TRUE(wait_for([&] { return pin.isNull() && !flow.calls().empty(); }));
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "open_shot_annotate_for_image 400x200");
  pin = open(solid(400, 200, 400));
  ASSERT_FALSE(pin.isNull());
  click(pin, PinPart::Close);
  EXPECT_TRUE(wait_for([&] { return pin.isNull(); }));
  EXPECT_EQ(flow.calls().size(), 1u);
}

TEST_F(ShotPin, MenuWithoutOriginalHasInertEntries) {
  ShotPinView* pin = open(solid(400, 300, 400));
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(20, 20));
  QMenu* menu = pin->context_menu();
  ASSERT_TRUE(menu);
  auto* original = menu->findChild<QAction*>(QStringLiteral("shot-pin-copy-original"));
  ASSERT_TRUE(original);
  EXPECT_FALSE(original->isEnabled());
  EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("shot-pin-save-original-as"))->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("shot-pin-save-as"))->isEnabled());
  menu->close();
}

// The menu is a pop-up of its own: on a pin smaller than it, it passes the pin's edges and its
// entries take clicks at their labels.
TEST_F(ShotPin, ASmallPinsMenuPassesItsEdgesAndWorks) {
  QGuiApplication::clipboard()->clear();
  ShotPinView* pin = open(solid(60, 40, 60));
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::RightButton, {}, QPoint(pin->width() / 2, pin->height() / 2));
  QMenu* menu = pin->context_menu();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(wait_for([&] { return menu->isVisible(); }));
  EXPECT_GT(menu->width(), pin->width());
  EXPECT_GT(menu->height(), pin->height());
  QAction* copy = menu->findChild<QAction*>(QStringLiteral("shot-pin-copy"));
  ASSERT_TRUE(copy);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
  EXPECT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  EXPECT_TRUE(wait_for([&] { return pin->context_menu() == nullptr; }));
}

TEST_F(ShotPin, CopyAtOneX) {
  app_->settings.screenshot.retina_1x = true;
  QGuiApplication::clipboard()->clear();
  ShotPinView* pin = open(solid(2880, 100, 1440));
  ASSERT_NE(pin, nullptr);
  pin->copy_image(false);
  ASSERT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  const QByteArray png =
      QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
  auto image = vexil_app::testing::decode_png(
      std::span(reinterpret_cast<const uint8_t*>(png.data()), static_cast<size_t>(png.size())));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1440u);
  // No original: the toast says so and the clipboard stays.
  pin->copy_image(true);
  EXPECT_TRUE(toast_open());
}

TEST_F(ShotPin, SaveSuggestsANameAndFollowsTheExtension) {
  vexil_app::settings::testing::TempDir dir;
  std::vector<QString> suggested;
  std::optional<stdfs::path> answer = dir / "out.jpg";
  auto saved = ShotPinView::save_chooser();
  ShotPinView::save_chooser() = [&](QWidget*, const stdfs::path&, const QString& name) {
    suggested.push_back(name);
    return answer;
  };
  ShotImage shot = solid(40, 30, 40);
  shot.unbaked = std::make_shared<const ShotImage>(solid(20, 10, 20));
  ShotPinView* pin = open(shot);
  ASSERT_NE(pin, nullptr);
  pin->save_image_as(false);
  ASSERT_TRUE(wait_for([&] { return stdfs::exists(dir / "out.jpg"); }));
  const auto bytes = vexil_app::testing::read_file(dir / "out.jpg");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  ASSERT_TRUE(wait_for([&] { return toast_open(); }));
  close_shot_toast(*app_);
  answer = std::nullopt;  // cancelled: no toast
  pin->save_image_as(true);
  settle();
  EXPECT_FALSE(toast_open());
  EXPECT_EQ(suggested, (std::vector<QString>{"screenshot.png", "screenshot-original.png"}));
  ShotPinView::save_chooser() = saved;
}

TEST_F(ShotPin, EditRefusesTallShotsAndHandsOthersOn) {
  vexil_ui::testing::ScopedCaptureFlow flow;
  ShotPinView* tall = open(solid(100, 32769, 100));
  ASSERT_NE(tall, nullptr);
  QPointer<ShotPinView> tall_ptr(tall);
  tall->edit();
  EXPECT_TRUE(wait_for([&] { return toast_open(); }));
  EXPECT_TRUE(flow.calls().empty());
  ShotPinView* ok = open(solid(100, 32768, 100));
  QPointer<ShotPinView> ok_ptr(ok);
  ok->edit();
  // The hand-off comes after the window went; a hand-off of the tall one would have come first.
  EXPECT_TRUE(wait_for([&] { return ok_ptr.isNull() && !flow.calls().empty(); }));
  EXPECT_FALSE(tall_ptr.isNull());
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "open_shot_annotate_for_image 100x32768");
}

TEST_F(ShotPin, DragOutWritesAPrivateFile) {
  vexil_app::settings::testing::TempDir dir;
  vexil_app::settings::testing::ScopedEnv run("XDG_RUNTIME_DIR", (dir / "").string());
  ShotPinView* pin = open(solid(300, 200, 300));
  ASSERT_NE(pin, nullptr);
  QTest::mouseMove(pin, QPoint(100, 50));
  const FrameF handle = part_frame(PinPart::Drag, pin->width(), pin->height());
  const QPoint at(static_cast<int>(handle.x + 12), static_cast<int>(handle.y + 12));
  QTest::mousePress(pin, Qt::LeftButton, {}, at);
  ASSERT_TRUE(wait_for([&] { return pin->drag_file_path().has_value(); }));
  QTest::mouseRelease(pin, Qt::LeftButton, {}, at);
  const stdfs::path file = *pin->drag_file_path();
  EXPECT_EQ(file.parent_path().filename(), "drag");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto png = vexil_app::testing::decode_png(vexil_app::testing::read_file(file));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->bgra, *solid(300, 200, 300).pixels);
}

TEST_F(ShotPin, PinIntentDeliversAPin) {
  app_->settings.screenshot.auto_copy_to_clipboard = false;
  app_->shot_intent = state::ShotIntent::Pin;
  roads::deliver_shot_result(*app_, solid(64, 48, 64));
  ASSERT_TRUE(wait_for([&] { return !app_->shot_pins.empty(); }));
  auto* pin = qobject_cast<ShotPinView*>(app_->shot_pins.front().data());
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->shot().width, 64u);
  EXPECT_FALSE(toast_open());
}

TEST_F(ShotPin, RestoreBringsTheNewestShotBack) {
  vexil_app::settings::testing::TempDir dir;
  app_->settings.screenshot.save_dir = dir.path().string();
  app_->settings.screenshot.auto_copy_to_clipboard = true;
  app_->settings.screenshot.overlay_enabled = false;
  QGuiApplication::clipboard()->clear();
  roads::ShotCaptureFlow flow;
  flow.restore_latest_shot(*app_);  // nothing stored: nothing happens
  settle();
  EXPECT_FALSE(toast_open());
  const auto file = dir / "a.png";
  {
    const ShotImage shot = solid(33, 21, 33);
    ASSERT_TRUE(vexil_app::screenshot::save_image(file, *shot.pixels, 33, 21,
                                                  vexil_app::settings::ShotExportFormat::Png, 90)
                    .ok());
    auto library = vexil_app::screenshot::ScreenshotLibrary::open(dir.path(), 30);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    library.record({file, static_cast<uint64_t>(now.count()), 33, 21,
                    vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt, true});
  }
  flow.restore_latest_shot(*app_);
  ASSERT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  const QByteArray png =
      QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png"));
  auto image = vexil_app::testing::decode_png(
      std::span(reinterpret_cast<const uint8_t*>(png.data()), static_cast<size_t>(png.size())));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 33u);
}

TEST(PinDragFiles, NeverReplaceAndAgeOut) {
  vexil_app::settings::testing::TempDir dir;
  const stdfs::path folder = dir / "drag";
  ASSERT_TRUE(prepare_drag_folder(folder).ok());
  const std::vector<uint8_t> a{1, 2, 3}, b{4, 5};
  auto first = write_drag_file(folder, a);
  auto second = write_drag_file(folder, b);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(vexil_app::testing::read_file(*first), a);
  // A symbolic link is no private folder.
  stdfs::create_directory_symlink(folder, dir / "link");
  EXPECT_FALSE(prepare_drag_folder(dir / "link").ok());
  const auto now = stdfs::file_time_type::clock::now();
  stdfs::last_write_time(*first, now - std::chrono::hours(25));
  remove_old_drag_files(folder, now);
  EXPECT_FALSE(stdfs::exists(*first));
  EXPECT_TRUE(stdfs::exists(*second));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::pin
