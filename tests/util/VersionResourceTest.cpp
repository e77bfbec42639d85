/*
 * Checks reading version data out of Windows program files, using images built byte by byte so
 * that the tests need no real executable. A VersionSpec goes through VersionResource, which nests
 * Node blocks into a resource, and PeFile wraps that in headers and a section. The fixture writes
 * the result to a temporary folder, where FileVersionNumber and FileVersionString read it back.
 * The last test hands the resource bytes straight to the block parser, without a file.
 */
#include "util/VersionResource.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ChildRun.h"
#include "TempFolder.h"
#include "util/Utils.h"

namespace orv {
namespace {

using testing::TempFolder;

// Stores the low byte first, as the PE format does. It overwrites in place, so the text must
// already reach past the position.
void PutU16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void PutU32(std::string& out, size_t at, uint32_t v) {
  PutU16(out, at, v & 0xFFFF);
  PutU16(out, at + 2, v >> 16);
}
void Pad4(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}
std::string Utf16(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  out.append(2, '\0');
  return out;
}

// One node of a version resource: header, key, value, children, each aligned to 4 bytes.
std::string Node(std::u16string_view key, uint16_t type, const std::string& value,
                 uint16_t value_length, const std::vector<std::string>& children = {}) {
  // The three header fields are filled in last, because the first holds the node's whole length,
  // children included.
  std::string out(6, '\0');
  out += Utf16(key);
  Pad4(out);
  out += value;
  for (const std::string& child : children) {
    // Padding is counted from the start of this node. It still holds in the finished resource
    // because a parent places its children at multiples of 4. Padding after a child belongs to the
    // parent and is not part of the child's length.
    Pad4(out);
    out += child;
  }
  PutU16(out, 0, static_cast<uint32_t>(out.size()));
  PutU16(out, 2, value_length);
  PutU16(out, 4, type);
  return out;
}
std::string TextNode(std::u16string_view key, std::u16string_view value) {
  // For text the value length counts UTF-16 units with the terminator, so "Orvane" gives 7, while
  // binary values count bytes.
  return Node(key, 1, Utf16(value), static_cast<uint16_t>(value.size() + 1));
}

struct VersionSpec {
  uint16_t v[4] = {1, 2, 3, 4};
  // The low word is the language and the high word the code page. The table name spells the same
  // pair in hex, language first, so the two fields must change together unless a mismatch is
  // wanted.
  uint32_t translation = 0x04E2040E;  // Hungarian, code page 1250
  std::u16string table = u"040E04E2";
  std::vector<std::pair<std::u16string, std::u16string>> strings = {
      {u"CompanyName", u"Orvane"}, {u"FileVersion", u"1.2.3 béta"}};
  bool with_translation = true;
};

std::string VersionResource(const VersionSpec& version) {
  std::string fixed(52, '\0');
  PutU32(fixed, 0, 0xFEEF04BD);
  PutU32(fixed, 4, 0x00010000);
  // Two numbers share one 32-bit field, the first in the high half: 1.2 becomes 0x00010002 and 3.4
  // becomes 0x00030004.
  PutU32(fixed, 8, uint32_t{version.v[0]} << 16 | version.v[1]);
  PutU32(fixed, 12, uint32_t{version.v[2]} << 16 | version.v[3]);
  std::vector<std::string> strings;
  for (const auto& [name, value] : version.strings) strings.push_back(TextNode(name, value));
  std::vector<std::string> children = {
      Node(u"StringFileInfo", 1, "", 0, {Node(version.table, 1, "", 0, strings)})};
  if (version.with_translation) {
    std::string translation(4, '\0');
    PutU32(translation, 0, version.translation);
    children.push_back(Node(u"VarFileInfo", 1, "", 0, {Node(u"Translation", 0, translation, 4)}));
  }
  return Node(u"VS_VERSION_INFO", 0, fixed, 52, children);
}

// A minimal PE image with one .rsrc section holding `resource` as its version resource
// (or no resource table at all when `resource` is empty).
std::string PeFile(const std::string& resource, bool pe32_plus = false) {
  // The 64-bit form has a longer optional header, which moves both the data directories and the
  // section table: the latter starts at 64 + 24 + 224 = 312, or at 328 for PE32+.
  const size_t optional_size = pe32_plus ? 240 : 224;
  const size_t directories = pe32_plus ? 112 : 96;
  const size_t section_table = 64 + 24 + optional_size;
  constexpr uint32_t kRawOffset = 0x200;
  constexpr uint32_t kRva = 0x1000;

  // Three directory levels, each a 16-byte header with one 8-byte entry, take 0x48 bytes. The
  // 16-byte data entry follows, so the resource itself begins at 0x58.
  std::string tree(0x58, '\0');
  PutU16(tree, 0x0E, 1);  // root: one id entry, type 16
  PutU32(tree, 0x10, 16);
  // The high bit marks an offset to another directory, counted from the start of the tree: here
  // 0x18. The last level's 0x48 lacks the bit and so points to the data entry.
  PutU32(tree, 0x14, 0x80000018);
  PutU16(tree, 0x18 + 0x0E, 1);  // names: id 1
  PutU32(tree, 0x28, 1);
  PutU32(tree, 0x2C, 0x80000030);
  PutU16(tree, 0x30 + 0x0E, 1);  // languages: Hungarian
  PutU32(tree, 0x40, 0x040E);
  PutU32(tree, 0x44, 0x48);
  // Unlike the offsets above, this is an address in the loaded image. A reader must map 0x1058
  // through the section header to file position 0x200 + 0x58 = 0x258.
  PutU32(tree, 0x48, kRva + 0x58);  // the data entry
  PutU32(tree, 0x4C, static_cast<uint32_t>(resource.size()));
  tree += resource;

  std::string file(kRawOffset, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  PutU32(file, 0x3C, 64);
  file.replace(64, 4, std::string("PE\0\0", 4));
  PutU16(file, 68, pe32_plus ? 0x8664 : 0x14C);
  PutU16(file, 70, 1);
  PutU16(file, 84, static_cast<uint32_t>(optional_size));
  PutU16(file, 88, pe32_plus ? 0x20B : 0x10B);
  PutU32(file, 88 + directories - 4, 16);
  // The resource table is the third directory, at 2 * 8 = 16 bytes. Without a resource its entry
  // stays zero although the section is still written.
  if (!resource.empty()) {
    PutU32(file, 88 + directories + 16, kRva);
    PutU32(file, 88 + directories + 20, static_cast<uint32_t>(tree.size()));
  }
  file.replace(section_table, 6, ".rsrc\0", 6);
  PutU32(file, section_table + 8, static_cast<uint32_t>(tree.size()));
  PutU32(file, section_table + 12, kRva);
  PutU32(file, section_table + 16, static_cast<uint32_t>(tree.size()));
  PutU32(file, section_table + 20, kRawOffset);
  return file + tree;
}

class VersionResourceTest : public ::testing::Test {
 protected:
  // The images share one file name, so a test queries a path before it writes the next image.
  std::string Write(const std::string& bytes) { return folder_.Write("orv.exe", bytes); }
  TempFolder folder_;
};

TEST_F(VersionResourceTest, ReadsTheFixedVersionWithoutItsFourthNumber) {
  VersionSpec version;
  EXPECT_EQ(FileVersionNumber(Write(PeFile(VersionResource(version)))), "1.2.3");
  version.v[0] = 0;
  version.v[1] = 18;
  version.v[2] = 2;
  version.v[3] = 0;
  EXPECT_EQ(FileVersionNumber(Write(PeFile(VersionResource(version), true))), "0.18.2");
  version.v[0] = 65535;
  // The largest 16-bit number must not come out negative.
  EXPECT_EQ(FileVersionNumber(Write(PeFile(VersionResource(version)))), "65535.18.2");
  // Bytes 0x1A, CR and LF in the file: a text-mode read would stop at the first or turn CR LF
  // into LF and shift everything after it.
  version.v[0] = 0x0D1A;
  // The first two numbers are stored as the bytes 0D 0A 1A 0D, and 0x0D1A must come back as 3354.
  version.v[1] = 0x0A0D;
  version.v[2] = 0x1A0A;
  EXPECT_EQ(FileVersionNumber(Write(PeFile(VersionResource(version)))), "3354.2573.6666");
}

TEST_F(VersionResourceTest, ReadsStringsThroughTheFirstTranslation) {
  const std::string path = Write(PeFile(VersionResource({})));
  EXPECT_EQ(FileVersionString(path, "FileVersion"), "1.2.3 béta");
  EXPECT_EQ(FileVersionString(path, "companyname"), "Orvane");
  EXPECT_EQ(FileVersionString(path, "ProductName"), "");
  EXPECT_EQ(FileVersionString(path, ""), "");
}

TEST_F(VersionResourceTest, MissingPiecesGiveEmptyTexts) {
  VersionSpec no_file_version;
  no_file_version.strings = {{u"CompanyName", u"Orvane"}};
  const std::string without_value = Write(PeFile(VersionResource(no_file_version)));
  EXPECT_EQ(FileVersionString(without_value, "FileVersion"), "");
  EXPECT_EQ(FileVersionNumber(without_value), "1.2.3");

  VersionSpec other_table;
  // The translation still names 040E04E2, so the lookup must fail rather than fall back to the one
  // table present.
  other_table.table = u"040904B0";
  EXPECT_EQ(FileVersionString(Write(PeFile(VersionResource(other_table))), "FileVersion"), "");

  VersionSpec no_translation;
  no_translation.with_translation = false;
  EXPECT_EQ(FileVersionString(Write(PeFile(VersionResource(no_translation))), "FileVersion"), "");

  const std::string no_resource = Write(PeFile(""));
  EXPECT_EQ(FileVersionNumber(no_resource), "");
  EXPECT_EQ(FileVersionString(no_resource, "FileVersion"), "");

  // Too short for any header, a bare signature, no signature at all, and a script: none may yield
  // a version.
  for (const std::string& bytes : {std::string(), std::string("MZ"), std::string(4096, 'x'),
                                   std::string("#!/bin/sh\necho hi\n")}) {
    const std::string path = Write(bytes);
    EXPECT_EQ(FileVersionNumber(path), "");
    EXPECT_EQ(FileVersionString(path, "FileVersion"), "");
  }
  EXPECT_EQ(FileVersionNumber(folder_.File("missing.exe")), "");
  EXPECT_EQ(FileVersionNumber(folder_.Path()), "");
#ifndef _WIN32  // FIFOs are POSIX's; the Windows pipe is refused by the file reader's tests
  // Opening a FIFO for reading blocks until a writer comes, so the call runs in a child with a
  // time limit. The brackets tell an empty answer from no output.
  ASSERT_EQ(::mkfifo(folder_.File("fifo.exe").c_str(), 0600), 0);
  EXPECT_EQ(testing::RunInChild(
                [this] { return "[" + FileVersionNumber(folder_.File("fifo.exe")) + "]"; }, false,
                std::chrono::seconds(5)),
            "[]");
#endif
}

TEST_F(VersionResourceTest, TruncatedAndCorruptedFilesNeverReadOutOfBounds) {
  const std::string good = PeFile(VersionResource({}));
  // A cut file may give the whole version or nothing, but no partial number. Steps of 7 let the
  // cuts fall at varying places within the 4-byte fields.
  for (size_t length = 0; length < good.size(); length += 7) {
    const std::string path = Write(good.substr(0, length));
    const std::string number = FileVersionNumber(path);
    EXPECT_TRUE(number.empty() || number == "1.2.3") << length;
    FileVersionString(path, "FileVersion");
  }
  // The fixed seed makes a failing round repeatable. The results are not compared, since a changed
  // byte may alter the version, destroy it or miss it; the calls only have to return.
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    for (int flip = 0; flip < 4; ++flip) {
      bad[random() % bad.size()] = static_cast<char>(random());
    }
    const std::string path = Write(bad);
    FileVersionNumber(path);
    FileVersionString(path, "FileVersion");
  }
}

// Text values come back as UTF-8 without their terminator, binary ones as raw bytes, and an
// unknown key as no value rather than an empty one.
TEST(QueryVersionValueTest, WalksNestedBlocksByKeyIgnoringCase) {
  const std::string resource = VersionResource({});
  EXPECT_EQ(QueryVersionValue(resource, "\\StringFileInfo\\040e04e2\\FileVersion"), "1.2.3 béta");
  EXPECT_EQ(QueryVersionValue(resource, "\\VarFileInfo\\Translation"),
            std::string("\x0E\x04\xE2\x04", 4));
  EXPECT_EQ(QueryVersionValue(resource, "\\Nothing"), std::nullopt);
  ASSERT_TRUE(ParseFixedFileVersion(resource));
  EXPECT_EQ(ParseFixedFileVersion(resource)->file_version_ls, 0x00030004u);
  // The fixed block starts at byte 40, after the 6-byte header, the 32-byte key and 2 bytes of
  // padding. A cut at 60 leaves 20 of its 52 bytes, which must be refused.
  EXPECT_FALSE(ParseFixedFileVersion(resource.substr(0, 60)));
}

}  // namespace
}  // namespace orv
