// The Transcription page offscreen: the local tool found in-process, the model file, the masked
// key and the language pills.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::app::settings {
namespace {
namespace transcription_page_test {

namespace stdfs = std::filesystem;
using vexil_app::settings::WhisperModel;
using vexil_app::settings::testing::ScopedEnv;
using vexil_app::settings::testing::TempDir;

using vexil_ui::testing::run_for;

std::string bullets(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "\u2022";
  return out;
}

class TranscriptionPage : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  TranscriptionPage() : path_("PATH", (bin_.path()).string()) {
    vexil_ui::testing::qt_app();
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.takeover_prompted = true;
  }
  ~TranscriptionPage() override {
    if (SettingsView* v = view()) v->close();
    run_for(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    close_shot_toast(*app_);
    i18n::manager::init(std::nullopt);
  }
  SettingsView* view() { return qobject_cast<SettingsView*>(app_->settings_window.data()); }
  template <class W = QWidget>
  W* find(const char* name) {
    W* w = view()->page_widget(view()->page())->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void open() {
    open_settings_tab(*app_, std::string("transcription"));
    run_for(0);
    ASSERT_EQ(view()->page(), SettingsPage::Transcription);
  }
  bool label_shown(const QString& text) {
    for (auto* l : view()->page_widget(view()->page())->findChildren<Label*>())
      if (l->isVisibleTo(view()) && l->shown() == text) return true;
    return false;
  }
  void make_tool(const char* name) {
    const stdfs::path tool = bin_.path() / name;
    std::ofstream(tool) << "#!/bin/sh\n";
    stdfs::permissions(tool, stdfs::perms::owner_all);
  }

  TempDir bin_;
  ScopedEnv path_;
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(TranscriptionPage, ToolIsLookedUpWithoutRunningIt) {
  auto& tr = app_->settings.transcription;
  EXPECT_EQ(find_whisper_cli(tr), std::nullopt);
  tr.whisper_bin = (bin_.path() / "missing").string();
  make_tool("whisper-cpp");
  EXPECT_EQ(find_whisper_cli(tr), (bin_.path() / "whisper-cpp").string());
  make_tool("whisper-cli");
  EXPECT_EQ(find_whisper_cli(tr), (bin_.path() / "whisper-cli").string());
  tr.whisper_bin = bin_.path().string();  // a folder counts: it exists
  EXPECT_EQ(find_whisper_cli(tr), bin_.path().string());
  tr.whisper_bin = std::string("a\0b", 3);
  EXPECT_EQ(find_whisper_cli(tr), (bin_.path() / "whisper-cli").string());
}

TEST_F(TranscriptionPage, StatusModelKeyAndLanguage) {
  app_->settings.transcription.elevenlabs_api_key = "abc";
  app_->settings.transcription.language = "zh-CN";
  open();
  EXPECT_TRUE(label_shown("not found"));
  EXPECT_TRUE(label_shown(i18n::manager::t("settings-transcribe-cli-install-hint")));
  EXPECT_TRUE(label_shown("Will be downloaded on first use"));
  make_tool("whisper-cli");
  stdfs::create_directories(vexil_app::settings::config_dir() / "models");
  std::ofstream(whisper_model_path(WhisperModel::Base)) << "model";
  app_->notify();  // a change redraws and looks again
  EXPECT_TRUE(label_shown(QString::fromStdString((bin_.path() / "whisper-cli").string())));
  EXPECT_TRUE(label_shown("Installed"));
  EXPECT_TRUE(label_shown("Model downloaded"));
  find<QAbstractButton>("tr-model-2")->click();
  EXPECT_EQ(app_->settings.transcription.whisper_model, WhisperModel::Small);
  EXPECT_TRUE(label_shown("Will be downloaded on first use"));

  text::InputLine* key = find<InputBox>("tr-api-key")->line();
  EXPECT_EQ(key->shown_text(), bullets(8));
  app_->settings.transcription.elevenlabs_api_key = std::string(20, 'k');
  app_->notify();
  EXPECT_EQ(key->shown_text(), bullets(20));
  app_->settings.transcription.elevenlabs_api_key = "   ";
  app_->notify();
  EXPECT_EQ(key->shown_text(), "");  // the placeholder "Not set" shows instead
  find<QAbstractButton>("tr-api-key-eye")->click();
  app_->settings.transcription.elevenlabs_api_key = "abc";
  app_->notify();
  EXPECT_EQ(key->shown_text(), "abc");

  for (auto* w : view()->page_widget(view()->page())->findChildren<QWidget*>())
    if (auto* g = dynamic_cast<ChipGroup*>(w); g && w->objectName() == "tr-lang") {
      EXPECT_EQ(g->selected_index(), std::nullopt);
    }
  find<QAbstractButton>("tr-lang-0")->click();
  EXPECT_EQ(app_->settings.transcription.language, std::nullopt);
  find<QAbstractButton>("tr-lang-2")->click();
  EXPECT_EQ(app_->settings.transcription.language, std::optional<std::string>("en"));
}

TEST_F(TranscriptionPage, LanguagePillsNameEachLanguageInItsOwnWords) {
  struct Case {
    const char* interface;
    const char* labels[3];
  };
  const Case cases[] = {
      {"en-US", {"Auto", "中文", "English"}},
      {"zh-CN", {"自动", "中文", "English"}},
  };
  open();
  for (const Case& c : cases) {
    i18n::manager::init(std::string(c.interface));
    app_->notify();  // a change redraws and looks the texts up again
    for (int i = 0; i < 3; ++i) {
      const std::string id = "tr-lang-" + std::to_string(i);
      EXPECT_EQ(find<QAbstractButton>(id.c_str())->text(), QString::fromUtf8(c.labels[i]))
          << c.interface << " " << id;
    }
  }
}

}  // namespace transcription_page_test
}  // namespace
}  // namespace vexil_ui::windows::app::settings
