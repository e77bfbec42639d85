#include "../fake_player_system.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, whose types it uses

namespace fake {
namespace {

std::string Utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(static_cast<size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
  return result;
}

}  // namespace

// The narrow argv holds the ANSI code page's version; the wide command line holds all.
std::vector<std::string> Arguments(int, char*[]) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool Write(std::string_view text, bool to_error) {
  HANDLE out = ::GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (!::WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote,
                     nullptr)) {
      return false;
    }
    done += wrote;
  }
  return true;
}

void SleepMilliseconds(long milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

std::int64_t OwnProcessId() { return ::GetCurrentProcessId(); }

void IgnoreTerminate() {}

std::string WorkingFolder() {
  wchar_t folder[MAX_PATH * 4];
  return ::GetCurrentDirectoryW(MAX_PATH * 4, folder) != 0 ? Utf8(folder) : "?";
}

std::string PriorityText() {
  switch (::GetPriorityClass(::GetCurrentProcess())) {
    case IDLE_PRIORITY_CLASS:
      return "class:idle";
    case BELOW_NORMAL_PRIORITY_CLASS:
      return "class:below-normal";
    case NORMAL_PRIORITY_CLASS:
      return "class:normal";
    case ABOVE_NORMAL_PRIORITY_CLASS:
      return "class:above-normal";
    case HIGH_PRIORITY_CLASS:
      return "class:high";
    default:
      return "class:other";
  }
}

std::string InputState() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (::GetFileType(input) != FILE_TYPE_PIPE) return "eof";
  ::Sleep(100);
  DWORD available = 0;
  if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return "eof";
  return available > 0 ? "data" : "silent";
}

std::int64_t StartCopy(const std::vector<std::string>& arguments) {
  wchar_t self[MAX_PATH * 4];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) return -1;
  // The arguments hold no blanks or quotes here.
  std::wstring command_line = L"\"" + std::wstring(self) + L"\"";
  for (const std::string& argument : arguments) command_line += L" " + Wide(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return process.dwProcessId;
}

}  // namespace fake
