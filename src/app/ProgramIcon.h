// The program's icon, built into the program so that a copy of the program folder anywhere
// shows it too.
#pragma once

#include <QIcon>

#include <cstdint>

namespace orv {

// One size of the icon as runs of equal pixels (ARGB, not premultiplied), row after row:
// the pictures are mostly flat colour, so the runs are few and are drawn at once, where a
// compressed picture costs a start more than any other single step.
struct ProgramIconRun {
  std::uint32_t count;
  std::uint32_t argb;
};
struct ProgramIconPicture {
  int size;  // width and height
  const ProgramIconRun* runs;
  int run_count;
};

// The sizes the desktop's icon theme gets (packaging/icons), smallest first; made at build time.
extern const ProgramIconPicture kProgramIconPictures[];
extern const int kProgramIconPictureCount;

// Each size is drawn when it is asked for and kept by no one, so the icon costs no memory
// between the moments a window system takes it.
QIcon ProgramIcon();

}  // namespace orv
