// The Advanced page: hardware encoding, verbose logging (live), the network proxy of the HTTP
// clients, the image-service key, and the reset of every setting.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

using vexil_app::settings::ProxyKind;
using vexil_app::settings::Settings;

namespace {

constexpr std::array<ProxyKind, 3> kProxyKinds{ProxyKind::Off, ProxyKind::Http, ProxyKind::Socks5};

// Rows shown only while `shown()` answers true.
class ShownWhen : public QWidget, public Synced {
 public:
  explicit ShownWhen(std::function<bool()> shown) : shown_(std::move(shown)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
  }
  void sync(const theme::ThemePalette&) override { setVisible(shown_()); }

 private:
  std::function<bool()> shown_;
};

// The red-lettered reset button.
class DangerButton : public QAbstractButton, public Synced {
 public:
  DangerButton(const QString& id, Text label) : label_(std::move(label)) {
    setObjectName(id);
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
  }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setText(label_());
    setFixedWidth(fontMetrics().horizontalAdvance(text()) + 28);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::to_qcolor((*palette_)[underMouse() ? Role::AccentFaint : Role::FillSubtle]));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(theme::to_qcolor((*palette_)[Role::Recording]));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  Text label_;
  const theme::ThemePalette* palette_ = nullptr;
};

QWidget* switch_row(Icon icon, const char* title, const char* hint, Switch* control) {
  return setting_row(icon, message(title), message(hint), control);
}

void toggle_verbose_log(state::AppState& app) {
  change_setting(app, [](Settings& s) {
    s.advanced.verbose_log = !s.advanced.verbose_log;
    shell::dlog::set_verbose(s.advanced.verbose_log);
    if (s.advanced.verbose_log) shell::dlog::log_line("verbose_log: on");
  });
}

}  // namespace

void reset_all_settings(state::AppState& app) {
  change_setting(app, [](Settings& s) {
    Settings fresh = Settings::default_();
    fresh.general.installation_id = s.general.installation_id;
    fresh.last_source = s.last_source;
    fresh.last_display = s.last_display;
    fresh.last_window = s.last_window;
    fresh.last_area = s.last_area;
    fresh.last_bundle = s.last_bundle;
    s = std::move(fresh);
  });
  // Live state follows the defaults too: the log's echo, the default shortcuts, and the language
  // and theme of every open window (re-read as they take the language change).
  shell::dlog::set_verbose(app.settings.advanced.verbose_log);
  menu::install_key_bindings(app);
  i18n::manager::apply(app.settings.general.locale);
}

QWidget* advanced_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column = page_column(page, Icon::SlidersHorizontal, message("settings-advanced"),
                             message("settings-advanced-hint"));

  auto* one = new Card;
  one->add(switch_row(Icon::Lightning, "settings-hw-encode", "settings-hw-encode-hint",
                      new Switch(
                          QStringLiteral("hw"), [&app] { return app.settings.advanced.hw_encode; },
                          [&app] {
                            change_setting(app, [](Settings& s) {
                              s.advanced.hw_encode = !s.advanced.hw_encode;
                            });
                          })));
  one->add(
      switch_row(Icon::Warning, "settings-verbose-log", "settings-verbose-log-hint",
                 new Switch(
                     QStringLiteral("log"), [&app] { return app.settings.advanced.verbose_log; },
                     [&app] { toggle_verbose_log(app); })));
  column->addWidget(one);

  auto* two = new Card;
  auto* kinds = new ChipGroup(
      QStringLiteral("proxy-kind"), 260,
      [] {
        return std::vector<QString>{i18n::manager::t("settings-proxy-off"),
                                    i18n::manager::t("settings-proxy-http"),
                                    i18n::manager::t("settings-proxy-socks5")};
      },
      [&app] { return chip_index(kProxyKinds, app.settings.advanced.proxy.kind); },
      [&view, &app](std::size_t i) {
        emit view.closing();  // the field being edited commits first
        change_setting(app,
                       [i](Settings& s) { s.advanced.proxy.kind = chip_value(kProxyKinds, i); });
      });
  two->add(
      setting_row(Icon::Compass, message("settings-proxy"), message("settings-proxy-hint"), kinds));
  auto* details =
      new ShownWhen([&app] { return app.settings.advanced.proxy.kind != ProxyKind::Off; });
  const auto add_detail = [&](Icon icon, const char* title, const char* hint, QWidget* control) {
    details->layout()->addWidget(new Divider);
    details->layout()->addWidget(setting_row(icon, message(title), message(hint), control));
  };
  add_detail(Icon::House, "settings-proxy-host", "settings-proxy-host-hint",
             new InputBox(view, QStringLiteral("proxy-host"), Field::ProxyHost,
                          [] { return QStringLiteral("127.0.0.1"); }));
  add_detail(Icon::CaretRight, "settings-proxy-port", "settings-proxy-port-hint",
             new InputBox(view, QStringLiteral("proxy-port"), Field::ProxyPort, [&app] {
               return app.settings.advanced.proxy.kind == ProxyKind::Socks5
                          ? QStringLiteral("1080")
                          : QStringLiteral("8080");
             }));
  add_detail(Icon::PencilSimple, "settings-proxy-user", "settings-proxy-user-hint",
             new InputBox(view, QStringLiteral("proxy-user"), Field::ProxyUsername,
                          message("settings-transcribe-key-empty")));
  add_detail(Icon::Lock, "settings-proxy-pass", "settings-proxy-pass-hint",
             secret_control(view,
                            new InputBox(view, QStringLiteral("proxy-pass"), Field::ProxyPassword,
                                         message("settings-transcribe-key-empty")),
                            QStringLiteral("proxy-pass-eye"), view.reveal_advanced_secrets));
  two->add_heading(details);
  column->addWidget(two);

  auto* three = new Card;
  three->add(setting_row(
      Icon::Image, message("settings-unsplash-key"), message("settings-unsplash-key-hint"),
      secret_control(view,
                     new InputBox(view, QStringLiteral("unsplash-key"), Field::UnsplashKey,
                                  message("settings-unsplash-key-empty")),
                     QStringLiteral("unsplash-key-eye"), view.reveal_advanced_secrets)));
  column->addWidget(three);

  auto* reset = new DangerButton(QStringLiteral("reset-all"), message("settings-reset-all"));
  QObject::connect(reset, &QAbstractButton::clicked, page, [&app] { reset_all_settings(app); });
  auto* reset_line = new QHBoxLayout;
  reset_line->addWidget(reset);
  reset_line->addStretch(1);
  column->addLayout(reset_line);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings
