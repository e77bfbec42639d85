#include "platform/Subprocess.h"

#include "util/System.h"
#include "util/WideText.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace orv {

struct Subprocess::System {
  HANDLE process = nullptr;
  HANDLE job = nullptr;     // the child and everything it starts; closing it ends them all
  HANDLE output = nullptr;  // overlapped read end of stdout+stderr
  HANDLE input = nullptr;   // write end of stdin, written by `writer` only
  HANDLE wake = nullptr;    // an event that ends an Await early
  DWORD id = 0;
  bool output_open = true;
  // One read is under way at a time; its buffer and state stay until it has finished.
  OVERLAPPED read{};
  bool reading = false;
  char buffer[65536];
  // An anonymous pipe cannot be written without waiting, so Write hands its bytes to a
  // thread of their own (started with the first), through a bounded buffer.
  std::mutex input_mutex;
  std::condition_variable input_changed;
  std::string input_pending;
  bool input_closed = false;  // a write failed: the child's end is gone
  bool input_ending = false;  // the object goes
  std::thread writer;
};

namespace {

// What Write keeps for the writer at most, like a pipe's own buffer.
constexpr size_t kInputBufferBytes = 4096;

// The priority classes of the priorities, in their order.
constexpr DWORD kPriorityClasses[] = {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS,
                                      NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                                      HIGH_PRIORITY_CLASS};

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

// One argument as the child's C library and CommandLineToArgvW read it back: quoted when it
// is empty or holds a blank, a tab, a line end or a quote; inside quotes, backslashes are
// doubled where a quote follows them, and a quote is escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// A pipe for the child's output whose read end can be waited on together with the process:
// anonymous pipes cannot be read with overlapped I/O, so a uniquely named one stands in.
bool CreateOutputPipe(HANDLE* read_end, HANDLE* write_end) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\orvane-output-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial.fetch_add(1));
  *read_end = ::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
      0, nullptr);
  if (*read_end == INVALID_HANDLE_VALUE) {
    *read_end = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  *write_end = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*write_end == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    CloseIfOpen(*read_end);
    *write_end = nullptr;
    ::SetLastError(error);
    return false;
  }
  return true;
}

// A job that ends everything in it once the last handle to it closes.
HANDLE CreateKillingJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(job);
    ::SetLastError(error);
    return nullptr;
  }
  return job;
}

}  // namespace

std::unique_ptr<Subprocess> Subprocess::Start(const SubprocessSpec& command, int* error,
                                              StartStage* stage) {
  StartStage ignored;
  if (stage == nullptr) stage = &ignored;
  auto system = std::make_unique<System>();
  const auto fail = [&](StartStage at) {
    *error = static_cast<int>(::GetLastError());
    *stage = at;
    return nullptr;
  };
  HANDLE output_write = nullptr;
  if (!CreateOutputPipe(&system->output, &output_write)) return fail(StartStage::kOutputPipe);
  // The child's input: a pipe that stays open and silent until something is written.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE input_read = nullptr;
  if (!::CreatePipe(&input_read, &system->input, &inherited, 4096) ||
      !::SetHandleInformation(system->input, HANDLE_FLAG_INHERIT, 0)) {
    const DWORD failure = ::GetLastError();
    CloseIfOpen(output_write);
    CloseIfOpen(input_read);
    CloseIfOpen(system->input);
    CloseIfOpen(system->output);
    ::SetLastError(failure);
    return fail(StartStage::kInputPipe);
  }
  system->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  system->read.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  system->job = CreateKillingJob();

  // Only the two pipe ends reach the child, whatever else is inheritable at the moment.
  HANDLE inherit[] = {input_read, output_write};
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  const bool has_list =
      ::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) &&
      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                  sizeof inherit, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input_read;
  startup.StartupInfo.hStdOutput = output_write;
  startup.StartupInfo.hStdError = output_write;
  if (has_list) startup.lpAttributeList = attributes;

  const std::wstring program = Widen(command.program);
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& argument : command.arguments) {
    line += L' ';
    AppendArgument(line, Widen(argument));
  }
  const std::wstring folder = Widen(command.working_folder);
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (has_list ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                      kPriorityClasses[static_cast<int>(command.priority)];
  PROCESS_INFORMATION started{};
  bool created =
      system->wake != nullptr && system->read.hEvent != nullptr && system->job != nullptr &&
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  DWORD failure = created ? 0 : ::GetLastError();
  if (has_list) ::DeleteProcThreadAttributeList(attributes);
  CloseIfOpen(input_read);
  CloseIfOpen(output_write);
  if (created && !::AssignProcessToJobObject(system->job, started.hProcess)) {
    failure = ::GetLastError();
    ::TerminateProcess(started.hProcess, 255);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    created = false;
  }
  if (!created) {
    // The rest is closed with the object.
    system->process = nullptr;
    *error = static_cast<int>(failure);
    *stage = StartStage::kProcess;
    CloseIfOpen(system->output);
    CloseIfOpen(system->input);
    CloseIfOpen(system->wake);
    CloseIfOpen(system->read.hEvent);
    CloseIfOpen(system->job);
    return nullptr;
  }
  // Put into its job before it ran, the child cannot start anything outside it. The class
  // is set once more because not every system takes it from the creation flags.
  ::SetPriorityClass(started.hProcess, kPriorityClasses[static_cast<int>(command.priority)]);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  system->process = started.hProcess;
  system->id = started.dwProcessId;
  return std::unique_ptr<Subprocess>(new Subprocess(std::move(system)));
}

Subprocess::Subprocess(std::unique_ptr<System> system) : system_(std::move(system)) {}

Subprocess::~Subprocess() {
  System& s = *system_;
  Kill();
  Wait(-1);
  if (s.writer.joinable()) {
    // With the job gone, the child's end of the pipe is closed and a waiting write fails.
    {
      std::lock_guard lock(s.input_mutex);
      s.input_ending = true;
    }
    s.input_changed.notify_all();
    s.writer.join();
  }
  if (s.reading) {
    // The read's buffer belongs to this object: the read must be over before it goes.
    ::CancelIoEx(s.output, &s.read);
    DWORD got = 0;
    ::GetOverlappedResult(s.output, &s.read, &got, TRUE);
  }
  for (HANDLE* handle : {&s.output, &s.input, &s.wake, &s.read.hEvent, &s.process, &s.job}) {
    CloseIfOpen(*handle);
  }
}

ProcessId Subprocess::id() const { return system_->id; }

bool Subprocess::Await(int timeout_ms, bool until_end, std::string& output, bool read) {
  System& s = *system_;
  // A read that finishes at once is taken; one that has to wait stays under way.
  while (read && s.output_open && !s.reading) {
    ::ResetEvent(s.read.hEvent);
    DWORD got = 0;
    if (::ReadFile(s.output, s.buffer, sizeof s.buffer, &got, &s.read)) {
      output.append(s.buffer, got);
      return true;
    }
    if (::GetLastError() == ERROR_IO_PENDING) {
      s.reading = true;
    } else {
      s.output_open = false;  // the pipe broke: the child and all it started have closed it
    }
  }
  HANDLE watched[3];
  DWORD count = 0;
  watched[count++] = s.wake;
  const DWORD output_index = count;
  if (read && s.reading) watched[count++] = s.read.hEvent;
  if (until_end) watched[count++] = s.process;
  const DWORD result = ::WaitForMultipleObjects(
      count, watched, FALSE, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (read && s.reading && result == WAIT_OBJECT_0 + output_index) {
    s.reading = false;
    DWORD got = 0;
    if (::GetOverlappedResult(s.output, &s.read, &got, FALSE)) {
      output.append(s.buffer, got);
    } else if (::GetLastError() != ERROR_MORE_DATA) {
      s.output_open = false;
    } else {
      output.append(s.buffer, got);
    }
  }
  return s.output_open;
}

void Subprocess::Wake() { ::SetEvent(system_->wake); }

std::optional<size_t> Subprocess::Write(std::string_view bytes) {
  System& s = *system_;
  std::lock_guard lock(s.input_mutex);
  if (s.input_closed) return std::nullopt;
  const size_t taken = std::min(bytes.size(), kInputBufferBytes - s.input_pending.size());
  if (taken == 0) return 0;
  s.input_pending.append(bytes.substr(0, taken));
  if (!s.writer.joinable()) {
    s.writer = std::thread([&s] {
      std::unique_lock writer_lock(s.input_mutex);
      for (;;) {
        s.input_changed.wait(writer_lock,
                             [&s] { return s.input_ending || !s.input_pending.empty(); });
        if (s.input_ending) return;
        const std::string chunk = std::move(s.input_pending);
        s.input_pending.clear();
        writer_lock.unlock();
        DWORD written = 0;
        bool ok = true;
        for (size_t done = 0; ok && done < chunk.size(); done += written) {
          ok = ::WriteFile(s.input, chunk.data() + done, static_cast<DWORD>(chunk.size() - done),
                           &written, nullptr) != 0;
        }
        writer_lock.lock();
        if (!ok) {
          s.input_closed = true;
          return;
        }
      }
    });
  }
  s.input_changed.notify_all();
  return taken;
}

std::optional<int> Subprocess::Wait(int timeout_ms) {
  const DWORD waited = ::WaitForSingleObject(
      system_->process, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (waited != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 255;
  ::GetExitCodeProcess(system_->process, &code);
  return static_cast<int>(code);
}

std::optional<int> Subprocess::Ended() { return Wait(0); }

// Windows has no polite request to end a console program without a console of its own: the
// job ends at once, and with it whatever the player started.
void Subprocess::Terminate() { ::TerminateJobObject(system_->job, 255); }

void Subprocess::Kill() { ::TerminateJobObject(system_->job, 255); }

std::string ProgramFileName(const std::string& name) { return name + ".exe"; }

std::vector<std::string> ProgramSearchFolders() {
  std::vector<std::string> result;
  const std::string folders = EnvironmentVariable("PATH").value_or("");
  std::string_view rest = folders;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(';'), rest.size());
    std::string folder(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // An entry may be quoted.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (folder.empty()) continue;
    if (!folder.ends_with('\\') && !folder.ends_with('/')) folder += '\\';
    result.push_back(std::move(folder));
  }
  return result;
}

}  // namespace orv
