/*
 * Reads whole files into memory, keeping the error code of a failure, and makes and recognises the
 * suffixes of temporary file names. Both suffix functions share one alphabet, so a suffix that is
 * made is also recognised.
 */
#include "util/FileIo.h"

#include "util/TemporaryNames.h"
#include "util/Utils.h"

namespace orv {
namespace {

constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

bool IsTemporaryOf(std::string_view entry, std::string_view base) {
  // For base "a.txt" the entry must be ".a.txt." plus the suffix. The size is compared first,
  // which keeps the later indexing in range.
  if (entry.size() != base.size() + 2 + kTempSuffixLength || entry.front() != '.' ||
      entry.substr(1, base.size()) != base || entry[base.size() + 1] != '.') {
    return false;
  }
  const std::string_view suffix = entry.substr(base.size() + 2);
  return suffix.find_first_not_of(std::string_view(kTempAlphabet)) == std::string_view::npos;
}

std::string TemporarySuffix(const std::array<unsigned char, kTempSuffixLength>& random) {
  std::string suffix;
  // The 62 characters repeat over the byte's range: 0 and 62 both give 'A', 255 gives 'H'.
  for (const unsigned char byte : random)
    suffix += kTempAlphabet[byte % (sizeof kTempAlphabet - 1)];
  return suffix;
}

bool FileBytes::Missing() const { return !bytes && IsNotFoundError(error); }

FileBytes ReadFileBytes(const std::string& path) {
  FileBytes result;
  const FileHandle file = OpenForReading(path, &result.error);
  if (!file) return result;
  std::string bytes;
  // The size only saves reallocations; the loop reads until nothing more comes, whatever size was
  // told.
  if (const std::optional<uint64_t> size = FileSize(file)) bytes.reserve(*size);
  char buffer[65536];
  for (uint64_t offset = 0;;) {
    const std::optional<size_t> got = ReadAt(file, offset, buffer, sizeof buffer, &result.error);
    if (!got) return result;
    if (*got == 0) break;
    bytes.append(buffer, *got);
    offset += *got;
  }
  // Set only after a complete read: an empty file gives an empty string, a failure midway nullopt.
  result.bytes = std::move(bytes);
  return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadFileBytes(path).bytes;
}

std::string ReadErrorText(int error) {
  return error == kNotRegularFile ? "Not a regular file\n" : SystemErrorText(error);
}

}  // namespace orv
