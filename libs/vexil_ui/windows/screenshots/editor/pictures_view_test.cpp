// Reference pictures and stacked captures in the running editor, offscreen: the add-overlay button
// through a fake chooser (hostile files refused with a notice, nothing changed), Ctrl+V of a PNG
// on the clipboard, the overlay panel standing in for the properties, the flash timer, Delete of
// an overlay or a capture, and Add capture hiding the editor and starting the append road.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <fstream>
#include <iterator>

#include "vexil_core/testing/testdata.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/choosers.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

namespace fs = std::filesystem;

Shot plain_shot(uint32_t w, uint32_t h, uint8_t grey) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, grey);
  s.rect = {0, 0, double(w), double(h)};
  s.mode = vexil_app::screenshot::ShotCaptureMode::Area;
  return s;
}

fs::path fixture(const char* name) {
  return vexil_core::testing::testdata_dir() / "overlay_images" / name;
}

QByteArray file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return QByteArray(s.data(), qsizetype(s.size()));
}

class EditorPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    open_services().look = [] { return OpeningLook{}; };
    open_services().screen_area = [] { return Rect{0, 0, 1920, 1080}; };
    choosers::forget_choices();
    choosers::set_chooser([this](const choosers::Request& request, choosers::Answer answer) {
      requests_.push_back(request);
      answer(answer_);
    });
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ShotAnnotateView*>(w) != nullptr) delete w;
    app_->annotate_windows.clear();
    choosers::set_chooser(std::nullopt);
    choosers::forget_choices();
    open_services() = OpenServices::system();
    captures::append_starter() = nullptr;
  }

  ShotAnnotateView* make_view(Shot shot) {
    auto* view = new ShotAnnotateView(&*app_, new_state(shot, {}, OpeningLook{}, false));
    view->resize(1000, 640);
    view->show();
    (void)QTest::qWaitForWindowExposed(view);
    return view;
  }
  // Waits until the record has `count` overlays or a notice.
  bool settled(ShotAnnotateView* view, std::size_t count) {
    return vexil_ui::testing::wait_for(
        [&] { return view->record().overlays.size() == count || view->record().notice; });
  }

  testing::ScopedAppState app_;
  std::vector<choosers::Request> requests_;
  std::optional<fs::path> answer_;
};

TEST_F(EditorPictures, ChosenPicturesBecomeOverlaysAndHostileOnesChangeNothing) {
  ShotAnnotateView* view = make_view(plain_shot(200, 100, 0x40));
  const struct {
    const char* file;
    const char* notice;  // null: accepted
  } cases[] = {{"cut_in_half.png", "shot-overlay-bad-image"},
               {"photo.png", "shot-overlay-bad-image"},  // a text file
               {"claims_100000.png", "shot-overlay-too-big"},
               {"wide_9000_cut.png", "shot-overlay-too-big"},  // nothing after the header
               {"x.png", nullptr},                             // a JPEG: the content decides
               {"small.png", nullptr}};
  std::size_t expected = 0;
  for (const auto& c : cases) {
    auto& st = view->record();
    st.notice.reset();
    const std::size_t undo_before = st.undo_stack.size();
    answer_ = fixture(c.file);
    QTest::mouseClick(view->findChild<QWidget*>("shot-annotate-add-overlay"), Qt::LeftButton);
    if (c.notice == nullptr) ++expected;
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      return c.notice != nullptr ? st.notice.has_value() : st.overlays.size() == expected;
    })) << c.file;
    EXPECT_EQ(st.overlays.size(), expected) << c.file;
    if (c.notice != nullptr) {
      EXPECT_EQ(st.notice, c.notice) << c.file;
      EXPECT_EQ(st.undo_stack.size(), undo_before) << c.file;
    } else {
      EXPECT_EQ(st.undo_stack.size(), undo_before + 1) << c.file;
      EXPECT_EQ(st.selected_overlay, expected - 1) << c.file;
    }
  }
  EXPECT_EQ(requests_.back().kind, choosers::Kind::OpenImage);
  EXPECT_EQ(view->record().overlays.back().name, "small");
  // The selected overlay's panel stands where the properties were, beside their tab column.
  EXPECT_TRUE(view->overlay_panel()->isVisible());
  QWidget* tabs = view->props_panel()->findChild<QWidget*>("shot-props-tabs");
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_FALSE(view->props_panel()->findChild<QWidget*>("shot-props-scroll")->isVisible());
  QCoreApplication::processEvents();
  const int tabs_right = tabs->mapTo(view, QPoint(tabs->width(), 0)).x();
  const int panel_left = view->overlay_panel()->mapTo(view, QPoint()).x();
  EXPECT_GE(panel_left, tabs_right);
  EXPECT_LE(panel_left - tabs_right, 2);
  // Replace keeps the overlay count and puts the new picture in.
  answer_ = fixture("x.png");
  QTest::mouseClick(view->overlay_panel()->findChild<QWidget*>("shot-ov-replace"), Qt::LeftButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return view->record().overlays.back().name == "small" && view->record().undo_stack.size() == 3;
  }));
  EXPECT_EQ(view->record().overlays.size(), 2u);
}

TEST_F(EditorPictures, PasteOfAPngIsAnOverlayAndTheLimitStillTakesThePaste) {
  ShotAnnotateView* view = make_view(plain_shot(300, 200, 0x40));
  auto* data = new QMimeData;
  data->setData("image/png", file_bytes(fixture("small.png")));
  QGuiApplication::clipboard()->setMimeData(data);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(settled(view, 1));
  ASSERT_EQ(view->record().overlays.size(), 1u);
  // Named after where it came from, in the interface's language.
  EXPECT_EQ(view->record().overlays[0].name, "Clipboard image");
  // The layer panel lists it.
  EXPECT_TRUE(view->findChild<QWidget*>("shot-layer-panel")->isVisible());

  // At 8 the paste is the overlay's all the same: the limit notice, no layers pasted.
  auto& st = view->record();
  while (st.overlays.size() < kMaxOverlays) st.overlays.push_back(st.overlays[0]);
  const std::size_t layers = st.doc.layers().size();
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(st.notice, "shot-overlay-limit");
  EXPECT_EQ(st.notice_n, 8u);
  EXPECT_EQ(st.overlays.size(), kMaxOverlays);
  EXPECT_EQ(st.doc.layers().size(), layers);
  // The layer panel's add button sleeps at the limit: no chooser opens.
  auto* add = view->findChild<kit::BarButton*>("shot-overlay-add");
  ASSERT_NE(add, nullptr);
  view->sync();
  EXPECT_FALSE(add->on());
  const std::size_t asked = requests_.size();
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(requests_.size(), asked);
  // Below it, the button asks for a picture and adds it.
  st.overlays.resize(2);
  view->sync();
  EXPECT_TRUE(add->on());
  answer_ = fixture("small.png");
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return st.overlays.size() == 3; }));
  EXPECT_EQ(requests_.back().kind, choosers::Kind::OpenImage);

  // A clipboard whose picture is broken: the bad-image notice.
  st.overlays.resize(1);
  st.notice.reset();
  auto* broken = new QMimeData;
  broken->setData("image/png", file_bytes(fixture("cut_in_half.png")));
  QGuiApplication::clipboard()->setMimeData(broken);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return st.notice.has_value(); }));
  EXPECT_EQ(st.notice, "shot-overlay-bad-image");
  EXPECT_EQ(st.overlays.size(), 1u);
}

TEST_F(EditorPictures, FlashAlternatesAndStopsWithTheLastOverlay) {
  ShotAnnotateView* view = make_view(plain_shot(300, 200, 0x40));
  auto& st = view->record();
  overlays::add_overlay(st, std::make_shared<const std::vector<uint8_t>>(size_t(20) * 10 * 4, 0xF0),
                        20, 10, "o");
  view->sync();
  ASSERT_TRUE(view->overlay_panel()->isVisible());
  QTest::mouseClick(view->overlay_panel()->findChild<QWidget*>("chip-shot-ov-ms-200"),
                    Qt::LeftButton);
  QTest::mouseClick(view->overlay_panel()->findChild<QWidget*>("shot-ov-mode-1"), Qt::LeftButton);
  ASSERT_TRUE(st.overlays_playing);
  const bool first = st.overlay_play_phase;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return st.overlay_play_phase != first; }));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return st.overlay_play_phase == first; }));

  // Delete of the selected (last) overlay: stacked and stopped; a layer selected with it stays.
  vexil_app::shot_annotate::ShotLayer box;
  box.mode = vexil_app::overlay::OverlayMode::box;
  box.layer = vexil_app::overlay::OverlayLayer::for_mode(box.mode);
  st.doc.layers_mut().push_back(box);
  st.selected_layer = 0;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(st.doc.layers().size(), 1u);
  EXPECT_TRUE(st.overlays.empty());
  EXPECT_FALSE(st.overlays_playing);
  EXPECT_EQ(st.overlay_compare, OverlayCompare::Stacked);
  EXPECT_FALSE(view->overlay_panel()->isVisible());
  EXPECT_TRUE(view->props_panel()->isVisible());
}

TEST_F(EditorPictures, ArrowsNudgeTheSelectedOverlay) {
  ShotAnnotateView* view = make_view(plain_shot(300, 200, 0x40));
  auto& st = view->record();
  overlays::add_overlay(st, std::make_shared<const std::vector<uint8_t>>(size_t(20) * 10 * 4, 0xF0),
                        20, 10, "o");
  const float x = st.overlays[0].x;
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_FLOAT_EQ(st.overlays[0].x, x + 10);
  st.overlays[0].locked = true;
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_FLOAT_EQ(st.overlays[0].x, x + 10);
}

// Just outside a corner of the selected overlay the pointer shows the turning cursor and its
// tooltip, and a drag from there turns the picture: no band of rows to cut starts under it.
TEST_F(EditorPictures, TheZoneOutsideACornerTurnsTheSelectedOverlay) {
  ShotAnnotateView* view = make_view(plain_shot(400, 200, 0x40));
  auto& st = view->record();
  overlays::add_overlay(
      st, std::make_shared<const std::vector<uint8_t>>(size_t(100) * 50 * 4, 0xF0), 100, 50, "o");
  st.selected_overlay = 0;
  view->sync();
  auto* canvas = view->canvas();
  const auto& o = st.overlays[0];
  const auto px = [&](float x, float y) {
    const Point v = canvas::image_to_view(st, {x / 400.0f, y / 200.0f});
    return QPointF(v.x, v.y);
  };
  const QPointF corner = px(o.x + o.width * o.scale, o.y + o.height * o.scale);
  const QPointF centre = px(o.x + o.width * o.scale / 2, o.y + o.height * o.scale / 2);
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, canvas->mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &e);
  };
  // Over the body and on the corner's own handle: no turning cursor.
  send(QEvent::MouseMove, centre, Qt::NoButton);
  EXPECT_NE(canvas->cursor().shape(), Qt::BitmapCursor);
  EXPECT_TRUE(canvas->toolTip().isEmpty());
  send(QEvent::MouseMove, corner, Qt::NoButton);
  EXPECT_NE(canvas->cursor().shape(), Qt::BitmapCursor);
  const QPointF outside = corner + QPointF(13, 13);
  send(QEvent::MouseMove, outside, Qt::NoButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(canvas->toolTip(), i18n::manager::t("shot-annotate-rotate-tip"));
  // A quarter turn about the centre, dragged from the zone.
  const QPointF arm = outside - centre;
  const QPointF turned = centre + QPointF(-arm.y(), arm.x());
  send(QEvent::MouseButtonPress, outside, Qt::LeftButton);
  send(QEvent::MouseMove, (outside + turned) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, turned, Qt::LeftButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::BitmapCursor);
  send(QEvent::MouseButtonRelease, turned, Qt::NoButton);
  EXPECT_NEAR(std::abs(st.overlays[0].rotation), 90, 2);
  EXPECT_FALSE(st.slice_band.has_value());
  EXPECT_FALSE(st.drag.has_value());
  // Away from the overlay the tooltip goes.
  send(QEvent::MouseMove, px(20, 20), Qt::NoButton);
  EXPECT_TRUE(canvas->toolTip().isEmpty());
}

TEST_F(EditorPictures, AddCaptureHidesTheEditorAndStartsTheAppendRoad) {
  std::vector<uint64_t> started;
  captures::append_starter() = [&](state::AppState&, uint64_t seq) { started.push_back(seq); };
  ShotAnnotateView* view = make_view(plain_shot(100, 60, 0x40));
  view->record().annotate_seq = 7;
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(view->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !started.empty(); }));
  EXPECT_EQ(started, std::vector<uint64_t>{7});

  // The capture arrives: stacked 16 px below, one more capture.
  view->show();
  const auto effects = captures::append_capture(view->record(), plain_shot(100, 60, 0x80));
  EXPECT_TRUE(effects.refresh);
  ASSERT_EQ(view->record().captures.size(), 2u);
  EXPECT_EQ(view->record().image.height, 136u);

  // A selected capture is removed by Delete (one of two).
  view->record().selected_capture = 1;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(view->record().captures.size(), 1u);

  // The top bar's button starts the road as the keys do.
  QTest::mouseClick(view->findChild<QWidget*>("shot-annotate-add-capture"), Qt::LeftButton);
  EXPECT_FALSE(view->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return started.size() == 2; }));
  view->show();

  // Refusals: at 12 the notice and the window stays; busy does nothing.
  auto& st = view->record();
  while (st.captures.size() < kMaxCaptures) st.captures.push_back(st.captures[0]);
  view->add_capture();
  EXPECT_EQ(st.notice, "shot-add-capture-limit");
  EXPECT_TRUE(view->isVisible());
  st.captures.resize(1);
  st.saving = true;
  view->add_capture();
  EXPECT_TRUE(view->isVisible());
  QTest::qWait(20);
  EXPECT_EQ(started.size(), 2u);  // the keys' road and the button's
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
