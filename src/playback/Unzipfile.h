// Reading ZIP archives through minizip: the members in directory order, a stream over one
// member, and unpacking the first subtitle of an archive for the player.
#pragma once

#include <unzip.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback/CommandLine.h"
#include "util/PathRules.h"

namespace orv {

// The largest member unpacked as a subtitle. Text subtitles stay far below it; anything
// larger would only fill the temporary folder, which usually lives in memory.
inline constexpr uint64_t kMaxSubtitleBytes = uint64_t{64} << 20;

// True when a member of this name, unpacked into a folder, stays inside it: a relative name
// without a ".." part (nor one of dots and blanks alone, which Windows reads as one), with
// no drive prefix ("C:") and no NUL byte. A backslash separates parts as "/" does in either
// style, so an archive is accepted or refused alike on every system; the Windows style also
// refuses every colon, which there would name a stream of another file.
bool IsSafeMemberName(std::string_view name, PathStyle style);

// One archive member: its name as stored (folder part included) and minizip's record.
struct TUnZipFileRec_s {
  std::string Name;
  unz_file_info64 Info{};
};

// The uncompressed data of an archive's current member. Read-only and not seekable.
class TUnZipFileStream {
 public:
  // Opens the current member; nullptr (and `error`) when it cannot be opened.
  static std::unique_ptr<TUnZipFileStream> Open(unzFile archive, std::string* error);
  ~TUnZipFileStream();
  TUnZipFileStream(const TUnZipFileStream&) = delete;
  TUnZipFileStream& operator=(const TUnZipFileStream&) = delete;

  // Bytes read; 0 at the end or on an error of the archive.
  size_t Read(char* buffer, size_t count);
  size_t Write(const char*, size_t) { return 0; }
  uint64_t Size() const { return info_.uncompressed_size; }
  uint64_t Position() const { return position_; }

 private:
  TUnZipFileStream(unzFile archive, const unz_file_info64& info);
  unzFile archive_;
  unz_file_info64 info_;
  uint64_t position_ = 0;
};

class TUnZipFile {
 public:
  // Opens an archive; nullptr (and `error`) when it is missing or not a ZIP archive. An
  // archive without members opens and has none.
  static std::unique_ptr<TUnZipFile> Open(const std::string& path, std::string* error);
  ~TUnZipFile();
  TUnZipFile(const TUnZipFile&) = delete;
  TUnZipFile& operator=(const TUnZipFile&) = delete;

  bool FindFirstMember(TUnZipFileRec_s& record);
  bool FindNextMember(TUnZipFileRec_s& record);
  std::unique_ptr<TUnZipFileStream> OpenCurrentMember(std::string* error);

  // Writes the current member to `folder` + its name, replacing an older copy. A name that
  // would leave the folder is refused, and so is a member larger than kMaxSubtitleBytes; a
  // link standing at the target is not followed. Nothing is left behind on a failure.
  // Returns the error, or empty.
  std::string ExtractCurrentMember(const std::string& folder);

 private:
  TUnZipFile(unzFile archive, std::string path);
  bool ReadCurrentMember(TUnZipFileRec_s& record);

  unzFile archive_;  // null for an archive without members
  std::string path_;
  TUnZipFileRec_s current_;
};

// Unpacks the first ".srt" or ".sub" member (any letter case) of `archive` into
// `temp_folder` and returns its path there; an empty path when there is none.
ZipSubtitleResult ExtractZipSubtitle(const std::string& archive, const std::string& temp_folder);

// Unpacks subtitles for the starts of one run and removes every subtitle it unpacked when it
// is destroyed, at the program's end. Starts are prepared off the window's thread, so
// unpacking may run on any thread.
class SubtitleUnpacker {
 public:
  SubtitleUnpacker() = default;
  ~SubtitleUnpacker();
  SubtitleUnpacker(const SubtitleUnpacker&) = delete;
  SubtitleUnpacker& operator=(const SubtitleUnpacker&) = delete;

  // ExtractZipSubtitle(archive, temp_folder), remembering what it unpacked.
  ZipSubtitleResult Extract(const std::string& archive, const std::string& temp_folder);

 private:
  std::mutex mutex_;
  std::vector<std::string> unpacked_;  // guarded by mutex_
};

}  // namespace orv
