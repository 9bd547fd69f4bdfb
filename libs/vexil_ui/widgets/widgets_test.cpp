#include "vexil_ui/widgets/widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <memory>

#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::widgets {
namespace {

TEST(ChipTip, LabelAndKeyCap) {
  vexil_ui::testing::qt_app();
  std::unique_ptr<ChipTip> bare(
      chip_hover_tip_keys("Close playback", std::nullopt, theme::dark_palette()));
  EXPECT_TRUE(bare->windowFlags().testFlag(Qt::ToolTip));
  EXPECT_EQ(bare->key_cap(), nullptr);
  EXPECT_EQ(bare->findChildren<QLabel*>().size(), 1);

  std::unique_ptr<ChipTip> tip(
      chip_hover_tip_keys("Capture Area", QString("Ctrl+Shift+4"), theme::light_palette()));
  tip->adjustSize();
  ASSERT_NE(tip->key_cap(), nullptr);
  EXPECT_EQ(static_cast<QLabel*>(tip->key_cap())->text(), "Ctrl+Shift+4");
  EXPECT_EQ(tip->key_cap()->geometry().left() - tip->label_widget()->geometry().right() - 1, 8);
  EXPECT_EQ(tip->label_widget()->geometry().left(), 8);
}

TEST(ChipTip, HoverTipLooksItsTextUpEachTime) {
  vexil_ui::testing::qt_app();
  QWidget chip;
  chip.resize(40, 20);
  // A chip with children of its own (its row and label) still finds its tip.
  auto* row = new QHBoxLayout(&chip);
  row->addWidget(new QLabel(QStringLiteral("x"), &chip));
  int asked = 0;
  QString text = "Close playback";
  install_chip_tip(
      &chip, [&] { return ++asked, text; }, std::nullopt, theme::dark_palette());
  chip.show();
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), chip.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&chip, &hover);
  ASSERT_NE(shown_chip_tip(&chip), nullptr);
  EXPECT_EQ(shown_chip_tip(&chip)->label(), "Close playback");
  EXPECT_TRUE(shown_chip_tip(&chip)->isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&chip, &leave);
  EXPECT_EQ(shown_chip_tip(&chip), nullptr);
  text = "关闭回放";  // the language changed in between
  QApplication::sendEvent(&chip, &hover);
  ASSERT_NE(shown_chip_tip(&chip), nullptr);
  EXPECT_EQ(shown_chip_tip(&chip)->label(), "关闭回放");
  EXPECT_EQ(asked, 2);
}

TEST(ChipLabelStack, LongLabelIsOneClippedLine) {
  vexil_ui::testing::qt_app();
  std::unique_ptr<QWidget> stack(chip_label_stack(vexil_icons::Icon::Camera,
                                                  "A label much longer than the chip is wide",
                                                  Qt::black, 56, 16, 11));
  stack->adjustSize();
  EXPECT_EQ(stack->width(), 56);
  const QLabel* label = stack->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(label->width(), 56);
  std::unique_ptr<QWidget> chevron(chevron_slot(Qt::black));
  EXPECT_EQ(chevron->minimumWidth(), 14);
  EXPECT_EQ(chevron->maximumWidth(), 14);
}

TEST(FadeIn, PlaysOncePerId) {
  vexil_ui::testing::qt_app();
  // Ids stay played for the rest of the process: fresh ones for each run of the test.
  static int run = 0;
  ++run;
  const QString id = QStringLiteral("test-fade-%1").arg(run);
  const QString quiet_id = QStringLiteral("test-fade-off-%1").arg(run);
  QWidget first;
  fade_in_maybe_slide(&first, id, false);
  EXPECT_TRUE(fade_in_played(id));
  ASSERT_NE(first.graphicsEffect(), nullptr);  // fading from transparent
  EXPECT_EQ(static_cast<QGraphicsOpacityEffect*>(first.graphicsEffect())->opacity(), 0.0);
  QWidget again;
  fade_in(&again, id);
  EXPECT_EQ(again.graphicsEffect(), nullptr);  // the same id shows at once

  const vexil_ui::testing::NoAnimations no_animations;
  QWidget quiet;
  fade_in(&quiet, quiet_id);
  EXPECT_EQ(quiet.graphicsEffect(), nullptr);
  EXPECT_TRUE(fade_in_played(quiet_id));
}

}  // namespace
}  // namespace vexil_ui::widgets
