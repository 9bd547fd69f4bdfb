// The Transcription page: the speech-to-text provider, its API key (masked), the recognition
// language and the Whisper model, with whether that model's file is present and where the local
// tool is. The tool is only looked up on the search path, never run.
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

using vexil_app::settings::Settings;
using vexil_app::settings::TranscriptionProvider;
using vexil_app::settings::TranscriptionSettings;
using vexil_app::settings::WhisperModel;

namespace {

constexpr std::array<TranscriptionProvider, 2> kProviders{TranscriptionProvider::Elevenlabs,
                                                          TranscriptionProvider::Whisper};
constexpr std::array<WhisperModel, 3> kModels{WhisperModel::Tiny, WhisperModel::Base,
                                              WhisperModel::Small};

// Any object at the path, links followed; a path that cannot be queried is absent.
bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && path.find('\0') == std::string::npos &&
         std::filesystem::exists(std::filesystem::path(path), ec);
}

// A text that follows the settings: read again at every sync.
class StatusText : public Label {
 public:
  StatusText(const QString& id, Text text) : Label(std::move(text), Role::TextSecondary, 12) {
    setObjectName(id);
  }
};

QWidget* row(Icon icon, const char* title, Text hint, QWidget* control) {
  return setting_row(icon, message(title), std::move(hint), control);
}

}  // namespace

std::optional<std::string> find_whisper_cli(const TranscriptionSettings& settings) {
  if (settings.whisper_bin && exists(*settings.whisper_bin)) return *settings.whisper_bin;
  for (const char* name : {"whisper-cli", "whisper-cpp"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found.toStdString();
  }
  return std::nullopt;
}

std::filesystem::path whisper_model_path(WhisperModel model) {
  const char* file = model == WhisperModel::Tiny    ? "ggml-tiny.bin"
                     : model == WhisperModel::Small ? "ggml-small.bin"
                                                    : "ggml-base.bin";
  return vexil_app::settings::config_dir() / "models" / file;
}

QWidget* transcription_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column = page_column(page, Icon::ClosedCaptioning, message("settings-transcription"),
                             message("settings-transcribe-hint"));

  auto* one = new Card;
  one->add(row(
      Icon::ClosedCaptioning, "settings-transcribe-provider",
      message("settings-transcribe-provider-hint"),
      new ChipGroup(
          QStringLiteral("tr-provider"), 220,
          [] {
            return std::vector<QString>{QStringLiteral("ElevenLabs"), QStringLiteral("Whisper")};
          },
          [&app] { return chip_index(kProviders, app.settings.transcription.provider); },
          [&app](std::size_t i) {
            change_setting(
                app, [i](Settings& s) { s.transcription.provider = chip_value(kProviders, i); });
          })));
  one->add(
      row(Icon::Keyboard, "settings-transcribe-key", message("settings-transcribe-key-hint"),
          secret_control(view,
                         new InputBox(view, QStringLiteral("tr-api-key"), Field::TranscriptionKey,
                                      message("settings-transcribe-key-empty")),
                         QStringLiteral("tr-api-key-eye"), view.reveal_transcription_key)));
  one->add(row(Icon::ChatCircle, "settings-transcribe-language",
               message("settings-transcribe-language-hint"),
               new ChipGroup(
                   QStringLiteral("tr-lang"), 220,
                   [] {
                     return std::vector<QString>{
                         i18n::manager::t("settings-transcribe-lang-auto"),
                         i18n::manager::t("settings-transcribe-lang-chinese"),
                         i18n::manager::t("settings-transcribe-lang-english")};
                   },
                   [&app]() -> std::optional<std::size_t> {
                     const auto& lang = app.settings.transcription.language;
                     if (!lang) return 0;
                     if (*lang == "zh") return 1;
                     if (*lang == "en") return 2;
                     return std::nullopt;  // any other stored language: no pill
                   },
                   [&app](std::size_t i) {
                     change_setting(app, [i](Settings& s) {
                       s.transcription.language =
                           i == 0 ? std::nullopt : std::optional<std::string>(i == 1 ? "zh" : "en");
                     });
                   })));
  column->addWidget(one);

  auto* two = new Card;
  two->add(row(
      Icon::DownloadSimple, "settings-transcribe-whisper-model",
      [&app] {
        std::error_code ec;
        const bool ready = std::filesystem::exists(
            whisper_model_path(app.settings.transcription.whisper_model), ec);
        return i18n::manager::t(ready ? "settings-transcribe-model-ready"
                                      : "settings-transcribe-model-missing");
      },
      new ChipGroup(
          QStringLiteral("tr-model"), 220,
          [] {
            return std::vector<QString>{QStringLiteral("Tiny"), QStringLiteral("Base"),
                                        QStringLiteral("Small")};
          },
          [&app] { return chip_index(kModels, app.settings.transcription.whisper_model); },
          [&app](std::size_t i) {
            change_setting(
                app, [i](Settings& s) { s.transcription.whisper_model = chip_value(kModels, i); });
          })));
  // The tool is looked up again at every sync: when the page shows and after each change.
  auto* status = new StatusText(QStringLiteral("tr-cli-status"), [&app] {
    return i18n::manager::t(find_whisper_cli(app.settings.transcription)
                                ? "settings-transcribe-cli-ok"
                                : "settings-transcribe-cli-install-hint");
  });
  status->set_word_wrap(true);
  status->setMaximumWidth(240);
  two->add(row(
      Icon::Gear, "settings-transcribe-whisper-cli",
      [&app] {
        const auto tool = find_whisper_cli(app.settings.transcription);
        return tool ? QString::fromStdString(vexil_core::utf8::lossy(*tool))
                    : i18n::manager::t("settings-transcribe-cli-missing");
      },
      status));
  column->addWidget(two);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings
