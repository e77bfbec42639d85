// What the Windows bodies share: text between UTF-8 and the wide API, and the current user's
// identity for objects only this user may reach.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/WideText.h"

namespace orv::win32 {

// The security identifier of the user this process runs as; empty when the token cannot be
// read.
std::vector<unsigned char> CurrentUserSid();
// The same identifier as "S-1-5-21-...".
std::string CurrentUserSidText();

// Whether `process` runs as the current user.
bool ProcessIsCurrentUser(DWORD process);
// Whether the object behind `handle` (a file, folder or pipe) is owned by the current user.
bool OwnedByCurrentUser(HANDLE handle);

// A security descriptor whose owner is the current user and whose list grants this user full
// access and nobody else any, protected from what the parent folder would pass on.
// `inherit` also passes the grant on to files and folders made inside.
class UserOnlySecurity {
 public:
  explicit UserOnlySecurity(bool inherit);
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;
  // nullptr when the user's identity could not be read.
  SECURITY_ATTRIBUTES* attributes() { return valid_ ? &attributes_ : nullptr; }
  PACL list() { return reinterpret_cast<PACL>(acl_.data()); }

 private:
  std::vector<unsigned char> sid_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool valid_ = false;
};

// Closes a handle at the end of its scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void Reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace orv::win32
