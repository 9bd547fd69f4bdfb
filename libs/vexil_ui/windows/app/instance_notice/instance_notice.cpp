#include "vexil_ui/windows/app/instance_notice/instance_notice.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "vexil_app/settings/settings.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/value.h"
#include "vexil_core/log_text.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/windows/shared/notice_window.h"
#include "vexil_ui/x11/desktop.h"

namespace vexil_ui::windows::app::instance_notice {

namespace {

// Wide enough for the line to take two or three lines in either language.
constexpr int kHintWidth = 420;

// Either notice: clicked away, or gone by itself after kShownMs.
class InstanceNotice : public NoticeWindow {
 public:
  InstanceNotice(const char* name, const std::string& heading, const std::string& hint)
      : NoticeWindow(QString::fromStdString(heading), QString::fromStdString(hint), kHintWidth) {
    setObjectName(name);
    setWindowTitle(QString::fromStdString(heading));
    this->heading()->setObjectName(QString(name) + "-text");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    close();
  }
};

// Shows the notice made by `make` (once the language is set) and ends with status 1: the start
// failed.
int run_notice(int argc, char** argv,
               const std::function<std::unique_ptr<InstanceNotice>()>& make) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 0);
  // Without a display the line on standard error was all there is to tell.
  if (!x11::display_answers()) return 1;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Glimmet");
  i18n::manager::init(stored_language());
  const std::unique_ptr<InstanceNotice> notice = make();
  notice->place_at_bottom(96);
  notice->show();
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  QTimer::singleShot(kShownMs, &app, &QApplication::quit);
  app.exec();
  return 1;
}

}  // namespace

std::string heading_text() { return i18n::manager::lookup_message("instance-no-answer"); }

std::string hint_text(int pid) {
  const int64_t secs = shell::single_instance::kAnswerWaitMs / 1000;
  if (pid <= 0) return i18n::manager::lookup_message("instance-no-answer-hint", {{"secs", secs}});
  return i18n::manager::lookup_message("instance-no-answer-hint-pid",
                                       {{"n", static_cast<int64_t>(pid)}, {"secs", secs}});
}

std::optional<std::string> stored_language() {
  namespace settings = vexil_app::settings;
  const std::optional<std::string> fallback = settings::Settings::default_().general.locale;
  auto text = vexil_core::fs::read_file(settings::settings_path(), settings::kMaxSettingsBytes);
  if (!text.ok()) return fallback;
  auto doc = vexil_core::json::parse_value(*text);
  if (!doc.ok()) return fallback;
  const vexil_core::json::Value* general = doc->find("general");
  const vexil_core::json::Value* locale = general != nullptr ? general->find("locale") : nullptr;
  if (locale == nullptr || locale->kind() != vexil_core::json::Value::Kind::String) return fallback;
  // "system" stands for no setting: the system's language.
  if (locale->as_string() == "system") return std::nullopt;
  return locale->as_string();
}

std::string blocked_heading_text() { return i18n::manager::lookup_message("instance-blocked"); }

std::string blocked_hint_text(bool held, const std::string& path) {
  // The path as it is shown: nothing in it may turn the sentence around.
  const i18n::Arg shown("path", vexil_core::without_reordering(path));
  return i18n::manager::lookup_message(
      held ? "instance-blocked-held" : "instance-blocked-in-the-way", {shown});
}

int run_no_answer_notice(int argc, char** argv, int pid) {
  return run_notice(argc, argv, [pid] {
    return std::make_unique<InstanceNotice>("instance-no-answer", heading_text(), hint_text(pid));
  });
}

int run_blocked_notice(int argc, char** argv, bool held, const std::string& path) {
  return run_notice(argc, argv, [held, &path] {
    return std::make_unique<InstanceNotice>("instance-blocked", blocked_heading_text(),
                                            blocked_hint_text(held, path));
  });
}

}  // namespace vexil_ui::windows::app::instance_notice
