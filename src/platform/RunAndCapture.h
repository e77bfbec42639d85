// Running a program to its end for what it prints: a question to a program outside the
// program's own work (the player's version, a desktop tool).
#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "platform/Subprocess.h"

namespace orv {

struct CaptureResult {
  bool started = false;
  bool answered = false;  // the program closed its output within the limit: it said it all
  int error = 0;          // the system's error code when not started
  std::string text;       // what it printed, also when it did not answer in time
};

// Runs `command` and returns everything it printed on standard output and standard error
// until it ended, the time ran out or the caller called it off; a program that closed its
// output is waited for at most a second more. Whatever is left of the program and of
// everything it started is then killed, so no question leaves a process behind.
CaptureResult RunAndCapture(const SubprocessSpec& command, std::chrono::milliseconds limit,
                            std::stop_token stop = {});

}  // namespace orv
