/*
 * Reads user SIDs out of process tokens as owned byte copies, compares them, and builds a security
 * descriptor around the current user's. A failed lookup becomes an empty vector, which SameSid
 * treats as no match, so a process or object whose user cannot be read counts as someone else's.
 * UserOnlySecurity keeps the SID, the list and the descriptor as members because the descriptor
 * only points at the other two.
 */
#include "platform/win32/Win32Security.h"

#include <aclapi.h>
#include <sddl.h>

namespace orv::win32 {
namespace {

std::vector<unsigned char> TokenUserSid(HANDLE token) {
  // The first call only asks for the size, so its failure is expected; a size still 0 means the
  // token could not be queried.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!::IsValidSid(sid)) return {};
  // The SID lies inside `buffer`, so its bytes are copied out before that is freed.
  const auto* first = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(first, first + ::GetLengthSid(sid));
}

std::vector<unsigned char> ProcessUserSid(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  const Handle owned(token);
  return TokenUserSid(token);
}

bool SameSid(const std::vector<unsigned char>& a, PSID b) {
  return !a.empty() && b != nullptr && ::IsValidSid(b) &&
         ::EqualSid(const_cast<unsigned char*>(a.data()), b);
}

}  // namespace

std::vector<unsigned char> CurrentUserSid() { return ProcessUserSid(::GetCurrentProcess()); }

std::string CurrentUserSidText() {
  std::vector<unsigned char> sid = CurrentUserSid();
  if (sid.empty()) return {};
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) return {};
  std::string result = Narrow(text);
  ::LocalFree(text);
  return result;
}

bool ProcessIsCurrentUser(DWORD process) {
  const Handle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
  if (!handle.valid()) return false;
  std::vector<unsigned char> theirs = ProcessUserSid(handle.get());
  return !theirs.empty() && SameSid(CurrentUserSid(), theirs.data());
}

bool OwnedByCurrentUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // `owner` points into `descriptor`, so the comparison has to come before the free.
  const bool ours = SameSid(CurrentUserSid(), owner);
  ::LocalFree(descriptor);
  return ours;
}

UserOnlySecurity::UserOnlySecurity(bool inherit) : sid_(CurrentUserSid()) {
  if (sid_.empty()) return;
  // ACCESS_ALLOWED_ACE already counts the SID's first DWORD, which is taken off again: a 28-byte
  // SID needs 12 - 4 + 28 = 36 bytes.
  const DWORD ace_size = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid_.data());
  acl_.resize(sizeof(ACL) + ace_size);
  const DWORD flags = inherit ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
  // The order matters: the list must be initialised before the entry is added, and one failed step
  // leaves attributes() returning nullptr.
  valid_ = ::InitializeAcl(list(), static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
           ::AddAccessAllowedAceEx(list(), ACL_REVISION, flags, GENERIC_ALL, sid_.data()) &&
           ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorOwner(&descriptor_, sid_.data(), FALSE) &&
           ::SetSecurityDescriptorDacl(&descriptor_, TRUE, list(), FALSE) &&
           ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

}  // namespace orv::win32
