// The picker panel acting on its selection (offscreen): keys, presses, the copy onto the
// clipboard, the save through an injected chooser and the timed shot of a fixed-size box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <fstream>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/tasks.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {
namespace actions_view_test {

using state::ShotIntent;
using vexil_app::shot_annotate::ShotLayer;

// The name of a tool's button id and of a failing row.
std::string tool_name(annotate::Tool tool) {
  return std::string(vexil_app::draw_tools::spec(tool).name);
}

constexpr int kW = 800, kH = 600;

// Blue counts the columns, green the rows: a crop shows where it was cut.
Still gradient_still() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = pixels->data() + (size_t(y) * kW + x) * 4;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 77;
      p[3] = 255;
    }
  return Still{pixels, kW, kH, 1};
}

void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(&w, &event);
}

class PickerActionsView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    app_->settings.screenshot.auto_save_to_file = false;
    app_->settings.screenshot.save_dir = (shots_ / "shots").string();
    QGuiApplication::clipboard()->setText(QStringLiteral("-"));
    close_shot_toast(*app_);
  }
  void TearDown() override {
    save_chooser() = file_dialog_chooser();
    close_shot_toast(*app_);
    delete view_.data();
  }

  ShotAreaPickerView* open(state::ShotPickerMode mode = state::ShotPickerMode::Area) {
    PickerState state;
    state.mode = mode;
    state.still = gradient_still();
    view_ = new ShotAreaPickerView(&*app_, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
    view_->on_handover = [this](Handover h) { handover_ = std::move(h); };
    view_->on_dismiss = [this] { dismissed_ = true; };
    view_->show();
    return view_;
  }
  void drag(QPointF from, QPointF to, bool release) {
    send_mouse(*view_, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(*view_, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    if (release) send_mouse(*view_, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void click(QPointF at) {
    send_mouse(*view_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(*view_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // A settled 400 × 300 selection at (100, 100) with the pointer inside it.
  PickerState& settle(bool annotation_on) {
    PickerState& s = view_->picker_state();
    s.anchor = PointF{100, 100};
    s.cursor = PointF{500, 400};
    s.settled = true;
    s.pointer = PointF{150, 120};
    s.annotation_on = annotation_on;
    return s;
  }
  QString toast_text() {
    auto* toast = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return toast ? toast->message() : QString();
  }
  bool wait_toast(const QString& text) {
    return vexil_ui::testing::wait_for([&] { return toast_text() == text; });
  }
  std::optional<vexil_app::testing::DecodedImage> clipboard_png() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !mime->hasFormat(QStringLiteral("image/png"))) return std::nullopt;
    const QByteArray png = mime->data(QStringLiteral("image/png"));
    return vexil_app::testing::decode_png(
        std::span(reinterpret_cast<const uint8_t*>(png.data()), size_t(png.size())));
  }
  // The 400 × 300 crop at (100, 100) of the gradient.
  static void expect_crop(const vexil_app::testing::DecodedImage& img) {
    ASSERT_EQ(img.width, 400u);
    ASSERT_EQ(img.height, 300u);
    for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 299}, {250, 120}}) {
      const uint8_t* p = img.bgra.data() + (size_t(y) * img.width + x) * 4;
      EXPECT_EQ(p[0], uint8_t(100 + x)) << x << "," << y;
      EXPECT_EQ(p[1], uint8_t(100 + y)) << x << "," << y;
      EXPECT_EQ(p[2], 77);
    }
  }

  vexil_app::settings::testing::TempDir shots_;
  testing::ScopedAppState app_;
  QPointer<ShotAreaPickerView> view_;
  std::optional<Handover> handover_;
  bool dismissed_ = false;
};

TEST_F(PickerActionsView, WithAnnotationBothCsCopyTheCropAndClose) {
  for (char letter : {'C', 'c'}) {
    open();
    settle(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("-"));
    close_shot_toast(*app_);
    QTest::keyClick(view_.data(), letter);
    EXPECT_FALSE(view_->isVisible()) << letter;
    ASSERT_TRUE(wait_toast("Copied to clipboard")) << letter;
    auto img = clipboard_png();
    ASSERT_TRUE(img) << letter;
    expect_crop(*img);
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return dismissed_; }));
    EXPECT_FALSE(handover_);
    delete view_.data();
    dismissed_ = false;
  }
}

TEST_F(PickerActionsView, TabCopiesHexAndPlainCCopiesInTheCurrentFormat) {
  open();
  PickerState& s = settle(true);
  QTest::keyClick(view_.data(), Qt::Key_Tab);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "#4D7896");  // (150, 120): r 77, g 120, b 150
  EXPECT_TRUE(s.color_copied_at);
  s.annotation_on = false;
  s.color_format = ColorFormat::kHsl;
  QTest::keyClick(view_.data(), 'c');
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "hsl(204, 32%, 44%)");
  EXPECT_TRUE(view_->isVisible());
}

TEST_F(PickerActionsView, SpaceWhileDrawingMovesThenDrawsAgain) {
  open();
  drag({100, 100}, {300, 200}, false);
  QTest::keyClick(view_.data(), Qt::Key_Space);
  send_mouse(*view_, QEvent::MouseMove, {320, 230}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(*selection_rect(view_->picker()), (RectF{120, 130, 200, 100}));
  QTest::keyClick(view_.data(), Qt::Key_Space);
  send_mouse(*view_, QEvent::MouseMove, {420, 330}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(*selection_rect(view_->picker()), (RectF{120, 130, 300, 200}));
}

TEST_F(PickerActionsView, EnterClearsATinySelectionAndCommitsByTheLayers) {
  open();
  PickerState& s = settle(false);
  s.cursor = PointF{105, 105};
  QTest::keyClick(view_.data(), Qt::Key_Return);
  EXPECT_FALSE(view_->picker().anchor);
  EXPECT_TRUE(view_->isVisible());
  EXPECT_FALSE(handover_);

  for (bool layers : {false, true}) {
    open();
    PickerState& p = settle(false);
    if (layers) p.annotate.doc.layers_mut().push_back(ShotLayer{});
    app_->shot_intent = state::ShotIntent::Copy;
    QTest::keyClick(view_.data(), Qt::Key_Enter);
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
    EXPECT_EQ(handover_->area, (Area{100, 100, 400, 300}));
    EXPECT_EQ(app_->shot_intent, layers ? state::ShotIntent::Annotate : state::ShotIntent::Copy);
    handover_.reset();
  }
}

TEST_F(PickerActionsView, UndoRedoKeys) {
  open();
  PickerState& s = settle(true);
  auto& doc = s.annotate.doc;
  doc.checkpoint();
  doc.layers_mut().push_back(ShotLayer{});
  QTest::keyClick(view_.data(), 'z');
  EXPECT_TRUE(doc.layers().empty());
  QTest::keyClick(view_.data(), 'x');
  EXPECT_EQ(doc.layers().size(), 1u);
  QTest::keyClick(view_.data(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(doc.layers().empty());
  s.annotate.tool = annotate::Tool::arrow;
  QTest::keyClick(view_.data(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(doc.layers().size(), 1u);
}

// Each tool's letter, typed on the picker, picks that tool (either case).
TEST_F(PickerActionsView, ToolLettersPickTheirTools) {
  using annotate::Tool;
  const std::pair<char, Tool> cases[] = {
      {'a', Tool::arrow},     {'B', Tool::step},      {'d', Tool::pen},
      {'e', Tool::ellipse},   {'g', Tool::mosaic},    {'h', Tool::highlighter},
      {'m', Tool::magnifier}, {'O', Tool::spotlight}, {'p', Tool::polygon},
      {'r', Tool::rectangle}, {'v', Tool::select},    {'t', Tool::text}};
  open();
  settle(true);
  for (auto [letter, tool] : cases) {
    QTest::keyClick(view_.data(), letter);
    EXPECT_EQ(view_->picker().annotate.tool, tool) << letter;
  }
}

TEST_F(PickerActionsView, ArrowsNudgeTheGrabbedEdge) {
  open();
  PickerState& s = settle(false);
  send_mouse(*view_, QEvent::MouseButtonPress, {500, 250}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, {500, 250}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(s.grabbed_edge, kRight);
  EXPECT_FALSE(handover_);
  QTest::keyClick(view_.data(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view_.data(), Qt::Key_Right);
  EXPECT_EQ(*selection_rect(s), (RectF{100, 100, 409, 300}));
  QTest::keyClick(view_.data(), Qt::Key_Escape);
  QTest::keyClick(view_.data(), Qt::Key_Left);
  EXPECT_EQ(*selection_rect(s), (RectF{92, 100, 409, 300}));
}

// The whole road: the release sends the plain area shot on for annotation: the editor opens with
// the crop, and with copy on (the default) the shot is on the clipboard as on every road.
TEST_F(PickerActionsView, ReleaseInAreaModeOpensTheEditor) {
  auto previous = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  QGuiApplication::clipboard()->setText("untouched");
  open();
  view_->on_handover = [app = &*app_](Handover h) { hand_over(*app, std::move(h)); };
  drag({100, 100}, {500, 400}, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->annotate_windows.empty(); }));
  auto* editor = qobject_cast<windows::screenshots::editor::ShotAnnotateView*>(
      app_->annotate_windows.front().data());
  ASSERT_NE(editor, nullptr);
  const auto& image = editor->record().image;
  ASSERT_EQ(image.width, 400u);
  ASSERT_EQ(image.height, 300u);
  for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 299}, {250, 120}}) {
    const uint8_t* p = image.pixels->data() + (size_t(y) * image.width + x) * 4;
    EXPECT_EQ(p[0], uint8_t(100 + x)) << x << "," << y;
    EXPECT_EQ(p[1], uint8_t(100 + y)) << x << "," << y;
  }
  ASSERT_TRUE(app_->settings.screenshot.auto_copy_to_clipboard);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return clipboard_png().has_value(); }));
  EXPECT_EQ(clipboard_png()->width, 400u);
  EXPECT_EQ(clipboard_png()->height, 300u);
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
  delete editor;
  app_->annotate_windows.clear();
  flow::install_capture_flow(std::move(previous));
}

// The pencil on the drawing bar continues in the editor: it opens on the crop with the picker's
// layers as its own layers (nothing burnt in); the clipboard copy, made as on every road, holds
// the drawings burnt in.
TEST_F(PickerActionsView, ContinueInEditorOpensTheEditorWithTheLayers) {
  auto previous = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  windows::shot_services().screen_available = [] { return true; };
  QGuiApplication::clipboard()->setText("untouched");
  open();
  view_->on_handover = [app = &*app_](Handover h) { hand_over(*app, std::move(h)); };
  PickerState& s = settle(true);
  ShotLayer box;
  box.mode = vexil_app::overlay::OverlayMode::box;
  box.layer = vexil_app::overlay::OverlayLayer::for_mode(box.mode);
  box.layer.color = *vexil_app::overlay::OverlayColor::parse("#00FF00");
  box.layer.opacity = 1;
  s.annotate.doc.layers_mut().push_back(box);
  app_->shot_intent = state::ShotIntent::Save;
  view_->update();
  // The pencil is the bar's first button.
  const PointF bar = annotate::place_annotate_bar(*selection_rect(s), kW, kH);
  const auto& pencil = annotate::annotate_bar_buttons().front();
  ASSERT_EQ(pencil.id, "picker-annotate-edit");
  click({bar.x + pencil.x + 16, bar.y + 22});
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->annotate_windows.empty(); }));
  auto* editor = qobject_cast<windows::screenshots::editor::ShotAnnotateView*>(
      app_->annotate_windows.front().data());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->record().image.width, 400u);
  ASSERT_EQ(editor->record().doc.layers().size(), 1u);
  EXPECT_EQ(editor->record().doc.layers()[0].mode, vexil_app::overlay::OverlayMode::box);
  // The shot itself is the bare crop: the box is a layer, not pixels.
  const uint8_t* centre = editor->record().image.pixels->data() + (size_t(150) * 400 + 200) * 4;
  EXPECT_EQ(centre[1], uint8_t(100 + 150));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return clipboard_png().has_value(); }));
  const auto copied = clipboard_png();
  ASSERT_EQ(copied->width, 400u);
  ASSERT_EQ(copied->height, 300u);
  const uint8_t* burnt = copied->bgra.data() + (size_t(150) * 400 + 200) * 4;
  EXPECT_EQ(burnt[1], 255) << "the box burnt into the copy";
  EXPECT_EQ(burnt[2], 0);
  EXPECT_FALSE(windows::shot_runtime().pending_picker_annotations) << "taken by this shot";
  delete editor;
  app_->annotate_windows.clear();
  windows::shot_services() = windows::ShotServices::system();
  flow::install_capture_flow(std::move(previous));
}

// The drawing bar's buttons pressed where they are drawn: each tool becomes the current one,
// undo takes the last layer back, close ends the picker with nothing, copy puts the crop on
// the clipboard and closes.
TEST_F(PickerActionsView, EveryBarButtonRunsItsAction) {
  const auto press = [&](const std::string& id) {
    const PickerState& s = view_->picker();
    const PointF bar = annotate::place_annotate_bar(*selection_rect(s), kW, kH);
    for (const annotate::BarButton& b : annotate::annotate_bar_buttons())
      if (b.id == id) return click({bar.x + b.x + 16, bar.y + 22});
    ADD_FAILURE() << "no button " << id;
  };
  open();
  settle(true);
  for (const annotate::Tool tool : picker_tools::kTools) {
    if (tool == annotate::Tool::select) continue;
    press("picker-tool-" + tool_name(tool));
    EXPECT_EQ(view_->picker().annotate.tool, tool) << tool_name(tool);
  }
  press("picker-tool-select");
  EXPECT_EQ(view_->picker().annotate.tool, annotate::Tool::select);

  // The rows beside the bar: a variant of the rectangle, the text's size, bold and colour.
  const auto press_row = [&](const std::string& id) {
    const PickerState& now = view_->picker();
    const RectF sel = *selection_rect(now);
    const auto row =
        annotate::annotate_row(now.annotate, sel, annotate::place_annotate_bar(sel, kW, kH), kH);
    ASSERT_TRUE(row) << id;
    for (const annotate::RowItem& it : row->items)
      if (it.id == id)
        return click({it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2});
    ADD_FAILURE() << "no row item " << id;
  };
  press("picker-tool-rectangle");
  press_row("picker-variant-12");
  EXPECT_TRUE(view_->picker().annotate.style.second_switch);
  EXPECT_FALSE(view_->picker().annotate.menu);
  press("picker-tool-text");
  press_row("picker-text-size-40");
  EXPECT_FLOAT_EQ(view_->picker().annotate.style.size, 40);
  press_row("picker-text-bold");
  EXPECT_TRUE(view_->picker().annotate.style.second_switch);
  press_row("picker-text-hue-#EAB308");
  EXPECT_EQ(view_->picker().annotate.style.color, "#EAB308");
  press("picker-tool-select");

  PickerState& s = view_->picker_state();
  s.annotate.doc.checkpoint();
  ShotLayer box;
  box.mode = vexil_app::overlay::OverlayMode::box;
  box.layer = vexil_app::overlay::OverlayLayer::for_mode(box.mode);
  s.annotate.doc.layers_mut().push_back(box);
  press("picker-annotate-undo");
  EXPECT_TRUE(view_->picker().annotate.doc.layers().empty());
  press("picker-annotate-redo");
  EXPECT_EQ(view_->picker().annotate.doc.layers().size(), 1u);

  press("picker-annotate-close");
  EXPECT_FALSE(view_->isVisible());
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return dismissed_; }));
  EXPECT_FALSE(handover_);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("-"));

  dismissed_ = false;
  delete view_.data();
  open();
  settle(true);
  press("picker-annotate-copy");
  EXPECT_FALSE(view_->isVisible());
  ASSERT_TRUE(wait_toast("Copied to clipboard"));
  auto img = clipboard_png();
  ASSERT_TRUE(img);
  expect_crop(*img);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return dismissed_; }));
  EXPECT_FALSE(handover_);
}

// A colour chosen on the drawing bar is remembered for the tool when the settings say so, and a
// new picker's tool starts with it; with remembering off nothing is written.
TEST_F(PickerActionsView, StylesChosenOnTheBarAreRemembered) {
  for (bool remember : {true, false}) {
    SCOPED_TRACE(remember);
    app_->settings.screenshot.remember_annotate_style = remember;
    app_->settings.screenshot.annotate_style_memory = {};
    open();
    PickerState& s = settle(true);
    view_->update();
    const RectF sel = *selection_rect(s);
    const PointF bar = annotate::place_annotate_bar(sel, kW, kH);
    auto press_bar = [&](std::string_view id) {
      for (const auto& b : annotate::annotate_bar_buttons())
        if (b.id == id) return click({bar.x + b.x + 16, bar.y + 22});
      FAIL() << id;
    };
    press_bar("picker-tool-rectangle");
    ASSERT_EQ(s.annotate.tool, annotate::Tool::rectangle);
    press_bar("picker-annotate-color");
    const auto row = annotate::annotate_row(s.annotate, sel, bar, kH);
    ASSERT_TRUE(row);
    const annotate::RowItem* swatch = nullptr;
    for (const auto& it : row->items)
      if (!it.custom && it.kind == PickerActionKind::kPickColor && !it.selected) swatch = &it;
    ASSERT_NE(swatch, nullptr);
    const std::string chosen = swatch->text;
    click({swatch->rect.x + swatch->rect.width / 2, swatch->rect.y + swatch->rect.height / 2});
    ASSERT_EQ(s.annotate.style.color, chosen);
    const auto* kept = app_->settings.screenshot.annotate_style_memory.get("shape");
    if (!remember) {
      EXPECT_EQ(kept, nullptr);
      continue;
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->color, chosen);
    // The next picker's Rectangle starts in that colour.
    delete view_.data();
    open();
    PickerState& next = settle(true);
    // As the opener primes a picker from the settings.
    next.annotate.defaults =
        annotate::tool_defaults({}, true, app_->settings.screenshot.annotate_style_memory);
    annotate::select_tool(next.annotate, annotate::Tool::rectangle);
    EXPECT_EQ(next.annotate.style.color, chosen);
  }
}

TEST_F(PickerActionsView, ReleaseInTextModeKeepsTheIntent) {
  open(state::ShotPickerMode::Ocr);
  app_->shot_intent = state::ShotIntent::Copy;
  drag({100, 100}, {500, 400}, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(handover_->mode, state::ShotPickerMode::Ocr);
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Copy);
}

TEST_F(PickerActionsView, PresetBoxMovesOnAPressAndItsCheckCommits) {
  open();
  app_->settings.screenshot.last_area = vexil_app::settings::CaptureArea{300, 200, 100, 100};
  vexil_app::settings::FixedSizePreset preset;
  preset.width = 200;
  preset.height = 100;
  view_->apply_fixed_preset(preset);
  EXPECT_EQ(app_->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{250, 200, 200, 100}));
  EXPECT_EQ(view_->grab().toImage().pixel(442, 292), qRgb(0x9B, 0x8C, 0xFF)) << "check button";
  drag({300, 250}, {340, 270}, true);
  EXPECT_FALSE(handover_);
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{290, 220, 200, 100}));
  click({490, 320});
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(handover_->area, (Area{290, 220, 200, 100}));
}

// A flow that notes whether the pickers were closed when the timed shot started.
class TimedFlow : public testing::RecordingCaptureFlow {
 public:
  void start_timed_shot_target(AppState& app, uint32_t delay, const flow::TimedTarget& target,
                               state::ShotIntent intent) override {
    pickers_left = app.shot_area_pickers.size();
    RecordingCaptureFlow::start_timed_shot_target(app, delay, target, intent);
  }
  size_t pickers_left = 99;
};

TEST_F(PickerActionsView, PresetDelayStartsTheTimedShotAfterThePickersClose) {
  for (auto [delay, secs] : {std::pair{0.4f, "1"}, {2.5f, "3"}, {90.0f, "60"}}) {
    auto owned = std::make_unique<TimedFlow>();
    TimedFlow* flow = owned.get();
    auto previous = flow::install_capture_flow(std::move(owned));
    open();
    app_->shot_area_pickers.emplace_back(view_.data());
    settle(false);
    vexil_app::settings::FixedSizePreset preset;
    preset.width = 200;
    preset.height = 100;
    preset.delay_secs = delay;
    QElapsedTimer clock;
    clock.start();
    view_->apply_fixed_preset(preset);
    EXPECT_FALSE(view_->isVisible());
    EXPECT_TRUE(flow->calls().empty());
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow->calls().empty(); })) << delay;
    EXPECT_GE(clock.elapsed(), 30);
    EXPECT_EQ(flow->calls().front(),
              std::string("start_timed_shot_target ") + secs + " area 200 200 200 100 4");
    EXPECT_EQ(flow->pickers_left, 0u);
    flow::install_capture_flow(std::move(previous));
  }
}

class PickerSave : public PickerActionsView {
 protected:
  // Answers `path` (none: cancelled) and notes the question.
  void choose(std::optional<std::filesystem::path> path) {
    save_chooser() = [this, path](
                         const std::filesystem::path& folder, const std::string& name,
                         std::function<void(std::optional<std::filesystem::path>)> answer) {
      asked_folder_ = folder;
      asked_name_ = name;
      answer(path);
    };
  }
  void save() {
    open();
    settle(true);
    QTest::keyClick(view_.data(), 's');
    EXPECT_FALSE(view_->isVisible());
  }
  std::vector<vexil_app::screenshot::ShotEntry> history() {
    return vexil_app::screenshot::ScreenshotLibrary::read(shots_ / "shots", 30, std::nullopt)
        .entries();
  }
  std::filesystem::path asked_folder_;
  std::string asked_name_;
};

TEST_F(PickerSave, ChosenPathGetsThePngAndABakedEntry) {
  const auto target = shots_ / "shots" / "mine.png";
  choose(target);
  save();
  ASSERT_TRUE(wait_toast("Saved"));
  EXPECT_EQ(asked_folder_, shots_ / "shots");
  EXPECT_TRUE(asked_name_.starts_with("Glimmet-") && asked_name_.ends_with(".png")) << asked_name_;
  const auto bytes = vexil_app::testing::read_file(target);
  auto img = vexil_app::testing::decode_png(bytes);
  ASSERT_TRUE(img);
  expect_crop(*img);
  const auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(vexil_app::screenshot::same_path(entries[0].path, target));
  EXPECT_TRUE(entries[0].baked);
}

TEST_F(PickerSave, CancelSavesAndSaysNothing) {
  choose(std::nullopt);
  save();
  // Asked, answered with nothing, and whatever followed on the workers has ended.
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !asked_folder_.empty(); }));
  EXPECT_TRUE(testing::settle());
  EXPECT_EQ(asked_folder_, shots_ / "shots");
  EXPECT_EQ(toast_text(), QString());
  EXPECT_TRUE(history().empty());
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shots_ / "shots"))
    files += entry.path().extension() == ".png";
  EXPECT_EQ(files, 0u);
}

TEST_F(PickerSave, FailingWriteIsLoggedAndShown) {
  std::ofstream(shots_ / "not-a-folder") << "x";
  choose(shots_ / "not-a-folder" / "shot.png");
  save();
  ASSERT_TRUE(wait_toast("Screenshot failed"));
  EXPECT_TRUE(testing::logged("shot persist: err=", true));
  EXPECT_TRUE(history().empty());
}

TEST_F(PickerActionsView, CopyThatCannotEncodeIsLoggedAndShown) {
  AnnotatedShot shot;
  shot.crop.width = 40;
  shot.crop.height = 40;
  shot.crop.bgra.resize(10);  // shorter than the picture
  shot.rect = Area{0, 0, 40, 40};
  copy_annotated_shot(*app_, std::move(shot));
  ASSERT_TRUE(wait_toast("Screenshot failed"));
  EXPECT_TRUE(testing::logged("shot copy: err=", true));
  EXPECT_FALSE(clipboard_png());
}

}  // namespace actions_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
