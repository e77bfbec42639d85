#include "HandoffServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

namespace orv {

HandoffServer::HandoffServer(std::unique_ptr<HandoffListener> listener, HandoffView& view,
                             QObject* parent)
    : QObject(parent), listener_(std::move(listener)), receiver_(view) {
  notifier_ = new QSocketNotifier(listener_->fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptPeers(); });
}

HandoffServer::~HandoffServer() {
  for (auto& [fd, peer] : peers_) {
    delete peer.notifier;
    ::close(fd);
  }
  delete notifier_;
}

void HandoffServer::AcceptPeers() {
  while (std::optional<HandoffListener::Peer> accepted = listener_->Accept()) {
    if (peers_.size() >= kMostPeers) {
      ::close(accepted->fd);  // the sender sees the end and starts on its own
      continue;
    }
    const int fd = accepted->fd;
    Peer& peer = peers_[fd];
    peer.fd = fd;
    peer.pid = accepted->pid;
    peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(peer.notifier, &QSocketNotifier::activated, this, [this, fd] { ReadPeer(fd); });
    peer.timer = new QTimer(peer.notifier);
    peer.timer->setSingleShot(true);
    connect(peer.timer, &QTimer::timeout, this, [this, fd] { ClosePeer(fd); });
    peer.timer->start(kPeerTimeoutMs);
  }
}

void HandoffServer::ClosePeer(int fd) {
  const auto found = peers_.find(fd);
  if (found == peers_.end()) return;
  // Closed from inside its own signal, so it goes once control is back in the loop.
  found->second.notifier->setEnabled(false);
  found->second.timer->stop();
  found->second.notifier->deleteLater();
  ::close(fd);
  peers_.erase(found);
}

void HandoffServer::Answer(const Peer& peer, int answer) {
  const auto byte = static_cast<unsigned char>(answer);
  // One byte always fits; a sender that has gone is no error of ours.
  [[maybe_unused]] const ssize_t sent = ::send(peer.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void HandoffServer::ReadPeer(int fd) {
  const auto found = peers_.find(fd);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  const ssize_t got = ::recv(fd, peer.bytes + peer.got, sizeof peer.bytes - peer.got, 0);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    ClosePeer(fd);
    return;
  }
  peer.got += static_cast<size_t>(got);
  if (peer.got < sizeof peer.bytes) return;
  peer.got = 0;
  const uint32_t code = DecodeHandoffMessage(peer.bytes);
  if (code == WM_INSTANCE_QUERY) {
    Answer(peer, receiver_.AnswerQuery());
    return;
  }
  if (code != WM_INSTANCE_COMMANDLINE) {
    ClosePeer(fd);
    return;
  }
  int error = 0;
  std::optional<std::string> text = ReadHandoffBlock(listener_->folder(), peer.pid, &error);
  const HandoffReceiver::Request request =
      HandoffReceiver::ReadRequest(HandoffBlock{std::move(text), error});
  // The sender is done with us once it has the answer; the window may open dialogs after
  // this, and none of them keeps the sender waiting.
  Answer(peer, request.answer);
  ClosePeer(fd);
  receiver_.Carry(request);
}

}  // namespace orv
