// Writes the seed corpus of every fuzz target: small, valid inputs of each format, made here
// so that the corpus needs no outside files. Usage: fuzz_seeds FOLDER (one folder per target
// is made in it).
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Seeds = std::vector<std::string>;

// A literal with its zero bytes.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // The length is passed because a string built from the pointer alone would end at the first zero
  // byte; N - 1 leaves out only the literal's own terminator.
  return std::string(text, N - 1);
}

// --- Windows program with a version resource ---------------------------------------------

void Put16(std::string& out, size_t at, uint32_t value) {
  // Low byte first, written over bytes that must already exist: the string is never grown here, so
  // callers size it beforehand.
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

// The low half goes first as well, so 0xFEEF04BD becomes the bytes BD 04 EF FE.
void Put32(std::string& out, size_t at, uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

// Widens each ASCII character with a zero high byte and adds a two-byte terminator: "AB" becomes
// six bytes.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) out += {c, '\0'};
  return out + std::string(2, '\0');
}

// Pads with zeros up to the next multiple of four: 41 bytes become 44, and 44 stay 44.
void Align4(std::string& out) { out.resize((out.size() + 3) & ~size_t{3}, '\0'); }

// One node of a version resource: length, value length, type, key, value, children.
std::string Node(const std::string& key, uint16_t type, const std::string& value,
                 uint16_t value_length, const std::vector<std::string>& children) {
  // The header's six bytes are only reserved here, because the length is not known until the
  // children are in.
  std::string node(6, '\0');
  node += Utf16(key);
  // Alignment counts from the node's own start. It also holds inside the parent, since each child
  // is placed on a multiple of four there.
  Align4(node);
  node += value;
  for (const std::string& child : children) {
    // Padding goes before a child and not after the last one, so the node's length includes no
    // trailing padding.
    Align4(node);
    node += child;
  }
  // The length covers header, key, value and children; the field is 16 bits wide, so a node must
  // stay below 65536 bytes.
  Put16(node, 0, static_cast<uint32_t>(node.size()));
  // The caller gives this length because its unit depends on the node: UTF-16 units for text,
  // bytes for binary values such as the 52-byte block.
  Put16(node, 2, value_length);
  Put16(node, 4, type);
  return node;
}

std::string TextNode(const std::string& key, const std::string& text) {
  // Letters beyond ASCII are given as UTF-16 escapes "\uXXXX".
  std::string value;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t unit = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 2, "\\u") == 0) {
      // Exactly four hex digits are read as one UTF-16 unit, so a character beyond 16 bits is
      // given as two escapes, a surrogate pair. Adding 5, with the loop's own step, passes all six
      // characters of the escape.
      unit = static_cast<uint32_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      i += 5;
    }
    value += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  }
  value += std::string(2, '\0');
  return Node(key, 1, value, static_cast<uint16_t>(value.size() / 2), {});
}

// Each of `ms` and `ls` packs two 16-bit numbers, the higher one first: 0x00010002 and 0x00030004
// stand for 1.2.3.4. The text version is separate, and nothing here makes the two agree.
std::string VersionResource(uint32_t ms, uint32_t ls, const std::string& version) {
  std::string fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BD);
  Put32(fixed, 4, 0x00010000);
  Put32(fixed, 8, ms);
  Put32(fixed, 12, ls);
  Put32(fixed, 16, ms);
  Put32(fixed, 20, ls);
  std::string translation(4, '\0');
  // Stored low half first, this reads as 0x040E, then 0x04E2: the same pair, in the same order, as
  // the key "040E04E2" below. Change both together, or a lookup led by the translation misses the
  // texts.
  Put32(translation, 0, 0x04E2040E);
  return Node("VS_VERSION_INFO", 0, fixed, 52,
              {Node("StringFileInfo", 1, "", 0,
                    {Node("040E04E2", 1, "", 0,
                          {TextNode("FileVersion", version), TextNode("ProductName", "Orvane")})}),
               Node("VarFileInfo", 1, "", 0, {Node("Translation", 0, translation, 4, {})})});
}

// A 32-bit (magic 0x10B) or 64-bit (0x20B) program with one ".rsrc" section.
std::string Program(const std::string& resource, bool wide) {
  constexpr uint32_t kPe = 0x40;
  // Both sizes leave room for 16 directory entries of 8 bytes behind the fixed fields: 112 + 128 =
  // 240 and 96 + 128 = 224.
  const uint32_t optional_size = wide ? 240 : 224;
  const uint32_t directories = wide ? 112 : 96;
  const uint32_t section_table = kPe + 24 + optional_size;
  // The end of the 40-byte section header, rounded up to 512. The 32-bit form ends at 64 + 24 +
  // 224 + 40 = 352 and the 64-bit one at 368, so both give 512.
  const uint32_t raw = (section_table + 40 + 0x1FF) & ~0x1FFu;
  constexpr uint32_t kVirtual = 0x1000;
  // The headers fill exactly `raw` bytes, so the tree appended at the end lands at the file offset
  // that the section header names.
  std::string file(raw, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  Put32(file, 0x3C, kPe);
  file.replace(kPe, 4, std::string("PE\0\0", 4));
  Put16(file, kPe + 4, wide ? 0x8664 : 0x14C);
  Put16(file, kPe + 6, 1);
  Put16(file, kPe + 20, optional_size);
  const uint32_t optional = kPe + 24;
  Put16(file, optional, wide ? 0x20B : 0x10B);
  Put32(file, optional + directories - 4, 16);
  // The resource tree: type 16, name 1, language 0x40E, then the data entry and the data.
  std::string tree(0x58, '\0');
  // Each directory is a 16-byte header, with its count of numbered entries at offset 14, and one
  // 8-byte entry. Hence the levels at 0, 0x18 and 0x30, the 16-byte data entry at 0x48 and the
  // data at 0x58.
  Put16(tree, 14, 1);
  Put32(tree, 16, 16);
  // The top bit says that the offset leads to another directory; the last level's 0x48 lacks it
  // and leads to the data entry.
  Put32(tree, 20, 0x80000018);
  Put16(tree, 0x18 + 14, 1);
  Put32(tree, 0x18 + 16, 1);
  Put32(tree, 0x18 + 20, 0x80000030);
  Put16(tree, 0x30 + 14, 1);
  Put32(tree, 0x30 + 16, 0x40E);
  Put32(tree, 0x30 + 20, 0x48);
  // Unlike the offsets above, this is an address in the loaded image. A reader maps 0x1058 back
  // through the section header: 0x1058 - 0x1000 + 512 = 600 in the file.
  Put32(tree, 0x48, kVirtual + 0x58);
  Put32(tree, 0x48 + 4, static_cast<uint32_t>(resource.size()));
  tree += resource;
  // Resources are directory entry 2, hence 2 * 8 = 16 bytes into the table.
  Put32(file, optional + directories + 16, kVirtual);
  Put32(file, optional + directories + 20, static_cast<uint32_t>(tree.size()));
  file.replace(section_table, 6, ".rsrc\0", 6);
  Put32(file, section_table + 8, static_cast<uint32_t>(tree.size()));
  Put32(file, section_table + 12, kVirtual);
  Put32(file, section_table + 16, static_cast<uint32_t>(tree.size()));
  Put32(file, section_table + 20, raw);
  return file + tree;
}

// --- ZIP archives -------------------------------------------------------------------------

std::string Zip(const fs::path& scratch,
                const std::vector<std::pair<std::string, std::string>>& members, int method) {
  // Every call reuses this one file, so its content has to be read out before the next call.
  const std::string path = (scratch / "seed.zip").string();
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, data] : members) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                          Z_BEST_SPEED, 0);
    zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory, without which the bytes read back below would be no
  // complete archive.
  zipClose(zip, nullptr);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kSubtitle = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n";

Seeds ZipSeeds(const fs::path& scratch) {
  // An archive without members is just the 22-byte end record: its signature, with all counts and
  // offsets zero.
  std::string empty(22, '\0');
  empty.replace(0, 4, "PK\x05\x06");
  return {Zip(scratch, {{"movie.srt", kSubtitle}}, Z_DEFLATED),
          Zip(scratch, {{"readme.txt", "text"}, {"MOVIE.SUB", "{1}{25}Hello"}}, 0),
          Zip(scratch, {{"folder/inner.srt", kSubtitle}}, Z_DEFLATED),
          Zip(scratch, {{"../outside.srt", kSubtitle}}, 0),
          Zip(scratch, {{"a.srt", ""}, {"b.srt", kSubtitle}}, Z_DEFLATED),
          empty};
}

// --- Text formats -------------------------------------------------------------------------

const Seeds kIniSeeds = {
    "[Main]\r\nLanguage=enu\r\nVolume=80\r\n\r\n[Video]\r\nDouble=1\r\nAspect=1.5\r\n",
    "; comment\nbefore=section\n[A]\nx=1\nX=2\n[a]\nx=3\n[]\n=empty key\nno equals\n",
    "[Files]\r0=/a b/c.avi\r1=$FFFFFFFF\r2=-0x10\r3=1e308\r[Files]\r0=second\r",
    "[Equalizer]\r\nPreset=0:0:0:0:0:0:0:0:0:0\r\n[x]y]\r\n[=]\r\n;\r\n[[]]\r\n"};

// The second list mixes in a repeated number, a negative and a non-numeric position, a byte that
// is not UTF-8, a cut-off escape and an entry without a name.
const Seeds kResumeSeeds = {
    "[Positions]\r\n1=5025.3 /home/me/Films/Night%09Train.mkv\r\n2=61 C:\\Films\\a b.avi\r\n",
    "[Positions]\n1=12 /m/%5Bx%5D%3D.avi\n1=13 /m/dup.avi\n2=-1 /m/neg\n3=nan /m/n\n4=7 "
    "/m/\xc3\xa1\xff%E1\n5=8 /m/bad%4\n6=9\n",
};

// The leading byte picks the reader in the playlist target: 0 for ".mpl", 1 for M3U, 2 for the
// plain list. It is added as a string of length one because a literal starting with a zero byte
// would convert to an empty string.
const Seeds kPlaylistSeeds = {
    std::string(1, '\0') +
        "[Settings]\r\nVersion=ORV 0.1.0\r\n\r\n[Media files]\r\n0=/films/a.avi\r\n1=dvd://2\r\n"
        "2=http://host/stream\r\n\r\n[Subtitles]\r\n0=/films/a.srt\r\n1=/dev/sr0\r\n",
    std::string(1, '\0') + "[Media files]\r\n0=../b.avi\r\n1=sub/c d.mkv\r\n0=dup\r\n",
    std::string(1, '\1') +
        "#EXTM3U\r\n#EXTINF:10,Title\r\n/music/one.mp3\r\ntwo.ogg\r\n"
        "../three.flac\r\n  # not a comment? \r\n./#hash.mp3\r\n",
    std::string(1, '\1') + "mms://server/live\nrtsp://x/y\n\n.\n..\n/\n\x1A",
    std::string(1, '\2') + "C:\\Windows\\media.avi\r\nrelative\tname.avi\r\n"};

// "\\n" puts a backslash and an n into the file, the pair a lookup has to replace, not a real line
// break.
const Seeds kLanguageSeeds = {
    "[Lang]\r\nName=Deutsch\r\n[Main]\r\n1=Starten\r\n2=Zwei\\nZeilen\r\n[Errors]\r\n1=Fehler "
    "%e\r\n",
    "[Lang]\r\nName=\r\n[Main]\r\n1=\r\n2=\\\\n\\n\\\r\n[Playlist]\r\n500=%s is no playlist\r\n",
    "[lang]\nname=english?\n[MAIN]\n1=x\n[Main]\n1=y\n"};

const Seeds kIdentifySeeds = {
    "MPlayer 1.5 (Debian)\nPlaying /x.avi.\nID_VIDEO_ID=0\nID_VIDEO_FORMAT=XVID\n"
    "ID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=304\nID_VIDEO_FPS=25.000\nID_VIDEO_ASPECT=0.0000\n"
    "ID_AUDIO_ID=0\nID_LENGTH=120.00\nID_EXIT=EOF\n",
    "ID_VIDEO_WIDTH=1920\r\nID_VIDEO_HEIGHT=800\r\n", "ID_VIDEO_WIDTH=0\rID_VIDEO_HEIGHT=480\r",
    "ID_VIDEO_WIDTH=65536\nID_VIDEO_HEIGHT=1\nid_video_width=2\n",
    "ID_VIDEO_WIDTH=$FFFF\nID_VIDEO_HEIGHT=0x10\n"};

// The last input needs `Bytes`, as its arguments are parted by zero bytes.
const Seeds kArgumentSeeds = {"-frames 0 -vo null -ao null -identify \"/films/a b.avi\"",
                              "\"C:\\Program Files\\\" a\\\\\\\"b \"\"quoted\"\"\t\\\\",
                              Bytes("one\0two words\0\0\"\0trail\\\\")};

const Seeds kHandoffSeeds = {
    "\"/usr/bin/orv\" /films/a.avi -start", "orv \"/films/with blank.avi\" /start \"unclosed",
    Bytes("/usr/bin/orv\0a b\0-start\0/x\0\x01\0"), "  orv\t\"\"  x\"y\"  \x7f/START  "};

// The type to edit on the first line, then the file.
const Seeds kMimeAppsSeeds = {
    "video/x-matroska\n# chosen by hand\n[Default Applications]\nvideo/x-matroska=vlc.desktop;\n"
    "text/plain=gedit.desktop;\n\n[Added Associations]\nvideo/mp4=a.desktop;b.desktop;\n",
    "video/mp4\r\n[Added Associations]\r\nvideo/mp4 = a.desktop ; ;b.desktop\r\n"
    "[Removed Associations]\r\nvideo/mp4=c.desktop;",
    "video/x-msvideo\n", "video/x-msvideo\n[Default Applications]",
    "audio/mpeg\n[Default Applications]\n[Default Applications]\naudio/mpeg=x.desktop\n"};

// Files are named by their place in the list, so a second run overwrites them; the folder is not
// emptied first.
void WriteSeeds(const fs::path& folder, const Seeds& seeds) {
  fs::create_directories(folder);
  for (size_t i = 0; i < seeds.size(); ++i) {
    // Binary mode and an explicit length keep line endings and zero bytes as given.
    std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary)
        .write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The root must exist before `ZipSeeds` puts its working archive there.
  fs::create_directories(root);
  const std::string resource = VersionResource(0x00010002, 0x00030004, "1.2.3.4");
  // The bare resource is a seed too, because the target also parses its input directly as one.
  WriteSeeds(root / "version_resource",
             {Program(resource, false), Program(resource, true),
              Program(VersionResource(0x00050000, 0, "5.0 \\u00DF\\u20AC\\uD83D\\uDE00"), false),
              resource});
  WriteSeeds(root / "zip_subtitle", ZipSeeds(root));
  // The working archive is no seed; by now its contents are held in memory and written out.
  fs::remove(root / "seed.zip");
  WriteSeeds(root / "ini_file", kIniSeeds);
  WriteSeeds(root / "playlist", kPlaylistSeeds);
  WriteSeeds(root / "language", kLanguageSeeds);
  WriteSeeds(root / "identify", kIdentifySeeds);
  WriteSeeds(root / "argument_split", kArgumentSeeds);
  WriteSeeds(root / "handoff", kHandoffSeeds);
  WriteSeeds(root / "mimeapps", kMimeAppsSeeds);
  WriteSeeds(root / "resume", kResumeSeeds);
  return 0;
}
