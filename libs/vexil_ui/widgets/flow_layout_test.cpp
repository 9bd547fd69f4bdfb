#include "vexil_ui/widgets/flow_layout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::widgets {
namespace {

TEST(FlowPlaces, ItemsWrapWhereTheNextWouldPassTheWidth) {
  struct Case {
    const char* what;
    std::vector<QSize> sizes;
    int width;
    std::vector<QPoint> at;
    int height;
  };
  const Case cases[] = {
      {"nothing", {}, 100, {}, 0},
      {"one row", {{30, 20}, {30, 24}}, 100, {{0, 0}, {36, 0}}, 24},
      {"the last ends on the edge", {{47, 20}, {47, 20}}, 100, {{0, 0}, {53, 0}}, 20},
      {"one pixel past the edge wraps", {{47, 20}, {48, 20}}, 100, {{0, 0}, {0, 26}}, 46},
      {"each row as high as its highest",
       {{60, 10}, {60, 30}, {60, 20}},
       100,
       {{0, 0}, {0, 16}, {0, 52}},
       72},
      {"an item wider than the row has a row of its own",
       {{20, 20}, {150, 20}, {20, 20}},
       100,
       {{0, 0}, {0, 26}, {0, 52}},
       72},
      {"the first item stays on the first row however wide", {{150, 20}}, 100, {{0, 0}}, 20},
      {"no width: one item a row", {{10, 10}, {10, 10}}, 0, {{0, 0}, {0, 16}}, 26},
  };
  for (const Case& c : cases) {
    const FlowPlaces places = flow_places(c.sizes, c.width, 6);
    EXPECT_EQ(places.at, c.at) << c.what;
    EXPECT_EQ(places.height, c.height) << c.what;
  }
}

TEST(FlowLayout, PlacesShownWidgetsAndTellsItsHeight) {
  testing::qt_app();
  QWidget host;
  auto* flow = new FlowLayout(6, &host);
  QWidget* chips[3];
  for (QWidget*& chip : chips) {
    chip = new QWidget(&host);
    chip->setFixedSize(40, 20);
    flow->addWidget(chip);
  }
  EXPECT_EQ(flow->sizeHint(), QSize(132, 20));
  EXPECT_EQ(flow->minimumSize(), QSize(40, 20));
  EXPECT_EQ(flow->heightForWidth(100), 46);
  flow->setGeometry(QRect(10, 5, 100, 46));
  EXPECT_EQ(chips[1]->geometry(), QRect(56, 5, 40, 20));
  EXPECT_EQ(chips[2]->geometry(), QRect(10, 31, 40, 20));
  // A hidden widget takes no room: the third moves up beside the first.
  chips[1]->hide();
  EXPECT_EQ(flow->heightForWidth(100), 20);
  flow->setGeometry(QRect(10, 5, 100, 20));
  EXPECT_EQ(chips[2]->geometry(), QRect(56, 5, 40, 20));
}

}  // namespace
}  // namespace vexil_ui::widgets
