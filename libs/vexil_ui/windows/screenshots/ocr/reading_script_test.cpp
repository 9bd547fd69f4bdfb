#include "vexil_ui/windows/screenshots/ocr/reading_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/locale_environment.h"

namespace vexil_ui::windows::screenshots::ocr {
namespace {

using vexil_capture::ocr_engine::ChineseScript;

TEST(InterfaceScript, AChineseSettingDecidesElseTheSessionLanguage) {
  const testing::LocaleEnvironment environment;
  struct Case {
    std::optional<std::string> setting;
    const char* lang;  // LANG; nullptr leaves it unset
    ChineseScript script;
  };
  const Case cases[] = {
      {"zh-TW", "en_US.UTF-8", ChineseScript::Traditional},
      {"zh-CN", "zh_TW.UTF-8", ChineseScript::Simplified},  // the setting wins
      {"en-US", "zh_HK.UTF-8", ChineseScript::Traditional},
      {"en-US", "zh_CN.UTF-8", ChineseScript::Simplified},
      {std::nullopt, "zh_TW.UTF-8", ChineseScript::Traditional},
      {std::nullopt, "zh_CN.UTF-8", ChineseScript::Simplified},
      {"en-US", "C", ChineseScript::Simplified},
      {std::nullopt, nullptr, ChineseScript::Simplified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting.value_or("(none)")) + " / " + (c.lang ? c.lang : "-"));
    if (c.lang) {
      setenv("LANG", c.lang, 1);
    } else {
      unsetenv("LANG");
    }
    i18n::manager::init(c.setting);
    EXPECT_EQ(interface_script(), c.script);
  }
}

// A change of language reaches the recogniser at once.
TEST(InterfaceScript, FollowedAfterEveryLanguageChange) {
  const testing::LocaleEnvironment environment;
  const auto before = vexil_capture::ocr_engine::reading_script();
  follow_interface_language();
  i18n::manager::apply(std::string("zh-TW"));
  EXPECT_EQ(vexil_capture::ocr_engine::reading_script(), ChineseScript::Traditional);
  i18n::manager::apply(std::string("zh-CN"));
  EXPECT_EQ(vexil_capture::ocr_engine::reading_script(), ChineseScript::Simplified);
  vexil_capture::ocr_engine::set_reading_script(before);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::ocr
