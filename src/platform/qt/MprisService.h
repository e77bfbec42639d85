// The player as the desktop's media panels and media keys reach it: an MPRIS 2 service
// (org.mpris.MediaPlayer2 and its Player interface) on a session bus connection. Nothing here
// waits for the bus: replies, signals and the request for the name are only sent.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>
#include <string>
#include <vector>

#include "playback/MprisPlayer.h"

namespace orv {

// What the root interface says of the program, and what it does for the panels.
struct MprisProgram {
  std::string identity;       // the program's name as the panels show it
  std::string desktop_entry;  // the desktop entry's file name without ".desktop"
  std::vector<std::string> uri_schemes;
  std::vector<std::string> mime_types;
  std::function<void()> raise;  // brings the window to the front
  std::function<void()> quit;   // closes the program the orderly way
};

class MprisService : public QDBusVirtualObject {
 public:
  static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
  static constexpr char kBusName[] = "org.mpris.MediaPlayer2.orvane";

  // Serves on `bus` at once; asks for kBusName, or, where another copy holds it, for a name
  // of this copy's own (kBusName + ".instance" + process id). `clock` gives seconds on a
  // steady clock.
  MprisService(QDBusConnection bus, MprisProgram program, PlayerCommands& player,
               PlaylistCommands& playlist, std::function<double()> clock = {});
  ~MprisService() override;
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // The state the player reported last.
  void Update(const PlaybackState& state);
  // The name granted on the bus; empty until the bus has answered.
  QString BusName() const { return bus_name_; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

 private:
  void RequestName(const QString& name, bool instance);
  // The answer to a call, and what it asks done once the answer is out.
  QDBusMessage Call(const QDBusMessage& message, std::function<void()>& action);
  QDBusMessage PropertyCall(const QDBusMessage& message, std::function<void()>& action);
  QVariant Property(const QString& interface, const QString& name) const;
  QVariantMap AllProperties(const QString& interface) const;
  QVariantMap Metadata() const;

  QDBusConnection bus_;
  MprisProgram program_;
  MprisPlayer player_;
  std::function<double()> clock_;
  QString bus_name_;
};

}  // namespace orv
