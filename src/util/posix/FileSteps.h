// The steps of a safe write of a file on POSIX, shared by the atomic writer and the editor of
// files that other programs edit too.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// Makes the folder (with a trailing '/') and those above it, mode 0700; 0 or the errno value.
int CreateFolders(const std::string& folder);
// Writes all of `bytes`, going on after interruptions; 0 or the errno value.
int WriteAll(int fd, std::string_view bytes);
// Syncs a folder, so that a rename in it survives a power loss; some file systems cannot,
// and the files themselves are on disk already.
void SyncFolder(const std::string& folder);
// The file a save of `path` writes: the one a symbolic link there names, else `path`.
std::string SaveTarget(const std::string& path);

}  // namespace orv
