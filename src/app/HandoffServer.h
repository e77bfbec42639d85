// The running copy's end of the hand-off: it answers senders on the window's thread without
// ever waiting on one. Each sender gets a few seconds to say its four-byte message; reads
// are bounded, and a sender that says anything else is dropped. A sender is answered as soon
// as its block is taken; a worker thread splits the command line, and the window acts on the
// taken command lines afterwards, in the order they came, one part per turn of the event
// loop (a long list goes in a slice of rows at a time), so that many senders at once are all
// answered in time, none waits behind the window's work, and the window keeps answering
// while it takes tens of thousands of names.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>

#include "core/Handoff.h"
#include "platform/HandoffChannel.h"

class QTimer;
#ifdef _WIN32
class QWinEventNotifier;
#else
class QSocketNotifier;
#endif

namespace orv {

class HandoffServer : public QObject {
 public:
  HandoffServer(std::unique_ptr<HandoffListener> listener, HandoffView& view,
                QObject* parent = nullptr);
  ~HandoffServer() override;

  // How long a sender may take to say its message, and how many are heard at once; further
  // ones wait in the system's queue until a place is free.
  static constexpr int kPeerTimeoutMs = 10000;
  static constexpr size_t kMostPeers = 256;

  // Acts on every command line already taken and not yet wholly acted on: their senders
  // were told the files are here, so a window that is going still takes them before it
  // saves.
  void CarryTaken();

 private:
#ifdef _WIN32
  using Notifier = QWinEventNotifier;
#else
  using Notifier = QSocketNotifier;
#endif
  struct Peer {
    std::unique_ptr<HandoffConnection> connection;
    unsigned char bytes[4] = {};
    size_t got = 0;
    Notifier* notifier = nullptr;
    QTimer* timer = nullptr;
  };
  Notifier* Watch(HandoffHandle handle, std::function<void()> ready);
  void AcceptPeers();
  void ReadPeer(int id);
  // `gone`: the sender went or fell silent before it was served.
  void ClosePeer(int id, bool gone);
  // A command line taken from its block, split on a worker thread.
  struct Taken {
    std::future<void> worker;
    std::future<HandoffReceiver::Request> reading;
    std::optional<HandoffReceiver::Request> request;  // once read
  };
  // Does the next part of the oldest taken command line, unless the window is still acting
  // on one (a dialog it opened runs the event loop) or its reading is not done yet (it says
  // so when it is); `wait`: waits for the reading instead.
  void CarryNext(bool wait = false);

  std::unique_ptr<HandoffListener> listener_;
  HandoffReceiver receiver_;
  Notifier* notifier_ = nullptr;
  std::map<int, Peer> peers_;
  int next_peer_ = 0;
  std::deque<Taken> taken_;
  QTimer* carry_timer_ = nullptr;
  bool carrying_ = false;
};

}  // namespace orv
