// ZIP subtitles: any archive unpacks its first subtitle into the folder it is given, or
// nothing, and never writes beside that folder. Each input gets a fresh folder, which must be
// removable again; a canary folder beside it must stay empty.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "playback/Unzipfile.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = orv::fuzz::ScratchFolder() + "zip/";
  static const std::string archive = base + "subtitles.zip";
  static const std::string canary = base + "canary/";
  static const std::string temp = base + "temp/";
  static const bool made = fs::create_directories(canary);
  (void)made;
  orv::fuzz::WriteBytes(archive, orv::fuzz::AsText(data, size));
  fs::create_directory(temp);

  const orv::ZipSubtitleResult result = orv::ExtractZipSubtitle(archive, temp);
  if (!result.path.empty()) {
    ORV_FUZZ_CHECK(result.error.empty());
    ORV_FUZZ_CHECK(result.path.starts_with(temp));
    ORV_FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(result.path)));
  }

  // Nothing beside the folder: the base holds the archive, the canary and the folder only.
  size_t entries = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
    const std::string name = entry.path().filename().string();
    ORV_FUZZ_CHECK(name == "subtitles.zip" || name == "canary" || name == "temp");
    ++entries;
  }
  ORV_FUZZ_CHECK(entries == 3);
  ORV_FUZZ_CHECK(fs::directory_iterator(orv::fuzz::ScratchFolder())->path().filename() == "zip");
  ORV_FUZZ_CHECK(std::next(fs::directory_iterator(orv::fuzz::ScratchFolder())) ==
                 fs::directory_iterator());
  ORV_FUZZ_CHECK(fs::is_empty(canary));
  ORV_FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(archive)));

  std::error_code error;
  fs::remove_all(temp, error);
  ORV_FUZZ_CHECK(!error && !fs::exists(fs::symlink_status(temp)));
  return 0;
}
