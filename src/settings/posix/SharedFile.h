// Edits of a file that other programs edit at the same time, each by reading it and renaming a
// new copy over it (mimeapps.list: file managers, xdg-mime, GLib). Nothing of theirs may be
// lost to a copy of an older read.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orv {

// Gets the file's bytes (nullopt: there is no file) and sets `result` to what the file should
// hold (nullopt: no file). Returns 0, or a status that ends the edit with nothing written. It
// may run more than once, on newer bytes each time, and must then start afresh from them.
using SharedFileEdit = std::function<int(const std::optional<std::string>& current,
                                         std::optional<std::string>& result)>;

// Applies `edit` to the file at `path` (the file behind it when it is a symbolic link). The
// new copy goes into place only while the file still holds what the edit was made from:
// the file is read again just before the rename, and the rename swaps the two files, so
// that a write of another program that came in between is found, and the edit is made again
// on top of it. A result equal to the bytes read writes nothing. A new file takes the folder's
// usual permissions, a replaced one keeps its owner and bits.
// Returns 0, the edit's own status, or the system's error code (EINVAL for something that is
// not a regular file, EBUSY when the file kept changing under every try).
int EditSharedFile(const std::string& path, const SharedFileEdit& edit);

}  // namespace orv
