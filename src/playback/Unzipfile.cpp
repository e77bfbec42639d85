/*
 * Finds the first subtitle in a ZIP archive and writes it to a folder, checking its name and
 * recorded size before anything is created. ExtractZipSubtitle walks the members through
 * TUnZipFile, which unpacks the chosen one through a TUnZipFileStream; SubtitleUnpacker remembers
 * the results and removes them at the end. The archive handle has a single current member, shared
 * by the walk and the stream. A stream must therefore be destroyed before the walk moves on and
 * before its TUnZipFile closes the handle.
 */
#include "playback/Unzipfile.h"

#include <algorithm>
#include <optional>

#include "playback/ArchiveFiles.h"
#include "util/FileIo.h"
#include "util/PathRules.h"
#include "util/Text.h"

namespace orv {
namespace {

// On Windows a member name is a Windows path once it reaches the system.
#ifdef _WIN32
constexpr PathStyle kMemberNameStyle = PathStyle::kWindows;
#else
constexpr PathStyle kMemberNameStyle = PathStyle::kPosix;
#endif

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "..", and what Windows trims back to it (".. ", "...").
bool IsParentPart(std::string_view part) {
  // Both tests are needed: "a..b" has other characters and passes, and so does a single ".", which
  // has no "..". An empty part, as in "a//b", passes too.
  return part.find_first_not_of(". ") == std::string_view::npos &&
         part.find("..") != std::string_view::npos;
}

// minizip takes an end record found at the very start of the file for none found, and that
// is where it stands in an archive without members: such an archive is recognised here.
bool IsEmptyArchive(const std::string& path) {
  constexpr size_t kEndRecord = 22;
  constexpr size_t kLongest = kEndRecord + 0xFFFF;  // with the longest archive comment
  int error = 0;
  const FileHandle file = OpenForReading(path, &error);
  if (!file) return false;
  // One byte more than the longest such archive is asked for, so a bigger file shows itself by its
  // count and is turned down without being read whole.
  std::string bytes(kLongest + 1, '\0');
  const std::optional<size_t> got = ReadAt(file, 0, bytes.data(), bytes.size());
  if (!got || *got < kEndRecord || *got > kLongest) return false;
  bytes.resize(*got);
  // Signature, then disk numbers, member counts, directory size and offset: all zero.
  if (bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
  for (size_t i = 4; i < 20; ++i) {
    if (bytes[i] != '\0') return false;
  }
  // The comment length is stored low byte first: 0x05 0x01 gives 5 + 256 = 261, and the file must
  // then be exactly 22 + 261 = 283 bytes. The casts keep bytes from 0x80 up from turning negative.
  const size_t comment = static_cast<unsigned char>(bytes[20]) |
                         static_cast<size_t>(static_cast<unsigned char>(bytes[21])) << 8;
  return bytes.size() == kEndRecord + comment;
}

// Rounds up, so a member one byte over 64 MB is reported as 65 MB and not as the very limit it
// exceeds.
std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

bool IsSafeMemberName(std::string_view name, PathStyle style) {
  // A NUL would end the name early for system calls that take C strings, so the name checked would
  // not be the name used.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return false;
  if (style == PathStyle::kWindows && name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // With <= the empty part after a closing separator is visited as well; the loop still ends,
  // since the last part sets start to size + 1.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (IsParentPart(name.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// The stream borrows `archive`: it closes the member it opened, but never the archive itself.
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
  // The cap keeps the count within minizip's unsigned parameter and its int result. A larger
  // request is therefore read short, and callers have to loop.
  const unsigned chunk = static_cast<unsigned>(std::min<size_t>(count, 1u << 30));
  const int got = unzReadCurrentFile(archive_, buffer, chunk);
  // The end of the data and an error both come out as 0; a caller tells them apart by comparing
  // what it got with Size().
  if (got <= 0) return 0;
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

std::unique_ptr<TUnZipFile> TUnZipFile::Open(const std::string& path, std::string* error) {
  const unzFile archive = OpenZipArchive(path);
  // Tried only after minizip has failed. The object then carries a null handle, which the member
  // functions and the destructor have to check for.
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
  // The buffer has exactly the name's length; minizip adds a terminating NUL only when there is
  // room beyond it.
  std::string name(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(archive_, &info, name.data(), static_cast<uLong>(name.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // The copy in current_ is what ExtractCurrentMember later checks and names its file by, so it
  // must describe the member the handle stands on.
  current_ = {std::move(name), info};
  record = current_;
  return true;
}

bool TUnZipFile::FindFirstMember(TUnZipFileRec_s& record) {
  return archive_ != nullptr && unzGoToFirstFile(archive_) == UNZ_OK && ReadCurrentMember(record);
}

// False at the end of the directory and on an error alike, so a walk stops at either.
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
  if (!IsSafeMemberName(current_.Name, kMemberNameStyle)) {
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

  // No separator is put in between, so `folder` must already end with one.
  const std::string target = folder + current_.Name;
  std::string reason;
  std::unique_ptr<MemberFile> file = MemberFile::Create(target, &reason);
  if (!file) return "Cannot create file " + target + ". " + reason;

  char buffer[65536];
  // The stream ends at the member's recorded size, which has been checked above.
  uint64_t left = stream->Size();
  bool complete = true;
  // A member of 100000 bytes takes two rounds, 65536 and then 34464. A read of 0 while bytes are
  // still due means cut or damaged data and fails the whole member; one of size 0 skips the loop
  // and gives an empty file.
  while (left > 0 && complete) {
    const size_t got = stream->Read(buffer, std::min<uint64_t>(left, sizeof buffer));
    complete = got > 0 && file->Write(buffer, got);
    left -= complete ? got : 0;
  }
  // A failed close counts as a failed write, since buffered data may get lost there. It also has
  // to come before RemoveFile, as Windows may refuse to delete an open file.
  if (!file->Close()) complete = false;
  if (!complete) {
    RemoveFile(target);
    return "Cannot read " + current_.Name + " from the archive " + path_ + ".";
  }
  return {};
}

// There are three outcomes: a path, an error, or neither when no subtitle was found.
ZipSubtitleResult ExtractZipSubtitle(const std::string& archive, const std::string& temp_folder) {
  std::string error;
  const std::unique_ptr<TUnZipFile> zip = TUnZipFile::Open(archive, &error);
  if (!zip) return {{}, error};
  TUnZipFileRec_s record;
  for (bool found = zip->FindFirstMember(record); found; found = zip->FindNextMember(record)) {
    const std::string extension = AsciiUpper(FileExtension(record.Name));
    if (extension == ".SUB" || extension == ".SRT") {
      // The first match decides: if it cannot be unpacked, its error is returned and later
      // subtitles are not tried.
      error = zip->ExtractCurrentMember(temp_folder);
      if (!error.empty()) return {{}, error};
      return {temp_folder + record.Name, {}};
    }
  }
  return {};
}

// The list is walked without the lock, so no Extract may still be running by now.
SubtitleUnpacker::~SubtitleUnpacker() {
  // Only this run's players used them, and they have ended or are being stopped.
  for (const std::string& path : unpacked_) RemoveFile(path);
}

ZipSubtitleResult SubtitleUnpacker::Extract(const std::string& archive,
                                            const std::string& temp_folder) {
  ZipSubtitleResult result = ExtractZipSubtitle(archive, temp_folder);
  if (!result.path.empty()) {
    // The lock covers just the list, so unpacking a slow archive does not hold up another thread.
    const std::lock_guard<std::mutex> lock(mutex_);
    // Unpacking the same archive again yields the same path, which is listed once and so removed
    // once.
    if (std::find(unpacked_.begin(), unpacked_.end(), result.path) == unpacked_.end()) {
      unpacked_.push_back(result.path);
    }
  }
  return result;
}

}  // namespace orv
