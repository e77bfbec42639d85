// The window system's connection, beyond what Qt does on its own.
#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace orv {

// Made before the application object and kept until it is made: settles how Qt is to talk
// to the window system, for this process alone (programs it starts later inherit nothing).
//
// On X11 Qt hands a window's pixels to the server through memory they share, and before it
// paints again where the server may still be reading, it waits for the server's answer to a
// request of its own. The control strip changes the same small places five times a second
// while something plays, so each of its repaints waited, and each wait woke Qt's X11 reader
// as well: three wake-ups a report instead of one. The program's windows are small, so their
// pixels go in the requests instead, which need no answer. A user who has set the choice for
// Qt keeps it.
class WindowSystemChoices {
 public:
  WindowSystemChoices();
  ~WindowSystemChoices();
  WindowSystemChoices(const WindowSystemChoices&) = delete;
  WindowSystemChoices& operator=(const WindowSystemChoices&) = delete;

 private:
  bool set_shared_memory_off_ = false;
};

// Sends the requests made of the window system so far (such as showing a window) now rather
// than at the next turn of the event loop, so that a window shown before a long step of the
// start-up appears while that step runs.
void SendWindowRequests();

// Where the system itself puts a new window of `size` that is not told where to go, on
// Windows; nullopt where the window manager places every new window (X11). Qt would centre
// such a window on the window that owns it.
std::optional<QPoint> SystemDefaultPosition(QSize size);

}  // namespace orv
