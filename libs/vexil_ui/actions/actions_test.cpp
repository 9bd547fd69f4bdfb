#include "vexil_ui/actions/actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace vexil_ui::actions;
using vexil_core::json::Value;

TEST(Actions, TheTableHolds45UniqueNamesAndTwoDocumentedRecords) {
  const auto& table = action_table();
  ASSERT_EQ(table.size(), 45u);
  std::set<std::string> names;
  std::set<std::string> documented;
  for (size_t i = 0; i < table.size(); ++i) {
    const ActionRecord& r = table[i];
    EXPECT_TRUE(r.name.starts_with("vexil::")) << r.name;
    EXPECT_EQ(static_cast<size_t>(r.kind), i);
    names.insert(std::string(r.name));
    if (r.documentation) documented.insert(std::string(r.name));
  }
  EXPECT_EQ(names.size(), 45u);
  EXPECT_EQ(documented, (std::set<std::string>{"vexil::ShotUiPick", "vexil::OpenRecentProject"}));
  EXPECT_EQ(Action{ActionKind::QuitApp}.name(), "vexil::QuitApp");
}

TEST(Actions, BuildingFromJson) {
  for (const Value& v : {Value(), Value::u64(7), Value::object({})}) {
    auto built = build("vexil::QuitApp", v);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.value(), Action{ActionKind::QuitApp});
  }
  auto pick = build("vexil::ShotUiPick", Value::u64(2));
  ASSERT_FALSE(pick.ok());
  EXPECT_EQ(pick.error(), "vexil::ShotUiPick cannot be built from JSON");
  auto recent = build("vexil::OpenRecentProject", Value());
  ASSERT_FALSE(recent.ok());
  EXPECT_EQ(recent.error(), "vexil::OpenRecentProject cannot be built from JSON");
  EXPECT_FALSE(build("vexil::Nope", Value()).ok());
}

TEST(Actions, Equality) {
  const Action pick2{ActionKind::ShotUiPick, 2};
  EXPECT_EQ(pick2, (Action{ActionKind::ShotUiPick, 2}));
  EXPECT_NE(pick2, (Action{ActionKind::ShotUiPick, 3}));
  EXPECT_NE(Action{ActionKind::QuitApp}, Action{ActionKind::ShowHome});
  EXPECT_EQ((Action{ActionKind::QuitApp, 0}), (Action{ActionKind::QuitApp, 9}));
  const Action copy = Action{ActionKind::ShotUiPick, 4};
  EXPECT_EQ(copy.badge, 4);
}

}  // namespace
