// The Export page: the container, frame rate, size and compression of Quick Export.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

namespace {

using vexil_app::settings::QuickExportSettings;
using vexil_app::settings::Settings;

constexpr const char* kCompressionKeys[] = {"export-compression-studio",
                                            "export-compression-social", "export-compression-web",
                                            "export-compression-web-low"};
constexpr const char* kCompressionHints[] = {
    "export-compression-studio-hint", "export-compression-social-hint",
    "export-compression-web-hint", "export-compression-web-low-hint"};

template <class T, std::size_t N>
ChipGroup* enum_chips(state::AppState& app, const char* id, int width,
                      const std::array<T, N>& table, T QuickExportSettings::*field,
                      std::function<std::vector<QString>()> labels,
                      std::function<void(QuickExportSettings&)> after = {}) {
  return new ChipGroup(
      QString::fromLatin1(id), width, std::move(labels),
      [&app, &table, field] { return chip_index(table, app.settings.quick_export.*field); },
      [&app, &table, field, after = std::move(after)](std::size_t i) {
        change_setting(app, [&](Settings& s) {
          s.quick_export.*field = chip_value(table, i);
          if (after) after(s.quick_export);
        });
      });
}

Switch* export_switch(state::AppState& app, const char* id, bool QuickExportSettings::*flag) {
  return new Switch(
      QString::fromLatin1(id), [&app, flag] { return app.settings.quick_export.*flag; },
      [&app, flag] {
        change_setting(app,
                       [flag](Settings& s) { s.quick_export.*flag = !(s.quick_export.*flag); });
      });
}

QWidget* compression_block(state::AppState& app) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(0);
  // The row wraps its chips under the label when the page is narrow.
  column->addWidget(setting_row(
      Icon::FilmStrip, message("settings-compression"), message("settings-compression-hint"),
      enum_chips(app, "cmp", 360, kCompressions, &QuickExportSettings::compression, [] {
        std::vector<QString> labels;
        for (const char* key : kCompressionKeys) labels.push_back(i18n::manager::t(key));
        return labels;
      })));
  auto* hint = new Label(
      [&app] {
        const auto i = static_cast<std::size_t>(app.settings.quick_export.compression);
        return i18n::manager::t(kCompressionHints[i < 4 ? i : 1]);
      },
      Role::TextSecondary, 12);
  hint->setObjectName(QStringLiteral("cmp-hint"));
  hint->set_word_wrap(true);
  hint->setContentsMargins(60, 0, 16, 0);
  column->addWidget(hint);
  return block;
}

}  // namespace

QWidget* export_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column = page_column(page, Icon::UploadSimple, message("settings-quick-export-settings"),
                             message("settings-quick-export-hint"));

  auto* first = new Card;
  first->add(setting_row(
      Icon::VideoCamera, message("common-format"), message("settings-export-container"),
      enum_chips(
          app, "fmt", 360, kFormats, &QuickExportSettings::format,
          [] { return std::vector<QString>{"MP4", "MOV", "HEVC", "ProRes", "GIF", "XML"}; },
          [](QuickExportSettings& q) { q.fps = fit_fps(q.format, q.fps); })));
  auto* fps = new ChipGroup(
      QStringLiteral("fps"), 160,
      [&app] {
        std::vector<QString> labels;
        for (uint32_t rate : export_fps_choices(app.settings.quick_export.format))
          labels.push_back(QString::number(rate));
        return labels;
      },
      [&app]() -> std::optional<std::size_t> {
        const auto choices = export_fps_choices(app.settings.quick_export.format);
        for (std::size_t i = 0; i < choices.size(); ++i)
          if (choices[i] == app.settings.quick_export.fps) return i;
        return std::nullopt;
      },
      [&app](std::size_t i) {
        change_setting(app, [i](Settings& s) {
          const auto choices = export_fps_choices(s.quick_export.format);
          if (i < choices.size()) s.quick_export.fps = choices[i];
        });
      });
  fps->set_width_for([](std::size_t count) { return count == 5 ? 320 : 160; });
  first->add(setting_row(
      Icon::SlidersHorizontal, message("common-frame-rate"),
      [&app] {
        return i18n::manager::t(app.settings.quick_export.format ==
                                        vexil_app::settings::QuickExportFormat::Gif
                                    ? "settings-export-gif-fps-hint"
                                    : "settings-export-fps-hint");
      },
      fps));
  first->add(setting_row(
      Icon::Crop, message("common-resolution"), message("settings-export-size-hint"),
      enum_chips(app, "res", 280, kResolutions, &QuickExportSettings::resolution, [] {
        return std::vector<QString>{i18n::manager::t("common-original"), "720p", "1080p", "4K"};
      })));
  first->add(compression_block(app));
  column->addWidget(first);

  auto* second = new Card;
  second->add(
      setting_row(Icon::Monitor, message("settings-show-quick-export"),
                  message("settings-show-quick-export-hint"),
                  export_switch(app, "qe-widget", &QuickExportSettings::show_widget_after_record)));
  second->add(
      setting_row(Icon::Folder, message("settings-always-keep-project"),
                  message("settings-always-keep-project-hint"),
                  export_switch(app, "qe-save", &QuickExportSettings::always_save_project)));
  column->addWidget(second);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings
