// The control strip's media symbols, drawn: play, pause, the previous and next row, sound on
// and off. Drawn in the palette's button text colour at any size and scale; no icon theme is
// looked up (a desktop's themes take tens of milliseconds to search for a handful of names).
#pragma once

#include <QIcon>

namespace orv {

enum class MediaSymbol { kPlay, kPause, kPrevious, kNext, kSound, kMuted };

QIcon MediaIcon(MediaSymbol symbol);

}  // namespace orv
