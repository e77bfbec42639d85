// The files the ZIP reader touches, reached through the system's own calls: the archive, the
// file a member is unpacked into, and removing what was unpacked.
#pragma once

#include <unzip.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace orv {

// Opens the archive `path` with minizip. Only a regular file is opened, and opening never
// waits on whatever else carries an archive's name (a FIFO, a device). nullptr when it cannot
// be opened or minizip finds no archive in it.
unzFile OpenZipArchive(const std::string& path);

// The file a member's data is written into. Creating it replaces an older file of the name;
// a link standing at the name is replaced, never followed, and only a regular file is ever
// written. Closed when destroyed.
class MemberFile {
 public:
  // nullptr, with the system's reason in `error`, when the file cannot be created.
  static std::unique_ptr<MemberFile> Create(const std::string& path, std::string* error);
  ~MemberFile();
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;

  bool Write(const char* data, size_t size);
  // False when the file could not be stored whole.
  bool Close();

 private:
#ifdef _WIN32
  explicit MemberFile(void* handle) : handle_(handle) {}
  void* handle_;  // the file's HANDLE; null once closed
#else
  explicit MemberFile(int fd) : fd_(fd) {}
  int fd_;  // -1 once closed
#endif
};

}  // namespace orv
