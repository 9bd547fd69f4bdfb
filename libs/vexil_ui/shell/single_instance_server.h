// The instance's side of the single-instance hand-off (see single_instance.h).
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vexil_ui::shell::single_instance {

// Serves hand-offs on a socket from claim(); each text goes to `on_text` in order, then
// `after_texts` runs once per hand-off. Lives on the main thread.
class Server : public QObject {
  Q_OBJECT

 public:
  Server(int listen_fd, std::function<void(const std::string&)> on_text,
         std::function<void()> after_texts, QObject* parent = nullptr);
  ~Server() override;

  // Runs once per hand-off that held a text the start or this server refused (already logged).
  void set_on_refused(std::function<void()> on_refused) { on_refused_ = std::move(on_refused); }

 private:
  void accept_pending();
  void read_from(QLocalSocket* socket);

  QLocalServer* server_;
  std::function<void(const std::string&)> on_text_;
  std::function<void()> after_texts_;
  std::function<void()> on_refused_;
};

}  // namespace vexil_ui::shell::single_instance
