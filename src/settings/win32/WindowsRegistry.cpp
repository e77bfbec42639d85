/*
 * Reads, writes and deletes text values below one root key, converting between narrow strings and
 * the system's wide calls. Each operation builds its path with KeyPath, opens the key with only
 * the access it needs and lets OpenKey close it on return. Results are the system's error codes.
 */
#include "settings/win32/WindowsRegistry.h"

#include "util/WideText.h"

#include <shlobj.h>

#include <vector>

namespace orv {
namespace {

class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Meant for one open per object: a second would overwrite the handle without closing it.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

WindowsRegistry::WindowsRegistry(HKEY root, std::string prefix)
    : root_(root), prefix_(std::move(prefix)) {}

// Prefix "Test" and key ".abc" give "Test\.abc"; an empty prefix adds no leading backslash.
std::wstring WindowsRegistry::KeyPath(const std::string& key) const {
  return Widen(prefix_.empty() ? key : prefix_ + "\\" + key);
}

int WindowsRegistry::ReadValue(const std::string& key, const std::string& name, std::string& text) {
  OpenKey opened;
  const LONG status =
      ::RegOpenKeyExW(root_, KeyPath(key).c_str(), 0, KEY_QUERY_VALUE, opened.out());
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  // A failed open leaves the caller's text as it was; any later failure leaves it empty.
  text.clear();
  const std::wstring value_name = Widen(name);
  // The value may grow between asking its size and reading it: ask again until it fits.
  std::vector<wchar_t> data(256);
  for (;;) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    const LONG read = ::RegQueryValueExW(opened.get(), value_name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (read == ERROR_MORE_DATA) {
      // `bytes` now holds the size needed: 1200 gives 602 elements, enough even where an odd count
      // rounds down.
      data.resize(bytes / sizeof(wchar_t) + 2);
      continue;
    }
    if (read != ERROR_SUCCESS) return static_cast<int>(read);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    const size_t length = bytes / sizeof(wchar_t);
    // Stored text may lack its terminating zero, so the length bounds the scan as well.
    size_t end = 0;
    while (end < length && data[end] != L'\0') ++end;
    text = Narrow(std::wstring_view(data.data(), end));
    return ERROR_SUCCESS;
  }
}

int WindowsRegistry::WriteValue(const std::string& key, const std::string& name,
                                const std::string& text) {
  OpenKey opened;
  const LONG status =
      ::RegCreateKeyExW(root_, KeyPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, opened.out(), nullptr);
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  const std::wstring data = Widen(text);
  // The size counts the terminating zero: "abc" is stored as 8 bytes.
  return static_cast<int>(::RegSetValueExW(
      opened.get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
}

int WindowsRegistry::DeleteValue(const std::string& key, const std::string& name) {
  OpenKey opened;
  // Unlike in WriteValue, a missing key is not created: the open's error is returned.
  const LONG status = ::RegOpenKeyExW(root_, KeyPath(key).c_str(), 0, KEY_SET_VALUE, opened.out());
  if (status != ERROR_SUCCESS) return static_cast<int>(status);
  ::RegDeleteValueW(opened.get(), Widen(name).c_str());
  return ERROR_SUCCESS;
}

void NotifyShellOfAssociations() {
  ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace orv
