// The Export sheet and the export: the remembered choices made valid, the readout, the name a
// chosen path ends with, each format written at the readout's size, and the sheet offscreen
// (chips, scrim, Cancel, Export through a chooser into the settings and the history).
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <fstream>
#include <iterator>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/output/export_choices.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

namespace fs = std::filesystem;
using vexil_app::settings::ScreenshotSettings;

Shot solid(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  return s;
}

TEST(ExportChoicesTest, PrimedFromTheSettings) {
  const struct {
    uint8_t stored;
    uint8_t snapped;
  } pcts[] = {{0, 25},  {10, 25}, {37, 25},  {38, 50},  {62, 50},
              {63, 75}, {87, 75}, {88, 100}, {255, 100}};
  for (const auto& c : pcts) EXPECT_EQ(snap_scale_pct(c.stored), c.snapped) << int(c.stored);

  ScreenshotSettings s;
  s.annotate_export_format = ExportFormat::Gif;
  s.annotate_export_jpeg_quality = 10;
  EXPECT_EQ(prime_export(s, false).format, ExportFormat::Png);
  EXPECT_EQ(prime_export(s, true).format, ExportFormat::Gif);
  EXPECT_EQ(prime_export(s, false).jpeg_quality, 40);
  s.annotate_export_jpeg_quality = 200;
  EXPECT_EQ(prime_export(s, false).jpeg_quality, 100);
}

TEST(ExportChoicesTest, Readout) {
  AnnotateState state = new_state(solid(1000, 600), {}, OpeningLook{}, false);
  ExportChoices c;
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{1000, 600}));
  c.scaled = true;
  c.scale_pct = 25;
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{250, 150}));
  state.transform.rotate = 90;
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{150, 250}));
  state.transform.rotate = 0;
  // A background pads the canvas; a fixed width completes it in proportion, a fixed size is
  // taken as it stands.
  state.background = vexil_app::shot_package::BackgroundStyle{};
  state.background->padding = 0.1f;
  c.scaled = false;
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{1250, 750}));
  c.scaled = true;
  c.scale_pct = 75;
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{938, 563}));
  c.scaled = false;
  state.output_size = vexil_app::shot_package::OutSize{1920, 0};
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{1920, 1152}));
  state.output_size = vexil_app::shot_package::OutSize{800, 1080};
  EXPECT_EQ(export_size(output_size_of(state), c), (Size{800, 1080}));
}

TEST(ExportChoicesTest, PathsKeepTheChosenFile) {
  vexil_core::testing::TempDir dir("export-paths");
  EXPECT_EQ(export_path(dir / "a.jpeg", ExportFormat::Jpeg), dir / "a.jpeg");
  EXPECT_EQ(export_path(dir / "a.JPG", ExportFormat::Jpeg), dir / "a.JPG");
  EXPECT_EQ(export_path(dir / "out", ExportFormat::Webp), dir / "out.webp");
  EXPECT_EQ(export_path(dir / "report.docx", ExportFormat::Png), dir / "report.png");
  { std::ofstream(dir / "report.png") << "x"; }
  EXPECT_EQ(export_path(dir / "report.docx", ExportFormat::Png), dir / "report-2.png");
  // Chosen as it stands: the user agreed to replace it.
  EXPECT_EQ(export_path(dir / "report.png", ExportFormat::Png), dir / "report.png");
}

TEST(ExportChoicesTest, EachFormatDecodesAtTheReadoutSize) {
  vexil_core::testing::TempDir dir("export-formats");
  AnnotateState state = new_state(solid(1000, 600), {}, OpeningLook{}, false);
  vexil_app::settings::Settings settings;
  settings.screenshot.save_dir = (dir / "shots").string();
  const struct {
    ExportFormat format;
    const char* name;
    const char* qt_format;
  } cases[] = {{ExportFormat::Png, "o.png", "png"},
               {ExportFormat::Webp, "o.webp", nullptr},
               {ExportFormat::Jpeg, "o.jpg", "jpeg"}};
  for (const auto& c : cases) {
    ExportChoices choices;
    choices.format = c.format;
    choices.scaled = true;
    choices.scale_pct = 50;
    choices.jpeg_quality = 63;
    auto written = run_export(output_job(state), choices, dir / c.name, settings,
                              vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt);
    ASSERT_TRUE(written) << c.name << ": " << written.error();
    if (c.qt_format == nullptr) {
      // Qt has no WebP reader here: libwebp tells the size.
      std::ifstream in(written.value(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
      int w = 0;
      int h = 0;
      ASSERT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) << c.name;
      EXPECT_EQ(QSize(w, h), QSize(500, 300)) << c.name;
      continue;
    }
    QImageReader reader(QString::fromStdString(written.value().string()));
    EXPECT_EQ(reader.format(), QByteArray(c.qt_format)) << c.name;
    EXPECT_EQ(reader.size(), QSize(500, 300)) << c.name;
  }
  // Nothing to compose: a failure, no file.
  OutputJob empty;
  EXPECT_FALSE(run_export(empty, ExportChoices{}, dir / "none.png", settings,
                          vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt));
  EXPECT_FALSE(fs::exists(dir / "none.png"));
}

TEST(ExportChoicesTest, ATypedKnownExtensionDecidesTheFormat) {
  vexil_core::testing::TempDir dir("export-typed");
  AnnotateState state = new_state(solid(64, 40), {}, OpeningLook{}, false);
  vexil_app::settings::Settings settings;
  settings.screenshot.save_dir = (dir / "shots").string();
  const struct {
    ExportFormat chosen;
    const char* typed;
    const char* written;
    const char* qt_format;  // none: WebP, told by its header
  } cases[] = {
      {ExportFormat::Jpeg, "name.png", "name.png", "png"},
      {ExportFormat::Jpeg, "tilted.gif", "tilted.gif", "gif"},
      {ExportFormat::Png, "photo.JPEG", "photo.JPEG", "jpeg"},
      {ExportFormat::Png, "small.webp", "small.webp", nullptr},
      // Unknown or missing: the chosen format's extension takes its place.
      {ExportFormat::Jpeg, "report.docx", "report.jpg", "jpeg"},
      {ExportFormat::Webp, "plain", "plain.webp", nullptr},
  };
  for (const auto& c : cases) {
    ExportChoices choices;
    choices.format = c.chosen;
    auto written = run_export(output_job(state), choices, dir / c.typed, settings,
                              vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt);
    ASSERT_TRUE(written) << c.typed << ": " << written.error();
    EXPECT_EQ(written.value(), dir / c.written) << c.typed;
    std::ifstream in(written.value(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (c.qt_format == nullptr) {
      EXPECT_EQ(bytes.substr(8, 4), "WEBP") << c.typed;
      continue;
    }
    QImageReader reader(QString::fromStdString(written.value().string()));
    EXPECT_EQ(reader.format(), QByteArray(c.qt_format)) << c.typed;
    EXPECT_EQ(reader.size(), QSize(64, 40)) << c.typed;
  }
}

TEST(ExportChoicesTest, GifWithAnOverlayIsTwoFrames) {
  vexil_core::testing::TempDir dir("annotate-gif");
  AnnotateState state = new_state(solid(400, 200), {}, OpeningLook{}, false);
  ImageOverlay o;
  o.image = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 100 * 4, 0xFF);
  o.width = o.height = 100;
  o.opacity = 0.3f;  // drawn fully opaque in the second frame all the same
  state.overlays.push_back(o);
  state.overlay_play_ms = 150;  // below the shortest flash: 200
  vexil_app::settings::Settings settings;
  settings.screenshot.save_dir = (dir / "shots").string();
  ExportChoices choices;
  choices.format = ExportFormat::Gif;
  choices.scaled = true;
  choices.scale_pct = 50;
  auto written = run_export(output_job(state), choices, dir / "cmp", settings,
                            vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written.value(), dir / "cmp.gif");
  QImageReader reader(QString::fromStdString(written.value().string()));
  EXPECT_EQ(reader.format(), QByteArray("gif"));
  EXPECT_EQ(reader.imageCount(), 2);
  const QImage before = reader.read();
  EXPECT_EQ(reader.nextImageDelay(), 200);
  const QImage after = reader.read();
  ASSERT_EQ(before.size(), QSize(200, 100));
  ASSERT_EQ(after.size(), QSize(200, 100));
  // The overlay sits at the top-left corner: white only in the second frame.
  EXPECT_NE(before.pixelColor(10, 10), QColor(Qt::white));
  EXPECT_EQ(after.pixelColor(10, 10), QColor(Qt::white));
  EXPECT_EQ(after.pixelColor(150, 80), before.pixelColor(150, 80));
}

class ExportSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    app_->settings.screenshot.save_dir = (dir_ / "shots").string();
    choosers::forget_choices();
    choosers::set_chooser([this](const choosers::Request& request, choosers::Answer answer) {
      requests_.push_back(request);
      answer(answer_);
    });
    view_ = new ShotAnnotateView(&*app_, new_state(solid(1000, 600), {}, OpeningLook{}, false));
    view_->resize(1000, 700);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
  }
  void TearDown() override {
    delete view_.data();
    close_shot_toast(*app_);
    choosers::set_chooser(std::nullopt);
    choosers::forget_choices();
  }
  void open() {
    QTest::keyClick(view_, Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(view_->export_sheet(), nullptr);
  }
  QPushButton* button(const char* name) {
    return view_->export_sheet()->findChild<QPushButton*>(name);
  }

  vexil_core::testing::TempDir dir_{"export-sheet"};
  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
  std::vector<choosers::Request> requests_;
  std::optional<fs::path> answer_;
};

TEST_F(ExportSheetTest, ChipsScrimAndCancel) {
  app_->settings.screenshot.annotate_export_scale_pct = 38;
  app_->settings.screenshot.annotate_export_scaled = true;
  open();
  ExportSheet* sheet = view_->export_sheet();
  EXPECT_EQ(sheet->choices().scale_pct, 50);
  EXPECT_EQ(sheet->readout(), QString("500 × 300"));
  // Without overlays three formats, the third JPEG.
  EXPECT_EQ(button("shot-export-format-2")->text(), "JPEG");
  EXPECT_EQ(button("shot-export-format-3"), nullptr);
  auto* quality = sheet->findChild<QSlider*>("shot-export-quality");
  EXPECT_EQ(quality->minimum(), 40);
  EXPECT_EQ(quality->maximum(), 100);
  EXPECT_FALSE(quality->isVisibleTo(sheet));
  QTest::mouseClick(button("shot-export-format-2"), Qt::LeftButton);
  EXPECT_TRUE(quality->isVisibleTo(sheet));
  // Under the track its ends say what they trade: the smaller file left, the sharper right.
  auto* smaller = sheet->findChild<QLabel*>("shot-export-jpeg-smaller");
  auto* sharper = sheet->findChild<QLabel*>("shot-export-jpeg-sharper");
  ASSERT_TRUE(smaller != nullptr && sharper != nullptr);
  EXPECT_TRUE(smaller->isVisibleTo(sheet) && sharper->isVisibleTo(sheet));
  EXPECT_EQ(smaller->text(), "Smaller");
  EXPECT_EQ(sharper->text(), "Sharper");
  const QRect track(quality->mapTo(sheet, QPoint()), quality->size());
  const QRect left(smaller->mapTo(sheet, QPoint()), smaller->size());
  const QRect right(sharper->mapTo(sheet, QPoint()), sharper->size());
  EXPECT_GE(left.top(), track.bottom());
  EXPECT_EQ(left.left(), track.left());
  EXPECT_EQ(right.left() + right.width(), track.left() + track.width());
  QTest::mouseClick(button("shot-export-size-0"), Qt::LeftButton);
  EXPECT_EQ(sheet->readout(), QString("1000 × 600"));

  // Cancel stores nothing; the sheet opens again with the stored values.
  QTest::mouseClick(button("shot-export-cancel"), Qt::LeftButton);
  EXPECT_EQ(view_->export_sheet(), nullptr);
  EXPECT_EQ(app_->settings.screenshot.annotate_export_format, ExportFormat::Png);
  open();
  EXPECT_EQ(view_->export_sheet()->choices().format, ExportFormat::Png);
  EXPECT_TRUE(view_->export_sheet()->choices().scaled);

  // A press on the scrim closes it.
  QTest::mouseClick(view_->export_sheet(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(view_->export_sheet(), nullptr);
  EXPECT_TRUE(requests_.empty());
}

// The Export and Cancel buttons stay where they are whichever format is chosen, GIF with its
// delay row included: the pointer that chose a format finds Export where it was.
TEST_F(ExportSheetTest, TheButtonsStayPutAcrossFormats) {
  for (const bool overlay : {false, true}) {
    SCOPED_TRACE(overlay);
    if (overlay) {
      ImageOverlay o;
      o.image = std::make_shared<const std::vector<uint8_t>>(size_t(10) * 10 * 4, 0xFF);
      o.width = o.height = 10;
      view_->record().overlays.push_back(o);
    }
    open();
    ExportSheet* sheet = view_->export_sheet();
    const auto place = [&] {
      QCoreApplication::processEvents();
      QRect both;
      for (const char* name : {"shot-export-confirm", "shot-export-cancel"}) {
        QPushButton* go = button(name);
        both |= QRect(go->mapTo(sheet, QPoint()), go->size());
      }
      return both;
    };
    const QRect first = place();
    std::vector<const char*> chips = {"shot-export-format-2", "shot-export-format-1",
                                      "shot-export-format-0", "shot-export-format-2"};
    if (overlay)
      chips.insert(chips.end(), {"shot-export-format-3", "shot-export-format-0",
                                 "shot-export-format-3", "shot-export-format-2"});
    ASSERT_EQ(button("shot-export-format-3") != nullptr, overlay);
    for (const char* chip : chips) {
      QTest::mouseClick(button(chip), Qt::LeftButton);
      EXPECT_EQ(place(), first) << chip;
    }
    QTest::mouseClick(button("shot-export-cancel"), Qt::LeftButton);
  }
}

TEST_F(ExportSheetTest, WithAnOverlayGifIsOfferedAtTheFlashDelay) {
  app_->settings.screenshot.annotate_export_format = ExportFormat::Gif;
  ImageOverlay o;
  o.image = std::make_shared<const std::vector<uint8_t>>(size_t(10) * 10 * 4, 0xFF);
  o.width = o.height = 10;
  view_->record().overlays.push_back(o);
  view_->record().overlay_play_ms = 150;
  open();
  EXPECT_EQ(view_->export_sheet()->choices().format, ExportFormat::Gif);
  ASSERT_NE(button("shot-export-format-3"), nullptr);
  EXPECT_TRUE(button("shot-export-format-3")->isChecked());
  auto* delay = view_->export_sheet()->findChild<QSlider*>("shot-export-gif-delay");
  auto* value = view_->export_sheet()->findChild<QLabel*>("shot-export-gif-delay-value");
  ASSERT_NE(delay, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(delay->value(), 200);
  EXPECT_EQ(value->text(), "200 ms");
  EXPECT_TRUE(delay->isVisibleTo(view_->export_sheet()));
  // The slider follows the pointer and the keys: End is the longest delay, Left a step back.
  QTest::mouseClick(delay, Qt::LeftButton, {}, QPoint(delay->width() - 2, delay->height() / 2));
  QTest::keyClick(delay, Qt::Key_End);
  EXPECT_EQ(view_->export_sheet()->choices().gif_delay_ms, std::optional<uint32_t>(1000));
  EXPECT_EQ(value->text(), "1000 ms");
  QTest::keyClick(delay, Qt::Key_Left);
  EXPECT_EQ(view_->export_sheet()->choices().gif_delay_ms, std::optional<uint32_t>(999));
  QTest::mouseClick(button("shot-export-format-0"), Qt::LeftButton);
  EXPECT_FALSE(delay->isVisibleTo(view_->export_sheet()));

  // The header's close button closes the sheet without storing anything.
  auto* close = view_->export_sheet()->findChild<QWidget*>("shot-export-close");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_EQ(view_->export_sheet(), nullptr);
  EXPECT_EQ(app_->settings.screenshot.annotate_export_format, ExportFormat::Gif);

  // Without the overlay a stored GIF opens as PNG.
  open();
  QTest::mouseClick(button("shot-export-cancel"), Qt::LeftButton);
  view_->record().overlays.clear();
  open();
  EXPECT_EQ(view_->export_sheet()->choices().format, ExportFormat::Png);
  EXPECT_EQ(button("shot-export-format-3"), nullptr);
}

TEST_F(ExportSheetTest, KeysStayWithTheSheet) {
  const Tool tool = view_->record().tool;
  open();
  ExportSheet* sheet = view_->export_sheet();
  // Tool letters and Delete, typed at the sheet or at the editor under it, change nothing.
  for (QWidget* target : {static_cast<QWidget*>(sheet), static_cast<QWidget*>(view_.data())}) {
    for (Qt::Key key : {Qt::Key_A, Qt::Key_R, Qt::Key_T, Qt::Key_Delete}) {
      QTest::keyClick(target, key);
      EXPECT_EQ(view_->record().tool, tool);
      EXPECT_EQ(view_->export_sheet(), sheet);
    }
  }
  EXPECT_TRUE(requests_.empty());
  // Escape typed at the editor closes the sheet it belongs to.
  QTest::keyClick(view_, Qt::Key_Escape);
  EXPECT_EQ(view_->export_sheet(), nullptr);
  EXPECT_TRUE(view_->isVisible());
}

TEST_F(ExportSheetTest, ExportWritesTheFileAndRemembers) {
  open();
  QTest::mouseClick(button("shot-export-size-1"), Qt::LeftButton);
  QTest::mouseClick(button("shot-export-pct-50"), Qt::LeftButton);
  QTest::mouseClick(button("shot-export-format-2"), Qt::LeftButton);
  view_->export_sheet()->findChild<QSlider*>("shot-export-quality")->setValue(63);
  answer_ = dir_ / "out.jpg";
  QTest::mouseClick(button("shot-export-confirm"), Qt::LeftButton);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].kind, choosers::Kind::ExportShot);
  EXPECT_TRUE(requests_[0].file_name.endsWith(".jpg"));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->record().saving; }));
  const auto& s = app_->settings.screenshot;
  EXPECT_EQ(s.annotate_export_format, ExportFormat::Jpeg);
  EXPECT_TRUE(s.annotate_export_scaled);
  EXPECT_EQ(s.annotate_export_scale_pct, 50);
  EXPECT_EQ(s.annotate_export_jpeg_quality, 63);
  QImageReader reader(QString::fromStdString((dir_ / "out.jpg").string()));
  EXPECT_EQ(reader.size(), QSize(500, 300));
  auto* toast = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Exported");

  // A name whose extension is unknown is written under another one, and the toast says which.
  open();
  answer_ = dir_ / "notes.txt";
  QTest::mouseClick(button("shot-export-confirm"), Qt::LeftButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->record().saving; }));
  EXPECT_TRUE(fs::exists(dir_ / "notes.jpg"));
  // It follows the first toast once that one has had its time.
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    toast = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return toast != nullptr && toast->message() == "Exported as notes.jpg";
  }));

  // Cancelling the chooser writes nothing and clears the busy flag.
  open();
  answer_.reset();
  QTest::mouseClick(button("shot-export-confirm"), Qt::LeftButton);
  EXPECT_FALSE(view_->record().saving);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
