// The optical drives of this machine and the labels of the discs in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The optical drives: the entries of `sys_block` named "sr" and a number, in the order of
// their numbers (sr2 before sr10), each as `dev` + "/" + name.
std::vector<std::string> ListOpticalDrives(const std::string& sys_block = "/sys/block",
                                           const std::string& dev = "/dev");

// The volume label of the disc in `device` (a drive or a disc image file): the name of a
// link in `by_label` that leads to the device, else the volume identifier of the disc's ISO
// 9660 primary volume descriptor. An empty label is a label too. nullopt when there is no
// disc, the device cannot be read, or it holds no ISO 9660 file system. Only block devices
// and regular files are read; anything else (a FIFO, a terminal) is refused before it is
// opened, so it cannot hold the caller.
//
// This may block: a spinning drive can take seconds to answer. Call it off the window's
// thread.
std::optional<std::string> ReadVolumeLabel(const std::string& device,
                                           const std::string& by_label = "/dev/disk/by-label");

// Undoes the escapes udev writes into link names ("\x20" for a blank); any other backslash
// stays as it is.
std::string DecodeUdevName(const std::string& name);

}  // namespace orv
