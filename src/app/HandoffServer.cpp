#include "app/HandoffServer.h"

#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif
#include <QTimer>

#include <cerrno>
#include <chrono>

#include "util/ui/PostTo.h"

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
  carry_timer_ = new QTimer(this);
  carry_timer_->setSingleShot(true);
  carry_timer_->setInterval(0);
  connect(carry_timer_, &QTimer::timeout, this, [this] { CarryNext(); });
}

HandoffServer::~HandoffServer() {
  // Readings still under way tell this server when they are done.
  for (Taken& taken : taken_) {
    if (taken.worker.valid()) taken.worker.wait();
  }
  // The watchers go before the channels they watch.
  for (auto& [id, peer] : peers_) delete peer.notifier;
  peers_.clear();
  delete notifier_;
}

void HandoffServer::AcceptPeers() {
  while (peers_.size() < kMostPeers) {
    std::unique_ptr<HandoffConnection> accepted = listener_->Accept();
    if (!accepted) return;
    const int id = next_peer_++;
    Peer& peer = peers_[id];
    peer.connection = std::move(accepted);
    peer.notifier = Watch(peer.connection->handle(), [this, id] { ReadPeer(id); });
    peer.timer = new QTimer(peer.notifier);
    peer.timer->setSingleShot(true);
    connect(peer.timer, &QTimer::timeout, this, [this, id] { ClosePeer(id, /*gone=*/true); });
    peer.timer->start(kPeerTimeoutMs);
  }
  // The others wait in the system's queue until a place is free.
  notifier_->setEnabled(false);
}

void HandoffServer::ClosePeer(int id, bool gone) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  // Closed from inside its own signal, so the watcher goes once control is back in the loop;
  // until then it watches nothing.
  found->second.notifier->setEnabled(false);
  found->second.timer->stop();
  found->second.notifier->deleteLater();
  peers_.erase(found);
  notifier_->setEnabled(true);
  // A sender killed after writing its block never removes it.
  if (gone) RemoveStaleHandoffBlocks(listener_->folder());
}

void HandoffServer::CarryNext(bool wait) {
  if (carrying_ || taken_.empty()) return;
  Taken& taken = taken_.front();
  if (!taken.request) {
    if (!wait && taken.reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    taken.request = taken.reading.get();
  }
  carrying_ = true;
  const bool done = receiver_.CarryPart(*taken.request);
  carrying_ = false;
  if (done) taken_.pop_front();
  if (!taken_.empty()) carry_timer_->start();
}

void HandoffServer::CarryTaken() {
  carry_timer_->stop();
  while (!carrying_ && !taken_.empty()) CarryNext(/*wait=*/true);
}

void HandoffServer::ReadPeer(int id) {
  const auto found = peers_.find(id);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  const long got = peer.connection->Receive(peer.bytes + peer.got, sizeof peer.bytes - peer.got);
  if (got == 0) return;
  if (got < 0) {
    ClosePeer(id, /*gone=*/true);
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
    ClosePeer(id, /*gone=*/false);
    return;
  }
  int error = 0;
  std::optional<std::string> text =
      TakeHandoffBlock(listener_->folder(), peer.connection->sender(), &error);
  // The sender is done with us once it has the answer; the window may open dialogs after
  // this, and none of them keeps the sender waiting.
  peer.connection->Answer(text ? 1 : 0);
  ClosePeer(id, /*gone=*/false);
  // A block its sender withdrew (its time was up) is the sender's to open: nothing to show.
  if (!text && error == ENOENT) return;
  Taken& taken = taken_.emplace_back();
  if (!text) {
    taken.request = HandoffReceiver::ReadRequest({std::nullopt, error});
    carry_timer_->start();
    return;
  }
  // Splitting tens of thousands of names would hold the window: a worker does it, and says
  // when it is done.
  auto promise = std::make_shared<std::promise<HandoffReceiver::Request>>();
  taken.reading = promise->get_future();
  taken.worker = std::async(
      std::launch::async, [timer = carry_timer_, promise, text = std::move(text)]() mutable {
        promise->set_value(HandoffReceiver::ReadRequest({std::move(text), 0}));
        PostTo(timer, [timer] { timer->start(); });
      });
}

}  // namespace orv
