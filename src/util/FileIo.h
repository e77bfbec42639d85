// Whole-file reading and the one writer every saved file goes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The file's bytes; nullopt when it is missing, a folder, or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);
// Anything at all at `path`, a folder or a dangling link included.
bool PathExists(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a crash
// leaves either the old or the new file whole, never a truncated one. Missing folders on the
// way are created (mode 0700). A symbolic link at `path` keeps pointing at the file it names,
// which receives the new content; an existing file keeps its permission bits.
// Returns 0 on success, else the errno value of the failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace orv
