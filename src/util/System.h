// What the logic asks of the system directly: its error codes and the environment.
#pragma once

#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

#include <optional>
#include <string>

namespace orv {

// Errors travel as the system's own codes, errno values on POSIX and GetLastError codes on
// Windows, so that SystemErrorText words each one exactly as the system does. These are the
// ones the logic itself names.
#ifdef _WIN32
inline constexpr int kErrorNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int kErrorAccessDenied = ERROR_ACCESS_DENIED;
// Windows itself refuses to open a folder as a file with "access denied".
inline constexpr int kErrorIsFolder = ERROR_ACCESS_DENIED;
inline constexpr int kErrorInvalid = ERROR_INVALID_PARAMETER;
#else
inline constexpr int kErrorNotFound = ENOENT;
inline constexpr int kErrorAccessDenied = EACCES;
inline constexpr int kErrorIsFolder = EISDIR;
inline constexpr int kErrorInvalid = EINVAL;
#endif

// Nothing is at the path: the file is missing, or a folder on the way is missing or a file.
inline bool IsNotFoundError(int error) {
#ifdef _WIN32
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
#else
  return error == ENOENT || error == ENOTDIR;
#endif
}

// The variable's value in UTF-8; nullopt when it is unset or empty.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace orv
