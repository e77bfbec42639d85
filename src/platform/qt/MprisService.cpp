/*
 * Publishes the player on the bus as an MPRIS object and turns the calls of panels into player
 * commands. handleMessage passes a call to the property or the method branch, sends the reply, and
 * only then runs the action that branch left behind. In the other direction, Update feeds the
 * playback state to player_ and broadcasts what it reports as changed. Property supplies the
 * values for Get, GetAll and the change signal alike, so the three agree. The introspection text,
 * the name tables and Property each name the properties and must be kept in step.
 */
#include "platform/qt/MprisService.h"

#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>

#include <chrono>

namespace orv {
namespace {

const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The bus answers RequestName with these (DBUS_REQUEST_NAME_REPLY_*).
constexpr quint32 kPrimaryOwner = 1;
// A reply code; the flag below has the same number but belongs to the request, so the two are not
// interchangeable.
constexpr quint32 kAlreadyOwner = 4;
// Has the bus refuse a taken name instead of queueing us for it, so that RequestName can fall back
// to another name without being handed this one later.
constexpr quint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE

// The default clock. It does not jump when the wall clock is set; its zero point is arbitrary, so
// only differences between two readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads the bytes as UTF-8; invalid sequences become replacement characters.
QString Text(const std::string& bytes) { return QString::fromStdString(bytes); }

QStringList Texts(const std::vector<std::string>& list) {
  QStringList texts;
  for (const std::string& entry : list) texts << Text(entry);
  return texts;
}

QDBusMessage BusCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                        QStringLiteral("/org/freedesktop/DBus"),
                                        QStringLiteral("org.freedesktop.DBus"), method);
}

// Bare interface elements without an enclosing node element, the form QDBusVirtualObject expects.
// The text only describes: the argument types are checked in Call and PropertyCall, and the value
// types follow from what Property returns.
const char kIntrospection[] = R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/>
  <method name="Quit"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="DesktopEntry" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/>
  <method name="Previous"/>
  <method name="Pause"/>
  <method name="PlayPause"/>
  <method name="Stop"/>
  <method name="Play"/>
  <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
  <method name="SetPosition">
    <arg name="TrackId" type="o" direction="in"/>
    <arg name="Position" type="x" direction="in"/>
  </method>
  <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
  <signal name="Seeked"><arg name="Position" type="x"/></signal>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Rate" type="d" access="readwrite"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Volume" type="d" access="readwrite"/>
  <property name="Position" type="x" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
)";

// GetAll walks these tables. A property that Property knows but no table names would answer Get
// and yet be absent from GetAll.
const char* const kRootProperties[] = {"CanQuit",           "CanRaise",     "HasTrackList",
                                       "Identity",          "DesktopEntry", "SupportedUriSchemes",
                                       "SupportedMimeTypes"};
const char* const kPlayerProperties[] = {
    "PlaybackStatus", "Rate",        "Metadata",  "Volume",        "Position",
    "MinimumRate",    "MaximumRate", "CanGoNext", "CanGoPrevious", "CanPlay",
    "CanPause",       "CanSeek",     "CanControl"};

}  // namespace

MprisService::MprisService(QDBusConnection bus, MprisProgram program, PlayerCommands& player,
                           PlaylistCommands& playlist, std::function<double()> clock)
    : bus_(std::move(bus)),
      program_(std::move(program)),
      player_(player, playlist),
      clock_(clock ? std::move(clock) : SteadySeconds) {
  // The object goes up before the name is asked for, so a panel that reacts to the name appearing
  // finds something that answers.
  bus_.registerVirtualObject(QLatin1String(kObjectPath), this);
  RequestName(QLatin1String(kBusName), false);
}

// The connection can live on in other copies of bus_, so a granted name has to be given back
// explicitly. The object is withdrawn first, and an empty bus_name_ means there is no name to
// release.
MprisService::~MprisService() {
  bus_.unregisterObject(QLatin1String(kObjectPath));
  if (!bus_name_.isEmpty()) {
    QDBusMessage release = BusCall(QStringLiteral("ReleaseName"));
    release << bus_name_;
    bus_.send(release);
  }
}

// Tries the given name and, if another connection holds it, one name with the process id added.
// `instance` marks that second try, so a second refusal ends the search with bus_name_ still
// empty. For process 4711, kBusName is followed by org.mpris.MediaPlayer2.orvane.instance4711.
void MprisService::RequestName(const QString& name, bool instance) {
  QDBusMessage call = BusCall(QStringLiteral("RequestName"));
  call << name << kDoNotQueue;
  // The watcher is a child of this service, so destroying the service drops a pending answer and
  // the callback cannot run on a dead object.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, name, instance](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<quint32> reply = *finished;
            finished->deleteLater();
            if (reply.isError()) return;
            if (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner) {
              bus_name_ = name;
            } else if (!instance) {
              RequestName(name + QStringLiteral(".instance") + QString::number(::getpid()), true);
            }
          });
}

// player_ decides from the state and the time which properties changed and whether the position
// jumped; this method turns that verdict into signals and sends nothing when there is neither.
void MprisService::Update(const PlaybackState& state) {
  const MprisPlayer::Changes changes = player_.Update(state, clock_());
  if (!changes.properties.empty()) {
    QVariantMap changed;
    for (const std::string& name : changes.properties) {
      const QString key = Text(name);
      // Read after player_ took the new state, so the signal carries the new values.
      changed.insert(key, Property(kPlayerInterface, key));
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), kPropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The empty list would name properties that changed without their value; here the values
    // travel in the signal itself.
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
  }
  // Panels count the position on by themselves during playback, so only a jump needs telling.
  if (changes.seeked_us) {
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath), kPlayerInterface,
                                                     QStringLiteral("Seeked"));
    // Qt marshals qlonglong as the declared type x; a plain long is a different type to it, even
    // where both have 64 bits.
    signal << qlonglong{*changes.seeked_us};
    bus_.send(signal);
  }
}

bool MprisService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  std::function<void()> action;
  const QDBusMessage reply = message.interface() == kPropertiesInterface
                                 ? PropertyCall(message, action)
                                 : Call(message, action);
  // A caller may ask for no reply; the action below runs all the same.
  if (message.isReplyRequired()) connection.send(reply);
  // Once the answer is out: a start may open a message box and wait for the user, and the
  // panel is not to wait with it.
  if (action) action();
  return true;
}

// Builds the reply and stores the effect in `action` without running it; an error reply leaves
// `action` empty, so a refused call changes nothing. D-Bus lets a caller omit the interface, in
// which case both are searched; no method name occurs in both, so the order does not matter.
QDBusMessage MprisService::Call(const QDBusMessage& message, std::function<void()>& action) {
  const QString& member = message.member();
  const QString& interface = message.interface();
  const QString signature = message.signature();
  const auto bad_arguments = [&] {
    return message.createErrorReply(QDBusError::InvalidArgs,
                                    QStringLiteral("Wrong arguments for ") + member);
  };
  if (interface.isEmpty() || interface == kRootInterface) {
    if (member == QLatin1String("Raise")) {
      // Empty when the program supplied no function: the call is then answered and nothing runs,
      // while CanRaise reads false. Quit works the same way.
      action = program_.raise;
      return message.createReply();
    }
    if (member == QLatin1String("Quit")) {
      action = program_.quit;
      return message.createReply();
    }
  }
  if (interface.isEmpty() || interface == kPlayerInterface) {
    // The methods without arguments share one path: the member's name selects a pointer to the
    // MprisPlayer method to call.
    const std::pair<const char*, void (MprisPlayer::*)()> plain[] = {
        {"Next", &MprisPlayer::Next},   {"Previous", &MprisPlayer::Previous},
        {"Pause", &MprisPlayer::Pause}, {"PlayPause", &MprisPlayer::PlayPause},
        {"Stop", &MprisPlayer::Stop},   {"Play", &MprisPlayer::Play},
    };
    for (const auto& [name, method] : plain) {
      if (member == QLatin1String(name)) {
        // The pointer is copied because `plain` is gone by the time the action runs, and C++17
        // does not let a lambda capture a structured binding by its name alone.
        action = [this, method = method] { (player_.*method)(); };
        return message.createReply();
      }
    }
    if (member == QLatin1String("Seek")) {
      // Tested before at(0), which needs an argument to be there. The match is exact: a 32-bit
      // offset, signature "i", is refused rather than widened.
      if (signature != QLatin1String("x")) return bad_arguments();
      action = [this, offset = message.arguments().at(0).toLongLong()] { player_.Seek(offset); };
      return message.createReply();
    }
    if (member == QLatin1String("SetPosition")) {
      // An object path, then a 64-bit integer; a track id sent as a plain string gives "sx" and is
      // refused.
      if (signature != QLatin1String("ox")) return bad_arguments();
      const QList<QVariant> arguments = message.arguments();
      action = [this, track = arguments.at(0).value<QDBusObjectPath>().path().toStdString(),
                position = arguments.at(1).toLongLong()] { player_.SetPosition(track, position); };
      return message.createReply();
    }
    if (member == QLatin1String("OpenUri")) {
      // The introspection text offers this method, so the answer is NotSupported rather than
      // UnknownMethod.
      return message.createErrorReply(QDBusError::NotSupported,
                                      QStringLiteral("Media are opened from the window"));
    }
  }
  return message.createErrorReply(
      QDBusError::UnknownMethod,
      QStringLiteral("No method ") + member + QStringLiteral(" in ") + interface);
}

// Get and GetAll are answered on the spot; only setting Volume fills `action`. The three branches
// test the signature together with the name, which keeps the indexes into `arguments` in range; a
// mismatch in either falls through to the error at the end.
QDBusMessage MprisService::PropertyCall(const QDBusMessage& message,
                                        std::function<void()>& action) {
  const QString& member = message.member();
  const QString signature = message.signature();
  const QList<QVariant> arguments = message.arguments();
  if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
    const QVariant value = Property(arguments.at(0).toString(), arguments.at(1).toString());
    // Property returns an invalid value for an unknown interface as well as an unknown name, so
    // Get reports both the same way.
    if (!value.isValid()) {
      return message.createErrorReply(QDBusError::UnknownProperty,
                                      QStringLiteral("No property ") + arguments.at(1).toString());
    }
    // Get is declared to return a variant. Without the wrapper, Volume would go out with signature
    // "d" instead of "v".
    return message.createReply(QVariant::fromValue(QDBusVariant(value)));
  }
  if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
    const QString interface = arguments.at(0).toString();
    // Needed before AllProperties, which takes anything but the root interface for the player's.
    if (interface != kRootInterface && interface != kPlayerInterface) {
      return message.createErrorReply(QDBusError::UnknownInterface,
                                      QStringLiteral("No interface ") + interface);
    }
    return message.createReply(AllProperties(interface));
  }
  if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
    const QString interface = arguments.at(0).toString();
    const QString name = arguments.at(1).toString();
    const QVariant value = arguments.at(2).value<QDBusVariant>().variant();
    if (interface != kPlayerInterface ||
        (name != QLatin1String("Volume") && name != QLatin1String("Rate"))) {
      return message.createErrorReply(QDBusError::PropertyReadOnly,
                                      QStringLiteral("Read only: ") + name);
    }
    if (value.metaType().id() != QMetaType::Double) {
      return message.createErrorReply(QDBusError::InvalidSignature,
                                      name + QStringLiteral(" takes a double"));
    }
    // The player plays at its own rate only.
    if (name == QLatin1String("Volume")) {
      action = [this, volume = value.toDouble()] { player_.SetVolume(volume); };
    }
    // Rate gets this same reply with no action behind it and goes on reading 1.0.
    return message.createReply();
  }
  return message.createErrorReply(QDBusError::UnknownMethod,
                                  QStringLiteral("No method ") + member + QStringLiteral(" (") +
                                      signature + QStringLiteral(") in ") + kPropertiesInterface);
}

// An invalid QVariant means there is no such property. The C++ type of each result decides its
// type on the bus: bool gives b, QString s, QStringList as, double d, qlonglong x and QVariantMap
// a{sv}. Changing one therefore means changing kIntrospection too.
QVariant MprisService::Property(const QString& interface, const QString& name) const {
  const auto is = [&name](const char* wanted) { return name == QLatin1String(wanted); };
  if (interface == kRootInterface) {
    if (is("CanQuit")) return bool{program_.quit != nullptr};
    if (is("CanRaise")) return bool{program_.raise != nullptr};
    if (is("HasTrackList")) return false;
    if (is("Identity")) return Text(program_.identity);
    if (is("DesktopEntry")) return Text(program_.desktop_entry);
    if (is("SupportedUriSchemes")) return Texts(program_.uri_schemes);
    if (is("SupportedMimeTypes")) return Texts(program_.mime_types);
    return {};
  }
  if (interface != kPlayerInterface) return {};
  const MprisPlayerProperties properties = player_.Properties();
  if (is("PlaybackStatus")) return Text(properties.playback_status);
  // Equal minimum and maximum tell panels that the speed cannot be changed.
  if (is("Rate") || is("MinimumRate") || is("MaximumRate")) return 1.0;
  if (is("Metadata")) return Metadata();
  if (is("Volume")) return properties.volume;
  // MPRIS counts time in microseconds: a minute and a half into a film reads as 90000000.
  if (is("Position")) return qlonglong{player_.PositionUs()};
  if (is("CanGoNext")) return properties.can_go_next;
  if (is("CanGoPrevious")) return properties.can_go_previous;
  if (is("CanPlay") || is("CanControl")) return true;
  if (is("CanPause")) return properties.can_pause;
  if (is("CanSeek")) return properties.can_seek;
  return {};
}

QVariantMap MprisService::AllProperties(const QString& interface) const {
  QVariantMap all;
  // Generic because the tables are arrays of different lengths, 7 and 13 names; taking them by
  // reference keeps the length the loop needs.
  const auto add = [&](const auto& names) {
    for (const char* name : names) {
      const QString key = QLatin1String(name);
      all.insert(key, Property(interface, key));
    }
  };
  if (interface == kRootInterface) {
    add(kRootProperties);
  } else {
    add(kPlayerProperties);
  }
  return all;
}

// Holds only what is known: a missing key tells panels the value is unknown, where a length of
// zero or an empty address would pass for a fact.
QVariantMap MprisService::Metadata() const {
  const MprisPlayerProperties properties = player_.Properties();
  QVariantMap metadata;
  // Sent as an object path, not a string, so track_id must be a well-formed path; QDBusObjectPath
  // drops a malformed one. SetPosition takes a track id of the same type.
  metadata.insert(QStringLiteral("mpris:trackid"),
                  QVariant::fromValue(QDBusObjectPath(Text(properties.track_id))));
  // Without a track the map still carries the id that says so, and nothing else.
  if (properties.track_id == kMprisNoTrack) return metadata;
  if (properties.length_us) {
    metadata.insert(QStringLiteral("mpris:length"), qlonglong{*properties.length_us});
  }
  metadata.insert(QStringLiteral("xesam:title"), Text(properties.title));
  if (!properties.url.empty()) metadata.insert(QStringLiteral("xesam:url"), Text(properties.url));
  return metadata;
}

QString MprisService::introspect(const QString& /*path*/) const {
  return QLatin1String(kIntrospection);
}

}  // namespace orv
