// A file held open by "another program" for as long as the object lives: Windows lets the
// holder say what others may do with the file meanwhile (its share mode), and refuses them the
// rest. POSIX has no such refusal, so this exists on Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

#include "TempFolder.h"

namespace orv::testing {

class HeldFile {
 public:
  // `share` 0 keeps everybody else out, reading included.
  HeldFile(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileW(FsPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Sets or clears the read-only attribute.
inline bool SetReadOnly(const std::string& path, bool read_only) {
  return SetFileAttributesW(FsPath(path).c_str(),
                            read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace orv::testing

#endif  // _WIN32
