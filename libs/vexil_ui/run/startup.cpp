#include <fcntl.h>
#include <sys/socket.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "vexil_app/settings/settings.h"
#include "vexil_core/diag.h"
#include "vexil_core/timeline.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/crash/crash.h"
#include "vexil_ui/http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/run/url_log.h"
#include "vexil_ui/run/url_task.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/lanes.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/shell/single_instance_server.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/windows/app/instance_notice/instance_notice.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/screens.h"

namespace vexil_ui::run {

namespace {

std::mutex g_url_mu;
std::optional<vexil_core::Channel<std::string>::Sender> g_url_sender;

// Qt ends the process when its platform cannot start; say why in one line instead.
bool display_reachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::string_view(platform).rfind("xcb", 0) != 0) return true;
  return x11::display_answers();
}

// The listening socket the entry passed down, when it is one: a listening local socket.
std::optional<shell::single_instance::Claim> inherited_claim() {
  const char* text = std::getenv(kInstanceFdVariable);
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  ::unsetenv(kInstanceFdVariable);
  if (end == text || *end != '\0' || fd < 3 || fd > 65535) return std::nullopt;
  int listening = 0;
  int domain = 0;
  socklen_t len = sizeof listening;
  socklen_t dlen = sizeof domain;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 ||
      !listening ||
      ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_DOMAIN, &domain, &dlen) != 0 ||
      domain != AF_UNIX)
    return std::nullopt;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  shell::single_instance::Claim claim;
  claim.kind = shell::single_instance::Claim::Kind::Listening;
  claim.listen_fd = static_cast<int>(fd);
  return claim;
}

// The components' lines into the diagnostic log, their warnings as warnings.
void log_component_line(vexil_core::diag::Level level, std::string_view line) {
  if (level == vexil_core::diag::Level::Warning) {
    shell::dlog::warn(line);
  } else {
    shell::dlog::log_line(line);
  }
}

}  // namespace

void open_urls(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    shell::dlog::log_line("url scheme: open " + run::url_commands::escape_controls(url));
    vexil_core::timeline::start("hand-off received");
    std::lock_guard lock(g_url_mu);
    if (g_url_sender && g_url_sender->send(url)) run::wake_url_task();
  }
}

int run(int argc, char** argv, LaunchHooks hooks) {
  const std::vector<std::string> urls = url_arguments(argc, argv);

  // 1. One instance per user: a later start hands its URLs over and ends.
  const std::optional<shell::single_instance::Claim> inherited = inherited_claim();
  const shell::single_instance::Claim claim =
      inherited ? *inherited : shell::single_instance::claim(urls);
  for (const shell::single_instance::RefusedText& refused : claim.refused)
    std::fprintf(stderr, "glimmet: %s\n", shell::single_instance::describe(refused).c_str());
  if (claim.kind == shell::single_instance::Claim::Kind::HandedOff)
    return claim.refused.empty() ? 0 : 1;
  if (claim.kind == shell::single_instance::Claim::Kind::NoAnswer) {
    const std::string line = shell::single_instance::describe_no_answer(claim.peer_pid);
    std::fprintf(stderr, "glimmet: %s\n", line.c_str());
    shell::dlog::warn("single-instance: " + line);
    return windows::app::instance_notice::run_no_answer_notice(argc, argv, claim.peer_pid);
  }
  if (claim.kind == shell::single_instance::Claim::Kind::Alone && !claim.why.empty())
    std::fprintf(stderr, "glimmet: running without the single-instance guard: %s\n",
                 claim.why.c_str());
  if (claim.kind == shell::single_instance::Claim::Kind::Blocked) {
    std::fprintf(stderr, "glimmet: cannot set up the instance socket: %s\n", claim.why.c_str());
    return 1;
  }
  actions::catch_termination_signals();
  // Without a display there is nothing to start: say so before anything else is written.
  ::setenv("QT_QPA_PLATFORM", "xcb", 0);
  if (!display_reachable()) {
    std::fputs("glimmet: no X11 display (is DISPLAY set?)\n", stderr);
    return 1;
  }

  // 3.-7. The services that exist before any window.
  const vexil_app::settings::Settings startup = vexil_app::settings::Settings::load();
  if (startup.advanced.verbose_log) shell::dlog::set_verbose(true);
  http::apply_proxy(startup.advanced.proxy);
  crash::init(startup.advanced);
  (void)vexil_core::diag::SINK.set(log_component_line);
  vexil_core::timeline::set_gate([] { return shell::dlog::verbose(); });

  // 8.-9. The URL queue, with the URLs of the command line first.
  auto [sender, receiver] = vexil_core::channel<std::string>();
  const shell::single_instance::SortedTexts own = shell::single_instance::sort_texts(urls);
  for (const std::string& url : own.accepted) (void)sender.send(url);
  for (const shell::single_instance::RefusedText& refused : own.refused) {
    const std::string line = shell::single_instance::describe(refused);
    std::fprintf(stderr, "glimmet: %s\n", line.c_str());
    shell::dlog::log_line("url scheme: " + line);
  }

  // 10.-11. The application object.
  QApplication app(argc, argv);
  QApplication::setApplicationName("Glimmet");
  QApplication::setDesktopFileName("glimmet");
  app.setQuitOnLastWindowClosed(false);
  x11::follow_screen_scales();

  // 13. The open-URL handler: URLs handed over by later starts.
  {
    std::lock_guard lock(g_url_mu);
    g_url_sender.emplace(std::move(sender));
  }
  std::unique_ptr<shell::single_instance::Server> server;
  if (claim.kind == shell::single_instance::Claim::Kind::Listening)
    server = std::make_unique<shell::single_instance::Server>(
        claim.listen_fd, [](const std::string& url) { open_urls({url}); },
        [] { state::dock_requests().request_reveal(); },
        [] { windows::open_shot_toast(i18n::manager::t("error-link-refused")); });
  actions::watch_termination_signals();

  // 14. The event loop, with the launch as its first event.
  std::unique_ptr<AppContext> context;
  QTimer::singleShot(0, &app, [&] {
    context = launch(std::move(receiver), hooks);
    if (!own.refused.empty()) windows::open_shot_toast(i18n::manager::t("error-link-refused"));
  });
  app.exec();
  // The editors' work started on its way to the disk when the quit began (a loop ended by the
  // session too): the process ends after it.
  (void)actions::kept_work_barrier().wait_clear(std::chrono::seconds(30));
  // Work still running on a worker lane when the static objects of the libraries go would crash
  // the exit; it gets a few seconds to end.
  (void)shell::finish_lanes(std::chrono::seconds(5));
  // A crash report still being sent is given up (it stays pending for the next start).
  crash::end_upload();
  {
    std::lock_guard lock(g_url_mu);
    g_url_sender.reset();
  }
  if (context) context->state().flush_settings();
  // After "Update Now": the new version takes this process over (returns only on failure).
  ::setenv(shell::kUpdateNoticeLocaleVariable, i18n::manager::current_locale().tag().c_str(), 1);
  shell::relaunch_if_requested();
  return 0;
}

}  // namespace vexil_ui::run
