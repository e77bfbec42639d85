#include "HandoffServer.h"

#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif
#include <QTimer>

namespace orv {
// Calls `ready` whenever `handle` has something.
HandoffServer::Notifier* HandoffServer::Watch(HandoffHandle handle, std::function<void()> ready) {
#ifdef _WIN32
  auto* notifier = new QWinEventNotifier(handle, this);
#else
  auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, this);
#endif
  connect(notifier, &Notifier::activated, this, std::move(ready));
  return notifier;
}

HandoffServer::HandoffServer(std::unique_ptr<HandoffListener> listener, HandoffView& view,
                             QObject* parent)
    : QObject(parent), listener_(std::move(listener)), receiver_(view) {
  notifier_ = Watch(listener_->handle(), [this] { AcceptPeers(); });
}

HandoffServer::~HandoffServer() {
  // The watchers go before the channels they watch.
  for (auto& [id, peer] : peers_) delete peer.notifier;
  peers_.clear();
  delete notifier_;
}

void HandoffServer::AcceptPeers() {
  while (std::unique_ptr<HandoffConnection> accepted = listener_->Accept()) {
    // Dropping a sender closes its channel: it sees the end and starts on its own.
    if (peers_.size() >= kMostPeers) continue;
    const int id = next_peer_++;
    Peer& peer = peers_[id];
    peer.connection = std::move(accepted);
    peer.notifier = Watch(peer.connection->handle(), [this, id] { ReadPeer(id); });
    peer.timer = new QTimer(peer.notifier);
    peer.timer->setSingleShot(true);
    connect(peer.timer, &QTimer::timeout, this, [this, id] { ClosePeer(id); });
    peer.timer->start(kPeerTimeoutMs);
  }
}

void HandoffServer::ClosePeer(int id) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  // Closed from inside its own signal, so the watcher goes once control is back in the loop;
  // until then it watches nothing.
  found->second.notifier->setEnabled(false);
  found->second.timer->stop();
  found->second.notifier->deleteLater();
  peers_.erase(found);
}

void HandoffServer::ReadPeer(int id) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  const long got = peer.connection->Receive(peer.bytes + peer.got, sizeof peer.bytes - peer.got);
  if (got == 0) return;
  if (got < 0) {
    ClosePeer(id);
    return;
  }
  peer.got += static_cast<size_t>(got);
  if (peer.got < sizeof peer.bytes) return;
  peer.got = 0;
  const uint32_t code = DecodeHandoffMessage(peer.bytes);
  if (code == WM_INSTANCE_QUERY) {
    peer.connection->Answer(static_cast<unsigned char>(receiver_.AnswerQuery()));
    return;
  }
  if (code != WM_INSTANCE_COMMANDLINE) {
    ClosePeer(id);
    return;
  }
  int error = 0;
  std::optional<std::string> text =
      ReadHandoffBlock(listener_->folder(), peer.connection->sender(), &error);
  const HandoffReceiver::Request request =
      HandoffReceiver::ReadRequest(HandoffBlock{std::move(text), error});
  // The sender is done with us once it has the answer; the window may open dialogs after
  // this, and none of them keeps the sender waiting.
  peer.connection->Answer(static_cast<unsigned char>(request.answer));
  ClosePeer(id);
  receiver_.Carry(request);
}

}  // namespace orv
