/*
 * Asks Windows for error messages and environment variables through its wide-character calls,
 * using Widen and Narrow so that results reach callers as UTF-8.
 */
#include <windows.h>

#include <cstdlib>

#include "util/System.h"
#include "util/Utils.h"
#include "util/WideText.h"

namespace orv {

std::string SystemErrorText(int code) {
  // No arguments are passed for placeholders such as %1, so they must stay unexpanded.
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The user's language first; a system without the message in it still has it in its own.
  for (const DWORD language : {DWORD{MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)}, DWORD{0}}) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(kFlags, nullptr, static_cast<DWORD>(code), language,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0) continue;
    std::string text = Narrow(std::wstring_view(buffer, length));
    // The system allocated this buffer; text already holds its own copy.
    LocalFree(buffer);
    return text;
  }
  return {};
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wide_name = Widen(name);
  const wchar_t* value = _wgetenv(wide_name.c_str());
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return Narrow(value);
}

}  // namespace orv
