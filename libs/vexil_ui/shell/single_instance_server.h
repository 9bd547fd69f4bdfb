// The instance's side of the single-instance hand-off (see single_instance.h).
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vexil_ui::shell::single_instance {

// Serves hand-offs on a socket from claim(), on a thread of its own ("vexil-handoff"): a start is
// answered as soon as its texts are read, however long the main thread is busy (a flood of
// links, a long capture), so no start gives up on a running instance. Each text goes to
// `on_text` in order on that thread (it must be safe there: it queues the text); `after_texts`
// runs on the main thread once per hand-off, and `on_refused` once per hand-off that held a text
// the start or this server refused (already logged).
class Server : public QObject {
  Q_OBJECT

 public:
  Server(int listen_fd, std::function<void(const std::string&)> on_text,
         std::function<void()> after_texts, std::function<void()> on_refused = {},
         QObject* parent = nullptr);
  ~Server() override;

 private:
  void accept_pending();
  void read_from(QLocalSocket* socket);

  QThread thread_;
  QObject* context_ = nullptr;  // lives on thread_, owns the listening server and its sockets
  QLocalServer* server_ = nullptr;
  std::function<void(const std::string&)> on_text_;
  std::function<void()> after_texts_;
  std::function<void()> on_refused_;
};

}  // namespace vexil_ui::shell::single_instance
