#include "vexil_ui/shell/single_instance_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include "vexil_core/utf8.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/single_instance.h"

namespace vexil_ui::shell::single_instance {

Server::Server(int listen_fd, std::function<void(const std::string&)> on_text,
               std::function<void()> after_texts, std::function<void()> on_refused, QObject* parent)
    : QObject(parent),
      on_text_(std::move(on_text)),
      after_texts_(std::move(after_texts)),
      on_refused_(std::move(on_refused)) {
  thread_.setObjectName(QStringLiteral("vexil-handoff"));
  thread_.start();
  context_ = new QObject;
  context_->moveToThread(&thread_);
  QMetaObject::invokeMethod(
      context_,
      [this, listen_fd] {
        server_ = new QLocalServer(context_);
        server_->listen(static_cast<qintptr>(listen_fd));
        connect(server_, &QLocalServer::newConnection, server_, [this] { accept_pending(); });
      },
      Qt::BlockingQueuedConnection);
}

Server::~Server() {
  // The server and its connections go on their own thread, before it ends.
  QMetaObject::invokeMethod(
      context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void Server::accept_pending() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!peer_is_own_user(static_cast<int>(socket->socketDescriptor()), nullptr)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { read_from(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read_from(socket);
  }
}

void Server::read_from(QLocalSocket* socket) {
  // Frames are read once they are complete; the connection keeps what arrived so far.
  QByteArray buffer = socket->property("vexil_buffer").toByteArray() + socket->readAll();
  std::vector<std::string> texts;
  size_t at = 0;
  for (;;) {
    if (buffer.size() - static_cast<qsizetype>(at) < 4) {
      socket->setProperty("vexil_buffer", buffer);
      return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData() + at);
    const uint32_t len =
        (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    if (len == 0) break;
    // A start of this program never sends these; the whole hand-off is refused.
    if (len > kMaxTextBytes || texts.size() >= kMaxFrames) {
      dlog::log_line(std::string("single-instance: hand-off refused: ") +
                     (len > kMaxTextBytes ? "a link of " + std::to_string(len) + " bytes"
                                          : "more than " + std::to_string(kMaxFrames) + " frames"));
      socket->abort();
      return;
    }
    if (buffer.size() - static_cast<qsizetype>(at) < 4 + static_cast<qsizetype>(len)) {
      socket->setProperty("vexil_buffer", buffer);
      return;
    }
    texts.emplace_back(buffer.constData() + at + 4, len);
    at += 4 + len;
  }
  socket->setProperty("vexil_buffer", QByteArray());
  size_t links = 0;
  bool refused = false;
  for (const std::string& text : texts) {
    if (!text.empty() && text[0] == kNotice) {
      // What the start refused, made printable again: nothing in it can forge a line.
      dlog::log_line("single-instance: " + printable(std::string_view(text).substr(1), 400));
      refused = true;
    } else if (!vexil_core::utf8::valid(text)) {
      dlog::log_line("single-instance: " + describe({text, "not UTF-8"}));
      refused = true;
    } else if (++links > kMaxTexts) {
      dlog::log_line("single-instance: " + describe({text, "more than 256 links"}));
      refused = true;
    } else {
      on_text_(text);
    }
  }
  // What the hand-off asks of the windows runs on the main thread, after this answer.
  if (after_texts_) QMetaObject::invokeMethod(this, after_texts_, Qt::QueuedConnection);
  if (refused && on_refused_) QMetaObject::invokeMethod(this, on_refused_, Qt::QueuedConnection);
  socket->write(&kAck, 1);
  socket->flush();
  socket->disconnectFromServer();
}

}  // namespace vexil_ui::shell::single_instance
