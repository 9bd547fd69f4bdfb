// The background preset menu on an X server, over a temporary configuration folder: saving the
// look under a proposed name, applying, the plain look, the default chooser and deleting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/background/ops.h"
#include "vexil_ui/windows/screenshots/editor/background/preset_menu.h"

namespace vexil_ui::windows::screenshots::editor::background {
namespace {

namespace store = vexil_app::shot_bg_preset;
using vexil_app::shot_package::BackgroundFill;

class PresetMenuX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::x11_qt_app(); }
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_config_ = old;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    i18n::manager::init(std::string("en-US"));
    anchor_.resize(120, 28);
    anchor_.show();
  }
  void TearDown() override {
    QTest::qWait(300);  // the serial queue that keeps looks drains first
    if (old_config_)
      setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  QPointer<QWidget> open(AnnotateState& state) {
    PresetMenuHost host;
    host.state = &state;
    host.palette = theme::light_palette();
    host.changed = [this] { ++changes_; };
    return open_preset_menu(&anchor_, std::move(host));
  }

  template <typename F>
  static bool wait_for(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) {
      QApplication::processEvents();
      QTest::qWait(5);
    }
    return done();
  }

  template <typename T = QPushButton>
  static T* find(QWidget* menu, const QString& id) {
    return menu ? menu->findChild<T*>(id) : nullptr;
  }

  vexil_core::testing::TempDir config_{"preset-menu"};
  std::optional<std::string> old_config_;
  QWidget anchor_;
  int changes_ = 0;
};

TEST_F(PresetMenuX11, SaveApplyPlainDefaultAndDelete) {
  AnnotateState state;
  state.background = new_background();
  state.background->fill = BackgroundFill::Solid;
  state.background->color = "#204060";
  state.background->canvas_radius = 8;
  state.output_size = vexil_app::shot_package::OutSize{1920, 1080};

  QPointer<QWidget> menu = open(state);
  ASSERT_TRUE(menu);
  ASSERT_TRUE(find(menu, "shot-bg-pre-none"));
  // Naming proposes the look's own name; Save stores it and closes the menu.
  QTest::mouseClick(find(menu, "shot-bg-preset-add"), Qt::LeftButton);
  ASSERT_TRUE(
      wait_for([&] { return find<text::InputLine>(menu, "shot-bg-preset-name") != nullptr; }));
  const QString proposed =
      QString::fromStdString(find<text::InputLine>(menu, "shot-bg-preset-name")->text());
  EXPECT_FALSE(proposed.isEmpty());
  EXPECT_TRUE(state.preset_name_open);
  QTest::mouseClick(find(menu, "shot-bg-preset-save"), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !menu; }));
  auto presets = store::list_presets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(QString::fromStdString(presets[0].name), proposed);
  EXPECT_EQ(state.chosen_bg_preset, presets[0].id);
  EXPECT_EQ(presets[0].out_size, state.output_size);
  const std::string id = presets[0].id;

  // The plain look.
  menu = open(state);
  ASSERT_TRUE(
      wait_for([&] { return find(menu, QString::fromStdString("shot-bg-pre-" + id)) != nullptr; }));
  QTest::mouseClick(find(menu, "shot-bg-pre-none"), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !menu; }));
  EXPECT_FALSE(state.background);
  EXPECT_FALSE(state.output_size);
  EXPECT_FALSE(state.chosen_bg_preset);

  // Applying the preset brings its look back.
  menu = open(state);
  ASSERT_TRUE(
      wait_for([&] { return find(menu, QString::fromStdString("shot-bg-pre-" + id)) != nullptr; }));
  QTest::mouseClick(find(menu, QString::fromStdString("shot-bg-pre-" + id)), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !menu; }));
  ASSERT_TRUE(state.background);
  EXPECT_EQ(state.background->color, "#204060");
  EXPECT_EQ(state.shot_corner_radius, 8);
  EXPECT_EQ(state.output_size, (vexil_app::shot_package::OutSize{1920, 1080}));
  EXPECT_EQ(state.chosen_bg_preset, id);

  // The default chooser: the preset becomes the default, then deleting it clears it.
  menu = open(state);
  ASSERT_TRUE(
      wait_for([&] { return find(menu, QString::fromStdString("shot-bg-pre-" + id)) != nullptr; }));
  QTest::mouseClick(find(menu, "shot-bg-preset-default"), Qt::LeftButton);
  ASSERT_TRUE(wait_for(
      [&] { return find(menu, QString::fromStdString("shot-bg-pre-def-" + id)) != nullptr; }));
  QTest::mouseClick(find(menu, QString::fromStdString("shot-bg-pre-def-" + id)), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return store::load_index().default_id == id; }));
  EXPECT_TRUE(menu);  // the menu stays open
  ASSERT_TRUE(wait_for([&] {
    return find(menu, "shot-bg-preset-default") &&
           find(menu, "shot-bg-preset-default")->text().contains(proposed);
  }));
  QTest::mouseClick(find(menu, QString::fromStdString("shot-bg-pre-del-" + id)), Qt::LeftButton);
  ASSERT_TRUE(
      wait_for([&] { return find(menu, QString::fromStdString("shot-bg-pre-" + id)) == nullptr; }));
  EXPECT_TRUE(store::list_presets().empty());
  EXPECT_FALSE(store::load_index().default_id);
  EXPECT_FALSE(state.chosen_bg_preset);
  EXPECT_TRUE(state.background);  // deleting leaves the look as it is
  ASSERT_TRUE(
      wait_for([&] { return find(menu, "shot-bg-preset-default")->text().contains("None"); }));
  menu->close();
  EXPECT_TRUE(state.undo_stack.empty());
  EXPECT_GT(changes_, 0);
}

TEST_F(PresetMenuX11, ABlankNameSavesUnderTheLooksNameAndTakenNamesGetANumber) {
  AnnotateState state;
  state.background = new_background();
  state.background->fill = BackgroundFill::Solid;
  for (int round = 0; round < 2; ++round) {
    QPointer<QWidget> menu = open(state);
    QTest::mouseClick(find(menu, "shot-bg-preset-add"), Qt::LeftButton);
    ASSERT_TRUE(
        wait_for([&] { return find<text::InputLine>(menu, "shot-bg-preset-name") != nullptr; }));
    auto* field = find<text::InputLine>(menu, "shot-bg-preset-name");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "   ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(wait_for([&] { return !menu; }));
  }
  auto presets = store::list_presets();
  ASSERT_EQ(presets.size(), 2u);
  std::vector<std::string> names{presets[0].name, presets[1].name};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names[0], "Solid");
  EXPECT_EQ(names[1], "Solid 2");
}

// The name field is the program's own single-line field: it opens with the proposal selected,
// a pasted text comes in as one line, the keys edit it, at most 48 characters fit, Escape closes
// the menu without saving and Return saves what the field shows.
TEST_F(PresetMenuX11, TheNameFieldEditsByKeysAndPastesOneLine) {
  AnnotateState state;
  state.background = new_background();
  state.background->fill = BackgroundFill::Solid;
  QPointer<QWidget> menu = open(state);
  QTest::mouseClick(find(menu, "shot-bg-preset-add"), Qt::LeftButton);
  text::InputLine* field = nullptr;
  ASSERT_TRUE(wait_for([&] {
    field = find<text::InputLine>(menu, "shot-bg-preset-name");
    return field != nullptr && !field->text().empty() &&
           field->sel() == text::textinput::InputSel::all(field->text());
  })) << "the proposal is selected";
  QApplication::clipboard()->setText("Sea\tside\r\nblue");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "Sea side  blue");
  QTest::keyClick(field, Qt::Key_Home);
  QTest::keyClick(field, Qt::Key_Right, Qt::ControlModifier);  // one char, not a word
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "Sa side  blu");
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
  EXPECT_EQ(field->sel(), (text::textinput::InputSel{0, 0})) << "a click places the caret";
  QApplication::clipboard()->setText(QString(60, QLatin1Char('x')));
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text::textinput::char_count(field->text()), 48u);
  QTest::keyClick(field, Qt::Key_Escape);
  ASSERT_TRUE(wait_for([&] { return !menu; }));
  EXPECT_TRUE(store::list_presets().empty()) << "Escape saved nothing";

  menu = open(state);
  QTest::mouseClick(find(menu, "shot-bg-preset-add"), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    field = find<text::InputLine>(menu, "shot-bg-preset-name");
    return field != nullptr && !field->text().empty() &&
           field->sel() == text::textinput::InputSel::all(field->text());
  }));
  QTest::keyClicks(field, "Harbour");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(wait_for([&] { return !menu; }));
  auto presets = store::list_presets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].name, "Harbour");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::background
