// Showing a file in the file manager: the bus first, xdg-open of its folder second, and when
// neither answers a toast that names the path and puts it on the clipboard.
#include "vexil_ui/windows/shared/reveal/reveal.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <string>

#include "vexil_core/testing/fake_command_runner.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows {
namespace {

using vexil_core::testing::FakeCommandRunner;
using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

namespace process = vexil_core::process;

class Reveal : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    i18n::manager::init(std::string("en-US"));
    saved_ = reveal_services();
    reveal_services().runner = &runner_;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
  void TearDown() override {
    settle();
    close_shot_toast(*app_);
    reveal_services() = saved_;
  }

  QString toast() {
    auto* t = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return t ? t->message() : QString();
  }

  testing::ScopedAppState app_;
  FakeCommandRunner runner_;
  RevealServices saved_;
};

TEST_F(Reveal, NoFileManagerNamesThePathAndCopiesIt) {
  const std::filesystem::path file = "/home/user/Videos/Glimmet/Take 1.quorrel";
  const QString expected = QStringLiteral(
      "No file manager opened the folder. Its path was copied: "
      "/home/user/Videos/Glimmet/Take 1.quorrel");
  struct Case {
    const char* name;
    bool bus_takes_the_call;
    FakeCommandRunner::Answer xdg_open;
  };
  const FakeCommandRunner::Answer exits_with_3 = [](const FakeCommandRunner::Call&) {
    return vexil_core::Result<process::CommandOutput, process::CommandError>(
        process::CommandOutput{3, ""});
  };
  for (const Case& c : {Case{"no bus, xdg-open missing", false, FakeCommandRunner::not_available()},
                        Case{"no bus, xdg-open fails", false, exits_with_3},
                        Case{"the bus call fails later", true, exits_with_3}}) {
    runner_.clear();
    runner_.set_answer(c.xdg_open);
    close_shot_toast(*app_);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    reveal_services().show_items = [&c](const QString&, std::function<void()> failed) {
      if (!c.bus_takes_the_call) return false;
      failed();  // the service is not there: the reply is an error
      return true;
    };
    reveal_in_file_manager(file, "test");
    ASSERT_TRUE(wait_for([&] { return !toast().isEmpty(); })) << c.name;
    EXPECT_EQ(toast(), expected) << c.name;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(file.native()))
        << c.name;
    EXPECT_EQ(runner_.calls(),
              (std::vector<FakeCommandRunner::Call>{{"xdg-open", {"/home/user/Videos/Glimmet"}}}))
        << c.name;
  }
}

TEST_F(Reveal, AFileManagerThatAnswersIsAllTheUserSees) {
  // The bus takes it: nothing else runs.
  reveal_services().show_items = [](const QString&, std::function<void()>) { return true; };
  reveal_in_file_manager("/tmp/a.gif", "test");
  settle();
  EXPECT_TRUE(runner_.calls().empty());
  // xdg-open opens the folder: no toast, the clipboard as it was.
  reveal_services().show_items = [](const QString&, std::function<void()>) { return false; };
  runner_.set_answer(FakeCommandRunner::answering(""));
  reveal_in_file_manager("/tmp/a.gif", "test");
  ASSERT_TRUE(wait_for([&] { return !runner_.calls().empty(); }));
  settle();
  EXPECT_TRUE(toast().isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace
}  // namespace vexil_ui::windows
