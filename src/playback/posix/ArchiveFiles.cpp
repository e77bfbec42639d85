#include "playback/ArchiveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/FileIo.h"
#include "util/Utils.h"

namespace orv {
namespace {

// The archive is opened the way every file is read (a FIFO or a device named like an archive
// never holds the window); minizip then reads it through the C library as usual.
voidpf OpenArchiveFile(voidpf, const void* filename, int) {
  int error = 0;
  FileHandle fd = OpenForReading(static_cast<const char*>(filename), &error);
  if (!fd) return nullptr;
  FILE* file = ::fdopen(fd.get(), "rb");
  if (file != nullptr) fd.Release();
  return file;
}

}  // namespace

unzFile OpenZipArchive(const std::string& path) {
  zlib_filefunc64_def functions{};
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = OpenArchiveFile;
  return unzOpen2_64(path.c_str(), &functions);
}

std::unique_ptr<MemberFile> MemberFile::Create(const std::string& path, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
  // Without O_NONBLOCK a FIFO planted at the name would hold the open until a reader came.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = SystemErrorText(errno);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "Not a regular file\n";
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<MemberFile>(new MemberFile(fd));
}

MemberFile::~MemberFile() { Close(); }

bool MemberFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool MemberFile::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

}  // namespace orv
