// The window system's connection, beyond what Qt does on its own.
#pragma once

namespace orv {

// Sends the requests made of the window system so far (such as showing a window) now rather
// than at the next turn of the event loop, so that a window shown before a long step of the
// start-up appears while that step runs.
void SendWindowRequests();

}  // namespace orv
