#include "playback/ArchiveFiles.h"

#include "util/WideText.h"

#include <windows.h>
// After windows.h, which it needs.
#include <iowin32.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace orv {
namespace {

// Paths are UTF-8 inside the program; the system takes them as UTF-16. Bytes that are not
// UTF-8 give no path at all rather than a guess at another file.
bool ToWide(std::string_view text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(),
                             length) == length;
}

// The system's message for an error code, with one trailing line break.
std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Narrow(std::wstring_view(buffer, length)) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "System error " + std::to_string(code);
  return text + "\n";
}

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A regular file opened for reading, or nothing. A device name ("CON", "COM1", a pipe) opens
// something that is no file on a disk, which is refused before anything reads from it.
Handle OpenRegularFile(const std::string& path) {
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) return nullptr;
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  Handle file(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  return file;
}

}  // namespace

unzFile OpenZipArchive(const std::string& path) {
  // minizip opens the file again by its wide name; the look first keeps it from anything
  // that is not a file.
  if (!OpenRegularFile(path)) return nullptr;
  std::wstring wide;
  if (!ToWide(path, &wide)) return nullptr;
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  return unzOpen2_64(wide.c_str(), &functions);
}

std::unique_ptr<MemberFile> MemberFile::Create(const std::string& path, std::string* error) {
  std::wstring wide;
  if (!ToWide(path, &wide) || wide.empty()) {
    *error = ErrorText(ERROR_INVALID_NAME);
    return nullptr;
  }
  // A link (a symbolic link or a junction) standing at the name is taken away, so that the
  // data goes into a new file here and not into whatever the link names.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveDirectoryW(wide.c_str());
    } else {
      DeleteFileW(wide.c_str());
    }
  }
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = ErrorText(GetLastError());
    return nullptr;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    *error = "Not a regular file\n";
    return nullptr;
  }
  return std::unique_ptr<MemberFile>(new MemberFile(handle));
}

MemberFile::~MemberFile() { Close(); }

bool MemberFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool MemberFile::Close() {
  if (handle_ == nullptr) return true;
  void* handle = handle_;
  handle_ = nullptr;
  return CloseHandle(handle) != 0;
}

}  // namespace orv
