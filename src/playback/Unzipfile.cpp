#include "Unzipfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "FileIo.h"
#include "PathRules.h"
#include "Text.h"
#include "Utils.h"

namespace orv {
namespace {

// Member names are relative paths inside the archive; anything that could reach outside
// the folder it is unpacked into is refused.
bool IsSafeMemberName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The archive is opened the way every file is read (a FIFO or a device named like an archive
// never holds the window); minizip then reads it through the C library as usual.
voidpf OpenArchive(voidpf, const void* filename, int) {
  int error = 0;
  FileHandle fd = OpenForReading(static_cast<const char*>(filename), &error);
  if (!fd) return nullptr;
  FILE* file = ::fdopen(fd.get(), "rb");
  if (file != nullptr) fd.Release();
  return file;
}

// minizip takes an end record found at the very start of the file for none found, and that
// is where it stands in an archive without members: such an archive is recognised here.
bool IsEmptyArchive(const std::string& path) {
  constexpr size_t kEndRecord = 22;
  constexpr size_t kLongest = kEndRecord + 0xFFFF;  // with the longest archive comment
  int error = 0;
  const FileHandle fd = OpenForReading(path, &error);
  if (!fd) return false;
  std::string bytes(kLongest + 1, '\0');
  const ssize_t got = ::pread(fd.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) return false;
  bytes.resize(static_cast<size_t>(got));
  if (bytes.size() < kEndRecord || bytes.size() > kLongest) return false;
  // Signature, then disk numbers, member counts, directory size and offset: all zero.
  if (bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
  for (size_t i = 4; i < 20; ++i) {
    if (bytes[i] != '\0') return false;
  }
  const size_t comment = static_cast<unsigned char>(bytes[20]) |
                         static_cast<size_t>(static_cast<unsigned char>(bytes[21])) << 8;
  return bytes.size() == kEndRecord + comment;
}

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

std::unique_ptr<TUnZipFileStream> TUnZipFileStream::Open(unzFile archive, std::string* error) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile(archive) != UNZ_OK) {
    *error = "The archive member cannot be opened.";
    return nullptr;
  }
  return std::unique_ptr<TUnZipFileStream>(new TUnZipFileStream(archive, info));
}

TUnZipFileStream::TUnZipFileStream(unzFile archive, const unz_file_info64& info)
    : archive_(archive), info_(info) {}

TUnZipFileStream::~TUnZipFileStream() { unzCloseCurrentFile(archive_); }

size_t TUnZipFileStream::Read(char* buffer, size_t count) {
  const unsigned chunk = static_cast<unsigned>(std::min<size_t>(count, 1u << 30));
  const int got = unzReadCurrentFile(archive_, buffer, chunk);
  if (got <= 0) return 0;
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

std::unique_ptr<TUnZipFile> TUnZipFile::Open(const std::string& path, std::string* error) {
  zlib_filefunc64_def functions{};
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = OpenArchive;
  const unzFile archive = unzOpen2_64(path.c_str(), &functions);
  if (archive == nullptr && IsEmptyArchive(path)) {
    return std::unique_ptr<TUnZipFile>(new TUnZipFile(nullptr, path));
  }
  if (archive == nullptr) {
    *error = "Cannot open the archive " + path + ".";
    return nullptr;
  }
  return std::unique_ptr<TUnZipFile>(new TUnZipFile(archive, path));
}

TUnZipFile::TUnZipFile(unzFile archive, std::string path)
    : archive_(archive), path_(std::move(path)) {}

TUnZipFile::~TUnZipFile() {
  if (archive_ != nullptr) unzClose(archive_);
}

bool TUnZipFile::ReadCurrentMember(TUnZipFileRec_s& record) {
  // First the record alone, to learn the name's length; then the name.
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  std::string name(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(archive_, &info, name.data(), static_cast<uLong>(name.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  current_ = {std::move(name), info};
  record = current_;
  return true;
}

bool TUnZipFile::FindFirstMember(TUnZipFileRec_s& record) {
  return archive_ != nullptr && unzGoToFirstFile(archive_) == UNZ_OK && ReadCurrentMember(record);
}

bool TUnZipFile::FindNextMember(TUnZipFileRec_s& record) {
  return archive_ != nullptr && unzGoToNextFile(archive_) == UNZ_OK && ReadCurrentMember(record);
}

std::unique_ptr<TUnZipFileStream> TUnZipFile::OpenCurrentMember(std::string* error) {
  if (archive_ == nullptr) {
    *error = "The archive " + path_ + " has no members.";
    return nullptr;
  }
  return TUnZipFileStream::Open(archive_, error);
}

std::string TUnZipFile::ExtractCurrentMember(const std::string& folder) {
  if (!IsSafeMemberName(current_.Name)) {
    return "The archive " + path_ +
           " holds a member whose name leaves its folder: " + current_.Name;
  }
  if (current_.Info.uncompressed_size > kMaxSubtitleBytes) {
    return "The archive " + path_ + " holds " + current_.Name + " of " +
           Megabytes(current_.Info.uncompressed_size) + " MB, which is too large for a subtitle " +
           "(at most " + Megabytes(kMaxSubtitleBytes) + " MB); it is not unpacked.";
  }
  std::string error;
  const std::unique_ptr<TUnZipFileStream> stream = OpenCurrentMember(&error);
  if (!stream) return error;

  const std::string target = folder + current_.Name;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(target.c_str());
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "Cannot create file " + target + ". " + SystemErrorText(errno);

  char buffer[65536];
  // The stream ends at the member's recorded size, which has been checked above.
  uint64_t left = stream->Size();
  bool complete = true;
  while (left > 0 && complete) {
    const size_t got = stream->Read(buffer, std::min<uint64_t>(left, sizeof buffer));
    complete = got > 0 && ::write(fd, buffer, got) == static_cast<ssize_t>(got);
    left -= complete ? got : 0;
  }
  if (::close(fd) != 0) complete = false;
  if (!complete) {
    ::unlink(target.c_str());
    return "Cannot read " + current_.Name + " from the archive " + path_ + ".";
  }
  return {};
}

ZipSubtitleResult ExtractZipSubtitle(const std::string& archive, const std::string& temp_folder) {
  std::string error;
  const std::unique_ptr<TUnZipFile> zip = TUnZipFile::Open(archive, &error);
  if (!zip) return {{}, error};
  TUnZipFileRec_s record;
  for (bool found = zip->FindFirstMember(record); found; found = zip->FindNextMember(record)) {
    const std::string extension = AsciiUpper(FileExtension(record.Name));
    if (extension == ".SUB" || extension == ".SRT") {
      error = zip->ExtractCurrentMember(temp_folder);
      if (!error.empty()) return {{}, error};
      return {temp_folder + record.Name, {}};
    }
  }
  return {};
}

SubtitleUnpacker::~SubtitleUnpacker() {
  // Only this run's players used them, and they have ended or are being stopped.
  for (const std::string& path : unpacked_) ::unlink(path.c_str());
}

ZipSubtitleResult SubtitleUnpacker::Extract(const std::string& archive,
                                            const std::string& temp_folder) {
  ZipSubtitleResult result = ExtractZipSubtitle(archive, temp_folder);
  if (!result.path.empty()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(unpacked_.begin(), unpacked_.end(), result.path) == unpacked_.end()) {
      unpacked_.push_back(result.path);
    }
  }
  return result;
}

}  // namespace orv
