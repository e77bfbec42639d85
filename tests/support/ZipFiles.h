// ZIP archives made by the tests themselves, through minizip's writer.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orv::testing {

using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// Writes the members (name, data) deflated, in this order.
inline void WriteZip(const std::string& path, const ZipMembers& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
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
