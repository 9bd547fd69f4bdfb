// The Advanced page offscreen: secrets masked and never logged, the proxy in force for the next
// request, verbose logging switched live, the reset that keeps the installation, and the rows and
// pages whose values this build only keeps saying so.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "vexil_app/settings/settings.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::ProxyKind;
using vexil_app::settings::ProxySettings;
using vexil_app::settings::Settings;

using vexil_ui::testing::run_for;

const std::string kBullet = "\u2022";
std::string bullets(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

class AdvancedPage : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  AdvancedPage() {
    vexil_ui::testing::qt_app();
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.takeover_prompted = true;
  }
  ~AdvancedPage() override {
    if (SettingsView* v = view()) v->close();
    run_for(0);
    close_shot_toast(*app_);
    http::apply_proxy(ProxySettings{});
    shell::dlog::set_verbose(false);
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
    open_settings_tab(*app_, std::string("advanced"));
    run_for(0);
    ASSERT_EQ(view()->page(), SettingsPage::Advanced);
  }
  text::InputLine* line(const char* box) { return find<InputBox>(box)->line(); }
  // Focuses a field and types into it as the input method does.
  void type(const char* box, const QString& text) {
    view()->activateWindow();
    QApplication::setActiveWindow(view());
    text::InputLine* l = line(box);
    l->setFocus();
    run_for(0);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(l, &event);
  }
  void leave_fields() {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    run_for(0);
  }

  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(AdvancedPage, SecretsAreMaskedAndOneEyeRevealsBoth) {
  app_->settings.advanced.proxy.kind = ProxyKind::Http;
  app_->settings.advanced.proxy.password = "abc";
  app_->settings.advanced.unsplash_access_key = "k123456789012";
  open();
  EXPECT_EQ(line("proxy-pass")->shown_text(), bullets(8));
  EXPECT_EQ(line("unsplash-key")->shown_text(), bullets(13));
  EXPECT_EQ(line("proxy-port")->shown_text(), "");
  // Typing shows one bullet per character while the field is edited.
  app_->settings.advanced.proxy.password.clear();
  app_->notify();
  EXPECT_EQ(line("proxy-pass")->shown_text(), "");
  type("proxy-pass", "xy");
  EXPECT_EQ(line("proxy-pass")->shown_text(), bullets(2));
  EXPECT_EQ(app_->settings.advanced.proxy.password, "xy");
  // A hidden secret is never copied or cut.
  QApplication::clipboard()->setText("before");
  QTest::keyClick(line("proxy-pass"), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(line("proxy-pass"), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(line("proxy-pass"), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_EQ(app_->settings.advanced.proxy.password, "xy");
  leave_fields();
  find<QAbstractButton>("unsplash-key-eye")->click();
  EXPECT_TRUE(view()->reveal_advanced_secrets);
  EXPECT_EQ(line("proxy-pass")->shown_text(), "xy");
  EXPECT_EQ(line("unsplash-key")->shown_text(), "k123456789012");
}

// Hardware encoding and the image-service key drive nothing in this build: their rows say the
// value is only kept, and the controls still store what the user chose.
TEST_F(AdvancedPage, HardwareEncodingAndImageKeyRowsSayTheValueIsKeptOnly) {
  open();
  // The texts of the nearest row around a control.
  const auto hint_of = [](QWidget* control) {
    QStringList texts;
    for (QWidget* w = control->parentWidget(); w != nullptr && texts.isEmpty();
         w = w->parentWidget())
      for (Label* l : w->findChildren<Label*>()) texts << l->shown();
    return texts.join(QLatin1Char('\n'));
  };
  auto* hw = find<Switch>("hw");
  auto* key = find<InputBox>("unsplash-key");
  EXPECT_TRUE(hint_of(hw).contains("Kept in the settings")) << hint_of(hw).toStdString();
  EXPECT_TRUE(hint_of(key).contains("Kept in the settings")) << hint_of(key).toStdString();
  EXPECT_FALSE(hint_of(hw).contains("VideoToolbox"));
  ASSERT_TRUE(app_->settings.advanced.hw_encode);
  hw->click();
  EXPECT_FALSE(app_->settings.advanced.hw_encode);
  type("unsplash-key", "k-1");
  EXPECT_EQ(app_->settings.advanced.unsplash_access_key, "k-1");
}

// The pages whose values nothing in this build acts on (the recording editor's defaults, Quick
// Export, the editor chat, the recording editor's shortcuts) say so in their header.
TEST_F(AdvancedPage, PagesOfValuesThisBuildDoesNotUseSayTheyAreKeptOnly) {
  const struct {
    const char* tab;
    const char* says;
  } pages[] = {
      {"editing", "Kept in the settings"},
      {"export", "Kept in the settings"},
      {"ai", "Kept in the settings"},
      {"shortcuts", "Editing shortcuts are kept for the recording editor"},
  };
  for (const auto& p : pages) {
    open_settings_tab(*app_, std::string(p.tab));
    run_for(0);
    QStringList texts;
    for (Label* l : view()->page_widget(view()->page())->findChildren<Label*>())
      texts << l->shown();
    EXPECT_TRUE(texts.join('\n').contains(QString::fromUtf8(p.says))) << p.tab;
  }
}

TEST_F(AdvancedPage, KindChipHidesRowsAndCommitsTheFocusedHostFirst) {
  open();
  QWidget* host_box = find("proxy-host");
  EXPECT_FALSE(host_box->isVisibleTo(view()));
  find<QAbstractButton>("proxy-kind-1")->click();
  EXPECT_EQ(app_->settings.advanced.proxy.kind, ProxyKind::Http);
  EXPECT_TRUE(host_box->isVisibleTo(view()));
  // A text set without an edit reaches the setting before the kind changes.
  type("proxy-host", "");
  line("proxy-host")->set_text("10.0.0.1");
  find<QAbstractButton>("proxy-kind-2")->click();
  EXPECT_EQ(app_->settings.advanced.proxy.host, "10.0.0.1");
  EXPECT_EQ(app_->settings.advanced.proxy.kind, ProxyKind::Socks5);
  find<QAbstractButton>("proxy-kind-0")->click();
  EXPECT_FALSE(host_box->isVisibleTo(view()));
  EXPECT_EQ(app_->settings.advanced.proxy.host, "10.0.0.1");  // kept while off
}

TEST_F(AdvancedPage, AiPageHidesTheBaseRowForClaudeAndMasksItsOwnKey) {
  app_->settings.ai_chat.base_url = "https://gw.example/v1";
  app_->settings.ai_chat.api_key = " abc ";
  open_settings_page(*app_, SettingsPage::Ai);
  run_for(0);
  ASSERT_EQ(view()->page(), SettingsPage::Ai);
  QWidget* base = find("ai-base");
  EXPECT_TRUE(base->isVisibleTo(view()));
  EXPECT_EQ(line("ai-model")->shown_text(), "");
  find<QAbstractButton>("ai-provider-2")->click();
  EXPECT_EQ(app_->settings.ai_chat.provider, vexil_app::settings::AiProvider::Anthropic);
  EXPECT_FALSE(base->isVisibleTo(view()));
  find<QAbstractButton>("ai-provider-1")->click();
  EXPECT_TRUE(base->isVisibleTo(view()));
  EXPECT_EQ(line("ai-base")->text(), "https://gw.example/v1");
  EXPECT_EQ(line("ai-api-key")->shown_text(), bullets(8));
  find<QAbstractButton>("ai-key-eye")->click();
  EXPECT_EQ(line("ai-api-key")->shown_text(), "abc");
  EXPECT_FALSE(view()->reveal_advanced_secrets);  // the Advanced page's secrets stay hidden
}

TEST(ProxyUri, BracketsDefaultPortsAndEncodedCredentials) {
  ProxySettings p;
  p.kind = ProxyKind::Http;
  p.host = "::1";
  EXPECT_EQ(p.uri(), std::optional<std::string>("http://[::1]:8080"));
  p.kind = ProxyKind::Socks5;
  p.host = " proxy.lan ";
  p.username = "a b";
  p.password = "@";
  EXPECT_EQ(p.uri(), std::optional<std::string>("socks5://a%20b:%40@proxy.lan:1080"));
  EXPECT_EQ(http::without_user_info(*p.uri()), "socks5://proxy.lan:1080");
  p.kind = ProxyKind::Off;
  EXPECT_EQ(p.uri(), std::nullopt);
}

TEST_F(AdvancedPage, TypedProxyServesTheNextRequestAndSecretsStayOutOfTheLog) {
  vexil_net::testing::LoopbackHttpServer proxy;
  shell::dlog::set_verbose(true);
  open();
  find<QAbstractButton>("proxy-kind-1")->click();
  type("proxy-host", "127.0.0.1");
  type("proxy-port", QString::number(proxy.port()));
  type("proxy-user", "sam");
  type("proxy-pass", "hunter2-secret");
  type("unsplash-key", "unsplash-secret-key");
  leave_fields();
  auto answer = http::agent(5, true).get("http://glimmet.invalid/next");
  ASSERT_TRUE(answer.ok()) << answer.error();
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET http://glimmet.invalid/next HTTP/1.1\r\n", 0), 0u);

  std::string logged;
  for (const std::string& crumb : shell::dlog::breadcrumbs()) logged += crumb + "\n";
  if (auto path = shell::dlog::log_path()) {
    std::ifstream file(*path);
    std::stringstream all;
    all << file.rdbuf();
    logged += all.str();
  }
  for (const char* secret : {"hunter2-secret", "unsplash-secret-key"})
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
}

TEST_F(AdvancedPage, VerboseSwitchesLiveAndResetKeepsTheInstallation) {
  open();
  find<QAbstractButton>("log")->click();
  EXPECT_TRUE(app_->settings.advanced.verbose_log);
  EXPECT_TRUE(shell::dlog::verbose());
  const auto crumbs = shell::dlog::breadcrumbs();
  ASSERT_FALSE(crumbs.empty());
  EXPECT_NE(crumbs.back().find("verbose_log: on"), std::string::npos) << crumbs.back();

  Settings& s = app_->settings;
  s.general.installation_id = "install-1";
  s.last_display = 7;
  s.last_window = 42;
  s.last_bundle = std::filesystem::path("/tmp/b.glimmet");
  s.last_ios_device = "phone";
  s.advanced.proxy.kind = ProxyKind::Http;
  s.advanced.proxy.host = "127.0.0.1";
  s.shortcuts.screenshot.area = "double-alt";
  http::apply_proxy(s.advanced.proxy);
  i18n::manager::apply(std::string("zh-CN"));
  ASSERT_NE(i18n::manager::t("common-close"), "Close");
  find<QAbstractButton>("reset-all")->click();
  // The running program speaks the reset language at once, as the file says.
  EXPECT_EQ(s.general.locale, std::optional<std::string>("en-US"));
  EXPECT_EQ(i18n::manager::t("common-close"), "Close");
  EXPECT_EQ(s.general.installation_id, "install-1");
  EXPECT_EQ(s.last_display, 7u);
  EXPECT_EQ(s.last_window, std::optional<uint64_t>(42));
  EXPECT_EQ(s.last_bundle, std::optional<std::filesystem::path>("/tmp/b.glimmet"));
  EXPECT_EQ(s.last_ios_device, std::nullopt);
  EXPECT_EQ(s.advanced.proxy.kind, ProxyKind::Off);
  EXPECT_EQ(http::current_proxy(), std::nullopt);
  EXPECT_FALSE(s.advanced.verbose_log);
  EXPECT_FALSE(shell::dlog::verbose());  // the echo stops with the setting
  EXPECT_EQ(s.shortcuts.screenshot.area, "shift-cmd-4");
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings
