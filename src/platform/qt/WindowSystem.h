// The window system's connection, beyond what Qt does on its own.
#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace orv {

// Sends the requests made of the window system so far (such as showing a window) now rather
// than at the next turn of the event loop, so that a window shown before a long step of the
// start-up appears while that step runs.
void SendWindowRequests();

// Where the system itself puts a new window of `size` that is not told where to go, on
// Windows; nullopt where the window manager places every new window (X11). Qt would centre
// such a window on the window that owns it.
std::optional<QPoint> SystemDefaultPosition(QSize size);

}  // namespace orv
