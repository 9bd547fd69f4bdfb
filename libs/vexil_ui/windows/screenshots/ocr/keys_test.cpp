// The text window's keys as commands, without a window.
#include "vexil_ui/windows/screenshots/ocr/keys.h"

#include <gtest/gtest.h>

#include <Qt>

namespace vexil_ui::windows::screenshots::ocr {
namespace {

TEST(OcrKeys, EscapeClosesTheMenuFirstThenTheWindow) {
  EXPECT_EQ(key_command({Qt::Key_Escape, false}, true, false), KeyCommand::CloseMenu);
  EXPECT_EQ(key_command({Qt::Key_Escape, false}, false, false), KeyCommand::Close);
  EXPECT_EQ(key_command({Qt::Key_Escape, true}, false, true), KeyCommand::Close);
}

TEST(OcrKeys, CtrlCCopiesTheSelectionOrAllTheText) {
  EXPECT_EQ(key_command({Qt::Key_C, true}, false, true), KeyCommand::CopySelection);
  EXPECT_EQ(key_command({Qt::Key_C, true}, false, false), KeyCommand::CopyAll);
  EXPECT_EQ(key_command({Qt::Key_C, true}, true, true), KeyCommand::CopySelection);
}

TEST(OcrKeys, CtrlASelectsEverything) {
  EXPECT_EQ(key_command({Qt::Key_A, true}, false, false), KeyCommand::SelectAll);
}

TEST(OcrKeys, LettersWithoutCtrlAndOtherKeysAreNotTheWindows) {
  EXPECT_EQ(key_command({Qt::Key_C, false}, false, true), KeyCommand::None);
  EXPECT_EQ(key_command({Qt::Key_A, false}, false, false), KeyCommand::None);
  EXPECT_EQ(key_command({Qt::Key_V, true}, false, true), KeyCommand::None);
  EXPECT_EQ(key_command({Qt::Key_Return, false}, true, true), KeyCommand::None);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::ocr
