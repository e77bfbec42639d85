// The optical drives of this machine and the labels of the discs in them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The optical drives of this machine, in the system's order: on Linux the device paths of
// the drives (/dev/sr0, /dev/sr1, ...), on Windows the drive letters with their colon (D:,
// E:, ...).
std::vector<std::string> ListOpticalDrives();

// The volume label of the disc in `drive`, an entry of ListOpticalDrives (on Linux also a
// disc image file). An empty label is a label too. nullopt when there is no disc or it
// cannot be read. No error box of the system is shown for a drive without a disc.
//
// This may block: a spinning drive can take seconds to answer. Call it off the window's
// thread.
std::optional<std::string> ReadVolumeLabel(const std::string& drive);

// A label as the drive list may show it: a disc can carry any bytes, so control characters
// and bytes that are no UTF-8 each become U+FFFD, the replacement character.
std::string DisplayedLabel(std::string_view label);

// The drive letters of `drive_mask` (bit 0 for A: up to bit 25 for Z:) for which
// `is_optical` holds, in letter order, each as the letter and a colon.
std::vector<std::string> OpticalDriveLetters(uint32_t drive_mask,
                                             const std::function<bool(char letter)>& is_optical);

#ifndef _WIN32
// The Linux forms over given folders.

// The optical drives: the entries of `sys_block` named "sr" and a number, in the order of
// their numbers (sr2 before sr10), each as `dev` + "/" + name.
std::vector<std::string> ListOpticalDrives(const std::string& sys_block, const std::string& dev);

// The volume label of the disc in `device` (a drive or a disc image file): the name of a
// link in `by_label` that leads to the device, else the volume identifier of the disc's ISO
// 9660 primary volume descriptor. nullopt also when it holds no ISO 9660 file system. Only
// block devices and regular files are read; anything else (a FIFO, a terminal) is refused
// before it is opened, so it cannot hold the caller.
std::optional<std::string> ReadVolumeLabel(const std::string& device, const std::string& by_label);

// Undoes the escapes udev writes into link names ("\x20" for a blank); any other backslash
// stays as it is.
std::string DecodeUdevName(const std::string& name);
#endif

}  // namespace orv
