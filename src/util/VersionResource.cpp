/*
 * Finds the version resource by walking the PE headers, the section table and the three-level
 * resource directory, then reads its bytes as a tree of nested blocks. ReadVersionResource does
 * the file part through FileReader and returns raw bytes; ParseFixedFileVersion looks only at the
 * root block, while QueryVersionValue descends by key with FindChild. ReadVersionString queries
 * twice, since the first translation names the string table to search. U16 and U32 check no
 * bounds, so each caller has to establish the range first.
 */
#include "util/VersionResource.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "util/FileIo.h"
#include "util/Text.h"

namespace orv {
namespace {

constexpr uint32_t kVersionResourceType = 16;
// The first four bytes of the fixed block; ParseFixedFileVersion refuses a block without them.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedBlockSize = 52;
// Caps the memory that a size field in the file can make the reader allocate.
constexpr size_t kMaxResourceBytes = 16 * 1024 * 1024;
// The fixed block lies within the first kilobyte of every version resource.
constexpr size_t kFixedPartBytes = 1024;

// Little-endian: the bytes 34 12 give 0x1234. Both at and at + 1 must lie inside `bytes`. The
// unsigned casts prevent sign extension.
uint16_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t U32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(U16(bytes, at)) | static_cast<uint32_t>(U16(bytes, at + 2)) << 16;
}

bool Fits(std::string_view bytes, size_t at, size_t size) {
  // Subtracting after the first test avoids the wrap-around that at + size could have.
  return at <= bytes.size() && size <= bytes.size() - at;
}

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

// Expects a code point of at most 0x10FFFF, which is the most ReadUtf16 can produce. 0xE9 becomes
// C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16LE from `at` up to a NUL or `end`; `next` receives the offset after the NUL.
std::string ReadUtf16(std::string_view bytes, size_t at, size_t end, size_t* next = nullptr) {
  std::string out;
  size_t pos = at;
  // An odd last byte is ignored, and a start beyond `end` gives an empty text. `end` itself must
  // not exceed the size of `bytes`.
  while (pos + 2 <= end) {
    uint32_t unit = U16(bytes, pos);
    pos += 2;
    // `pos` has already passed the NUL, which is why `next` can take it as it stands.
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && pos + 2 <= end) {
      const uint32_t low = U16(bytes, pos);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        pos += 2;
      }
    }
    AppendUtf8(out, unit);
  }
  if (next != nullptr) *next = pos;
  return out;
}

// One node of the version resource tree: length, value length, type, key, value, children.
struct Block {
  // Like the other offsets here, counted from the start of the resource bytes, not from the block.
  size_t end = 0;
  // As stored: UTF-16 units for a text value, bytes for a binary one.
  uint16_t value_length = 0;
  uint16_t type = 0;
  std::string key;
  size_t value_offset = 0;
  // The declared size in bytes, which may reach past `end`; whoever reads the value has to clip or
  // check it.
  size_t value_bytes = 0;
  size_t children_offset = 0;
};

// `limit` must not exceed the size of `bytes`, since the header and key are read up to it without
// further checks.
std::optional<Block> ParseBlock(std::string_view bytes, size_t at, size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const uint16_t length = U16(bytes, at);
  // The three 16-bit header fields alone take 6 bytes. Refusing less also stops at zero padding
  // and guarantees that FindChild moves forward.
  if (length < 6) return std::nullopt;
  Block block;
  // A resource read only in part (the fixed part) ends where the bytes end.
  block.end = std::min(limit, at + length);
  block.value_length = U16(bytes, at + 2);
  block.type = U16(bytes, at + 4);
  size_t after_key = 0;
  block.key = ReadUtf16(bytes, at + 6, block.end, &after_key);
  // For the root, 6 header bytes and the 32 bytes of "VS_VERSION_INFO" with its NUL end at 38, so
  // the value starts at 40; after 52 value bytes the children start at 92.
  block.value_offset = Align4(after_key);
  block.value_bytes = block.type == 1 ? size_t{block.value_length} * 2 : block.value_length;
  block.children_offset = Align4(block.value_offset + block.value_bytes);
  return block;
}

// Looks only at direct children, in stored order, and returns the first whose key matches without
// regard to ASCII case.
std::optional<Block> FindChild(std::string_view bytes, const Block& parent, std::string_view key) {
  size_t pos = parent.children_offset;
  while (pos + 6 <= parent.end) {
    const std::optional<Block> child = ParseBlock(bytes, pos, parent.end);
    if (!child) return std::nullopt;
    if (EqualsIgnoringCase(child->key, key)) return child;
    // The stored length leaves out the padding that brings the next sibling to a multiple of four.
    const size_t next = Align4(pos + U16(bytes, pos));
    if (next <= pos) return std::nullopt;
    pos = next;
  }
  return std::nullopt;
}

class FileReader {
 public:
  explicit FileReader(const std::string& file_name) {
    int error = 0;
    file_ = OpenForReading(file_name, &error);
    // After a failed open, or with an unknown size, `size_` stays 0. The constructor reports
    // nothing; the reads that follow give nullopt instead.
    if (file_) size_ = FileSize(file_).value_or(0);
  }

  std::optional<std::string> Read(uint64_t offset, size_t size) {
    // The range is checked before the string is allocated, and in this order, so that size_ -
    // offset cannot wrap below zero.
    if (!file_ || offset > size_ || size > size_ - offset) return std::nullopt;
    std::string bytes(size, '\0');
    // A short read, as when the file shrinks meanwhile, counts as a failure just like a read
    // error.
    if (ReadAt(file_, offset, bytes.data(), size) != size) return std::nullopt;
    return bytes;
  }

 private:
  FileHandle file_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t virtual_address;
  uint32_t virtual_size;
  uint32_t raw_size;
  uint32_t raw_offset;
};

// Turns an address relative to the image's load base into a file offset. With virtual_address
// 0x3000 and raw_offset 0x1200, address 0x3010 gives 0x1210.
std::optional<uint64_t> RvaToOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    const uint32_t span = std::max(s.virtual_size, s.raw_size);
    // Comparing the difference with the span avoids a 32-bit overflow of virtual_address + span.
    if (rva >= s.virtual_address && rva - s.virtual_address < span) {
      return uint64_t{s.raw_offset} + (rva - s.virtual_address);
    }
  }
  return std::nullopt;
}

// The entry of a resource directory at `dir` with the given id, or its first entry.
std::optional<uint32_t> DirectoryEntry(std::string_view tree, size_t dir,
                                       std::optional<uint32_t> id) {
  if (!Fits(tree, dir, 16)) return std::nullopt;
  // The 16-byte directory header ends with two counts, named entries and then numbered ones; the
  // 8-byte entries follow in that order.
  const size_t count = size_t{U16(tree, dir + 12)} + U16(tree, dir + 14);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = dir + 16 + i * 8;
    if (!Fits(tree, entry, 8)) return std::nullopt;
    // A named entry has the top bit of its first word set, so a small id cannot match it. The
    // second word says where the entry leads.
    if (!id || U32(tree, entry) == *id) return U32(tree, entry + 4);
  }
  return std::nullopt;
}

}  // namespace

// Each step reads only the piece whose position the step before it supplied, and the first one
// that fails a check ends the search with nullopt.
std::optional<std::string> ReadVersionResource(const std::string& file_name, size_t max_bytes) {
  FileReader file(file_name);
  const std::optional<std::string> dos = file.Read(0, 64);
  if (!dos || dos->compare(0, 2, "MZ") != 0) return std::nullopt;
  // The 64-byte DOS header keeps the offset of the PE header at 0x3C.
  const uint32_t pe = U32(*dos, 0x3C);
  const std::optional<std::string> coff = file.Read(pe, 24);
  // The explicit length matters: a plain literal would end at the first NUL and compare only "PE".
  if (!coff || coff->compare(0, 4, std::string_view("PE\0\0", 4)) != 0) return std::nullopt;
  const uint16_t section_count = U16(*coff, 6);
  const uint16_t optional_size = U16(*coff, 20);
  const std::optional<std::string> optional = file.Read(uint64_t{pe} + 24, optional_size);
  if (!optional || optional_size < 2) return std::nullopt;
  const uint16_t magic = U16(*optional, 0);
  size_t directories = 0;
  // 0x10B marks the 32-bit optional header and 0x20B the 64-bit one, whose wider fields push the
  // data directories from offset 96 to 112.
  if (magic == 0x10B) {
    directories = 96;
  } else if (magic == 0x20B) {
    directories = 112;
  } else {
    return std::nullopt;
  }
  // The resource table is data directory 2.
  if (!Fits(*optional, directories - 4, 4) || U32(*optional, directories - 4) < 3 ||
      !Fits(*optional, directories + 16, 8)) {
    return std::nullopt;
  }
  // Directory entries are 8 bytes, an address and a size, so entry 2 starts at 16. The count of
  // entries stands in the 4 bytes before the first.
  const uint32_t resource_rva = U32(*optional, directories + 16);
  const uint32_t resource_size = U32(*optional, directories + 20);
  if (resource_rva == 0 || resource_size == 0 || section_count > 96) return std::nullopt;

  // The section table follows the optional header; the 24 bytes are the 4-byte signature and the
  // 20-byte COFF header.
  const std::optional<std::string> table =
      file.Read(uint64_t{pe} + 24 + optional_size, size_t{section_count} * 40);
  if (!table) return std::nullopt;
  std::vector<Section> sections;
  for (size_t i = 0; i < section_count; ++i) {
    const size_t at = i * 40;
    // The file stores the virtual size (8) before the virtual address (12), the reverse of the
    // order in Section.
    sections.push_back(
        {U32(*table, at + 12), U32(*table, at + 8), U32(*table, at + 16), U32(*table, at + 20)});
  }
  const std::optional<uint64_t> tree_offset = RvaToOffset(sections, resource_rva);
  if (!tree_offset) return std::nullopt;
  const std::optional<std::string> tree =
      file.Read(*tree_offset, std::min<size_t>(resource_size, kMaxResourceBytes));
  if (!tree) return std::nullopt;

  // Type 16 (version), then its first name, then its first language.
  constexpr uint32_t kSubdirectory = 0x80000000;
  // The top bit of an entry's second word marks a subdirectory; the remaining bits are an offset
  // from the start of the tree.
  const std::optional<uint32_t> by_type = DirectoryEntry(*tree, 0, kVersionResourceType);
  if (!by_type || !(*by_type & kSubdirectory)) return std::nullopt;
  const std::optional<uint32_t> by_name = DirectoryEntry(*tree, *by_type & ~kSubdirectory, {});
  if (!by_name || !(*by_name & kSubdirectory)) return std::nullopt;
  const std::optional<uint32_t> by_language = DirectoryEntry(*tree, *by_name & ~kSubdirectory, {});
  // The third level must lead to a data entry rather than to another directory.
  if (!by_language || (*by_language & kSubdirectory) || !Fits(*tree, *by_language, 8)) {
    return std::nullopt;
  }
  // Unlike the directory offsets, this is an image address, so it goes through the section table
  // again.
  const uint32_t data_rva = U32(*tree, *by_language);
  const uint32_t data_size = U32(*tree, *by_language + 4);
  const std::optional<uint64_t> data_offset = RvaToOffset(sections, data_rva);
  if (!data_offset) return std::nullopt;
  // The size is cut to `max_bytes` before Read checks it against the file, so a short request can
  // succeed even where the full declared size would not fit.
  return file.Read(*data_offset,
                   std::min<size_t>({size_t{data_size}, max_bytes, kMaxResourceBytes}));
}

std::optional<FixedFileVersion> ParseFixedFileVersion(std::string_view resource) {
  const std::optional<Block> root = ParseBlock(resource, 0, resource.size());
  // value_length is only what the block declares; Fits then checks that the bytes are really
  // there, since the resource may have been cut short.
  if (!root || root->key != "VS_VERSION_INFO" || root->value_length < kFixedBlockSize ||
      !Fits(resource, root->value_offset, kFixedBlockSize) ||
      U32(resource, root->value_offset) != kFixedSignature) {
    return std::nullopt;
  }
  // The two version words follow the signature and the structure's own version, 4 bytes each.
  return FixedFileVersion{U32(resource, root->value_offset + 8),
                          U32(resource, root->value_offset + 12)};
}

// An empty path, or one of backslashes alone, gives the root's own value.
std::optional<std::string> QueryVersionValue(std::string_view resource, std::string_view path) {
  std::optional<Block> block = ParseBlock(resource, 0, resource.size());
  if (!block) return std::nullopt;
  size_t start = 0;
  while (start < path.size()) {
    // Leading, doubled and trailing backslashes are skipped, so they never ask for a child with an
    // empty key.
    if (path[start] == '\\') {
      ++start;
      continue;
    }
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    block = FindChild(resource, *block, path.substr(start, end - start));
    if (!block) return std::nullopt;
    start = end;
  }
  // Clips the declared value to its block, so a wrong length cannot draw in bytes of a sibling.
  const size_t value_end = std::min(block->end, block->value_offset + block->value_bytes);
  if (block->value_offset > value_end) return std::nullopt;
  // Text ends at its first NUL even when the declared length goes on.
  if (block->type == 1) return ReadUtf16(resource, block->value_offset, value_end);
  return std::string(resource.substr(block->value_offset, value_end - block->value_offset));
}

std::optional<FixedFileVersion> ReadFixedFileVersion(const std::string& file_name) {
  const std::optional<std::string> resource = ReadVersionResource(file_name, kFixedPartBytes);
  if (!resource) return std::nullopt;
  return ParseFixedFileVersion(*resource);
}

std::optional<std::string> ReadVersionString(const std::string& file_name, std::string_view name) {
  // Strings may lie anywhere in the resource, so the short read that serves the fixed block is not
  // enough here.
  const std::optional<std::string> resource = ReadVersionResource(file_name, kMaxResourceBytes);
  if (!resource) return std::nullopt;
  const std::optional<std::string> translation =
      QueryVersionValue(*resource, "\\VarFileInfo\\Translation");
  // The value is a list of 4-byte pairs, language and code page; one whole pair is needed, and
  // later ones are ignored.
  if (!translation || translation->size() < 4) return std::nullopt;
  const uint32_t first = U32(*translation, 0);
  char path[64];
  // The bytes 09 04 B0 04 read as 0x04B00409: the low word is the language and goes first, giving
  // "040904B0". Only this fixed-length part goes through the buffer; `name` is appended afterwards
  // and may have any length.
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\", first & 0xFFFF, first >> 16);
  return QueryVersionValue(*resource, std::string(path) + std::string(name));
}

}  // namespace orv
