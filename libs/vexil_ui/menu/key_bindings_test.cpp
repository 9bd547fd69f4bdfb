#include "vexil_ui/menu/key_bindings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <string>

#include "vexil_ui/actions/qt_actions.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

namespace vt = vexil_ui::testing;
using vexil_ui::actions::Action;
using vexil_ui::actions::ActionKind;
using vexil_ui::menu::Menu;
using vt::logged;

std::vector<Action> bound_to(const std::vector<vexil_ui::menu::KeyBinding>& map, const char* keys) {
  std::vector<Action> out;
  for (const auto& b : map)
    if (b.keys == QKeySequence(QString::fromLatin1(keys))) out.push_back(b.action);
  return out;
}

struct KeyBindings : ::testing::Test {
  KeyBindings() { vexil_ui::i18n::manager::init(std::nullopt); }
  ~KeyBindings() override { vexil_ui::i18n::manager::init(std::nullopt); }
  vt::QtAppFirst qt;
  vt::ScopedAppState app;
};

TEST_F(KeyBindings, TextsOfTheSettingsBecomeKeys) {
  auto& s = app->settings.shortcuts;
  s.screenshot.translate = "";
  s.recording.stop = " cmd-r\t";
  s.recording.pause = "Double-Shift";
  s.recording.cancel = "cmd-shift";
  s.recording.start = "";
  s.recording.new_recording = "cmd-n";
  const auto map = vexil_ui::menu::build_key_map(s);
  EXPECT_TRUE(std::none_of(map.begin(), map.end(), [](const auto& b) {
    return b.action.kind == ActionKind::TranslateText ||
           b.action.kind == ActionKind::PauseRecording ||
           b.action.kind == ActionKind::CancelRecording;
  }));
  EXPECT_EQ(bound_to(map, "Ctrl+R"), std::vector<Action>{Action{ActionKind::StopRecording}});
  EXPECT_TRUE(logged("key binding: skipped \"cmd-shift\" for vexil::CancelRecording", true));
  const auto new_recording = std::count_if(map.begin(), map.end(), [](const auto& b) {
    return b.action.kind == ActionKind::NewRecording;
  });
  EXPECT_EQ(new_recording, 1);
  EXPECT_EQ(bound_to(map, "Ctrl+N"), std::vector<Action>{Action{ActionKind::NewRecording}});
  // The rows after the failed one are bound; the editor rows carry their context.
  EXPECT_EQ(bound_to(map, "Ctrl+Q"), std::vector<Action>{Action{ActionKind::QuitApp}});
  const auto save = std::find_if(map.begin(), map.end(), [](const auto& b) {
    return b.action.kind == ActionKind::SaveProject;
  });
  ASSERT_NE(save, map.end());
  EXPECT_TRUE(save->editor);
  EXPECT_EQ(save->keys, QKeySequence(QStringLiteral("Ctrl+S")));
}

TEST_F(KeyBindings, InstallTwiceIsInstallOnceAndSuspendStripsEverything) {
  vexil_ui::menu::install_key_bindings(*app);
  const auto once = vexil_ui::menu::current_key_map();
  vexil_ui::menu::install_key_bindings(*app);
  const auto& twice = vexil_ui::menu::current_key_map();
  ASSERT_EQ(once.size(), twice.size());
  for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(once[i].keys, twice[i].keys);
  QAction* quit = vexil_ui::actions::qt_action(Action{ActionKind::QuitApp});
  EXPECT_EQ(quit->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Q"))});
  EXPECT_EQ(vexil_ui::menu::key_for(Action{ActionKind::ScreenshotArea}),
            QKeySequence(QStringLiteral("Ctrl+Shift+4")));
  EXPECT_EQ(vexil_ui::menu::current_dock_menu().size(), 1u);

  vexil_ui::menu::suspend_key_bindings(*app);
  for (QAction* a : vexil_ui::actions::all_qt_actions()) EXPECT_TRUE(a->shortcuts().isEmpty());
  const auto& menus = vexil_ui::menu::current_app_menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].title, QStringLiteral("Glimmet"));
  ASSERT_EQ(menus[0].items.size(), 3u);
  EXPECT_EQ(menus[0].items[0].action, Action{ActionKind::ShowAbout});
  EXPECT_TRUE(menus[0].items[1].separator);
  EXPECT_EQ(menus[0].items[2].action, Action{ActionKind::QuitApp});
  EXPECT_TRUE(vexil_ui::menu::key_for(Action{ActionKind::QuitApp}).isEmpty());
  EXPECT_TRUE(vexil_ui::menu::current_dock_menu().empty());
  vexil_ui::menu::install_key_bindings(*app);
  EXPECT_EQ(vexil_ui::menu::current_app_menus().size(), 4u);
}

TEST_F(KeyBindings, ShortcutsWorkInAWindowAndATextFieldKeepsItsKeys) {
  vexil_ui::menu::install_key_bindings(*app);
  QWidget window;
  window.show();
  EXPECT_TRUE(
      window.actions().contains(vexil_ui::actions::qt_action(Action{ActionKind::ScreenshotArea})));
  EXPECT_FALSE(
      window.actions().contains(vexil_ui::actions::qt_action(Action{ActionKind::UndoEdit})));
}

TEST_F(KeyBindings, AKeyPressInAWindowDispatchesItsAction) {
  vt::ScopedCaptureFlow flow;
  app->settings.screenshot.takeover_prompted = true;
  app->settings.shortcuts.screenshot.window = "cmd-j";
  vexil_ui::flow::reset_shot_hotkey_debounce();
  vexil_ui::menu::install_key_bindings(*app);
  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(flow.calls(), std::vector<std::string>{"open_shot_window_picker"});
  // Suspended, the same keys do nothing.
  vexil_ui::menu::suspend_key_bindings(*app);
  QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(flow.calls().size(), 1u);
}

TEST_F(KeyBindings, MenusInOrderAndInTheLanguage) {
  const auto menus = vexil_ui::menu::app_menus();
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].title, QStringLiteral("Glimmet"));
  EXPECT_EQ(menus[1].title, QStringLiteral("File"));
  EXPECT_EQ(menus[2].title, QStringLiteral("Edit"));
  EXPECT_EQ(menus[3].title, QStringLiteral("Window"));
  EXPECT_EQ(menus[1].items[0].title, QStringLiteral("Capture Area"));
  EXPECT_EQ(menus[1].items[7].action, Action{ActionKind::OpenShotHistory});
  EXPECT_EQ(menus[2].items[0].role, vexil_ui::menu::Role::Undo);
  EXPECT_EQ(vexil_ui::menu::dock_menu_items()[0].action, Action{ActionKind::NewRecording});
  vexil_ui::i18n::manager::init("zh-CN");
  const auto zh = vexil_ui::menu::app_menus();
  EXPECT_EQ(zh[0].title, QStringLiteral("Glimmet"));
  EXPECT_EQ(zh[1].title, QString::fromUtf8("文件"));
}

TEST_F(KeyBindings, AnEmptyAreaBindingLeavesCaptureAreaWithoutKeys) {
  app->settings.shortcuts.screenshot.area = "";
  vexil_ui::menu::install_key_bindings(*app);
  EXPECT_TRUE(vexil_ui::menu::key_for(Action{ActionKind::ScreenshotArea}).isEmpty());
  EXPECT_FALSE(vexil_ui::menu::key_for(Action{ActionKind::ScreenshotWindow}).isEmpty());
}

}  // namespace
