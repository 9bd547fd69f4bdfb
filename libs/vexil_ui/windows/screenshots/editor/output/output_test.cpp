// The editor's file commands, offscreen: the finished picture at full size, Ctrl+C putting one
// PNG on the clipboard, Ctrl+S keeping a .glim (first through a chooser, then silently) that opens
// with the same document and saves again byte for byte, Ctrl+O refusing a broken package.
#include "vexil_ui/windows/screenshots/editor/output/output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <fstream>
#include <iterator>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

namespace fs = std::filesystem;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot grey_shot(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(i / 4 % 251);
    px[i + 1] = 0x60;
    px[i + 2] = 0x30;
    px[i + 3] = 255;
  }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  s.rect = {10, 20, double(w) / 2, double(h) / 2};
  s.mode = vexil_app::screenshot::ShotCaptureMode::Area;
  return s;
}

ShotLayer arrow() {
  ShotLayer l;
  l.mode = OverlayMode::arrow;
  l.layer = OverlayLayer::for_mode(OverlayMode::arrow);
  l.layer.center = {0.5f, 0.5f};
  return l;
}

std::vector<char> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EditorOutput, ComposesAtFullSize) {
  AnnotateState state = new_state(grey_shot(40, 30), {}, OpeningLook{}, false);
  // No edit: the shot itself, pixel for pixel.
  auto plain = compose_output(output_job(state));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 40u);
  EXPECT_EQ(plain->height, 30u);
  EXPECT_EQ(plain->pixels, *state.image.pixels);

  // A turn swaps the sides; a radius clears the corner; a layer changes pixels.
  state.transform.rotate = 90;
  state.shot_corner_radius = 12;
  state.doc.replace_layers({arrow()});
  auto edited = compose_output(output_job(state));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->width, 30u);
  EXPECT_EQ(edited->height, 40u);
  EXPECT_EQ(edited->pixels[3], 0) << "the top left corner is transparent";

  auto png = render_output_png(output_job(state));
  ASSERT_TRUE(png);
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(png->data(), int(png->size()), "PNG"));
  EXPECT_EQ(decoded.size(), QSize(30, 40));

  OutputJob empty;
  EXPECT_FALSE(render_output_png(empty));
}

TEST(EditorOutput, StagePathsRadiiAndFailures) {
  using vexil_app::shot_package::BackgroundFill;
  using vexil_app::shot_package::BackgroundStyle;
  // Bare: a radius of 60 acts as 48 (pixel (50, 2) lies in the cut of 60 only).
  AnnotateState bare = new_state(grey_shot(400, 300), {}, OpeningLook{}, false);
  bare.shot_corner_radius = 60;
  auto rounded = compose_output(output_job(bare));
  ASSERT_TRUE(rounded);
  auto alpha = [](const vexil_app::bgra::Image& im, uint32_t x, uint32_t y) {
    return im.pixels[(size_t(y) * im.width + x) * 4 + 3];
  };
  EXPECT_EQ(alpha(*rounded, 0, 0), 0);
  EXPECT_EQ(alpha(*rounded, 50, 2), 255) << "a radius of 60 would clear it";

  // Flat: the stage around the shot; a negative canvas radius rounds nothing.
  AnnotateState flat = new_state(grey_shot(400, 300), {}, OpeningLook{}, false);
  BackgroundStyle style;
  style.fill = BackgroundFill::Solid;
  style.padding = 0.1f;
  style.canvas_radius = -5;
  flat.background = style;
  auto staged = compose_output(output_job(flat));
  ASSERT_TRUE(staged);
  EXPECT_GT(staged->width, 400u);
  EXPECT_GT(staged->height, 300u);
  EXPECT_EQ(alpha(*staged, 0, 0), 255);
  // Too tall a stage: no picture.
  OutputJob tall = output_job(flat);
  tall.pixels = grey_shot(1, 32769).pixels;
  tall.width = 1;
  tall.height = 32769;
  EXPECT_FALSE(compose_output(tall));
}

TEST(EditorOutput, PinShotSizeInPoints) {
  Shot source = grey_shot(1600, 1200);
  source.rect = {100, 50, 800, 600};  // 2 px per point
  vexil_app::bgra::Image picture;
  picture.width = 800;
  picture.height = 600;
  picture.pixels.assign(size_t(800) * 600 * 4, 0);
  const Shot pin = pin_shot(source, std::move(picture));
  EXPECT_EQ(pin.rect, (vexil_app::screenshot::CaptureRect{100, 50, 400, 300}));
  EXPECT_TRUE(pin.baked);
  EXPECT_FALSE(pin.path);
  ASSERT_TRUE(pin.unbaked);
  EXPECT_EQ(pin.unbaked->pixels, source.pixels);
}

TEST(EditorOutput, PackagePixelRatioOfCapturesAndOpenedFiles) {
  // A capture keeps its pixels per point; a picture opened from a file (no screen rectangle)
  // and a rectangle wider than the pixels count one.
  struct Case {
    double rect_width;
    double ratio;
  };
  for (const Case c : {Case{0, 1}, Case{0.5, 1}, Case{400, 2}, Case{800, 1}, Case{1600, 1}}) {
    Shot shot = grey_shot(800, 20);
    shot.rect = {0, 0, c.rect_width, c.rect_width > 0 ? 10.0 : 0.0};
    AnnotateState state = new_state(shot, {}, OpeningLook{}, true);
    EXPECT_DOUBLE_EQ(pixels_per_point(shot), c.ratio) << c.rect_width;
    EXPECT_DOUBLE_EQ(package_input(state).device_pixel_ratio, c.ratio) << c.rect_width;
  }
}

TEST(EditorOutput, SuggestedNamesAndFolders) {
  AnnotateState state = new_state(grey_shot(4, 4), {}, OpeningLook{}, false);
  vexil_core::testing::TempDir dir("annotate-names");
  EXPECT_EQ(fs::path(suggested_package_name(state, dir.path())).extension(), ".glim");
  EXPECT_EQ(default_save_dir(state, dir.path()), dir.path());
  state.image.path = dir / "Shot 1.png";
  EXPECT_EQ(suggested_package_name(state, dir.path()), "Shot 1.glim");
  state.image.path = fs::path("/x/.png");
  EXPECT_EQ(suggested_package_name(state, dir.path()), ".png.glim");
  state.package_path = fs::path("/a/b/c.glim");
  EXPECT_EQ(default_save_dir(state, dir.path()), fs::path("/a/b"));
}

class EditorFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    app_->settings.screenshot.save_dir = (dir_ / "shots").string();
    package_clock() = [] { return uint64_t{1700000000}; };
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
    close_shot_toast(*app_);
    choosers::set_chooser(std::nullopt);
    choosers::forget_choices();
    open_services() = OpenServices::system();
    package_clock() = [] { return uint64_t{0}; };
  }

  ShotAnnotateView* make_view(Shot shot) {
    auto* view = new ShotAnnotateView(&*app_, new_state(shot, {}, OpeningLook{}, false));
    view->resize(900, 600);
    view->show();
    (void)QTest::qWaitForWindowExposed(view);
    return view;
  }
  void key(ShotAnnotateView* view, Qt::Key k) { QTest::keyClick(view, k, Qt::ControlModifier); }
  bool wait_idle(ShotAnnotateView* view) {
    return QTest::qWaitFor([&] { return !view->record().saving; }, 10000);
  }
  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t != nullptr ? t->message() : QString();
  }

  vexil_core::testing::TempDir dir_{"annotate-files"};
  testing::ScopedAppState app_;
  std::vector<choosers::Request> requests_;
  std::optional<fs::path> answer_;
};

TEST_F(EditorFileCommands, CopyPutsOnePngOfTheFinishedPicture) {
  QGuiApplication::clipboard()->clear();
  ShotAnnotateView* view = make_view(grey_shot(120, 80));
  view->record().doc.replace_layers({arrow()});
  view->record().transform.rotate = 90;
  key(view, Qt::Key_C);
  EXPECT_TRUE(view->record().saving);
  // A second copy while the first runs is ignored.
  key(view, Qt::Key_C);
  ASSERT_TRUE(wait_idle(view));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), "Copied to clipboard");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{"image/png"});
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(data->data("image/png"), "PNG"));
  EXPECT_EQ(decoded.size(), QSize(80, 120));
}

TEST_F(EditorFileCommands, SaveOpenAndSaveAgainIsByteIdentical) {
  Shot shot = grey_shot(64, 48);
  shot.path = dir_ / "Shot 1.png";
  ShotAnnotateView* view = make_view(shot);
  ShotLayer text = arrow();
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(OverlayMode::text);
  text.layer.content_mut().text = "hello";
  view->record().doc.replace_layers({arrow(), text});
  view->record().transform.flip_h = true;
  view->record().shot_corner_radius = 6;

  // First save: the chooser, starting from the shot's folder with its stem.
  answer_ = dir_ / "kept.glim";
  key(view, Qt::Key_S);
  ASSERT_TRUE(wait_idle(view));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].file_name, "Shot 1.glim");
  EXPECT_EQ(requests_[0].kind, choosers::Kind::SavePackage);
  EXPECT_EQ(view->record().package_path, dir_ / "kept.glim");
  EXPECT_EQ(view->record().created_at, 1700000000u);
  EXPECT_EQ(toast(), "Annotation saved");
  const std::vector<char> first = bytes_of(dir_ / "kept.glim");
  ASSERT_FALSE(first.empty());

  // Second save: no chooser, the same file, the same bytes (the clock is fixed).
  key(view, Qt::Key_S);
  ASSERT_TRUE(wait_idle(view));
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(bytes_of(dir_ / "kept.glim"), first);

  // Opened again: the same document; saved from there, the same bytes.
  auto loaded = vexil_app::shot_package::load_shot_package(dir_ / "kept.glim");
  ASSERT_TRUE(loaded);
  auto package = std::make_shared<const LoadedPackage>(std::move(loaded.value()));
  AnnotateState reopened = new_state(shot_from_package(*package), {}, OpeningLook{}, true);
  restore_package(reopened, *package);
  ASSERT_EQ(reopened.doc.layers().size(), 2u);
  EXPECT_EQ(reopened.doc.layers()[1].layer.content().text, "hello");
  EXPECT_TRUE(reopened.transform.flip_h);
  EXPECT_EQ(reopened.created_at, 1700000000u);
  auto again = vexil_app::shot_package::save_shot_package_at(
      dir_ / "again.glim", package_input(reopened), false, 1700000000);
  ASSERT_TRUE(again);
  EXPECT_EQ(bytes_of(again.value()), first);
}

TEST_F(EditorFileCommands, ChosenNamesAndCancel) {
  ShotAnnotateView* view = make_view(grey_shot(16, 16));
  // Cancelled: nothing written, not busy.
  answer_.reset();
  key(view, Qt::Key_S);
  ASSERT_TRUE(wait_idle(view));
  EXPECT_FALSE(view->record().package_path);
  EXPECT_EQ(requests_.size(), 1u);

  // A name with another extension becomes .glim and leaves an existing file of that name alone.
  { std::ofstream(dir_ / "report.glim") << "mine"; }
  answer_ = dir_ / "report.png";
  key(view, Qt::Key_S);
  ASSERT_TRUE(wait_idle(view));
  EXPECT_EQ(view->record().package_path, dir_ / "report-2.glim");
  EXPECT_EQ(bytes_of(dir_ / "report.glim"), std::vector<char>({'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(fs::exists(dir_ / "report.png"));
}

TEST_F(EditorFileCommands, OpeningABrokenPackageFailsAndAWholeOneOpensAsItWasSaved) {
  ShotAnnotateView* view = make_view(grey_shot(16, 16));
  view->on_open_file([this](const fs::path& path) { open_chosen_file(*app_, path); });
  // A PNG under the package extension is not a package and is not read as a picture.
  auto png = render_output_png(output_job(view->record()));
  ASSERT_TRUE(png);
  {
    std::ofstream out(dir_ / "broken.glim", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  answer_ = dir_ / "broken.glim";
  key(view, Qt::Key_O);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !toast().isEmpty(); }));
  // The toast names the file and why it did not open.
  EXPECT_EQ(toast(),
            "Annotation file not opened: broken.glim is damaged or is not an annotation file "
            "Glimmet can read");
  EXPECT_TRUE(app_->annotate_windows.empty());

  // The same bytes as a .png open an editor.
  fs::copy_file(dir_ / "broken.glim", dir_ / "fine.png");
  answer_ = dir_ / "fine.png";
  key(view, Qt::Key_O);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->annotate_windows.empty(); }));

  // A package opens with its own picture, layers and file.
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(37) * 23 * 4);
  for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = uint8_t(i % 4 == 3 ? 255 : i * 5);
  vexil_app::shot_package::ShotPackageInput input;
  input.background = pixels;
  input.width = 37;
  input.height = 23;
  input.layers = {arrow(), arrow()};
  ASSERT_TRUE(vexil_app::shot_package::save_shot_package_at(dir_ / "work.glim", input, true, 1));
  answer_ = dir_ / "work.glim";
  key(view, Qt::Key_O);
  ShotAnnotateView* opened = nullptr;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (const auto& w : app_->annotate_windows)
      if (auto* e = qobject_cast<ShotAnnotateView*>(w.data());
          e != nullptr && e->record().package_path == dir_ / "work.glim")
        opened = e;
    return opened != nullptr;
  }));
  EXPECT_EQ(opened->record().doc.layers().size(), 2u);
  ASSERT_EQ(opened->record().image.width, 37u);
  ASSERT_NE(opened->record().image.pixels, nullptr);
  EXPECT_TRUE(*opened->record().image.pixels == *pixels);
}

TEST_F(EditorFileCommands, CloseCopiesOnlyWhatWasChanged) {
  const struct {
    const char* name;
    bool arrow;
    uint16_t rotate;
    bool setting;
    bool copies;
  } cases[] = {{"unedited", false, 0, true, false},
               {"an arrow", true, 0, true, true},
               {"only turned", false, 90, true, true},
               {"setting off", true, 0, false, false}};
  for (const auto& c : cases) {
    app_->settings.screenshot.auto_copy_on_annotate_close = c.setting;
    QGuiApplication::clipboard()->setText("before");
    ShotAnnotateView* view = make_view(grey_shot(50, 30));
    if (c.arrow) view->record().doc.replace_layers({arrow()});
    view->record().transform.rotate = c.rotate;
    view->close();
    const bool copied = vexil_ui::testing::wait_for(
        [&] { return QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"); });
    EXPECT_EQ(copied, c.copies) << c.name;
    if (copied) {
      QImage decoded;
      ASSERT_TRUE(
          decoded.loadFromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG"));
      EXPECT_EQ(decoded.size(), c.rotate == 90 ? QSize(30, 50) : QSize(50, 30)) << c.name;
    }
  }
}

// Records the pins the editor opens.
class PinFlow : public vexil_ui::testing::RecordingCaptureFlow {
 public:
  explicit PinFlow(std::vector<flow::ShotImage>* pins) : pins_(pins) {}
  void open_shot_pin_with(state::AppState&, flow::ShotImage image) override {
    pins_->push_back(std::move(image));
  }

 private:
  std::vector<flow::ShotImage>* pins_;
};

TEST_F(EditorFileCommands, PinOpensThePictureAndClosesWithoutCopying) {
  std::vector<flow::ShotImage> pins;
  auto previous = flow::install_capture_flow(std::make_unique<PinFlow>(&pins));
  app_->settings.screenshot.auto_copy_on_annotate_close = true;
  QGuiApplication::clipboard()->setText("before");
  QPointer<ShotAnnotateView> view = make_view(grey_shot(80, 60));
  view->record().doc.replace_layers({arrow()});
  // The top bar's pin button; a second press while the first runs does nothing.
  QWidget* pin = view->findChild<QWidget*>("shot-annotate-pin");
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::LeftButton);
  view->pin();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view.isNull() || !view->isVisible(); }));
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].width, 80u);
  EXPECT_TRUE(pins[0].baked);
  ASSERT_TRUE(pins[0].rect);
  EXPECT_EQ(pins[0].rect->width, 40u);       // 80 px over 40 points
  EXPECT_TRUE(vexil_ui::testing::settle());  // a copy made on closing would be in by now
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
  flow::install_capture_flow(std::move(previous));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
