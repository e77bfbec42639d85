// File-system facts the player's command line depends on.
#pragma once

#include <optional>
#include <string>

namespace orv {

// A folder only this user can use (mode 0700, owned by the user, not a link):
// $XDG_RUNTIME_DIR/orvane/, else $TMPDIR/orvane-<uid>/ or /tmp/orvane-<uid>/ (a link or file
// of this user there is replaced), else, when another user holds that name,
// $XDG_CACHE_HOME/orvane/run/ or ~/.cache/orvane/run/. With a trailing '/'; nullopt when no
// such folder can be made safely, which is said once on the standard error.
std::optional<std::string> PrivateTempFolder();

// True when the path lies on a local disk or in memory (ext4, xfs, btrfs, tmpfs, ...), and
// not on a network, an optical disc or a removable device. Text that is not an absolute path
// (a URL, "dvd://1") is not local.
bool IsLocalDisk(const std::string& path);

}  // namespace orv
