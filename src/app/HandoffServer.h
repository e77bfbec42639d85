// The running copy's end of the hand-off: it answers senders on the window's thread without
// ever waiting on one. Each sender gets a few seconds to say its four-byte message; reads
// are bounded, and a sender that says anything else is dropped.
#pragma once

#include <QObject>

#include <map>
#include <memory>

#include "Handoff.h"
#include "HandoffChannel.h"

class QSocketNotifier;
class QTimer;

namespace orv {

class HandoffServer : public QObject {
 public:
  HandoffServer(std::unique_ptr<HandoffListener> listener, HandoffView& view,
                QObject* parent = nullptr);
  ~HandoffServer() override;

  // How long a sender may take to say its message, and how many are heard at once.
  static constexpr int kPeerTimeoutMs = 10000;
  static constexpr size_t kMostPeers = 16;

 private:
  struct Peer {
    int fd = -1;
    pid_t pid = 0;
    unsigned char bytes[4] = {};
    size_t got = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
  };
  void AcceptPeers();
  void ReadPeer(int fd);
  void ClosePeer(int fd);
  void Answer(const Peer& peer, int answer);

  std::unique_ptr<HandoffListener> listener_;
  HandoffReceiver receiver_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<int, Peer> peers_;
};

}  // namespace orv
