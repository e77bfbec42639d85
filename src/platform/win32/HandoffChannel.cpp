#include "platform/HandoffChannel.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/win32/Win32Security.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;
using win32::Handle;

// Every command line fits, also one whose thousands of relative names were each made
// absolute in a deep folder; reading this much still takes the window only a moment.
constexpr ULONGLONG kLargestBlock = 64 << 20;
// The pipe's buffers; the messages are four bytes and the answers one.
constexpr DWORD kPipeBuffer = 4096;
// How long the window lets one answer take to go out: it normally goes at once into the
// pipe's buffer, which only a sender that stopped reading can have filled.
constexpr DWORD kAnswerWaitMs = 500;

DWORD Remaining(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// The pipe's name carries the user and the identity of the private folder, so that each
// folder has its own channel and no other user's name can coincide with ours.
std::optional<std::wstring> PipeName(const std::string& folder) {
  const std::string user = win32::CurrentUserSidText();
  if (user.empty()) return std::nullopt;
  const Handle handle(::CreateFileW(Widen(folder).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  wchar_t identity[64];
  std::swprintf(identity, sizeof identity / sizeof identity[0], L"-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  return L"\\\\.\\pipe\\orvane-" + Widen(user) + identity;
}

// A new instance of the listener's pipe: only this user may open it or make further
// instances, and only from this computer. The first instance must be the first of its name,
// so that nobody who made the name before us is listened for.
HANDLE CreateInstance(const std::wstring& name, bool first) {
  win32::UserOnlySecurity security(/*inherit=*/false);
  if (security.attributes() == nullptr) return INVALID_HANDLE_VALUE;
  return ::CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, security.attributes());
}

// One overlapped transfer on `pipe`, run to its end or until `deadline`: the bytes moved, or
// -1 when it failed or ran out of time.
long Transfer(HANDLE pipe, bool write, void* data, DWORD size, Clock::time_point deadline) {
  const Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return -1;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  const BOOL done = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                          : ::ReadFile(pipe, data, size, nullptr, &overlapped);
  if (!done && ::GetLastError() != ERROR_IO_PENDING) return -1;
  if (::WaitForSingleObject(event.get(), Remaining(deadline)) != WAIT_OBJECT_0) {
    ::CancelIoEx(pipe, &overlapped);
  }
  DWORD moved = 0;
  // Waits for the end of a cancelled transfer, which the buffers above must outlive.
  if (!::GetOverlappedResult(pipe, &overlapped, &moved, TRUE)) return -1;
  return static_cast<long>(moved);
}

bool SendMessageTo(HANDLE pipe, uint32_t code, Clock::time_point deadline) {
  unsigned char bytes[4];
  EncodeHandoffMessage(code, bytes);
  return Transfer(pipe, true, bytes, sizeof bytes, deadline) == static_cast<long>(sizeof bytes);
}

std::optional<unsigned char> AwaitAnswer(HANDLE pipe, Clock::time_point deadline) {
  unsigned char answer = 0;
  if (Transfer(pipe, false, &answer, 1, deadline) != 1) return std::nullopt;
  return answer;
}

// Opens the pipe of the copy listening for `folder`; an invalid handle when there is none,
// or its listener is not of this user.
HANDLE ConnectToListener(const std::string& folder, Clock::time_point deadline) {
  const std::optional<std::wstring> name = PipeName(folder);
  if (!name) return INVALID_HANDLE_VALUE;
  for (;;) {
    // The listener learns who we are but may not act as us.
    Handle pipe(::CreateFileW(
        name->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.valid()) {
      ULONG server = 0;
      if (!::GetNamedPipeServerProcessId(pipe.get(), &server) ||
          !win32::ProcessIsCurrentUser(server)) {
        return INVALID_HANDLE_VALUE;
      }
      return pipe.release();
    }
    // Every instance is taken for a moment while the listener puts up the next one; no pipe
    // at all means nobody listens.
    if (::GetLastError() != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    const DWORD left = Remaining(deadline);
    if (left == 0) return INVALID_HANDLE_VALUE;
    ::WaitNamedPipeW(name->c_str(), std::min<DWORD>(left, 100));
  }
}

// Writes the whole block; the file is removed on every path but the good one. It takes the
// private folder's protection.
bool WriteBlock(const std::wstring& path, const std::string& command_line) {
  ::DeleteFileW(path.c_str());  // left by an earlier process with the same id
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file.valid()) return false;
  const char* data = command_line.c_str();
  size_t left = command_line.size() + 1;  // with the terminating zero byte
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1 << 20));
    if (!::WriteFile(file.get(), data, chunk, &written, nullptr) || written == 0) {
      file.Reset();
      ::DeleteFileW(path.c_str());
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

}  // namespace

struct HandoffConnection::Native {
  Native(HANDLE connected, HandoffProcessId process) : pipe(connected), pid(process) {
    event.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (event.valid()) {
      StartRead();
    } else {
      broken = true;
    }
  }
  ~Native() {
    if (reading) {
      ::CancelIoEx(pipe.get(), &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);
    }
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // Keeps one read under way, so that the event turns signalled when the sender says
  // something or goes.
  void StartRead() {
    ::ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    if (::ReadFile(pipe.get(), buffer, sizeof buffer, nullptr, &overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      reading = true;
    } else {
      broken = true;
      ::SetEvent(event.get());  // so that the window comes and learns of it
    }
  }

  Handle pipe;
  Handle event;
  OVERLAPPED overlapped{};
  unsigned char buffer[4] = {};
  std::string queued;  // said by the sender, not yet taken
  bool reading = false;
  bool broken = false;
  HandoffProcessId pid;
};

HandoffConnection::HandoffConnection(std::unique_ptr<Native> native) : native_(std::move(native)) {}

HandoffConnection::~HandoffConnection() = default;

HandoffHandle HandoffConnection::handle() const { return native_->event.get(); }

HandoffProcessId HandoffConnection::sender() const { return native_->pid; }

long HandoffConnection::Receive(unsigned char* bytes, size_t size) {
  Native& n = *native_;
  if (n.reading) {
    DWORD got = 0;
    if (::GetOverlappedResult(n.pipe.get(), &n.overlapped, &got, FALSE)) {
      n.reading = false;
      n.queued.append(reinterpret_cast<const char*>(n.buffer), got);
      n.StartRead();
    } else if (::GetLastError() == ERROR_OPERATION_ABORTED) {
      // Ended with the thread that began it, not by the sender.
      n.reading = false;
      n.StartRead();
    } else if (::GetLastError() != ERROR_IO_INCOMPLETE) {
      n.reading = false;
      n.broken = true;
    }
  }
  if (!n.queued.empty() && size > 0) {
    const size_t taken = std::min(size, n.queued.size());
    std::memcpy(bytes, n.queued.data(), taken);
    n.queued.erase(0, taken);
    // What is left must not wait for the sender's next word.
    if (!n.queued.empty() || n.broken) ::SetEvent(n.event.get());
    return static_cast<long>(taken);
  }
  return n.broken ? -1 : 0;
}

void HandoffConnection::Answer(unsigned char answer) {
  const Handle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done.valid()) return;
  OVERLAPPED overlapped{};
  overlapped.hEvent = done.get();
  if (!::WriteFile(native_->pipe.get(), &answer, 1, nullptr, &overlapped) &&
      ::GetLastError() != ERROR_IO_PENDING) {
    return;  // the sender has gone
  }
  if (::WaitForSingleObject(done.get(), kAnswerWaitMs) != WAIT_OBJECT_0) {
    ::CancelIoEx(native_->pipe.get(), &overlapped);
  }
  DWORD ignored = 0;
  ::GetOverlappedResult(native_->pipe.get(), &overlapped, &ignored, TRUE);
}

struct HandoffListener::Native {
  Native() = default;
  ~Native() { StopWaiting(); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // Lets the waiting instance take the next sender; the event turns signalled when one came.
  void StartConnect() {
    ::ResetEvent(event.get());
    connecting = false;
    connected = false;
    again = false;
    if (!pending.valid()) return;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    if (::ConnectNamedPipe(pending.get(), &overlapped)) {
      connected = true;
    } else if (::GetLastError() == ERROR_IO_PENDING) {
      connecting = true;
      return;
    } else if (::GetLastError() == ERROR_PIPE_CONNECTED) {
      connected = true;  // came between the instance's making and now
    } else {
      again = true;  // a sender that came and went already
    }
    ::SetEvent(event.get());
  }

  void StopWaiting() {
    if (!connecting) return;
    ::CancelIoEx(pending.get(), &overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(pending.get(), &overlapped, &ignored, TRUE);
    connecting = false;
  }

  std::wstring name;
  Handle event;
  Handle pending;  // the instance that waits for the next sender
  OVERLAPPED overlapped{};
  bool connecting = false;
  bool connected = false;
  bool again = false;  // the instance must be made free and wait anew
};

HandoffListener::HandoffListener(std::string folder, std::unique_ptr<Native> native)
    : folder_(std::move(folder)), native_(std::move(native)) {}

// The system removes the pipe with its last handle, also when the process ends in any other
// way: a copy that ended leaves nothing behind that a successor would have to replace.
HandoffListener::~HandoffListener() = default;

std::unique_ptr<HandoffListener> HandoffListener::Open(const std::string& folder) {
  const std::optional<std::wstring> name = PipeName(folder);
  if (!name) return nullptr;
  auto native = std::make_unique<Native>();
  native->name = *name;
  native->event.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  native->pending.Reset(CreateInstance(*name, /*first=*/true));
  if (!native->event.valid() || !native->pending.valid()) return nullptr;
  // Where the system does not keep the name to its first maker, the count of instances still
  // shows a live listener.
  DWORD instances = 0;
  if (!::GetNamedPipeHandleStateW(native->pending.get(), nullptr, &instances, nullptr, nullptr,
                                  nullptr, 0) ||
      instances != 1) {
    return nullptr;
  }
  native->StartConnect();
  RemoveStaleHandoffBlocks(folder);
  return std::unique_ptr<HandoffListener>(new HandoffListener(folder, std::move(native)));
}

HandoffHandle HandoffListener::handle() const { return native_->event.get(); }

std::unique_ptr<HandoffConnection> HandoffListener::Accept() {
  Native& n = *native_;
  // Each round takes a connected instance or ends; the bound only guards against a system
  // that keeps failing to connect fresh instances.
  for (int round = 0; round < 64; ++round) {
    if (n.connecting) {
      DWORD ignored = 0;
      if (::GetOverlappedResult(n.pending.get(), &n.overlapped, &ignored, FALSE)) {
        n.connecting = false;
        n.connected = true;
      } else if (::GetLastError() == ERROR_IO_INCOMPLETE) {
        return nullptr;
      } else if (::GetLastError() == ERROR_OPERATION_ABORTED) {
        // The system ends a wait with the thread that began it; a sender that came since
        // then stays connected, and the new wait reports it at once.
        n.StartConnect();
        continue;
      } else {
        n.connecting = false;
        n.again = true;  // a sender came and went
      }
    }
    if (n.again) {
      ::DisconnectNamedPipe(n.pending.get());
      n.StartConnect();
      continue;
    }
    if (!n.connected) {
      ::ResetEvent(n.event.get());
      return nullptr;
    }
    // The connected instance goes to the sender; a fresh one waits for the next.
    Handle taken(n.pending.release());
    n.pending.Reset(CreateInstance(n.name, /*first=*/false));
    n.StartConnect();
    ULONG pid = 0;
    if (!::GetNamedPipeClientProcessId(taken.get(), &pid) || !win32::ProcessIsCurrentUser(pid)) {
      continue;  // closed unheard
    }
    return std::make_unique<HandoffConnection>(
        std::make_unique<HandoffConnection::Native>(taken.release(), pid));
  }
  return nullptr;
}

HandoffResult HandOffCommandLine(const std::string& folder, const std::string& command_line,
                                 HandoffMessages messages, std::chrono::milliseconds limit,
                                 std::chrono::milliseconds /*longest*/) {
  const Clock::time_point deadline = Clock::now() + limit;
  const Handle pipe(ConnectToListener(folder, deadline));
  if (!pipe.valid()) return HandoffResult::kStartNormally;
  if (!SendMessageTo(pipe.get(), messages.query, deadline)) return HandoffResult::kStartNormally;
  if (AwaitAnswer(pipe.get(), deadline).value_or(0) == 0) return HandoffResult::kStartNormally;

  const std::wstring block =
      Widen(folder + HandoffBlockName(static_cast<HandoffProcessId>(::GetCurrentProcessId())));
  if (!WriteBlock(block, command_line)) return HandoffResult::kStartNormally;
  std::optional<unsigned char> answer;
  if (SendMessageTo(pipe.get(), messages.command_line, deadline)) {
    answer = AwaitAnswer(pipe.get(), deadline);
  }
  // Withdrawn only now, so the running copy reads the block while the sender waits. Without
  // an answer, the block decides: gone means the running copy took it.
  const bool taken = !::DeleteFileW(block.c_str()) && ::GetLastError() == ERROR_FILE_NOT_FOUND;
  const bool handed_off = answer ? *answer != 0 : taken;
  return handed_off ? HandoffResult::kHandedOff : HandoffResult::kStartNormally;
}

std::optional<std::string> TakeHandoffBlock(const std::string& folder, HandoffProcessId pid,
                                            int* error) {
  const std::wstring path = Widen(folder + HandoffBlockName(pid));
  std::string text;
  {
    // A link is opened as itself, so that it is refused rather than followed.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) {
      *error = ErrnoOf(::GetLastError());
      return std::nullopt;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      *error = ELOOP;
      return std::nullopt;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !win32::OwnedByCurrentUser(file.get())) {
      *error = EACCES;
      return std::nullopt;
    }
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kLargestBlock) {
      *error = EFBIG;
      return std::nullopt;
    }
    text.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < text.size()) {
      DWORD n = 0;
      if (!::ReadFile(file.get(), text.data() + got, static_cast<DWORD>(text.size() - got), &n,
                      nullptr)) {
        *error = ErrnoOf(::GetLastError());
        return std::nullopt;
      }
      if (n == 0) break;
      got += n;
    }
    text.resize(got);
  }
  // Removed once closed, so that nothing of it lingers: the sender removes its block when
  // its time is up, and whoever removes it first has the files.
  if (!::DeleteFileW(path.c_str())) {
    *error = ErrnoOf(::GetLastError());
    return std::nullopt;
  }
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

void RemoveStaleHandoffBlocks(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(Widen(folder + "orv-ipc-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::optional<HandoffProcessId> sender = HandoffBlockSender(Narrow(found.cFileName));
    if (!sender) continue;
    // A process that exists but may not be opened by us still runs.
    const Handle process(::OpenProcess(SYNCHRONIZE, FALSE, *sender));
    const bool gone = process.valid() ? ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0
                                      : ::GetLastError() == ERROR_INVALID_PARAMETER;
    if (gone) ::DeleteFileW(Widen(folder + Narrow(found.cFileName)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace orv
