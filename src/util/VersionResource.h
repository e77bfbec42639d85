// Reads the version resource of a PE (Windows executable) file without Windows: the fixed
// file-information block and the string tables. Every malformed, truncated or foreign file
// gives std::nullopt; nothing is read outside the file's bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct FixedFileVersion {
  uint32_t file_version_ms = 0;
  uint32_t file_version_ls = 0;
};

// The version resource's bytes, at most `max_bytes` of them from its start.
std::optional<std::string> ReadVersionResource(const std::string& file_name, size_t max_bytes);

// The fixed block of a version resource's bytes.
std::optional<FixedFileVersion> ParseFixedFileVersion(std::string_view resource);

// The value at a path such as "\\StringFileInfo\\040E04E2\\FileVersion" as UTF-8 text, or,
// for a binary value, its raw bytes.
std::optional<std::string> QueryVersionValue(std::string_view resource, std::string_view path);

std::optional<FixedFileVersion> ReadFixedFileVersion(const std::string& file_name);
std::optional<std::string> ReadVersionString(const std::string& file_name, std::string_view name);

}  // namespace orv
