// The Background tab on an X server: its controls by element id, clicks, slider drags and typed
// output sizes that change the editor record, and pictures of it (light, dark, en-US, zh-CN)
// written to $VEXIL_LOOK_DIR when that is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/field_clicks.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/background/ops.h"
#include "vexil_ui/windows/screenshots/editor/background/tab.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"
#include "vexil_ui/windows/shared/choosers.h"

namespace vexil_ui::windows::screenshots::editor::background {
namespace {

using vexil_app::shot_package::BackgroundFill;

class BackgroundTabX11 : public ::testing::Test {
 protected:
  // The looks the tab keeps for the next editor go to a configuration folder of this suite.
  static void SetUpTestSuite() {
    testing::x11_qt_app();
    config_ = new vexil_core::testing::TempDir("bg-tab-config");
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = new std::string(old);
    setenv("XDG_CONFIG_HOME", config_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    QTest::qWait(300);  // the serial queue that keeps looks drains first
    if (old_config_)
      setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    delete old_config_;
    old_config_ = nullptr;
    delete config_;
    config_ = nullptr;
  }
  static inline vexil_core::testing::TempDir* config_ = nullptr;
  static inline std::string* old_config_ = nullptr;
};

TabHost host_of(AnnotateState& state, const theme::ThemePalette& palette,
                std::function<void()> changed) {
  TabHost host;
  host.state = &state;
  host.palette = palette;
  host.changed = std::move(changed);
  return host;
}

void settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(10);
  }
}

using vexil_ui::testing::wait_for;

// Every visible control lies inside the tab: nothing is cut off at the panel's edge.
void expect_inside(QWidget& tab, const char* what) {
  for (QWidget* w : tab.findChildren<QWidget*>()) {
    if (!w->isVisible() || w->objectName().isEmpty()) continue;
    const QRect r(w->mapTo(&tab, QPoint(0, 0)), w->size());
    EXPECT_LE(r.right(), tab.width() - 1) << what << ": " << w->objectName().toStdString();
  }
}

void keep_picture(QWidget& tab, const char* name) {
  const char* dir = std::getenv("VEXIL_LOOK_DIR");
  if (!dir) return;
  tab.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_F(BackgroundTabX11, ClicksAndDragsChangeTheRecord) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  int changes = 0;
  auto tab = make_background_tab(host_of(state, theme::light_palette(), [&] { ++changes; }));
  tab->resize(300, 640);
  tab->show();
  settle();
  // Without a background: the fill row and the corners slider only.
  EXPECT_TRUE(tab->findChild<QWidget*>("shot-bg-slider-2"));
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-bg-slider-0"));
  keep_picture(*tab, "bg-tab-none-light-en");

  auto* gradient = tab->findChild<QPushButton*>("chip-bg-fill-gradient");
  ASSERT_TRUE(gradient);
  QTest::mouseClick(gradient, Qt::LeftButton);
  settle();
  ASSERT_TRUE(state.background);
  EXPECT_EQ(state.background->gradient_id, 0);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(tab->findChild<QWidget*>("shot-mesh-4"));
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-mesh-5"));
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-grad-toggle"), Qt::LeftButton);
  settle();
  auto* mesh = tab->findChild<QPushButton*>("shot-mesh-12");
  ASSERT_TRUE(mesh);
  QTest::mouseClick(mesh, Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->gradient_id, 12);

  auto* padding = tab->findChild<QWidget*>("shot-bg-slider-0");
  ASSERT_TRUE(padding);
  const int y = padding->height() / 2;
  QTest::mousePress(padding, Qt::LeftButton, {}, QPoint(6 + (padding->width() - 12) / 2, y));
  QTest::mouseRelease(padding, Qt::LeftButton, {}, QPoint(6 + (padding->width() - 12) / 2, y));
  settle();
  EXPECT_NEAR(state.background->padding, 0.2f, 0.011f);

  QTest::mouseClick(tab->findChild<QPushButton*>("bg-align-top_left"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->align, vexil_app::shot_package::BackgroundAlign::TopLeft);
  keep_picture(*tab, "bg-tab-gradient-light-en");
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(BackgroundTabX11, DarkAndChinese) {
  i18n::manager::init(std::string("zh-CN"));
  AnnotateState state;
  state.background = vexil_app::shot_package::BackgroundStyle{};
  state.background->fill = BackgroundFill::Wallpaper;
  state.background->wallpaper_pack = vexil_app::shot_package::WallpaperPack::Macos;
  auto tab = make_background_tab(host_of(state, theme::dark_palette(), [] {}));
  tab->setAutoFillBackground(true);
  QPalette p = tab->palette();
  p.setColor(QPalette::Window,
             theme::to_qcolor(theme::dark_palette()[theme::Role::WindowBackground]));
  p.setColor(QPalette::WindowText, theme::to_qcolor(theme::dark_palette()[theme::Role::Text]));
  tab->setPalette(p);
  tab->resize(300, 640);
  tab->show();
  settle();
  auto* desktop = tab->findChild<QPushButton*>("chip-pack-macos");
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->text(), QString::fromUtf8("桌面"));
  EXPECT_TRUE(tab->findChild<QWidget*>("bg-blur-4"));
  QTest::mouseClick(tab->findChild<QPushButton*>("bg-blur-3"), Qt::LeftButton);
  settle();
  EXPECT_FLOAT_EQ(state.background->blur, 0.62f);
  keep_picture(*tab, "bg-tab-wallpaper-dark-zh");
  i18n::manager::init(std::string("en-US"));
}

// The properties panel leaves about 225 px for a tab beside its scroll bar.
constexpr int kPanelWidth = 225;

TEST_F(BackgroundTabX11, EveryFillFitsThePanelInBothLanguages) {
  for (const char* language : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(language));
    AnnotateState state;
    auto tab = make_background_tab(host_of(state, theme::light_palette(), [] {}));
    tab->resize(kPanelWidth, 1400);
    tab->show();
    settle();
    // The swatch rows of a colour slot (the Color fill) may reach into the right margin.
    const int slack = 12;
    EXPECT_LE(tab->minimumSizeHint().width(), kPanelWidth) << language;
    expect_inside(*tab, "none");
    const char* fills[] = {"chip-bg-fill-gradient", "chip-bg-fill-solid", "chip-bg-fill-image",
                           "bg-fill-transparent"};
    for (const char* fill : fills) {
      QTest::mouseClick(tab->findChild<QPushButton*>(fill), Qt::LeftButton);
      settle();
      EXPECT_LE(tab->minimumSizeHint().width(), kPanelWidth + slack) << language << " " << fill;
      expect_inside(*tab, fill);
    }
    // The wallpaper packs and the open gradient editor too.
    state.background->fill = BackgroundFill::Wallpaper;
    QTest::mouseClick(tab->findChild<QPushButton*>("chip-bg-fill-gradient"), Qt::LeftButton);
    settle();
    QTest::mouseClick(tab->findChild<QPushButton*>("shot-grad-advanced"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(tab->findChild<QWidget*>("shot-gstop-at"));
    expect_inside(*tab, "gradient editor");
    const std::string name =
        std::string("bg-tab-editor-light-") + (language[0] == 'e' ? "en" : "zh");
    keep_picture(*tab, name.c_str());
  }
  i18n::manager::init(std::string("en-US"));
}

TEST_F(BackgroundTabX11, SliderDragFollowsThePointerUntilTheRelease) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  state.background = new_background();
  auto tab = make_background_tab(host_of(state, theme::light_palette(), [] {}));
  tab->resize(kPanelWidth, 900);
  tab->show();
  settle();
  QPointer<QWidget> shadow = tab->findChild<QWidget*>("shot-bg-slider-3");
  ASSERT_TRUE(shadow);
  const int y = shadow->height() / 2;
  QTest::mousePress(shadow, Qt::LeftButton, {}, QPoint(2, y));
  settle();
  EXPECT_LE(state.background->shadow, 0.02f);
  // The same track still takes the moves: the tab is not rebuilt under the pointer.
  ASSERT_TRUE(shadow);
  QMouseEvent move(QEvent::MouseMove, QPointF(shadow->width() - 1, y),
                   shadow->mapToGlobal(QPointF(shadow->width() - 1, y)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(shadow, &move);
  settle();
  ASSERT_TRUE(shadow);
  EXPECT_FLOAT_EQ(state.background->shadow, 1);
  EXPECT_EQ(tab->findChild<QLabel*>("shot-bg-slider-value-3")->text(), "100%");
  QTest::mouseRelease(shadow, Qt::LeftButton, {}, QPoint(shadow->width() - 1, y));
  settle();
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(BackgroundTabX11, PictureFromAFileThroughTheChooser) {
  i18n::manager::init(std::string("en-US"));
  vexil_core::testing::TempDir dir("bg-tab-image");
  // A 4 x 4 picture whose pixel (x, y) is red 60 x, green 60 y, blue 0x20.
  std::vector<uint8_t> px(64);
  for (uint32_t i = 0; i < 16; ++i) {
    px[i * 4] = 0x20, px[i * 4 + 1] = uint8_t(60 * (i / 4)), px[i * 4 + 2] = uint8_t(60 * (i % 4)),
           px[i * 4 + 3] = 255;
  }
  const auto png = vexil_app::shot_package::encode_png(px, 4, 4);
  ASSERT_TRUE(png);
  const auto picture = dir / "four.png";
  const auto text = dir / "notes.txt";
  std::ofstream(picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.value().data()),
             std::streamsize(png.value().size()));
  std::ofstream(text) << "no picture";
  std::optional<std::filesystem::path> answer;
  choosers::set_chooser([&](const choosers::Request& request, choosers::Answer a) {
    EXPECT_EQ(request.title, "Choose Image");
    a(answer);
  });

  AnnotateState state;
  auto tab = make_background_tab(host_of(state, theme::light_palette(), [] {}));
  tab->resize(kPanelWidth, 900);
  tab->show();
  settle();
  QTest::mouseClick(tab->findChild<QPushButton*>("chip-bg-fill-image"), Qt::LeftButton);
  settle();
  ASSERT_TRUE(state.background);
  EXPECT_TRUE(tab->findChild<QWidget*>("chip-fit-cover"));
  EXPECT_TRUE(tab->findChild<QWidget*>("bg-blur-0"));
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-bg-remove-img"));
  // Cancelled: nothing changes.
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-bg-img-preview"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(state.background->wallpaper);

  // The picture is read off the main thread: nothing has changed when the click returns.
  state.background->fill = BackgroundFill::Solid;
  answer = picture;
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-bg-img-preview"), Qt::LeftButton);
  EXPECT_FALSE(state.background->wallpaper);
  ASSERT_TRUE(wait_for([&] { return state.background->wallpaper.has_value(); }));
  EXPECT_EQ(state.background->fill, BackgroundFill::Image);
  EXPECT_EQ(*state.background->wallpaper, picture.string());
  EXPECT_EQ(state.background->color, "#3C3C20");   // pixel (1, 1)
  EXPECT_EQ(state.background->color2, "#B4B420");  // pixel (3, 3)
  ASSERT_TRUE(wait_for([&] { return tab->findChild<QWidget*>("shot-bg-remove-img") != nullptr; }));
  settle();
  keep_picture(*tab, "bg-tab-image-light-en");
  // The fit chips switch between filling and showing the whole picture, lighting the chosen one.
  for (const auto& [id, fit] : {std::pair{"chip-fit-contain", BackgroundImageFit::Contain},
                                std::pair{"chip-fit-cover", BackgroundImageFit::Cover}}) {
    QTest::mouseClick(tab->findChild<QPushButton*>(id), Qt::LeftButton);
    settle();
    EXPECT_EQ(state.background->image_fit, fit) << id;
  }

  QTest::mouseClick(tab->findChild<QPushButton*>("shot-bg-remove-img"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(state.background->wallpaper);
  EXPECT_EQ(state.background->fill, BackgroundFill::Image);

  // A text file: the fill and path are set, the colours stay, the box says "Choose Image".
  answer = text;
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-bg-img-preview"), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return state.background->wallpaper.has_value(); }));
  EXPECT_EQ(state.background->color, "#3C3C20");
  EXPECT_EQ(state.background->color2, "#B4B420");
  settle();
  QTest::qWait(100);
  settle();
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-bg-remove-img"));
  EXPECT_TRUE(state.undo_stack.empty());
  choosers::set_chooser(std::nullopt);
}

TEST_F(BackgroundTabX11, GradientEditorKindsStopsAndTheStopBar) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  auto tab = make_background_tab(host_of(state, theme::dark_palette(), [] {}));
  tab->resize(kPanelWidth, 1400);
  tab->show();
  settle();
  QTest::mouseClick(tab->findChild<QPushButton*>("chip-bg-fill-gradient"), Qt::LeftButton);
  settle();
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-grad-advanced"), Qt::LeftButton);
  settle();
  ASSERT_TRUE(state.background->custom_gradient);
  EXPECT_EQ(state.background->custom_gradient->stops.size(), 2u);
  EXPECT_TRUE(tab->findChild<QWidget*>("grad-dir-gdir-down"));
  EXPECT_FALSE(tab->findChild<QWidget*>("grad-dir-none")->isEnabled());
  EXPECT_FALSE(tab->findChild<QWidget*>("shot-gstop-del"));  // two stops

  QTest::mouseClick(tab->findChild<QPushButton*>("grad-dir-gdir-right"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->angle, 90);
  EXPECT_FALSE(state.background->gradient_id);

  QTest::mouseClick(tab->findChild<QPushButton*>("g-rad"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->spread, GradientSpread::Radial);
  EXPECT_FALSE(tab->findChild<QWidget*>("grad-dir-gdir-up"));
  QTest::mouseClick(tab->findChild<QPushButton*>("grad-pos-top_left"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->cx, 0);
  QTest::mouseClick(tab->findChild<QPushButton*>("gsz-wide"), Qt::LeftButton);
  settle();
  EXPECT_FLOAT_EQ(state.background->custom_gradient->size, 1.35f);

  // A press on the bar away from the stops inserts one there and selects it.
  QWidget* bar = tab->findChild<QWidget*>("shot-gstop-at");
  ASSERT_TRUE(bar);
  const int y = bar->height() / 2;
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));
  settle();
  ASSERT_EQ(state.background->custom_gradient->stops.size(), 3u);
  EXPECT_NEAR(state.background->custom_gradient->stops[2].at, 0.5f, 0.011f);
  ASSERT_TRUE(tab->findChild<QWidget*>("shot-gstop-del"));
  EXPECT_EQ(tab->findChild<QLabel*>("shot-gstop-pos")->text(), "50%");

  // Dragging the selected stop moves it on the same bar.
  QPointer<QWidget> held = tab->findChild<QWidget*>("shot-gstop-at");
  QTest::mousePress(held, Qt::LeftButton, {}, QPoint(held->width() / 2, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(held->width() * 0.3, y),
                   held->mapToGlobal(QPointF(held->width() * 0.3, y)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(held, &move);
  settle();
  ASSERT_TRUE(held);
  EXPECT_NEAR(state.background->custom_gradient->stops[2].at, 0.3f, 0.011f);
  QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(held->width() * 0.3, y));
  settle();

  QTest::mouseClick(tab->findChild<QPushButton*>("shot-gstop-add"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->stops.size(), 4u);
  // A stop's colour from the swatches of slot 7, then the ends follow the stops.
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-gstop-0"), Qt::LeftButton);
  settle();
  auto* red = tab->findChild<QWidget*>("shot-bg-st0-#EF4444");
  ASSERT_TRUE(red);
  QTest::mouseClick(red, Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->stops[0].color, "#EF4444");
  EXPECT_EQ(state.background->color, "#EF4444");
  QTest::mouseClick(tab->findChild<QPushButton*>("shot-gstop-del"), Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->custom_gradient->stops.size(), 3u);
  keep_picture(*tab, "bg-tab-gradient-editor-dark-en");
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(BackgroundTabX11, SolidColourFromASwatchAndTheColourEditor) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  QWidget window;
  window.resize(kPanelWidth, 900);
  auto tab = make_background_tab(host_of(state, theme::light_palette(), [] {}));
  tab->setParent(&window);
  tab->resize(kPanelWidth, 900);
  window.show();
  settle();
  QTest::mouseClick(tab->findChild<QPushButton*>("chip-bg-fill-solid"), Qt::LeftButton);
  settle();
  ASSERT_TRUE(state.background);
  state.background->gradient_id = 2;
  auto* green = tab->findChild<QWidget*>("shot-bg-sc-#22C55E");
  ASSERT_TRUE(green);
  QTest::mouseClick(green, Qt::LeftButton);
  settle();
  EXPECT_EQ(state.background->color, "#22C55E");
  EXPECT_FALSE(state.background->gradient_id);

  // The "+" swatch opens the colour editor on the current colour; its picks are the colour.
  QTest::mouseClick(tab->findChild<QWidget*>("shot-bg-sc-custom"), Qt::LeftButton);
  settle();
  auto* editor = window.findChild<props::ColorEditor*>("shot-color-editor");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->hex(), "#22C55E");
  editor->pick_square(1, 1);
  settle();
  EXPECT_EQ(state.background->color, editor->hex());
  EXPECT_NE(state.background->color, "#22C55E");
  editor->finish();
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(BackgroundTabX11, OutputSizeTabsChipsTypedSidesAndSwap) {
  for (const char* language : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(language));
    const bool en = language[0] == 'e';
    AnnotateState state;
    state.background = vexil_app::shot_package::BackgroundStyle{};
    int changes = 0;
    auto tab = make_background_tab(
        host_of(state, en ? theme::light_palette() : theme::dark_palette(), [&] { ++changes; }));
    if (!en) {
      // The panel's dark ground behind the tab, as in the editor.
      tab->setAutoFillBackground(true);
      QPalette p = tab->palette();
      p.setColor(QPalette::Window,
                 theme::to_qcolor(theme::dark_palette()[theme::Role::WindowBackground]));
      p.setColor(QPalette::WindowText, theme::to_qcolor(theme::dark_palette()[theme::Role::Text]));
      tab->setPalette(p);
    }
    tab->resize(kPanelWidth, 1400);
    tab->show();
    tab->activateWindow();
    ASSERT_TRUE(wait_for([&] { return tab->isActiveWindow(); }));
    settle();
    const auto find = [&](const char* id) { return tab->findChild<QWidget*>(id); };
    const auto press = [&](const char* id) {
      auto* b = tab->findChild<QPushButton*>(id);
      ASSERT_TRUE(b) << id;
      QTest::mouseClick(b, Qt::LeftButton);
      settle();
    };
    const auto box = [&](const char* id) { return tab->findChild<text::InputLine*>(id); };
    using Size = vexil_app::shot_package::OutSize;

    // Automatic: the Display group, both boxes empty ("Auto"), the swap button off.
    ASSERT_TRUE(find("chip-shot-bg-size-auto"));
    ASSERT_TRUE(box("shot-out-w"));
    EXPECT_TRUE(box("shot-out-w")->text().empty());
    {
      // The empty box shows "Auto" in place of a number.
      text::InputLine* h = box("shot-out-h");
      const QImage with_auto = h->grab().toImage();
      h->set_placeholder("");
      EXPECT_NE(h->grab().toImage(), with_auto);
      h->set_placeholder(i18n::manager::t("shot-value-auto").toStdString());
    }
    EXPECT_FALSE(find("shot-out-swap")->isEnabled());
    expect_inside(*tab, "auto");

    // A group tab changes only which chips show.
    press("shot-out-tab-1");
    EXPECT_EQ(state.output_size_tab, 1);
    EXPECT_FALSE(state.output_size);
    EXPECT_TRUE(find("chip-shot-bg-size-iphone-pro"));
    EXPECT_FALSE(find("chip-shot-bg-size-1080"));
    expect_inside(*tab, "iphone");

    // A chip fixes its size; the swap turns it and keeps the group; the boxes show the sides.
    press("chip-shot-bg-size-iphone-pro");
    EXPECT_EQ(state.output_size, (Size{1206, 2622}));
    press("shot-out-swap");
    EXPECT_EQ(state.output_size, (Size{2622, 1206}));
    EXPECT_EQ(state.output_size_tab, 1);
    EXPECT_EQ(box("shot-out-w")->text(), "2622");
    keep_picture(*tab, en ? "bg-tab-size-light-en" : "bg-tab-size-dark-zh");

    // Typing: a click places the caret, letters are dropped, five digits at most, the width is
    // held to 16384; Return applies it, a size of no group keeps the tab.
    text::InputLine* w = box("shot-out-w");
    testing::click_field(*w, 2);
    EXPECT_TRUE(w->hasFocus());
    QTest::keyClicks(w, "9a");
    EXPECT_EQ(w->text(), "26922");
    EXPECT_EQ(state.output_size_input, "26922");
    testing::click_field(*w, 1, 2);  // the double click takes the number
    EXPECT_EQ(w->sel(), (text::textinput::InputSel{0, 5}));
    QTest::keyClicks(w, "9a99999");
    EXPECT_EQ(w->text(), "99999");
    QTest::keyClick(w, Qt::Key_Return);
    settle();
    EXPECT_EQ(state.output_size, (Size{16384, 1206}));
    EXPECT_EQ(state.output_size_tab, 1);

    // Escape drops what was typed; a pasted line keeps its digits.
    w = box("shot-out-w");
    testing::click_field(*w, 0, 3);
    QApplication::clipboard()->setText("6\n4x0");
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->text(), "640");
    QTest::keyClick(w, Qt::Key_Escape);
    settle();
    EXPECT_EQ(state.output_size, (Size{16384, 1206}));
    EXPECT_EQ(box("shot-out-w")->text(), "16384");

    // Leaving a box applies it: an emptied height frees that side, an emptied width then turns
    // the fixed size off.
    text::InputLine* h = box("shot-out-h");
    testing::click_field(*h, 0, 3);
    QTest::keyClick(h, Qt::Key_Backspace);
    testing::click_field(*box("shot-out-w"), 0);
    settle();
    EXPECT_EQ(state.output_size, (Size{16384, 0}));
    w = box("shot-out-w");
    EXPECT_TRUE(w->hasFocus()) << "the box pressed keeps the keyboard in the rows built anew";
    testing::click_field(*w, 0, 3);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClick(w, Qt::Key_Return);
    settle();
    EXPECT_FALSE(state.output_size);
    EXPECT_FALSE(find("shot-out-swap")->isEnabled());
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(state.undo_stack.empty());
  }
  i18n::manager::init(std::string("en-US"));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::background
