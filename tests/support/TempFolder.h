// A private folder for one test, removed with everything in it at the end.
//
// Paths are UTF-8, as everywhere in the program, and reach the file system as such on Windows
// too (through std::filesystem's UTF-8 paths), so names outside the ANSI code page work.
#pragma once

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace orv::testing {

// A UTF-8 path as std::filesystem takes it.
inline std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A std::filesystem path as UTF-8.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempFolder {
 public:
  TempFolder() {
#ifdef _WIN32
    // No mkdtemp here: a random name that nobody has made yet.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() /
              ("orv-test-" + std::to_string(random()) + std::to_string(random() % 1000));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) break;
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with a trailing delimiter ('\' on Windows, else '/').
  std::string Path() const { return Utf8(path_) + Delimiter(); }
  // A path inside the folder; the '/' in `name` become the system's delimiter, so that the
  // path reads as the program itself would write it.
  std::string File(std::string_view name) const {
    std::string path = Path() + std::string(name);
    for (size_t i = Path().size(); i < path.size(); ++i) {
      if (path[i] == '/') path[i] = Delimiter();
    }
    return path;
  }

  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::filesystem::create_directories(FsPath(path).parent_path());
    std::ofstream(FsPath(path), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static char Delimiter() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
  }

 private:
  std::filesystem::path path_;
};

}  // namespace orv::testing
