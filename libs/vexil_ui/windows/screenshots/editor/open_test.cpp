// Opening editors and their registry, offscreen: the height limit, the cascade of windows, what
// a package and the picker hand over, closing and forgetting editors, the Dock-icon rule.
#include "vexil_ui/windows/screenshots/editor/open.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_opening.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/opening.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot shot(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x40);
  return s;
}

// 40 x 30 px at 2 px per point: grey content with a 4 px black border.
Shot bordered() {
  Shot s = shot(40, 30);
  s.rect = {300, 200, 20, 15};
  std::vector<uint8_t> px(size_t(40) * 30 * 4, 0);
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      // Grey content inside a 4 px fully transparent border.
      uint8_t* p = px.data() + (y * 40 + x) * 4;
      if (x < 4 || x >= 36 || y < 4 || y >= 26) continue;
      p[0] = p[1] = p[2] = 128;
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  return s;
}

ShotLayer layer_at(float x) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {x, 0.5f};
  return l;
}

class EditorOpenTest : public testing::EditorOpeningTest {
 protected:
  // Opens through the entry point and lets the deferred open run.
  ShotAnnotateView* open(Shot s, std::shared_ptr<const LoadedPackage> package = nullptr,
                         std::optional<PickerAnnotations> picker = std::nullopt) {
    const std::size_t before = app_->annotate_windows.size();
    open_for_image(*app_, std::move(s), std::move(package), std::move(picker));
    (void)vexil_ui::testing::wait_for([&] { return app_->annotate_windows.size() > before; });
    if (app_->annotate_windows.size() == before) return nullptr;
    return qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
  }

  // Opens, and waits until the composed picture is shown; null when either does not come.
  ShotAnnotateView* open_composed(Shot s) {
    ShotAnnotateView* editor = open(std::move(s));
    if (editor == nullptr) return nullptr;
    (void)QTest::qWaitFor([&] { return editor->picture_composed(); }, 20000);
    return editor->picture_composed() ? editor : nullptr;
  }

  toast::ShotToastView* toast() {
    return qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
  }
};

TEST_F(EditorOpenTest, HeightLimitAndCascade) {
  ShotAnnotateView* first = open(shot(4, 32768));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->windowTitle().endsWith(QString::fromUtf8(" – Annotate")))
      << first->windowTitle().toStdString();
  EXPECT_EQ(first->geometry(), QRect(244, 140, 1432, 800));
  EXPECT_EQ(first->annotate_seq(), 1u);

  open_for_image(*app_, shot(4, 32769));  // refused at once, nothing deferred
  QTest::qWait(20);
  EXPECT_EQ(app_->annotate_windows.size(), 1u);
  ASSERT_NE(toast(), nullptr);
  EXPECT_EQ(toast()->message(), "This image is too tall to annotate here");

  ASSERT_NE(open(shot(40, 30)), nullptr);
  ShotAnnotateView* third = open(shot(40, 30));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->geometry().topLeft(), QPoint(244 + 64, 140 + 64));
  EXPECT_EQ(third->annotate_seq(), 3u);
  EXPECT_EQ(app_->annotate_windows.size(), 3u);
}

TEST_F(EditorOpenTest, PickerHandOverAndPackageRestore) {
  // Empty picker layers still choose the tool; the document stays empty.
  PickerAnnotations picker;
  picker.tool = Tool::arrow;
  ShotAnnotateView* a = open(shot(40, 30), nullptr, picker);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->record().tool, Tool::arrow);
  EXPECT_TRUE(a->record().doc.layers().empty());

  // A package whose single capture failed to load: one capture from the base at scale 1.
  auto package = std::make_shared<LoadedPackage>();
  package->width = 40;
  package->height = 30;
  package->background.assign(40 * 30 * 4, 0x20);
  package->project.elements = {layer_at(0.1f)};
  package->project.captures.resize(1);
  package->project.step_start = 0;
  package->project.overlay_compare.flash_ms = 5000;
  package->path = "/tmp/x.glim";
  // Picker layers beat the package's.
  PickerAnnotations drawn;
  drawn.layers = {layer_at(0.7f), layer_at(0.8f)};
  drawn.next_step = 4;
  ShotAnnotateView* b = open(shot_from_package(*package), package, drawn);
  ASSERT_NE(b, nullptr);
  const AnnotateState& s = b->record();
  ASSERT_EQ(s.doc.layers().size(), 2u);
  EXPECT_EQ(s.doc.layers()[0].layer.center.x, 0.7f);
  EXPECT_EQ(s.doc.step_start, 4u);
  ASSERT_EQ(s.captures.size(), 1u);
  EXPECT_EQ(s.captures[0].scale, 1);
  EXPECT_EQ(s.captures[0].width, 40u);
  EXPECT_EQ(s.overlay_play_ms, 1000u);
  EXPECT_EQ(s.package_path, std::filesystem::path("/tmp/x.glim"));
  EXPECT_TRUE(s.changed);

  AnnotateState alone = new_state(shot(40, 30), {}, OpeningLook{}, true);
  restore_package(alone, *package);
  EXPECT_EQ(alone.doc.step_start, 1u);  // a stored 0 starts at 1
  EXPECT_EQ(alone.doc.layers().size(), 1u);
}

// The brand colours of the General page reach the editor: the first valid one is the colour new
// layers start with; without one the editor starts in red.
TEST_F(EditorOpenTest, TheFirstBrandColourIsTheColourToolsStartWith) {
  app_->settings.screenshot.remember_annotate_style = false;
  app_->settings.general.brand_colors = {"nope", " 1d4ed8 ", "#DC2626"};
  ShotAnnotateView* branded = open(shot(40, 30));
  ASSERT_NE(branded, nullptr);
  EXPECT_EQ(branded->record().style.color, "#1D4ED8");
  EXPECT_EQ(branded->record().default_color, "#1D4ED8");
  app_->settings.general.brand_colors.clear();
  ShotAnnotateView* plain = open(shot(40, 30));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->record().style.color, "#EF4444");
}

TEST_F(EditorOpenTest, AnEmptyBorderIsCutUnlessLayersLieOnTheShot) {
  // A plain shot, and one whose picker chose only a tool: the editor works on the content.
  PickerAnnotations tool_only;
  tool_only.tool = Tool::arrow;
  for (auto picker : {std::optional<PickerAnnotations>(), std::optional(tool_only)}) {
    ShotAnnotateView* view = open(bordered(), nullptr, picker);
    ASSERT_NE(view, nullptr);
    const AnnotateState& s = view->record();
    EXPECT_EQ(s.image.width, 32u);
    EXPECT_EQ(s.image.height, 22u);
    EXPECT_EQ(s.image.rect.x, 0);
    EXPECT_EQ(s.image.rect.width, 16);  // the pixel scale stays 2
    EXPECT_EQ((*s.image.pixels)[0], 128);
    ASSERT_EQ(s.captures.size(), 1u);
    EXPECT_EQ(s.captures[0].width, 32u);
    EXPECT_EQ(s.captures[0].image, s.image.pixels);
    EXPECT_EQ(s.opening_image.width, 32u);  // "Revert to Original" keeps the cut
    EXPECT_EQ(s.working_size.width, 32u);
  }
  // The raw shot of a baked one is what is cut.
  Shot baked = shot(80, 60);
  baked.baked = true;
  baked.unbaked = std::make_shared<const Shot>(bordered());
  ShotAnnotateView* from_baked = open(baked);
  ASSERT_NE(from_baked, nullptr);
  EXPECT_EQ(from_baked->record().image.width, 32u);

  // Layers drawn on the picker, or a package's, lie on the whole shot: its border stays.
  PickerAnnotations drawn;
  drawn.layers = {layer_at(0.05f)};
  ShotAnnotateView* kept = open(bordered(), nullptr, drawn);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->record().image.width, 40u);
  EXPECT_EQ(kept->record().doc.layers()[0].layer.center.x, 0.05f);

  auto package = std::make_shared<LoadedPackage>();
  package->width = 40;
  package->height = 30;
  package->background = *bordered().pixels;
  package->project.elements = {layer_at(0.05f)};
  ShotAnnotateView* reopened = open(shot_from_package(*package), package);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->record().image.width, 40u);
  EXPECT_EQ(reopened->record().image.height, 30u);

  // A picture file the user opened keeps its full size; the file a capture saved itself is cut.
  struct FileCase {
    bool from_capture;
    uint32_t width, height;
  };
  for (const FileCase& c : {FileCase{false, 40, 30}, FileCase{true, 32, 22}}) {
    Shot file = bordered();
    file.path = "/tmp/margins.png";
    file.path_from_capture = c.from_capture;
    ShotAnnotateView* view = open(file);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->record().image.width, c.width) << c.from_capture;
    EXPECT_EQ(view->record().image.height, c.height) << c.from_capture;
  }
}

TEST_F(EditorOpenTest, RegistryCloseForgetAndDockIcon) {
  app_->settings.general.hide_dock_icon = true;
  ShotAnnotateView* a = open(shot(10, 10));
  ShotAnnotateView* b = open(shot(10, 10));
  ASSERT_TRUE(a && b);
  QPointer<ShotAnnotateView> weak_a(a);
  close_annotate_window(*app_, a->annotate_seq(), 2);
  ASSERT_EQ(app_->annotate_windows.size(), 1u);
  EXPECT_EQ(app_->annotate_windows[0].data(), b);
  EXPECT_FALSE(app_->dock_icon_hidden);
  (void)vexil_ui::testing::wait_for([&] { return weak_a.isNull(); });

  // A dead handle stays through the retries; the last attempt drops it and hides the icon.
  close_annotate_window(*app_, 999, 0);
  EXPECT_EQ(app_->annotate_windows.size(), 1u);
  delete b;
  app_->annotate_windows.emplace_back(nullptr);
  close_annotate_window(*app_, 999, 2);
  EXPECT_EQ(app_->annotate_windows.size(), 2u);  // both dead, kept for the retries
  (void)vexil_ui::testing::wait_for([&] { return app_->annotate_windows.empty(); });
  EXPECT_TRUE(app_->annotate_windows.empty());
  EXPECT_TRUE(app_->dock_icon_hidden);
}

TEST_F(EditorOpenTest, FrontAdoptsAnUnregisteredEditorAndCloseButtonUnregisters) {
  ShotAnnotateView* a = open(shot(10, 10));
  ASSERT_NE(a, nullptr);
  app_->annotate_windows.clear();
  front_annotate_window(*app_);
  ASSERT_EQ(app_->annotate_windows.size(), 1u);
  EXPECT_EQ(app_->annotate_windows[0].data(), a);

  a->close();
  (void)vexil_ui::testing::wait_for([&] { return app_->annotate_windows.empty(); });
  EXPECT_TRUE(app_->annotate_windows.empty());
  unregister_shot_annotate(*app_, 42);  // nothing left: no effect
}

TEST_F(EditorOpenTest, TheComposedPictureArrives) {
  ShotAnnotateView* a = open(shot(4000, 3000));
  ASSERT_NE(a, nullptr);
  (void)QTest::qWaitFor([&] { return a->picture_composed(); }, 10000);
  ASSERT_TRUE(a->picture_composed());
  EXPECT_EQ(a->record().working_size, (Size{1600, 1200}));
  EXPECT_EQ(a->record().preview_size, (Size{2048, 1536}));
  ASSERT_TRUE(a->record().working_pixels);
  EXPECT_EQ(a->record().working_pixels->size(), size_t(1600) * 1200 * 4);
  // Zoomed past 2 the working copy and the picture grow to 4096 px at most.
  a->record().zoom = 2.5f;
  a->sync();
  EXPECT_EQ(a->record().working_max_width, 4096u);
  (void)QTest::qWaitFor([&] { return a->record().working_size.width == 4000; }, 10000);
  EXPECT_EQ(a->record().working_size, (Size{4000, 3000}));
  EXPECT_EQ(a->record().preview_size, (Size{4000, 3000}));
}

// A long shot whose every pixel names its row (blue and green) and its column (red), or, with
// `checkered`, every other pixel of a row white: unlike its neighbours.
Shot long_shot(uint32_t w, uint32_t h, bool checkered) {
  Shot s = shot(w, h);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
      p[0] = uint8_t(y);
      p[1] = uint8_t(y >> 8);
      p[2] = checkered && ((x ^ y) & 1) ? 255 : uint8_t(x);
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  s.rect = {0, 0, double(w), double(h)};
  return s;
}

// A scrolling capture's whole length opens: the editor's tools work on a copy of half its size
// (the tallest working copy it keeps), the canvas shows it whole, and what it puts out is the shot
// at its own size, every row its own.
TEST_F(EditorOpenTest, AResultAsLongAsTheScrollingCapOpensAndPutsOutEveryRow) {
  constexpr uint32_t kW = 600, kH = 32768;
  const Shot tall = long_shot(kW, kH, false);
  const std::vector<uint8_t>& px = *tall.pixels;
  ShotAnnotateView* editor = open_composed(tall);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(toast(), nullptr);
  EXPECT_EQ(editor->record().working_size, (Size{300, 16384}));
  EXPECT_EQ(editor->record().preview_size, (Size{kW, kH}));
  EXPECT_EQ(editor->record().image.height, kH);
  const auto out = output::compose_output(output::output_job(editor->record()));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->width, kW);
  EXPECT_EQ(out->height, kH);
  EXPECT_TRUE(out->pixels == px) << "the output lost rows of the shot";
}

// A long scrolling shot at its own size is drawn one of its pixels to a pixel of the canvas, at
// its top, its middle and its end: not its working copy (less than half as tall) stretched.
TEST_F(EditorOpenTest, ATallShotAtItsOwnSizeIsDrawnPixelForPixel) {
  constexpr uint32_t kW = 1200, kH = 30000;
  const Shot tall = long_shot(kW, kH, true);
  const std::vector<uint8_t>& px = *tall.pixels;
  ShotAnnotateView* editor = open_composed(tall);
  ASSERT_NE(editor, nullptr);
  canvas::CanvasView* view = editor->canvas();
  ASSERT_NE(view, nullptr);
  AnnotateState& state = editor->record();
  ASSERT_TRUE(canvas::zoom_by_key(state, canvas::ZoomKey::Actual));
  const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
  for (const uint32_t top : {0u, kH / 2 - 77, kH - 200}) {
    SCOPED_TRACE(top);
    // The canvas shows rows from `top` down, 20 px below its top edge.
    const auto rect = canvas::image_rect(state);
    ASSERT_TRUE(rect);
    state.pan.y += float(origin.y() + 20) - float(top) - rect->y;
    const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect picture = view->picture_rect();
    ASSERT_EQ(picture.size(), QSize(int(kW), int(kH)));
    ASSERT_EQ(picture.y(), 20 - int(top));
    const QRect seen = picture.intersected(QRect(0, 20, drawn.width(), 150));
    ASSERT_FALSE(seen.isEmpty());
    int wrong = 0;
    for (int y = seen.top(); y <= seen.bottom(); ++y)
      for (int x = seen.left(); x <= seen.right(); ++x) {
        const uint8_t* want =
            px.data() + (size_t(y - picture.y()) * kW + size_t(x - picture.x())) * 4;
        const QRgb got = drawn.pixel(x, y);
        wrong += qBlue(got) != want[0] || qGreen(got) != want[1] || qRed(got) != want[2];
      }
    EXPECT_EQ(wrong, 0) << "of " << seen.width() * seen.height() << " pixels";
  }
}

// The GL device a background style is composed on starts before the window is built (its first
// start holds the loader's lock that the window's first paint would wait for); a plain picture
// opens without waiting for it.
TEST_F(EditorOpenTest, AStyledEditorIsBuiltOnceTheGlDeviceIsStarted) {
  struct Case {
    const char* name;
    bool look_styled;
    bool package_styled;
    bool waits;
  };
  const Case cases[] = {
      {"plain capture", false, false, false},
      {"capture with a background preset", true, false, true},
      {"package with a background style", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto starts = std::make_shared<std::atomic<int>>(0);
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    open_services().start_renderer = [starts, released, started] {
      ++*starts;
      while (!released->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      started->store(true);
      return true;
    };
    open_services().renderer_started = [started] { return started->load(); };
    OpeningLook look;
    if (c.look_styled) look.bg = vexil_app::shot_package::BackgroundStyle{};
    open_services().look = [look] { return look; };
    std::shared_ptr<LoadedPackage> package;
    Shot s = shot(40, 30);
    if (c.package_styled) {
      package = std::make_shared<LoadedPackage>();
      package->width = 40;
      package->height = 30;
      package->background.assign(40 * 30 * 4, 0x20);
      package->project.background.style = vexil_app::shot_package::BackgroundStyle{};
      s = shot_from_package(*package);
    }
    const std::size_t before = app_->annotate_windows.size();
    open_for_image(*app_, std::move(s), package);
    if (c.waits) {
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return starts->load() == 1; }));
      QTest::qWait(100);
      EXPECT_EQ(app_->annotate_windows.size(), before) << "built before the device started";
      released->store(true);
    }
    EXPECT_TRUE(
        vexil_ui::testing::wait_for([&] { return app_->annotate_windows.size() == before + 1; }));
    EXPECT_EQ(starts->load(), c.waits ? 1 : 0);
    released->store(true);
  }
}

// The window that stood for a picture on its way gives its place to the editor built for it and
// goes once the editor shows; one whose open is refused (too tall) goes too.
TEST_F(EditorOpenTest, TheEditorTakesThePlaceOfTheWindowThatStoodForItsPicture) {
  for (const bool too_tall : {false, true}) {
    SCOPED_TRACE(too_tall ? "too tall" : "opened");
    const uint64_t token = begin_opening(*app_);
    QPointer<QWidget> waiting;
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "shot-annotate-opening" && w->isVisible()) waiting = w;
      return !waiting.isNull();
    }));
    waiting->move(waiting->x() + 50, waiting->y() + 30);  // the user moved it meanwhile
    const QRect place = waiting->geometry();
    hand_opening_to_next_editor(token);
    if (too_tall) {
      open_for_image(*app_, shot(4, 16385));
      EXPECT_TRUE(
          vexil_ui::testing::wait_for([&] { return waiting.isNull() || !waiting->isVisible(); }));
      continue;
    }
    ShotAnnotateView* view = open(shot(40, 30));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), place);
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->isVisible(); }));
    EXPECT_TRUE(
        vexil_ui::testing::wait_for([&] { return waiting.isNull() || !waiting->isVisible(); }));
  }
}

TEST_F(EditorOpenTest, AnAnnotateIntentDeliversIntoANewEditor) {
  // The delivery of a finished shot with the annotate intent (action=annotate, the editor
  // hotkey) opens the editor with that shot.
  app_->shot_intent = state::ShotIntent::Annotate;
  app_->settings.screenshot.auto_copy_to_clipboard = false;
  roads::deliver_shot_result(*app_, shot(30, 20));
  (void)vexil_ui::testing::wait_for([&] { return !app_->annotate_windows.empty(); });
  ASSERT_EQ(app_->annotate_windows.size(), 1u);
  auto* editor = qobject_cast<ShotAnnotateView*>(app_->annotate_windows[0].data());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->record().image.width, 30u);
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
