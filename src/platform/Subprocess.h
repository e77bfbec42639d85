// A child process with its standard input on a pipe the parent may write and its standard
// output and standard error merged into one pipe that the parent reads. No shell is involved: the
// program receives exactly the given arguments. Whatever the child starts in turn belongs to
// it (a process group on POSIX, a job object on Windows), so it can be ended with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The scheduling priority the child starts at, in the order of the settings' positions 0..4.
// POSIX takes nice values 19, 10, 0, -5, -10; Windows the priority classes of the same names.
enum class ProcessPriority { kIdle, kBelowNormal, kNormal, kAboveNormal, kHigh };

// The priority of a settings position; a position outside 0..4 is normal.
inline ProcessPriority PriorityAt(int position) {
  return position >= 0 && position <= 4 ? static_cast<ProcessPriority>(position)
                                        : ProcessPriority::kNormal;
}

struct SubprocessSpec {
  std::string program;                 // a path (UTF-8); it is not searched on PATH
  std::vector<std::string> arguments;  // without the program name
  std::string working_folder;          // empty: the parent's
  // Where the system refuses a raise, the child starts at normal priority.
  ProcessPriority priority = ProcessPriority::kNormal;
};

// The file name of a program as this system writes it: "mplayer" here, "mplayer.exe" on
// Windows.
std::string ProgramFileName(const std::string& name);
// The folders of the PATH variable in their order, each with its trailing delimiter.
std::vector<std::string> ProgramSearchFolders();

// Which step of a start failed.
enum class StartStage { kOutputPipe, kInputPipe, kProcess };

// A process id, for logs and tests.
using ProcessId = std::int64_t;

class Subprocess {
 public:
  // Starts the program. On failure returns nullptr and sets `error` to the system's error
  // code (errno on POSIX, GetLastError on Windows) and `stage` (when given) to the step that
  // failed.
  static std::unique_ptr<Subprocess> Start(const SubprocessSpec& command, int* error,
                                           StartStage* stage = nullptr);

  // Kills whatever is left of the child and what it started, and reaps the child.
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  ProcessId id() const;

  // Waits up to `timeout_ms` (-1: without limit) until output can be read, the output has
  // closed, another thread called Wake, or (with `until_end`) the child has ended; it may
  // also return early now and then. Appends the output that came to `output` and returns
  // whether the output is still open. Only one thread reads. With `read` false the output is
  // left waiting: only Wake, the end or the time end the wait.
  bool Await(int timeout_ms, bool until_end, std::string& output, bool read = true);
  // Ends the current or next Await early. Any thread may call it.
  void Wake();

  // Hands bytes to the child's standard input without waiting: returns how many it took
  // (0 when the pipe is full: a child that does not read its input holds nobody up), or
  // nullopt once the input is closed (the child ended or closed it; that never raises a
  // signal here). One thread writes at a time.
  std::optional<size_t> Write(std::string_view bytes);

  // Waits up to `timeout_ms` (-1: without limit) for the child to end; then returns its exit
  // code: the exit status, or on POSIX 128 + N for a child killed by signal N.
  std::optional<int> Wait(int timeout_ms);

  // The exit code once the child has ended. Right after an Await that watched for the end and
  // saw none it is not asked again (nullopt). On POSIX the child is not reaped yet: until it is,
  // its process group id stays reserved, so Terminate and Kill reach no stranger.
  std::optional<int> Ended();

  // Asks the child and what it started to end: SIGTERM to the process group on POSIX; on
  // Windows the job is ended at once, with exit code 255.
  void Terminate();
  // Ends the child and what it started without asking: SIGKILL to the group, or the job.
  void Kill();

 private:
  struct System;  // the system's handles, in the platform's own file

  explicit Subprocess(std::unique_ptr<System> system);

  std::unique_ptr<System> system_;
};

}  // namespace orv
