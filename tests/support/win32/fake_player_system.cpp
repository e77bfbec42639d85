/*
 * Does the fake player's output, waiting and self-started copies through the Windows API, and
 * describes its folder, priority class and input as short texts. Text is narrow at the functions'
 * borders and wide in the system calls, with Narrow and Widen between them. The functions share no
 * variables.
 */
#include "../fake_player_system.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, whose types it uses

#include "util/WideText.h"

namespace fake {

using orv::Narrow;
using orv::Widen;

// The narrow argv holds the ANSI code page's version; the wide command line holds all.
std::vector<std::string> Arguments(int, char*[]) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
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

// Empty because Windows sends no SIGTERM from one process to another.
void IgnoreTerminate() {}

std::string WorkingFolder() {
  wchar_t folder[MAX_PATH * 4];
  return ::GetCurrentDirectoryW(MAX_PATH * 4, folder) != 0 ? Narrow(folder) : "?";
}

// The realtime class and a failed query, which returns 0, both give "class:other".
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
  // Only a pipe can be peeked, so a console, a disk file or a missing input counts as "eof" at
  // once.
  if (::GetFileType(input) != FILE_TYPE_PIPE) return "eof";
  ::Sleep(100);
  DWORD available = 0;
  // Peeking leaves the bytes in the pipe. It fails once the writing end is closed and the pipe is
  // empty, which means "eof"; an open but empty pipe is "silent".
  if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return "eof";
  return available > 0 ? "data" : "silent";
}

std::int64_t StartCopy(const std::vector<std::string>& arguments) {
  wchar_t self[MAX_PATH * 4];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) return -1;
  // The arguments hold no blanks or quotes here.
  std::wstring command_line = L"\"" + std::wstring(self) + L"\"";
  for (const std::string& argument : arguments) command_line += L" " + Widen(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it needs the string's own writable buffer.
  // TRUE passes on the inheritable handles.
  if (!::CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The copy runs on after its handles are closed; the caller gets just the id.
  return process.dwProcessId;
}

}  // namespace fake
