// ZIP archives made by the tests themselves, through minizip's writer.
#pragma once

#include <zip.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <iowin32.h>

#include <filesystem>
#endif

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orv::testing {

using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// Opens a new archive at the UTF-8 `path`; on Windows through the wide file calls, so that a
// name outside the ANSI code page works too.
inline zipFile CreateZip(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide =
      std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  return zipOpen2_64(wide.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
#else
  return zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
#endif
}

// Writes the members (name, data) deflated, in this order.
inline void WriteZip(const std::string& path, const ZipMembers& members) {
  zipFile zip = CreateZip(path);
  ASSERT_NE(zip, nullptr) << path;
  for (const auto& [name, data] : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_BEST_SPEED, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

}  // namespace orv::testing
