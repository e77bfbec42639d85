// The version-resource reader: any file, read as a Windows program, and any bytes, read as a
// version resource, give a version or nothing, never a read outside the bytes.
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "util/Utils.h"
#include "util/VersionResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = orv::fuzz::AsText(data, size);
  static const std::string path = orv::fuzz::ScratchFolder() + "program.exe";
  orv::fuzz::WriteBytes(path, bytes);

  for (const size_t limit : {size_t{1024}, size_t{1} << 24}) {
    if (const std::optional<std::string> resource = orv::ReadVersionResource(path, limit)) {
      ORV_FUZZ_CHECK(resource->size() <= limit && resource->size() <= size);
    }
  }
  orv::FileVersionNumber(path);
  orv::FileVersionString(path, "FileVersion");
  orv::ReadVersionString(path, "ProductName");

  // The same bytes as a resource of their own.
  orv::ParseFixedFileVersion(bytes);
  for (const char* query : {"\\VarFileInfo\\Translation", "\\StringFileInfo\\040E04E2\\FileVersion",
                            "\\", "\\StringFileInfo", "VarFileInfo\\\\Translation\\"}) {
    if (const std::optional<std::string> value = orv::QueryVersionValue(bytes, query)) {
      // UTF-8 from UTF-16 takes at most three bytes for every two.
      ORV_FUZZ_CHECK(value->size() <= size * 2);
    }
  }
  return 0;
}
