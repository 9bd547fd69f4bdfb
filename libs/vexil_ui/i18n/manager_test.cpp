#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <future>
#include <thread>

#include "vexil_ui/i18n/catalogues.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/locale_environment.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::i18n {
namespace {

using manager::lookup_message;

TEST(Negotiate, FirstTwoLettersDecide) {
  struct Case {
    const char* tag;
    Locale locale;
  };
  const Case cases[] = {
      {"", Locale::en_us()},      {"fr", Locale::en_us()},         {"z", Locale::en_us()},
      {"en-GB", Locale::en_us()}, {"fr-FR", Locale::en_us()},      {"zh_TW", Locale::zh_cn()},
      {"ZH", Locale::zh_cn()},    {"zh-Hant", Locale::zh_cn()},    {"zhx", Locale::zh_cn()},
      {"ZH_tw", Locale::zh_cn()}, {"zh-Hans-CN", Locale::zh_cn()},
  };
  for (const Case& c : cases) EXPECT_EQ(locale::negotiate(c.tag), c.locale) << c.tag;
  EXPECT_EQ(Locale::zh_cn().tag(), "zh-CN");
  EXPECT_EQ(Locale::en_us().tag(), "en-US");
}

using testing::LocaleEnvironment;

TEST(ManagerInit, FollowsTheSystemWithoutASetting) {
  const LocaleEnvironment environment;
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Locale locale;
  };
  const Case cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", Locale::zh_cn()},
      {nullptr, nullptr, "C", Locale::en_us()},
      {nullptr, nullptr, nullptr, Locale::en_us()},
      {nullptr, nullptr, "zh-Hans-CN", Locale::zh_cn()},
      {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", Locale::zh_cn()},
      {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Locale::en_us()},
      {"POSIX", nullptr, "zh_CN.UTF-8", Locale::en_us()},  // the C locale overrides LANG
      {"", nullptr, "zh_CN@latin", Locale::zh_cn()},       // an empty variable is not set
  };
  for (const Case& c : cases) {
    const char* values[] = {c.lc_all, c.lc_messages, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(LocaleEnvironment::NAMES[i], values[i], 1);
      } else {
        unsetenv(LocaleEnvironment::NAMES[i]);
      }
    }
    manager::init(std::nullopt);
    EXPECT_EQ(manager::current_locale(), c.locale) << (c.lang ? c.lang : "(unset)");
    EXPECT_EQ(manager::language_setting(), std::nullopt);
  }
  // A setting wins over the system.
  setenv("LANG", "zh_CN.UTF-8", 1);
  manager::init("en-US");
  EXPECT_EQ(manager::current_locale(), Locale::en_us());
  EXPECT_EQ(manager::language_setting(), "en-US");
}

// Small catalogues in place of the compiled-in ones for one test.
class TestCatalogues : public ::testing::Test {
 protected:
  void SetUp() override { replace_catalogues_for_testing(files_); }
  void TearDown() override {
    replace_catalogues_for_testing({});
    manager::init("en-US");
  }

 private:
  static constexpr vexil_core::EmbeddedFile files_[] = {
      {"en-US/common.ftl",
       "# common\n"
       "both = English both\n"
       "english-only = Only in English\n"
       "signed = Value { $n }\n"
       "minutes = { $count ->\n    [one] { $count } minute\n   *[other] { $count } minutes\n}\n"
       "pair = { $width } × { $height }\n"
       "version = { $version } ({ $build })\n"},
      {"en-US/shot.ftl", "# shot\nshot-region-export-pct = Exporting { $percent }%\n"},
      {"zh-CN/common.ftl",
       "# common\n"
       "both = 中文\n"
       "signed = 值 { $n }\n"
       "minutes = { $count } 分钟\n"},
  };
};

TEST_F(TestCatalogues, FallsBackToEnglishThenToTheKey) {
  manager::init("zh-CN");
  EXPECT_EQ(lookup_message("both"), "中文");
  EXPECT_EQ(lookup_message("english-only"), "Only in English");
  EXPECT_EQ(lookup_message("no-such-key"), "no-such-key");
  manager::init("en-US");
  EXPECT_EQ(lookup_message("both"), "English both");
  EXPECT_EQ(lookup_message("no-such-key"), "no-such-key");
}

TEST_F(TestCatalogues, EveryLanguageWhateverIsCurrent) {
  struct Case {
    const char* key;
    std::vector<QString> expected;  // English, Chinese
  };
  const Case cases[] = {
      {"both", {"English both", "中文"}},
      {"english-only", {"Only in English", "Only in English"}},
      {"no-such-key", {"no-such-key", "no-such-key"}},
  };
  for (const char* language : {"en-US", "zh-CN"}) {
    manager::init(language);
    for (const Case& c : cases) {
      EXPECT_EQ(manager::t_every_language(c.key), c.expected) << language << " " << c.key;
    }
  }
}

TEST_F(TestCatalogues, ArgumentsAreDecimalNumbers) {
  manager::init("en-US");
  EXPECT_EQ(manager::t_arg("signed", "n", std::int32_t{-5}), "Value -5");
  EXPECT_EQ(manager::t_arg("signed", "n", std::uint32_t{4000000000u}), "Value 4000000000");
  EXPECT_EQ(manager::t_arg("signed", "n", "text"), "Value text");
  EXPECT_EQ(manager::t_arg("signed", "n", QString("文本")), "Value 文本");
  EXPECT_EQ(manager::t_count("minutes", 1), "1 minute");
  EXPECT_EQ(manager::t_count("minutes", 2), "2 minutes");
  EXPECT_EQ(manager::t_count("minutes", 0), "0 minutes");
  EXPECT_EQ(manager::t_percent(0), "Exporting 0%");
  EXPECT_EQ(manager::t_percent(255), "Exporting 255%");
  EXPECT_EQ(manager::t_args2("pair", "width", 1920, "height", -1), "1920 × -1");
  EXPECT_EQ(manager::t_version_build("version", "1.2.0", "42"), "1.2.0 (42)");
  manager::init("zh-CN");
  EXPECT_EQ(manager::t_count("minutes", 1), "1 分钟");
  EXPECT_EQ(manager::t_arg("signed", "n", -5), "值 -5");
}

TEST_F(TestCatalogues, AWorkerThreadFollowsALanguageChange) {
  vexil_ui::testing::qt_app();
  manager::init("zh-CN");
  std::promise<void> applied;
  std::promise<std::string> before;
  auto before_text = before.get_future();
  std::thread worker([&before, done = applied.get_future()]() mutable {
    before.set_value(lookup_message("both"));
    done.wait();
    EXPECT_EQ(lookup_message("both"), "English both");
    EXPECT_EQ(lookup_message("english-only"), "Only in English");
  });
  EXPECT_EQ(before_text.get(), "中文");
  {
    const LocaleEnvironment environment;
    setenv("LANG", "C", 1);
    manager::apply(std::nullopt);
    applied.set_value();
    worker.join();
  }
}

TEST(ManagerApply, RunsTheHooksInOrderThenRetranslatesEveryWindow) {
  vexil_ui::testing::qt_app();
  class Window : public QWidget {
   public:
    int language_changes = 0;

   protected:
    void changeEvent(QEvent* event) override {
      if (event->type() == QEvent::LanguageChange) ++language_changes;
      QWidget::changeEvent(event);
    }
  };
  Window window;
  auto* child = new Window;
  child->setParent(&window);

  std::vector<std::string> calls;
  const manager::HookId first = manager::add_after_apply_hook([&](const auto& setting) {
    calls.push_back("state " + setting.value_or("system") + " " + manager::current_locale().tag());
  });
  const manager::HookId second = manager::add_after_apply_hook([&](const auto& setting) {
    calls.push_back("bindings " + setting.value_or("system") + " " +
                    std::to_string(window.language_changes));
  });
  manager::apply("zh-CN");
  EXPECT_EQ(calls, (std::vector<std::string>{"state zh-CN zh-CN", "bindings zh-CN 0"}));
  EXPECT_EQ(window.language_changes, 1);
  EXPECT_EQ(child->language_changes, 1);
  EXPECT_EQ(manager::t("menu-quit"), "退出");

  manager::remove_after_apply_hook(first);
  manager::remove_after_apply_hook(second);
  manager::apply("en-US");
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(window.language_changes, 2);
  EXPECT_EQ(manager::t("menu-quit"), "Quit");
}

// Qt's own dialogs follow the language: the file chooser's labels and the standard buttons come
// from the translation files of the system's Qt.
TEST(ManagerApply, QtsOwnTextsFollowTheLanguage) {
  vexil_ui::testing::qt_app();
  struct Case {
    const char* context;
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {"QFileDialog", "Look in:", "查找范围："},
      {"QPlatformTheme", "Cancel", "取消"},
  };
  manager::apply("zh-CN");
  for (const Case& c : cases)
    EXPECT_EQ(QCoreApplication::translate(c.context, c.english), QString::fromUtf8(c.chinese))
        << c.english;
  manager::apply("en-US");
  for (const Case& c : cases)
    EXPECT_EQ(QCoreApplication::translate(c.context, c.english), QString::fromUtf8(c.english));
  manager::init(std::nullopt);
}

}  // namespace
}  // namespace vexil_ui::i18n
