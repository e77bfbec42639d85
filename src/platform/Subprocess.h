// A child process with its standard input on a silent pipe and its standard output and
// standard error merged into one pipe that the parent reads. No shell is involved: the
// program receives exactly the given arguments. The child leads a process group of its own,
// so whatever it starts in turn can be ended with it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct SubprocessSpec {
  std::string program;                 // a path; it is not searched on PATH
  std::vector<std::string> arguments;  // without the program name
  std::string working_folder;          // empty: the parent's
  int nice = 0;  // the child starts with it; a raise the system refuses leaves it at 0
};

// Which step of a start failed.
enum class StartStage { kOutputPipe, kInputPipe, kProcess };

class Subprocess {
 public:
  // Starts the program. On failure returns nullptr and sets `error` to the errno value and
  // `stage` (when given) to the step that failed.
  static std::unique_ptr<Subprocess> Start(const SubprocessSpec& command, int* error,
                                           StartStage* stage = nullptr);

  // Kills what is left of the child's process group (SIGKILL) and reaps the child.
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  pid_t pid() const { return pid_; }
  // The read end of the output pipe, owned by this object.
  int output() const { return output_; }

  // A descriptor that becomes readable when the child has ended; -1 where the system has
  // none (then poll `Ended` now and then).
  int exit_fd() const { return pidfd_; }

  // Waits up to `timeout_ms` (-1: without limit) for the child to end; then reaps it and
  // returns its exit code: the exit status, or 128 + N for a child killed by signal N.
  std::optional<int> Wait(int timeout_ms);

  // The exit code once the child has ended, without reaping it: until it is reaped its
  // process group id stays reserved, so signals to the group reach no stranger.
  std::optional<int> Ended();

  // Sends a signal to the child unless it has already been reaped.
  void Signal(int signal);
  // Sends a signal to every process left in the child's group.
  void SignalGroup(int signal);

 private:
  Subprocess(pid_t pid, int output, int input, int pidfd);

  pid_t pid_;
  int output_;  // read end of stdout+stderr
  int input_;   // write end of stdin, never written
  int pidfd_;   // -1 where the system has no process descriptors
  std::mutex mutex_;
  bool reaped_ = false;
  int exit_code_ = 255;  // once reaped
};

}  // namespace orv
