#include "settings/Fontsel.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "settings/FontTable.h"
#include "util/WideText.h"

namespace orv {
namespace {

// The installed fonts: the machine's, and the user's own where Windows keeps them apart.
constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::wstring ExpandVariables(const std::wstring& text) {
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (length == 0) return text;
  std::wstring expanded(length, L'\0');
  if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length) != length) return text;
  expanded.pop_back();  // the terminating zero
  return expanded;
}

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Appends the key's text values in the order the registry gives them; values of any other
// type name no file and are passed over. False when the key cannot be opened.
bool ReadFontsKey(HKEY root, std::vector<FontEntry>& fonts) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, kFontsKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  const Key key(opened);
  std::wstring name(256, L'\0');
  std::wstring data(512, L'\0');
  for (DWORD index = 0;;) {
    auto name_length = static_cast<DWORD>(name.size());
    auto data_bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr,
                                         &type, reinterpret_cast<BYTE*>(data.data()), &data_bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // Value names are at most 16383 characters; the data's size is told.
      name.resize(16384);
      data.resize(std::max<size_t>(data.size(), data_bytes / sizeof(wchar_t) + 1));
      continue;
    }
    ++index;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    std::wstring value(data.data(), data_bytes / sizeof(wchar_t));
    // The stored text may or may not carry its terminating zero.
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    if (type == REG_EXPAND_SZ) value = ExpandVariables(value);
    fonts.push_back({Narrow(std::wstring_view(name.data(), name_length)), Narrow(value)});
  }
  return true;
}

std::optional<std::vector<FontEntry>> InstalledFonts() {
  std::vector<FontEntry> fonts;
  const bool machine = ReadFontsKey(HKEY_LOCAL_MACHINE, fonts);
  const bool user = ReadFontsKey(HKEY_CURRENT_USER, fonts);
  if (!machine && !user) return std::nullopt;
  return fonts;
}

std::string SystemFontsFolder() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path) == S_OK) folder = Narrow(path);
  CoTaskMemFree(path);
  if (!folder.empty()) return folder;
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  folder = Narrow(std::wstring_view(windows, length));
  return folder.back() == '\\' ? folder + "Fonts" : folder + "\\Fonts";
}

}  // namespace

bool ListFonts(std::vector<std::string>& list, bool truetype_only) {
  const std::optional<std::vector<FontEntry>> fonts = InstalledFonts();
  if (!fonts) return false;
  list = FontNames(*fonts, truetype_only);
  return true;
}

std::string FontFileOf(const std::string& name) {
  if (name.empty()) return {};
  const std::optional<std::vector<FontEntry>> fonts = InstalledFonts();
  if (!fonts) return {};
  return FontFileIn(*fonts, name, SystemFontsFolder());
}

std::string FontsFolder(const std::string&, const std::string&) { return SystemFontsFolder(); }

}  // namespace orv
