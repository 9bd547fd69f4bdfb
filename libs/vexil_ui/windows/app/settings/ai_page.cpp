// The AI page: the chat service's provider, API key (masked), model and base address. It only
// stores them; no tab leads here, other windows open it by page.
#include <QVBoxLayout>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

using vexil_app::settings::AiProvider;
using vexil_app::settings::Settings;

namespace {

constexpr std::array<AiProvider, 3> kProviders{AiProvider::Off, AiProvider::OpenAi,
                                               AiProvider::Anthropic};

// A row shown only while `shown()` answers true.
class RowWhen : public QWidget, public Synced {
 public:
  RowWhen(QWidget* row, std::function<bool()> shown) : shown_(std::move(shown)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider);
    column->addWidget(row);
  }
  void sync(const theme::ThemePalette&) override { setVisible(shown_()); }

 private:
  std::function<bool()> shown_;
};

}  // namespace

QWidget* ai_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column =
      page_column(page, Icon::ChatCircle, message("settings-ai-chat"), message("settings-ai-hint"));

  auto* card = new Card;
  card->add(setting_row(
      Icon::ChatCircle, message("settings-ai-provider"), message("settings-ai-provider-hint"),
      new ChipGroup(
          QStringLiteral("ai-provider"), 260,
          [] {
            return std::vector<QString>{i18n::manager::t("settings-ai-off"),
                                        QStringLiteral("OpenAI"), QStringLiteral("Claude")};
          },
          [&app] { return chip_index(kProviders, app.settings.ai_chat.provider); },
          [&app](std::size_t i) {
            change_setting(app,
                           [i](Settings& s) { s.ai_chat.provider = chip_value(kProviders, i); });
          })));
  card->add(
      setting_row(Icon::Keyboard, message("settings-ai-key"), message("settings-ai-key-hint"),
                  secret_control(view,
                                 new InputBox(view, QStringLiteral("ai-api-key"), Field::AiKey,
                                              message("settings-transcribe-key-empty")),
                                 QStringLiteral("ai-key-eye"), view.reveal_ai_key)));
  card->add(setting_row(Icon::PencilSimple, message("settings-ai-model"),
                        message("settings-ai-model-hint"),
                        new InputBox(view, QStringLiteral("ai-model"), Field::AiModel, [&app] {
                          return app.settings.ai_chat.provider == AiProvider::Anthropic
                                     ? QStringLiteral("claude-sonnet-4-5")
                                     : QStringLiteral("gpt-4o");
                        })));
  card->add_heading(new RowWhen(
      setting_row(Icon::House, message("settings-ai-base-url"),
                  message("settings-ai-base-url-hint"),
                  new InputBox(view, QStringLiteral("ai-base"), Field::AiBaseUrl,
                               [] { return QStringLiteral("https://api.openai.com/v1"); })),
      [&app] { return app.settings.ai_chat.provider != AiProvider::Anthropic; }));
  column->addWidget(card);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings
